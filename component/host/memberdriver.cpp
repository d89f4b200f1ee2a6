/*
 * Sets, reads and calls a target object's properties and public methods by name, converting
 * command-line text to and from typed values with ValueText. Names are matched exactly first and
 * then without regard to case. get() falls back to a public method without parameters when no
 * property matches. call() tries each same-named overload whose parameter count equals the number
 * of arguments. invoke() builds the raw argument array and runs the method through
 * QMetaObject::metacall, and every failure returns false with its message kept through fail().
 */
#include "memberdriver.h"

#include "kvntextbuffer.h"
#include "valuetext.h"

#include <QMetaMethod>
#include <QMetaProperty>
#include <QVarLengthArray>

#include <algorithm>

namespace {

bool sameName(const QByteArray &declared, const QString &wanted, Qt::CaseSensitivity cs)
{
    return QString::fromLatin1(declared).compare(wanted, cs) == 0;
}

// Late-bound names are matched exactly first, then without regard to case.
int findProperty(const QMetaObject *metaObject, const QString &name)
{
    const int exact = metaObject->indexOfProperty(name.toLatin1().constData());
    if (exact >= 0)
        return exact;
    // propertyCount() includes inherited properties, and the first name that matches without
    // regard to case wins.
    for (int i = 0; i < metaObject->propertyCount(); ++i) {
        if (sameName(metaObject->property(i).name(), name, Qt::CaseInsensitive))
            return i;
    }
    return -1;
}

QMetaType typeOfParameter(const QMetaMethod &method, int index)
{
    // An unregistered type is resolved from its declared name, as EventPrinter does for signal
    // parameters.
    const QMetaType type = method.parameterMetaType(index);
    return type.isValid() ? type : ValueText::parameterType(method.parameterTypeName(index));
}

} // namespace

MemberDriver::MemberDriver(QObject *target) : m_target(target) {}

MemberDriver::~MemberDriver() = default;

bool MemberDriver::fail(const QString &message)
{
    m_errorString = message;
    return false;
}

bool MemberDriver::set(const QString &name, const QString &text)
{
    if (!m_target)
        return fail(QStringLiteral("the object is gone"));
    const QMetaObject *metaObject = m_target->metaObject();
    const int index = findProperty(metaObject, name);
    if (index < 0)
        return fail(QStringLiteral("%1 has no property %2")
                        .arg(QString::fromLatin1(metaObject->className()), name));
    const QMetaProperty property = metaObject->property(index);
    if (!property.isWritable())
        return fail(QStringLiteral("property %1 is read-only").arg(name));

    QVariant value;
    // A text-buffer property receives a new kvn::TextBuffer filled with the text, created with
    // &m_buffers and passed as a pointer.
    if (ValueText::isTextBuffer(property.metaType())) {
        auto *buffer = new kvn::TextBuffer(&m_buffers);
        buffer->Append(text);
        value = QVariant::fromValue(buffer);
    } else if (property.isEnumType()) {
        // QMetaProperty::write() takes enumerator keys as well as numbers.
        value = text;
    } else {
        QString error;
        if (!ValueText::fromText(text, property.metaType(), &value, &error))
            return fail(QStringLiteral("property %1: %2").arg(name, error));
    }
    if (!property.write(m_target, value))
        return fail(QStringLiteral("cannot set property %1 to \"%2\"").arg(name, text));
    return true;
}

bool MemberDriver::get(const QString &name, QString *text)
{
    if (!m_target)
        return fail(QStringLiteral("the object is gone"));
    const QMetaObject *metaObject = m_target->metaObject();
    const int index = findProperty(metaObject, name);
    if (index >= 0) {
        const QMetaProperty property = metaObject->property(index);
        if (!property.isReadable())
            return fail(QStringLiteral("property %1 cannot be read").arg(name));
        *text = ValueText::toText(property.read(m_target));
        return true;
    }
    const QList<QMetaMethod> candidates = members(name);
    // Only the first overload without parameters is used; overloads that need arguments are
    // ignored here.
    for (const QMetaMethod &method : candidates) {
        if (method.parameterCount() == 0)
            return invoke(method, {}, text);
    }
    return fail(QStringLiteral("%1 has no property %2")
                    .arg(QString::fromLatin1(metaObject->className()), name));
}

bool MemberDriver::call(const QString &name, const QStringList &arguments, QString *result)
{
    if (!m_target)
        return fail(QStringLiteral("the object is gone"));
    const QList<QMetaMethod> candidates = members(name);
    if (candidates.isEmpty())
        return fail(QStringLiteral("%1 has no member %2")
                        .arg(QString::fromLatin1(m_target->metaObject()->className()), name));

    // The parameter count of every candidate is collected so that a count mismatch can list the
    // counts the member does accept.
    QList<int> counts;
    QString firstError;
    for (const QMetaMethod &method : candidates) {
        counts << method.parameterCount();
        if (method.parameterCount() != arguments.size())
            continue;
        // The first overload whose argument conversion succeeds is run; invoke() fails only while
        // converting arguments or for a return type that cannot be shown.
        if (invoke(method, arguments, result))
            return true;
        if (firstError.isEmpty())
            firstError = m_errorString;
    }
    // A conversion error from an overload with the right count is reported in preference to the
    // count message.
    if (!firstError.isEmpty())
        return fail(firstError);

    // With overloads taking 1, 2 and 1 parameters and 3 arguments given, the message reads "Name
    // takes 1 or 2 argument(s), not 3".
    std::sort(counts.begin(), counts.end());
    counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
    QStringList allowed;
    for (int count : std::as_const(counts))
        allowed << QString::number(count);
    return fail(QStringLiteral("%1 takes %2 argument(s), not %3")
                    .arg(name, allowed.join(QLatin1String(" or ")))
                    .arg(arguments.size()));
}

QList<QMetaMethod> MemberDriver::members(const QString &name) const
{
    const QMetaObject *metaObject = m_target->metaObject();
    QList<QMetaMethod> exact;
    QList<QMetaMethod> caseless;
    for (int i = 0; i < metaObject->methodCount(); ++i) {
        const QMetaMethod method = metaObject->method(i);
        // Only public plain methods and slots count; signals, constructors and non-public members
        // are never called.
        if (method.access() != QMetaMethod::Public || (method.methodType() != QMetaMethod::Method &&
                                                       method.methodType() != QMetaMethod::Slot))
            continue;
        if (sameName(method.name(), name, Qt::CaseSensitive))
            exact << method;
        else if (sameName(method.name(), name, Qt::CaseInsensitive))
            caseless << method;
    }
    // Case-insensitive matches are used only when no exact match exists, so "move" picks "move"
    // over "Move".
    return exact.isEmpty() ? caseless : exact;
}

bool MemberDriver::invoke(const QMetaMethod &method, const QStringList &arguments, QString *result)
{
    const QString name = QString::fromLatin1(method.name());
    QList<QVariant> values;
    values.reserve(arguments.size());
    // Callers pass exactly parameterCount() arguments: call() checks the count, and get() passes
    // none.
    for (int i = 0; i < arguments.size(); ++i) {
        const QMetaType type = typeOfParameter(method, i);
        QVariant value;
        if (ValueText::isTextBuffer(type)) {
            auto *buffer = new kvn::TextBuffer(&m_buffers);
            buffer->Append(arguments.at(i));
            value = QVariant::fromValue(buffer);
        } else {
            QString error;
            if (!ValueText::fromText(arguments.at(i), type, &value, &error))
                return fail(QStringLiteral("argument %1 of %2: %3").arg(i + 1).arg(name, error));
        }
        values << value;
    }

    const QMetaType returnType = method.returnMetaType();
    const bool hasResult = returnType.id() != QMetaType::Void;
    // A non-void result of unknown type is rejected before the member runs, so the call has no
    // side effect.
    if (hasResult && !returnType.isValid())
        return fail(QStringLiteral("%1 returns %2, which cannot be shown")
                        .arg(name, QString::fromLatin1(method.typeName())));
    const QMetaType variantType = QMetaType::fromType<QVariant>();
    // QVariant(returnType) default-constructs storage for the result; a QVariant result uses the
    // variant itself as its storage.
    QVariant returned = hasResult && returnType != variantType ? QVariant(returnType) : QVariant();

    // A QVariant parameter or result is passed as the variant itself, not as what it holds.
    QVarLengthArray<void *, 8> argv;
    // Slot 0 receives the result, or nullptr for a void method. The parameter pointers refer into
    // values, which is no longer resized after this point.
    argv.append(!hasResult ? nullptr : returnType == variantType ? &returned : returned.data());
    for (int i = 0; i < values.size(); ++i)
        argv.append(typeOfParameter(method, i) == variantType ? &values[i] : values[i].data());
    // metacall() does no type checking, so each pointer must match the method's declared parameter
    // type exactly.
    QMetaObject::metacall(m_target, QMetaObject::InvokeMetaMethod, method.methodIndex(),
                          argv.data());
    *result = hasResult ? ValueText::toText(returned) : QString();
    return true;
}
