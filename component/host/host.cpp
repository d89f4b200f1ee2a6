/*
 * Runs halvera-host's command line against one component. The component is created from the
 * registry by identifier, and a MemberDriver and an EventPrinter are attached to it. Event watches
 * and answers are registered, then the set, call and get steps run in the given order, and the run
 * stops at the first failure. A UI script, when given, is started before the steps, and the event
 * loop runs afterwards until the script finishes.
 */
#include "host.h"

#include "eventprinter.h"
#include "hostoptions.h"
#include "hostoutput.h"
#include "memberdriver.h"

#include "kvnerrorraiser.h"
#include "kvnuiscript.h"

#include <QApplication>
#include <QWidget>

Host::Host() = default;

Host::~Host()
{
    // The component goes first: it may still fire events or use buffers the host handed it.
    delete m_component.data();
}

// Prints the message and returns 1, the exit code for any failed run.
int Host::fail(const QString &message)
{
    HostOutput::error(message);
    return 1;
}

int Host::list()
{
    const QList<kvn::ComponentInfo> components = m_registry.availableComponents();
    for (const kvn::ComponentInfo &component : components)
        HostOutput::line(component.progId + u'\t' + component.libraryPath);
    return 0;
}

int Host::run(const HostOptions &options)
{
    if (options.list)
        return list();

    // Watches and answers are registered before any step, so events fired by the first step are
    // already caught.
    m_component = m_registry.createObject(options.progId);
    if (!m_component)
        return fail(m_registry.errorString());
    m_driver = std::make_unique<MemberDriver>(m_component);
    m_events = std::make_unique<EventPrinter>(m_component);
    if (options.events)
        m_events->watchAll();
    for (const HostAnswer &answer : options.answers) {
        if (!m_events->answer(answer.event, answer.parameter, answer.value))
            return fail(m_events->errorString());
    }

    kvn::UiScript *script = nullptr;
    if (!options.scriptFile.isEmpty()) {
        QString error;
        script = kvn::UiScript::start(options.scriptFile, kvn::UiScript::WhenDone::Stay, &error);
        if (!script)
            return fail(error);
        // A control has no window of its own to wait for; show it so the script can reach it.
        if (auto *control = qobject_cast<QWidget *>(m_component.data()))
            control->show();
    }

    // This is null for a component that does not implement ErrorRaiser, and such components skip
    // the raised-error check.
    auto *raiser = qobject_cast<kvn::ErrorRaiser *>(m_component.data());
    for (const HostStep &step : options.steps) {
        QString text;
        bool ok = false;
        switch (step.kind) {
        case HostStep::Kind::Set:
            ok = m_driver->set(step.name, step.value);
            break;
        case HostStep::Kind::Call:
            ok = m_driver->call(step.name, step.arguments, &text);
            break;
        case HostStep::Kind::Get:
            ok = m_driver->get(step.name, &text);
            break;
        }
        if (!ok)
            return fail(m_driver->errorString());
        // A raised error fails the step as it would fail a late-bound call: no value is shown.
        if (raiser) {
            const kvn::RaisedError raised = raiser->takeRaisedError();
            // A number of 0 means the step raised nothing.
            if (raised.number != 0)
                return fail(QStringLiteral("%1 raised error %2: %3 (%4)")
                                .arg(step.name)
                                .arg(raised.number)
                                .arg(raised.description, raised.source));
        }
        if (step.kind == HostStep::Kind::Call)
            HostOutput::line(QStringLiteral("call %1 -> %2").arg(step.name, text));
        else if (step.kind == HostStep::Kind::Get)
            HostOutput::line(QStringLiteral("get %1 = %2").arg(step.name, text));
    }

    // Without a script, the run ends with exit code 0 once all steps succeed.
    if (!script)
        return 0;
    int loopResult = 0;
    // The script may already have finished during the steps; a connection made then would never
    // fire, so the loop is skipped.
    if (!script->isFinished()) {
        QObject::connect(script, &kvn::UiScript::finished, qApp, [] { qApp->quit(); });
        loopResult = QApplication::exec();
    }
    return kvn::UiScript::exitCode(loopResult);
}
