/*
 * Compiles a wildcard pattern once into tokens and matches names against them, case-sensitively: ?
 * any one character, # one ASCII digit, [..] characters or ranges with ! to negate, * any run,
 * anything else itself. An unclosed bracket or a reversed range makes the whole pattern invalid,
 * and an invalid pattern matches nothing.
 */
#include "namepattern.h"

namespace tavolo {

NamePattern::NamePattern(const QString &pattern)
{
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        Token token;
        if (c == u'?') {
            token.kind = Kind::AnyOne;
        } else if (c == u'*') {
            // Runs of stars behave as one and would only slow the backtracking down.
            if (!m_tokens.isEmpty() && m_tokens.last().kind == Kind::AnyRun)
                continue;
            token.kind = Kind::AnyRun;
        } else if (c == u'#') {
            token.kind = Kind::Digit;
        } else if (c == u'[') {
            const qsizetype close = pattern.indexOf(u']', i + 1);
            if (close < 0) {
                m_valid = false;
                m_tokens.clear();
                return;
            }
            QString list = pattern.mid(i + 1, close - i - 1);
            i = close;
            if (list.isEmpty())
                continue; // "[]" stands for nothing at all
            token.kind = Kind::Set;
            // In "[!]" the ! is a member, not a negation, because the list must be longer than
            // one.
            if (list.size() > 1 && list.front() == u'!') {
                token.negated = true;
                list.remove(0, 1);
            }
            for (qsizetype j = 0; j < list.size(); ++j) {
                const QChar from = list.at(j);
                // A dash makes a range only between two members; "[a-]" holds a and - because the
                // dash is last.
                if (j + 2 < list.size() && list.at(j + 1) == u'-') {
                    const QChar to = list.at(j + 2);
                    if (to < from) {
                        m_valid = false;
                        m_tokens.clear();
                        return;
                    }
                    token.ranges.append({from, to});
                    j += 2;
                } else {
                    token.ranges.append({from, from});
                }
            }
        } else {
            token.literal = c;
        }
        m_tokens.append(token);
    }
}

bool NamePattern::matchesOne(const Token &token, QChar c) const
{
    switch (token.kind) {
    case Kind::Literal:
        return c == token.literal;
    case Kind::AnyOne:
        return true;
    case Kind::Digit:
        return c >= u'0' && c <= u'9';
    case Kind::Set: {
        bool inList = false;
        for (const auto &range : token.ranges) {
            if (c >= range.first && c <= range.second) {
                inList = true;
                break;
            }
        }
        return inList != token.negated;
    }
    // A star reaches false here, but matches() handles stars itself and never passes one.
    case Kind::AnyRun:
        break;
    }
    return false;
}

bool NamePattern::matches(const QString &name) const
{
    if (!m_valid)
        return false;
    // Every token but the star takes exactly one character, so backtracking to the last star
    // is enough and keeps the match linear in practice.
    qsizetype t = 0, n = 0;
    qsizetype starToken = -1, starName = 0;
    // Trace of "a*b" on "axbb": a matches, the star records position 1, b fails on x so the star
    // takes x, b matches the next b, then with one b unread and no tokens left the star takes it
    // too and b matches the last one.
    while (n < name.size()) {
        if (t < m_tokens.size() && m_tokens.at(t).kind == Kind::AnyRun) {
            starToken = t++;
            starName = n;
        } else if (t < m_tokens.size() && matchesOne(m_tokens.at(t), name.at(n))) {
            ++t;
            ++n;
        } else if (starToken >= 0) {
            t = starToken + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // Stars left once the name is used up match nothing, so "ab*" accepts "ab"; an empty pattern
    // accepts only an empty name.
    while (t < m_tokens.size() && m_tokens.at(t).kind == Kind::AnyRun)
        ++t;
    return t == m_tokens.size();
}

bool NamePattern::listsEverything(const QString &searchText)
{
    const QString text = searchText.trimmed();
    // Blank text and "*.*" both mean no filter.
    return text.isEmpty() || text == QLatin1String("*.*");
}

} // namespace tavolo
