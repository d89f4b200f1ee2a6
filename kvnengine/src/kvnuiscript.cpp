/*
 * Parses a line-based UI script into steps and runs them one at a time from the Qt event loop,
 * acting on windows found by object name through the ui actions. startText parses the whole text
 * first, switches prompts to the scripted backend, and polls every 20 ms until a visible non-popup
 * top-level window exists before the first step runs. runStep hands each step to perform. It
 * retries lookups that fail until lookupTimeout has passed, and for actions that may block it
 * queues the next step before running the action. finish records the outcome only once, reports
 * failures on standard error, emits finished and, depending on WhenDone, exits with 0 or 2. The
 * process-wide g_exitCode lets exitCode report a failure after the event loop has returned.
 */
#include "kvnuiscript.h"

#include "kvnprompt.h"
#include "kvnuiactions_p.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace kvn {

namespace {

// Shared by every script in the process. It is set to 2 by a failed start, or by a failed script
// outside Report mode, and is never reset, so exitCode still reports a failure when the event loop
// itself returned 0.
int g_exitCode = 0;

enum class Verb {
    Click,
    DoubleClick,
    Set,
    Choose,
    Tick,
    Key,
    Answer,
    Wait,
    WaitIdle,
    Get,
    Dump,
    Screenshot,
    Close,
};

// One parsed script line. line is the 1-based number in the script text, blank and comment lines
// included, and is used in every error message. source is the trimmed line, echoed on failure.
// name is filled only for verbs whose table entry has fields == 2.
struct Step
{
    int line = 0;
    QString source;
    Verb verb = Verb::Wait;
    QString name;
    QString argument;
};

// restRequired makes parseScript reject the step when its value is empty, after trimming for
// two-field verbs. With fields == 0, whatever follows the verb is ignored.
struct VerbInfo
{
    const char *word;
    Verb verb;
    int fields; // 0: no argument; 1: the rest of the line; 2: a name, then the rest of the line
    bool restRequired;
};

// Scanned by parseScript with an exact, case-sensitive word match. set and answer may have an
// empty value, so "answer" alone queues an empty answer. Anything written after wait-idle is
// dropped.
constexpr VerbInfo Verbs[] = {
    {"click", Verb::Click, 1, true},
    {"double-click", Verb::DoubleClick, 1, true},
    {"set", Verb::Set, 2, false},
    {"choose", Verb::Choose, 2, true},
    {"tick", Verb::Tick, 2, true},
    {"key", Verb::Key, 2, true},
    {"answer", Verb::Answer, 1, false},
    {"wait", Verb::Wait, 1, true},
    {"wait-idle", Verb::WaitIdle, 0, false},
    {"get", Verb::Get, 2, true},
    {"dump", Verb::Dump, 1, true},
    {"screenshot", Verb::Screenshot, 1, true},
    {"close", Verb::Close, 1, true},
};

QString unescape(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // The length check keeps a backslash in the last position from reading past the end.
        if (c != QLatin1Char('\\') || i + 1 == text.size()) {
            out += c;
            continue;
        }
        // Pre-incrementing consumes the escape letter, so the loop's own increment moves past the
        // pair.
        const QChar next = text.at(++i);
        if (next == QLatin1Char('n'))
            out += QLatin1Char('\n');
        else if (next == QLatin1Char('t'))
            out += QLatin1Char('\t');
        else if (next == QLatin1Char('r'))
            out += QLatin1Char('\r');
        else if (next == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        else
            out += QLatin1Char('\\') + QString(next);
    }
    return out;
}

// Stops at the first bad line, returning false with a "line N: …" message. Steps already appended
// stay in *steps, and startText discards them. Line numbers count every line, so they match the
// file as written.
bool parseScript(const QString &text, QList<Step> *steps, QString *error)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        // Drops the CR of CR LF line ends so it does not become part of a value.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString trimmed = line.trimmed();
        // '#' marks a comment only as the first non-blank character; elsewhere it is ordinary
        // text.
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            continue;
        const int space = trimmed.indexOf(QLatin1Char(' '));
        const QString word = space < 0 ? trimmed : trimmed.left(space);
        QString rest = space < 0 ? QString() : trimmed.mid(space + 1);
        // Texts keep their inner spaces; only the single separator after the verb is dropped.
        const VerbInfo *info = nullptr;
        // The loop does not break, but the words are unique, so at most one entry matches.
        for (const VerbInfo &v : Verbs) {
            if (word == QLatin1String(v.word))
                info = &v;
        }
        if (!info) {
            *error = QStringLiteral("line %1: unknown step \"%2\"").arg(i + 1).arg(word);
            return false;
        }
        Step step;
        step.line = i + 1;
        step.source = trimmed;
        step.verb = info->verb;
        // Example: "set  field   hi" gives rest " field   hi", trimmed to "field   hi". The gap is
        // at index 5, so name is "field" and argument is "  hi": only the first space after the
        // name is dropped.
        if (info->fields == 2) {
            rest = rest.trimmed();
            const int gap = rest.indexOf(QLatin1Char(' '));
            step.name = gap < 0 ? rest : rest.left(gap);
            // One space separates the name from the text; the text itself may start with spaces.
            step.argument = gap < 0 ? QString() : rest.mid(gap + 1);
            if (step.name.isEmpty() || (info->restRequired && step.argument.trimmed().isEmpty())) {
                *error =
                    QStringLiteral("line %1: \"%2\" needs a name and a value").arg(i + 1).arg(word);
                return false;
            }
        } else if (info->fields == 1) {
            // Other one-field verbs are trimmed. answer keeps the spaces that follow its
            // separator, so "answer   yes" queues "  yes". Trailing spaces are already gone with
            // the whole line.
            step.argument = info->verb == Verb::Answer ? rest : rest.trimmed();
            if (info->restRequired && step.argument.isEmpty()) {
                *error = QStringLiteral("line %1: \"%2\" needs a value").arg(i + 1).arg(word);
                return false;
            }
        }
        // Escapes are expanded only after the emptiness checks and only for these three verbs.
        // Targets of click, key and close keep backslashes literally.
        if (step.verb == Verb::Set || step.verb == Verb::Answer || step.verb == Verb::Choose)
            step.argument = unescape(step.argument);
        if (step.verb == Verb::Tick) {
            step.argument = step.argument.trimmed();
            // After trimming, only "0" and "1" are accepted. Words such as "true" are rejected.
            if (step.argument != QLatin1String("0") && step.argument != QLatin1String("1")) {
                *error = QStringLiteral("line %1: tick takes 0 or 1").arg(i + 1);
                return false;
            }
        }
        if (step.verb == Verb::Wait) {
            bool ok = false;
            // Only validated here; runStep converts the text again when the wait runs.
            step.argument.toInt(&ok);
            if (!ok) {
                *error = QStringLiteral("line %1: wait takes milliseconds").arg(i + 1);
                return false;
            }
        }
        steps->append(step);
    }
    return true;
}

// An unset, non-numeric, zero or negative value gives the fallback. Example: "0" yields 5000 for
// the lookup timeout.
int envMilliseconds(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

// Writes UTF-8 straight to stdout and flushes after every line, so printed results are not left in
// a buffer when the script ends the application.
void printLine(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Tooltips and popup windows do not count, so a stray tooltip cannot start the script early.
bool anyWindowShown()
{
    const QWidgetList tops = QApplication::topLevelWidgets();
    return std::any_of(tops.begin(), tops.end(), [](QWidget *w) {
        return w->isVisible() && !(w->windowType() == Qt::ToolTip || w->windowType() == Qt::Popup);
    });
}

} // namespace

// next indexes the step to run. stepClock is restarted each time a step is done or the first
// window appears, so lookupTimeout and idleTimeout count from then. lookupTimeout is replaced from
// the environment in the constructor; idleTimeout stays at 120000.
class UiScript::Private
{
public:
    UiScript *q = nullptr;
    QList<Step> steps;
    int next = 0;
    WhenDone whenDone = WhenDone::Quit;
    bool finished = false;
    bool failed = false;
    QString error;
    QElapsedTimer stepClock; // how long the current step has waited for its control
    int lookupTimeout = 5000;
    int idleTimeout = 120000;

    // The timer has q as its context, so a pending call is dropped if the script object is
    // destroyed.
    void schedule(int ms)
    {
        QTimer::singleShot(ms, q, [this] { runStep(); });
    }
    void waitForFirstWindow();
    void runStep();
    bool perform(const Step &step, ui::Deferred *deferred, bool *retry, QString *message);
    void finish(bool ok, const QString &message);
};

// Polls without a limit. Starting stepClock here makes the first step's lookup time count from the
// moment a window shows.
void UiScript::Private::waitForFirstWindow()
{
    if (anyWindowShown()) {
        stepClock.start();
        schedule(0);
        return;
    }
    QTimer::singleShot(20, q, [this] { waitForFirstWindow(); });
}

// The finished guard keeps the first outcome, so later calls are ignored. Report mode neither sets
// g_exitCode nor exits.
void UiScript::Private::finish(bool ok, const QString &message)
{
    if (finished)
        return;
    finished = true;
    failed = !ok;
    error = message;
    if (!ok) {
        if (whenDone != WhenDone::Report)
            g_exitCode = 2;
        std::fprintf(stderr, "ui-script: %s\n", qPrintable(message));
        std::fflush(stderr);
    } else if (ScriptedPromptBackend *prompts = Prompt::scripted();
               prompts && prompts->pendingAnswers() > 0) {
        std::fprintf(stderr, "ui-script: %d answer(s) were never asked for\n",
                     prompts->pendingAnswers());
    }
    Q_EMIT q->finished(ok);
    // Stay leaves the application running after success, but a failure still exits with 2.
    if (whenDone == WhenDone::Report)
        return;
    if (!ok)
        QCoreApplication::exit(2);
    else if (whenDone == WhenDone::Quit)
        QCoreApplication::exit(0);
}

// Returns the action's success and sets *retry when the failure is worth trying again. Answer only
// queues text and succeeds even without a scripted backend. The wait verbs are consumed in runStep
// before this is reached.
bool UiScript::Private::perform(const Step &step, ui::Deferred *deferred, bool *retry,
                                QString *message)
{
    QString value;
    QStringList lines;
    bool ok = true;
    switch (step.verb) {
    case Verb::Click:
        ok = ui::click(step.argument, false, deferred, message);
        break;
    case Verb::DoubleClick:
        ok = ui::click(step.argument, true, deferred, message);
        break;
    case Verb::Set:
        ok = ui::setText(step.name, step.argument, deferred, message);
        break;
    case Verb::Choose:
        ok = ui::choose(step.name, step.argument, deferred, message);
        break;
    case Verb::Tick:
        ok = ui::tick(step.name, step.argument == QLatin1String("1"), deferred, message);
        break;
    case Verb::Key:
        ok = ui::key(step.name, step.argument, deferred, message);
        break;
    case Verb::Close:
        ok = ui::close(step.argument, deferred, message);
        break;
    case Verb::Answer:
        if (ScriptedPromptBackend *prompts = Prompt::scripted())
            prompts->queueAnswer(step.argument);
        break;
    case Verb::Get:
        // The property is trimmed here because two-field parsing kept the value's leading spaces.
        ok = ui::get(step.name, step.argument.trimmed(), &value, message);
        if (ok)
            printLine(
                QStringLiteral("get %1.%2 = %3").arg(step.name, step.argument.trimmed(), value));
        break;
    case Verb::Dump:
        // Lines are printed even when dump fails, as far as it got.
        ok = ui::dump(step.argument, &lines, message);
        for (const QString &line : std::as_const(lines))
            printLine(line);
        break;
    case Verb::Screenshot:
        ok = ui::screenshot(step.argument, message);
        if (ok)
            printLine(QStringLiteral("screenshot %1").arg(step.argument));
        break;
    case Verb::Wait:
    case Verb::WaitIdle:
        break;
    }
    // A control that is not there yet may still appear (a window opening): look again a while.
    *retry = !ok && step.verb != Verb::Screenshot && stepClock.elapsed() < lookupTimeout;
    return ok;
}

// Errors collected by the scripted prompt backend are checked before every step and end the script
// with the line of the step before next.
void UiScript::Private::runStep()
{
    if (finished)
        return;
    if (ScriptedPromptBackend *prompts = Prompt::scripted();
        prompts && !prompts->errors().isEmpty()) {
        const QString problem = prompts->errors().constFirst();
        prompts->clearErrors();
        finish(false,
               QStringLiteral("line %1: %2").arg(steps.at(qMax(0, next - 1)).line).arg(problem));
        return;
    }
    if (next >= steps.size()) {
        finish(true, QString());
        return;
    }
    const Step &step = steps.at(next);

    // next advances at once and the timer does the waiting, so the next step runs after the given
    // milliseconds.
    if (step.verb == Verb::Wait) {
        ++next;
        stepClock.start();
        schedule(step.argument.toInt());
        return;
    }
    if (step.verb == Verb::WaitIdle) {
        // An application override cursor counts as busy. The step polls every 20 ms until the
        // cursor is gone or idleTimeout has passed since the step began.
        if (QApplication::overrideCursor() && stepClock.elapsed() < idleTimeout) {
            QTimer::singleShot(20, q, [this] { runStep(); });
            return;
        }
        if (QApplication::overrideCursor()) {
            finish(false, QStringLiteral("line %1: %2: still busy after %3 ms")
                              .arg(step.line)
                              .arg(step.source)
                              .arg(idleTimeout));
            return;
        }
        ++next;
        stepClock.start();
        schedule(0);
        return;
    }

    ui::Deferred deferred;
    bool retry = false;
    QString message;
    if (!perform(step, &deferred, &retry, &message)) {
        // The same step is tried again without advancing next or restarting stepClock, so the
        // timeout keeps running across retries.
        if (retry) {
            QTimer::singleShot(50, q, [this] { runStep(); });
            return;
        }
        finish(false, QStringLiteral("line %1: %2: %3").arg(step.line).arg(step.source, message));
        return;
    }
    ++next;
    // The clock restarts before the next step, giving that step its full lookup time.
    stepClock.start();
    if (!deferred) {
        schedule(0);
        return;
    }
    // The next step is queued before the action runs: when the action opens a modal window, the
    // next step then runs inside that window's event loop.
    QTimer::singleShot(0, q, [this, deferred] {
        schedule(10);
        deferred();
    });
}

UiScript::UiScript(QObject *parent) : QObject(parent), d(std::make_unique<Private>())
{
    d->q = this;
    d->lookupTimeout = envMilliseconds("HALVERA_UI_TIMEOUT", 5000);
}

UiScript::~UiScript() = default;

// An unset or empty variable returns nullptr without touching the exit code. A bad file sets
// g_exitCode to 2 and queues exit(2), which takes effect once the event loop runs.
UiScript *UiScript::startFromEnvironment(WhenDone whenDone)
{
    const QString file = qEnvironmentVariable("HALVERA_UI_SCRIPT");
    if (file.isEmpty())
        return nullptr;
    QString error;
    UiScript *script = start(file, whenDone, &error);
    if (!script) {
        g_exitCode = 2;
        std::fprintf(stderr, "ui-script: %s\n", qPrintable(error));
        std::fflush(stderr);
        // Nothing would ever end the program: stop as soon as the event loop runs.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(2); });
    }
    return script;
}

UiScript *UiScript::start(const QString &fileName, WhenDone whenDone, QString *error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read %1: %2").arg(fileName, file.errorString());
        return nullptr;
    }
    QString parseError;
    UiScript *script = startText(QString::fromUtf8(file.readAll()), whenDone, &parseError);
    if (!script && error)
        *error = QStringLiteral("%1: %2").arg(fileName, parseError);
    return script;
}

// Nothing runs until the event loop starts, and the runner is parented to qApp, so it lives as
// long as the application. A parse failure returns before the prompt backend is touched. Echo is
// switched on so that answered prompts are printed.
UiScript *UiScript::startText(const QString &text, WhenDone whenDone, QString *error)
{
    QList<Step> steps;
    QString parseError;
    if (!parseScript(text, &steps, &parseError)) {
        if (error)
            *error = parseError;
        return nullptr;
    }
    if (!Prompt::scripted())
        Prompt::useScripted();
    Prompt::setEcho(true);
    auto *script = new UiScript(qApp);
    script->d->steps = steps;
    script->d->whenDone = whenDone;
    QTimer::singleShot(0, script, [script] { script->d->waitForFirstWindow(); });
    return script;
}

bool UiScript::isFinished() const
{
    return d->finished;
}

bool UiScript::failed() const
{
    return d->failed;
}

QString UiScript::errorString() const
{
    return d->error;
}

// Any recorded failure, which is 2, overrides the event loop's result; otherwise that result
// passes through unchanged.
int UiScript::exitCode(int eventLoopResult)
{
    return g_exitCode != 0 ? g_exitCode : eventLoopResult;
}

} // namespace kvn
