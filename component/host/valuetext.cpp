/*
 * Turns command-line text into values of a requested meta-type, and values back into text for
 * printing. Booleans and kvn::TextBuffer pointers are handled apart; everything else goes through
 * Qt's generic QVariant conversion. fromText and parameterType are used on the way in, toText on
 * the way out.
 */
#include "valuetext.h"

#include "kvntextbuffer.h"

#include <QStringList>

namespace ValueText {

bool fromText(const QString &text, QMetaType type, QVariant *value, QString *error)
{
    const auto fail = [&] {
        *error = QStringLiteral("cannot convert \"%1\" to %2")
                     .arg(text, QString::fromLatin1(type.name()));
        return false;
    };
    if (!type.isValid())
        return fail();
    // A QVariant parameter takes the text as it stands, with no conversion to try.
    if (type == QMetaType::fromType<QVariant>()) {
        *value = text;
        return true;
    }
    if (type == QMetaType::fromType<bool>()) {
        const QString word = text.trimmed();
        // Only these four spellings pass, in any case, so text such as "yes" or "2" fails here.
        if (word.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || word == u'1')
            *value = true;
        else if (word.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0 || word == u'0')
            *value = false;
        else
            return fail();
        return true;
    }
    QVariant converted(text);
    // A QString target is stored unconverted; any other type goes through QVariant::convert, and a
    // failed conversion reports the error.
    if (type != converted.metaType() && !converted.convert(type))
        return fail();
    *value = converted;
    return true;
}

bool isTextBuffer(QMetaType type)
{
    return type == QMetaType::fromType<kvn::TextBuffer *>();
}

QString toText(const QVariant &value)
{
    if (!value.isValid())
        return QString();
    const QMetaType type = value.metaType();
    if (type == QMetaType::fromType<bool>())
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (type.flags().testFlag(QMetaType::PointerToQObject)) {
        // The flag says the variant holds a QObject pointer, so its data can be read as one
        // whatever the exact class.
        QObject *object = *static_cast<QObject *const *>(value.constData());
        if (auto *buffer = qobject_cast<kvn::TextBuffer *>(object))
            return buffer->Text();
        return object ? object->objectName() : QString();
    }
    if (type == QMetaType::fromType<QStringList>())
        return value.toStringList().join(QLatin1String(", "));
    return value.toString();
}

QMetaType parameterType(const QByteArray &typeName)
{
    // A single trailing ampersand is dropped, so "int&" gives the int type, while "QString&&"
    // keeps its name and is looked up as it stands.
    if (typeName.endsWith('&') && !typeName.endsWith("&&"))
        return QMetaType::fromName(typeName.chopped(1));
    return QMetaType::fromName(typeName);
}

} // namespace ValueText
