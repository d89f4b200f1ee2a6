/*
 * Prints a watched object's signals as they fire and writes configured values into their
 * by-reference parameters. watch() connects each signal directly to a dynamic slot whose index is
 * QObject's method count plus the signal's position in m_watches. qt_metacall() maps an incoming
 * call back to that entry, and fire() formats the raw argument array and then overwrites any
 * answered parameters. answer() finds a signal by name without regard to case, checks the
 * parameter and value, then watches the signal and attaches the answer to its entry. Errors are
 * kept in m_errorString through fail().
 */
#include "eventprinter.h"

#include "hostoutput.h"
#include "valuetext.h"

namespace {

// Qt's own classes end the search for a component's events ("QWidget", not "QueryWindow").
bool isQtClass(const QMetaObject *metaObject)
{
    const char *name = metaObject->className();
    // A one-letter name "Q" fails on its terminator, and an empty name stops at the first test, so
    // name[1] is never read past the end.
    return name[0] == 'Q' && name[1] >= 'A' && name[1] <= 'Z';
}

} // namespace

EventPrinter::EventPrinter(QObject *source) : m_source(source) {}

EventPrinter::~EventPrinter() = default;

bool EventPrinter::fail(const QString &message)
{
    // Stores the message and returns false, so callers can report and bail out in one statement.
    m_errorString = message;
    return false;
}

void EventPrinter::watchAll()
{
    // Climbs from the most-derived class through its superclasses and stops at the first Qt class
    // or at the top of the chain.
    for (const QMetaObject *metaObject = m_source->metaObject();
         metaObject && !isQtClass(metaObject); metaObject = metaObject->superClass()) {
        // Starting at methodOffset() visits only the methods declared by this class, so inherited
        // signals are not watched again as the loop climbs.
        for (int i = metaObject->methodOffset(); i < metaObject->methodCount(); ++i) {
            const QMetaMethod method = metaObject->method(i);
            // A signal with default arguments also appears shortened; those fire together.
            if (method.methodType() == QMetaMethod::Signal &&
                !(method.attributes() & QMetaMethod::Cloned))
                watch(method);
        }
    }
}

EventPrinter::Watch *EventPrinter::watch(const QMetaMethod &signal)
{
    // A signal asked for by both watchAll() and answer() is connected only once; its single entry
    // then both prints and answers.
    for (Watch &existing : m_watches) {
        if (existing.signal == signal)
            return &existing;
    }
    // Dynamic slots are numbered from the end of QObject's own methods, as this class adds none.
    const int slot = QObject::staticMetaObject.methodCount() + int(m_watches.size());
    if (!QMetaObject::connect(m_source, signal.methodIndex(), this, slot, Qt::DirectConnection))
        return nullptr;
    Watch added;
    added.signal = signal;
    // An unregistered parameter type is resolved from its declared name; if it is still invalid,
    // fire() prints an empty value for it.
    for (int i = 0; i < signal.parameterCount(); ++i) {
        const QMetaType type = signal.parameterMetaType(i);
        added.types << (type.isValid() ? type
                                       : ValueText::parameterType(signal.parameterTypeName(i)));
    }
    m_watches << added;
    // The pointer refers into m_watches and is used by the caller at once, before any later append
    // can move the list's storage.
    return &m_watches.last();
}

bool EventPrinter::answer(const QString &event, const QString &parameter, const QString &value)
{
    // Unlike watchAll(), this scan covers every method, inherited Qt signals included, and
    // same-named overloads are tried in declaration order.
    const QMetaObject *metaObject = m_source->metaObject();
    bool found = false;
    // Holds the reason the most recent overload was rejected; it becomes the reported error when
    // no overload accepts.
    QString error;
    for (int i = 0; i < metaObject->methodCount(); ++i) {
        const QMetaMethod signal = metaObject->method(i);
        if (signal.methodType() != QMetaMethod::Signal ||
            (signal.attributes() & QMetaMethod::Cloned) ||
            QString::fromLatin1(signal.name()).compare(event, Qt::CaseInsensitive) != 0)
            continue;
        found = true;

        bool isNumber = false;
        // A number is a 1-based position, so "2" gives index 1, while "0" gives -1 and is rejected
        // below.
        int index = parameter.toInt(&isNumber) - 1;
        if (!isNumber) {
            const QList<QByteArray> names = signal.parameterNames();
            index = -1;
            // Stops at the first parameter whose name matches without regard to case.
            for (int n = 0; n < names.size() && index < 0; ++n) {
                if (QString::fromLatin1(names.at(n)).compare(parameter, Qt::CaseInsensitive) == 0)
                    index = n;
            }
        }
        // Catches an unknown parameter name, a position of zero, and a position past the last
        // parameter.
        if (index < 0 || index >= signal.parameterCount()) {
            error = QStringLiteral("event %1 has no parameter %2")
                        .arg(QString::fromLatin1(signal.methodSignature()), parameter);
            continue;
        }
        const QByteArray typeName = signal.parameterTypeName(index);
        // Only writable references pass, so "int&" is accepted while "int" and "const QString&"
        // are rejected.
        if (!typeName.endsWith('&') || typeName.startsWith("const ")) {
            error = QStringLiteral("parameter %1 of event %2 is not passed by reference")
                        .arg(parameter, QString::fromLatin1(signal.methodSignature()));
            continue;
        }
        Answer entry;
        entry.index = index;
        entry.type = ValueText::parameterType(typeName);
        // The value is converted here so that bad text is reported while the options are read, not
        // when the event fires.
        if (!ValueText::fromText(value, entry.type, &entry.value, &error)) {
            error = QStringLiteral("--on %1:%2: %3").arg(event, parameter, error);
            continue;
        }
        // Watching also makes the answered event print, even without watchAll().
        Watch *watched = watch(signal);
        if (!watched)
            return fail(QStringLiteral("cannot connect to event %1").arg(event));
        watched->answers << entry;
        error.clear();
        return true;
    }
    // With no matching signal at all, the class name is reported; otherwise the last overload's
    // rejection is.
    if (!found)
        return fail(QStringLiteral("%1 has no event %2")
                        .arg(QString::fromLatin1(metaObject->className()), event));
    return fail(error);
}

int EventPrinter::qt_metacall(QMetaObject::Call call, int id, void **arguments)
{
    // QObject consumes its own method ids and returns the remainder, which counts from this
    // object's first dynamic slot; a negative result means it was already handled.
    id = QObject::qt_metacall(call, id, arguments);
    if (id < 0 || call != QMetaObject::InvokeMetaMethod)
        return id;
    // An id beyond the watch list is swallowed, and -1 is still returned as handled.
    if (id < m_watches.size())
        fire(m_watches.at(id), arguments);
    return -1;
}

void EventPrinter::fire(const Watch &watched, void **arguments) const
{
    QStringList values;
    // Element 0 of arguments is the return-value slot, so parameter i is read from arguments[i +
    // 1].
    for (int i = 0; i < watched.types.size(); ++i) {
        const QMetaType type = watched.types.at(i);
        values << (type.isValid() ? ValueText::toText(QVariant(type, arguments[i + 1]))
                                  : QString());
    }
    HostOutput::line(
        QStringLiteral("event %1(%2)")
            .arg(QString::fromLatin1(watched.signal.name()), values.join(QLatin1String(", "))));
    // Answers are applied after printing, so the printed line shows the values the component
    // passed. Each referenced object is destroyed and then copy-constructed in place from the
    // stored value; when one parameter has several answers, the last one wins.
    for (const Answer &entry : watched.answers) {
        void *target = arguments[entry.index + 1];
        entry.type.destruct(target);
        entry.type.construct(target, entry.value.constData());
    }
}
