#pragma once

#include <QList>
#include <QString>

namespace tavolo {

/**
 * A name pattern of the sheet's table and view search: "?" one character, "*" any run of
 * characters, "#" one digit, "[list]" one character of the list, "[!list]" one character not
 * in it; a list may hold ranges ("a-z"). Matching is case-sensitive and covers the whole name.
 */
class NamePattern
{
public:
    explicit NamePattern(const QString &pattern);

    /** False for a pattern that cannot be read (an unclosed "[" or a reversed range). */
    bool isValid() const { return m_valid; }
    bool matches(const QString &name) const;

    /** True when @p searchText lists every name: empty, blank or exactly "*.*". */
    static bool listsEverything(const QString &searchText);

private:
    enum class Kind { Literal, AnyOne, AnyRun, Digit, Set };
    struct Token
    {
        Kind kind = Kind::Literal;
        QChar literal;
        bool negated = false;
        QList<QPair<QChar, QChar>> ranges;
    };
    bool matchesOne(const Token &token, QChar c) const;

    QList<Token> m_tokens;
    bool m_valid = true;
};

} // namespace tavolo
