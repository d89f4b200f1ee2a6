#pragma once

#include <QString>

namespace tavolo {

/**
 * @p text as it may be shown: each character that changes the direction of the text around it
 * (the embeddings, overrides and isolates U+202A to U+202E and U+2066 to U+2069, the marks
 * U+200E, U+200F and U+061C) written as "<U+202E>", so that a name holding one cannot show as
 * another name. For display only: SQL takes the name as it is.
 */
QString visibleName(const QString &text);

} // namespace tavolo
