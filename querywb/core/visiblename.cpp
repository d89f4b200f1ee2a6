/*
 * Replaces each bidirectional control character in a name with its code point written as <U+XXXX>.
 * A name holding none comes back as the input itself.
 */
#include "visiblename.h"

namespace tavolo {

namespace {

bool changesDirection(char16_t c)
{
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E ||
           c == 0x200F || c == 0x061C;
}

} // namespace

QString visibleName(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && !changesDirection(text.at(i).unicode()))
        ++i;
    if (i == text.size())
        return text;
    QString shown = text.left(i);
    for (; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (changesDirection(c))
            shown += QStringLiteral("<U+%1>").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
        else
            shown += text.at(i);
    }
    return shown;
}

} // namespace tavolo
