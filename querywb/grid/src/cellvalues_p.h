#pragma once

#include <QString>

#include <optional>

namespace tavolo::cellvalues {

// The number a numeric column's cell holds, when its text reads as a finite number.
std::optional<double> number(const QString &text);

// @p text without the characters XML 1.0 forbids (C0 controls other than tab, line feed and
// carriage return, U+FFFE, U+FFFF); unpaired surrogates become U+FFFD. Sets @p changed.
QString xmlSafe(const QString &text, bool *changed);

// @p text cut to at most @p length UTF-16 units, never between the halves of a surrogate pair.
QString cut(const QString &text, qsizetype length, bool *wasCut);

// True for a name usable as an XML element name: an XML 1.0 Name without colons (a colon
// would need a namespace declaration) and not starting with "xml" in any case.
bool isXmlElementName(const QString &name);

// Sheet names: at most 31 characters, none of []:*?/\ and no apostrophe at either end;
// an empty name becomes "Sheet1". Sheet @p index > 0 is named "<base> (<index + 1>)".
QString sheetName(const QString &requested, int index);

} // namespace tavolo::cellvalues
