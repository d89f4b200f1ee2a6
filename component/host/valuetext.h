#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>

/** How halvera-host reads values from the command line and prints them. */
namespace ValueText {

/**
 * @p text as a value of @p type. Booleans are True/False/1/0 in any case; other types use
 * Qt's conversion from text. @return false with @p error set when the text does not convert.
 */
bool fromText(const QString &text, QMetaType type, QVariant *value, QString *error);

/** @p value as printed: True/False for booleans, the text of a kvn::TextBuffer, otherwise
 *  QVariant::toString(). */
QString toText(const QVariant &value);

/** True when @p type is a pointer to kvn::TextBuffer. */
bool isTextBuffer(QMetaType type);

/** The type of a parameter named @p typeName in a signature; a non-const reference
 *  ("int&") gives the type it refers to. */
QMetaType parameterType(const QByteArray &typeName);

} // namespace ValueText
