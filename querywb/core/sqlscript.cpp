/*
 * Scans SQL text one character at a time, with a set of Rules chosen per dialect, to tell strings,
 * quoted names, comments and dollar-quoted bodies from code. sqlSpanAt() classifies the span at
 * one position and is the lexer that both splitScript() and findParameters() step through, so both
 * skip the same quoted text. splitScript() cuts at semicolons outside such spans, keeping a CREATE
 * body whole when asked. findParameters() finds ? and :name markers for positionalText(),
 * parameterNames() and parameterValues().
 */
#include "sqlscript.h"

#include <algorithm>

namespace tavolo {

namespace {

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// A character that continues a name as the databases read one: a dollar sign and every
// character outside ASCII count as well, so "a$$b" and "é$$" start no dollar quote.
bool isNameChar(QChar c)
{
    return isWordChar(c) || c == QLatin1Char('$') || c.unicode() >= 0x80;
}

// The delimiter of a dollar-quoted string starting at @p at ("$$" or "$tag$"), or an empty text
// when none starts there ($1 is a parameter, not a quote).
QStringView dollarDelimiter(QStringView text, qsizetype at)
{
    // A tag starts with a letter, underscore or non-ASCII character and may go on with ASCII
    // digits; "$$" has an empty tag, and "$1" stops at the digit with no closing dollar.
    qsizetype i = at + 1;
    const qsizetype n = text.size();
    const auto tagChar = [](QChar c) {
        return c == QLatin1Char('_') || c.unicode() >= 0x80 || (c.unicode() < 0x80 && c.isLetter());
    };
    if (i < n && tagChar(text.at(i))) {
        while (i < n &&
               (tagChar(text.at(i)) || (text.at(i).unicode() < 0x80 && text.at(i).isDigit())))
            ++i;
    }
    if (i < n && text.at(i) == QLatin1Char('$'))
        return text.mid(at, i - at + 1);
    return {};
}

// These are what a dialect treats specially; double-quoted names, doubled quotes in strings, and
// -- and slash-star comments hold in every dialect.
struct Rules
{
    bool brackets = false;         // [name]
    bool doubledBracket = false;   // ]] stands for ] inside one
    bool backticks = false;        // `name`
    bool dollarQuotes = false;     // $tag$ … $tag$
    bool escapeStrings = false;    // E'…' with backslash escapes
    bool backslashStrings = false; // a backslash escapes in every '…'
    bool nestedComments = false;   // slash-star comments nest
    bool lineEndsAtReturn = true;  // a carriage return ends a -- comment too
};

Rules rulesOf(SqlDialect dialect)
{
    Rules r;
    switch (dialect) {
    case SqlDialect::Other:
        // Other turns on brackets, backticks and dollar quotes at once, so text inside any of them
        // never ends a statement.
        r.brackets = r.doubledBracket = r.backticks = r.dollarQuotes = true;
        break;
    case SqlDialect::Sqlite:
        r.brackets = r.backticks = true;
        // In SQLite a ]] is not taken as a doubled bracket, and a -- comment runs to the line feed
        // only.
        r.lineEndsAtReturn = false;
        break;
    case SqlDialect::PostgreSqlBackslashStrings:
        r.backslashStrings = true;
        [[fallthrough]];
    case SqlDialect::PostgreSql:
        r.dollarQuotes = r.escapeStrings = r.nestedComments = true;
        break;
    }
    return r;
}

// Just past the quote closing what opened before @p from, or the text's end.
qsizetype quotedEnd(QStringView text, qsizetype from, QChar close, bool doubled, bool backslash)
{
    // A backslash skips the character after it, and with doubled set a pair of closing characters
    // counts as one; a quote that never closes runs to n.
    const qsizetype n = text.size();
    for (qsizetype i = from; i < n; ++i) {
        const QChar c = text.at(i);
        if (backslash && c == QLatin1Char('\\')) {
            ++i;
        } else if (c == close) {
            if (!(doubled && i + 1 < n && text.at(i + 1) == close))
                return i + 1;
            ++i;
        }
    }
    return n;
}

// Follows BEGIN … END and CASE … END nesting in an inline body, word by word.
class BodyDepth
{
public:
    // Trace of BEGIN IF x THEN y; END IF; END: the depth is 1 at BEGIN, 0 at the first END, back
    // to 1 at IF, and 0 at the last END, so only the final semicolon ends the statement.
    void word(const QString &w)
    {
        const QString upper = w.toUpper();
        if (m_afterEnd) {
            m_afterEnd = false;
            // END IF, END LOOP and the like close what never opened a level; END CASE closes one.
            if (upper == QLatin1String("IF") || upper == QLatin1String("LOOP") ||
                upper == QLatin1String("WHILE") || upper == QLatin1String("REPEAT") ||
                upper == QLatin1String("FOR")) {
                ++m_depth; // undo the END just counted
                return;
            }
            // In END CASE the END has already closed the CASE's level, and this CASE opens none.
            if (upper == QLatin1String("CASE"))
                return;
        }
        if (upper == QLatin1String("BEGIN") || upper == QLatin1String("CASE")) {
            ++m_depth;
        } else if (upper == QLatin1String("END")) {
            if (m_depth > 0)
                --m_depth;
            m_afterEnd = true;
        }
    }
    int depth() const { return m_depth; }

private:
    int m_depth = 0;
    bool m_afterEnd = false;
};

} // namespace

// Only the start of the name counts, in any case; an empty or unknown name is Other, and the
// backslash-strings dialect is never returned.
SqlDialect sqlDialect(const QString &dbmsName)
{
    if (dbmsName.startsWith(QLatin1String("PostgreSQL"), Qt::CaseInsensitive))
        return SqlDialect::PostgreSql;
    if (dbmsName.startsWith(QLatin1String("SQLite"), Qt::CaseInsensitive))
        return SqlDialect::Sqlite;
    return SqlDialect::Other;
}

SqlSpan sqlSpanAt(QStringView text, qsizetype at, SqlDialect dialect)
{
    // Requires at to lie within text; unless a case below sets a kind, the span is this one
    // character.
    const Rules r = rulesOf(dialect);
    const qsizetype n = text.size();
    const QChar c = text.at(at);
    const QChar next = at + 1 < n ? text.at(at + 1) : QChar();
    // A name character just before stops E' and $ from opening anything, so a name ending in e
    // followed by a string, or a$$b, stays code.
    const bool afterName = at > 0 && isNameChar(text.at(at - 1));
    SqlSpan span;
    span.end = at + 1;
    const auto quoted = [&](SqlSpan::Kind kind, qsizetype from, QChar close, bool doubled,
                            bool backslash) {
        span.kind = kind;
        span.end = quotedEnd(text, from, close, doubled, backslash);
    };
    switch (c.unicode()) {
    case u'\'':
        quoted(SqlSpan::Kind::String, at + 1, c, true, r.backslashStrings);
        break;
    case u'"':
        quoted(SqlSpan::Kind::QuotedName, at + 1, c, true, false);
        break;
    case u'`':
        if (r.backticks)
            quoted(SqlSpan::Kind::QuotedName, at + 1, c, true, false);
        break;
    case u'[':
        if (r.brackets)
            quoted(SqlSpan::Kind::QuotedName, at + 1, QLatin1Char(']'), r.doubledBracket, false);
        break;
    case u'E':
    case u'e':
        // The span starts at the E, and its body scan starts after the quote, with backslash
        // escapes on.
        if (r.escapeStrings && next == QLatin1Char('\'') && !afterName)
            quoted(SqlSpan::Kind::String, at + 2, next, true, true);
        break;
    case u'-':
        if (next == QLatin1Char('-')) {
            span.kind = SqlSpan::Kind::Comment;
            qsizetype i = at + 2;
            // The line break stays out of the span, so callers meet it as code and count the line
            // there.
            while (i < n && text.at(i) != QLatin1Char('\n') &&
                   !(r.lineEndsAtReturn && text.at(i) == QLatin1Char('\r')))
                ++i;
            span.end = i;
        }
        break;
    case u'/':
        if (next == QLatin1Char('*')) {
            span.kind = SqlSpan::Kind::Comment;
            int depth = 1;
            qsizetype i = at + 2;
            while (i < n && depth > 0) {
                const QChar d = text.at(i);
                const QChar e = i + 1 < n ? text.at(i + 1) : QChar();
                if (d == QLatin1Char('*') && e == QLatin1Char('/')) {
                    --depth;
                    i += 2;
                } else if (r.nestedComments && d == QLatin1Char('/') && e == QLatin1Char('*')) {
                    ++depth;
                    i += 2;
                } else {
                    ++i;
                }
            }
            span.end = std::min(i, n);
        }
        break;
    case u'$':
        if (r.dollarQuotes && !afterName) {
            const QStringView delimiter = dollarDelimiter(text, at);
            if (!delimiter.isEmpty()) {
                span.kind = SqlSpan::Kind::DollarQuoted;
                // For $f$ x $f$, bodyStart lies after the first $f$ and bodyEnd at the second.
                span.bodyStart = at + delimiter.size();
                const qsizetype close = text.indexOf(delimiter, span.bodyStart);
                span.bodyEnd = close < 0 ? n : close;
                span.end = close < 0 ? n : close + delimiter.size();
            }
        }
        break;
    default:
        break;
    }
    return span;
}

QList<ScriptStatement> splitScript(const QString &script, SqlDialect dialect, bool keepBodies)
{
    QList<ScriptStatement> statements;
    // This is the statement with each comment turned into one blank, so comments alone trim to
    // empty.
    QString code;
    qsizetype start = -1; // of the statement's first code character
    int startLine = 1;
    int line = 1;
    int words = 0; // code words of the statement so far
    bool inlineBody = false;
    BodyDepth body;
    const qsizetype n = script.size();

    const auto close = [&](qsizetype end) {
        // Empty statements from ;; or from comments alone are dropped; the text runs from the
        // first code to just before the semicolon, inner comments included.
        if (start >= 0 && !code.trimmed().isEmpty()) {
            ScriptStatement s;
            s.text = script.mid(start, end - start).trimmed();
            s.code = code;
            s.start = start;
            s.line = startLine;
            statements.append(s);
        }
        code.clear();
        start = -1;
        words = 0;
        inlineBody = false;
        body = BodyDepth();
    };

    for (qsizetype i = 0; i < n;) {
        const SqlSpan span = sqlSpanAt(script, i, dialect);
        if (span.kind != SqlSpan::Kind::Code) {
            // A statement begins at its first code: comments before it are not sent.
            if (span.kind == SqlSpan::Kind::Comment) {
                code.append(QLatin1Char(' '));
            } else {
                if (start < 0) {
                    start = i;
                    startLine = line;
                }
                code.append(QStringView(script).mid(i, span.end - i));
            }
            // Line feeds inside strings and comments are counted here, and those in code below.
            line += int(QStringView(script).mid(i, span.end - i).count(QLatin1Char('\n')));
            i = span.end;
            continue;
        }
        const QChar c = script.at(i);
        if (c == QLatin1Char('\n'))
            ++line;
        // Blanks and stray semicolons before a statement do not start it.
        if (start < 0 && !c.isSpace() && c != QLatin1Char(';')) {
            start = i;
            startLine = line;
        }
        // Inside an open BEGIN or CASE of a CREATE body, a semicolon belongs to the body.
        if (c == QLatin1Char(';') && body.depth() == 0) {
            close(i);
            ++i;
        } else if (isWordChar(c) && (i == 0 || !isWordChar(script.at(i - 1)))) {
            qsizetype end = i;
            while (end < n && isWordChar(script.at(end)))
                ++end;
            const QString word = script.mid(i, end - i);
            // Only the first word decides whether a body is followed, and only the words after it
            // feed the depth.
            if (words++ == 0)
                inlineBody =
                    keepBodies && word.compare(QLatin1String("CREATE"), Qt::CaseInsensitive) == 0;
            else if (inlineBody)
                body.word(word);
            code.append(word);
            i = end;
        } else {
            code.append(c);
            ++i;
        }
    }
    close(n);
    return statements;
}

QList<ParameterMarker> findParameters(const QString &statement, SqlDialect dialect)
{
    QList<ParameterMarker> markers;
    int highest = 0;
    const qsizetype n = statement.size();
    const auto at = [&](qsizetype i) { return i >= 0 && i < n ? statement.at(i) : QChar(); };
    for (qsizetype i = 0; i < n; ++i) {
        const SqlSpan span = sqlSpanAt(statement, i, dialect);
        if (span.kind != SqlSpan::Kind::Code) {
            // The loop's ++i then lands just past the span, so markers inside strings and comments
            // are never found.
            i = span.end - 1;
            continue;
        }
        const QChar c = statement.at(i);
        if (c == QLatin1Char('?')) {
            qsizetype end = i + 1;
            while (end < n && statement.at(end).isDigit())
                ++end;
            ParameterMarker m;
            m.start = i;
            m.length = end - i;
            // As SQLite counts them: ?NNN is number NNN, a bare ? the highest so far plus one.
            const int number = end > i + 1 ? statement.mid(i + 1, end - i - 1).toInt() : 0;
            // Trace: "? ?5 ?" gives ?1, ?5 and ?6.
            highest = number > 0 ? std::max(highest, number) : highest + 1;
            m.name = QStringLiteral("?%1").arg(number > 0 ? number : highest);
            markers.append(m);
            i = end - 1;
        } else if (c == QLatin1Char(':') && at(i - 1) != QLatin1Char(':') &&
                   !isWordChar(at(i - 1)) &&
                   (at(i + 1).isLetter() || at(i + 1) == QLatin1Char('_'))) {
            // A colon after another colon, as in x::int, or after a word character is no marker,
            // and neither is one before a digit; the name keeps its colon, as in :id.
            qsizetype end = i + 1;
            while (end < n && isWordChar(statement.at(end)))
                ++end;
            markers.append({i, end - i, statement.mid(i, end - i)});
            i = end - 1;
        }
    }
    return markers;
}

QString positionalText(const QString &statement, const QList<ParameterMarker> &markers)
{
    QString text = statement;
    // Markers are replaced from the last one back, so the starts of those before it stay valid: a
    // = :x and b = ?2 becomes a = ? and b = ?.
    for (qsizetype k = markers.size() - 1; k >= 0; --k)
        text.replace(markers.at(k).start, markers.at(k).length, QLatin1String("?"));
    return text;
}

QStringList parameterNames(const QList<ParameterMarker> &markers)
{
    QStringList names;
    for (const ParameterMarker &m : markers) {
        if (!names.contains(m.name))
            names.append(m.name);
    }
    return names;
}

QList<QVariant> parameterValues(const QList<ParameterMarker> &markers,
                                const QHash<QString, QVariant> &values)
{
    QList<QVariant> list;
    list.reserve(markers.size());
    // There is one value per marker, so a name used twice is bound twice, and a name missing from
    // values gives an invalid QVariant.
    for (const ParameterMarker &m : markers)
        list.append(values.value(m.name));
    return list;
}

} // namespace tavolo
