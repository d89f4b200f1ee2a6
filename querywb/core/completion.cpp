/*
 * Splits SQL into word, quoted-name and single-mark tokens, skipping strings and comments, and
 * builds editor completions on top of them. tableAliases() walks the tokens after FROM, JOIN,
 * UPDATE and INTO and collects (alias, table) pairs. completeAt() first finds the word being typed
 * before the caret. Without a dot before it, completeAt() offers keywords and object names. After
 * "qualifier." it picks the statement under the caret, resolves the qualifier through that
 * statement's aliases and the object list, and offers the table's columns from columnsOf, or flags
 * them as pending.
 */
#include "completion.h"

#include "sqlscript.h"
#include "tablestatement.h"

#include <QPair>
#include <QSet>

namespace tavolo {

namespace {

// Letters, digits, '_' and '$' count as word characters; the tokenizer and completeAt() share this
// rule, so a caret word and a token end at the same characters.
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// name is set for bare words and quoted names alike; quoted keeps a quoted "WHERE" from being read
// as the keyword.
struct Token
{
    QString text; // unquoted for a quoted name
    bool name = false;
    bool quoted = false;
};

// Words, quoted names ("x", [x], `x`) and single marks of a statement; strings and comments
// are left out.
QList<Token> tokens(const QString &s)
{
    QList<Token> list;
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = s.at(i);
        if (c.isSpace())
            continue;
        // A line comment jumps to its line feed, and the loop's ++i steps past it; with no line
        // feed the rest of the text is comment, so tokenizing stops.
        if (c == u'-' && i + 1 < n && s.at(i + 1) == u'-') {
            i = s.indexOf(u'\n', i);
            if (i < 0)
                break;
        } else if (c == u'/' && i + 1 < n && s.at(i + 1) == u'*') {
            i = s.indexOf(QLatin1String("*/"), i + 2);
            if (i < 0)
                break;
            ++i;
        } else if (c == u'\'') {
            // A string is dropped up to the next quote; a doubled quote, as in 'it''s', closes one
            // string and opens another at once, so its contents are still all skipped.
            i = s.indexOf(u'\'', i + 1);
            if (i < 0)
                break;
        } else if (c == u'"' || c == u'[' || c == u'`') {
            // An unclosed quoted name takes the rest of the text, then tokenizing stops.
            const QChar close = c == u'[' ? u']' : c;
            const qsizetype end = s.indexOf(close, i + 1);
            // For example "[my table]" gives the token text my table, with name and quoted both
            // set.
            list.append({s.mid(i + 1, (end < 0 ? n : end) - i - 1), true, true});
            if (end < 0)
                break;
            i = end;
        } else if (isWordChar(c)) {
            qsizetype end = i;
            while (end < n && isWordChar(s.at(end)))
                ++end;
            list.append({s.mid(i, end - i), true, false});
            // end - 1, because the loop's ++i moves onto the first non-word character.
            i = end - 1;
        } else {
            // Every other character becomes a one-character non-name token, such as '(', ',' or
            // '.'.
            list.append({QString(c), false, false});
        }
    }
    return list;
}

bool isWord(const Token &t, const char *word)
{
    // Matches only unquoted names, in any letter case.
    return t.name && !t.quoted && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// Words that end a table's place in a FROM clause rather than name it.
bool endsTableReference(const Token &t)
{
    static const QSet<QString> words = {
        QStringLiteral("WHERE"),     QStringLiteral("JOIN"),    QStringLiteral("INNER"),
        QStringLiteral("LEFT"),      QStringLiteral("RIGHT"),   QStringLiteral("FULL"),
        QStringLiteral("CROSS"),     QStringLiteral("NATURAL"), QStringLiteral("OUTER"),
        QStringLiteral("ON"),        QStringLiteral("USING"),   QStringLiteral("GROUP"),
        QStringLiteral("ORDER"),     QStringLiteral("HAVING"),  QStringLiteral("LIMIT"),
        QStringLiteral("OFFSET"),    QStringLiteral("UNION"),   QStringLiteral("EXCEPT"),
        QStringLiteral("INTERSECT"), QStringLiteral("WINDOW"),  QStringLiteral("SET"),
        QStringLiteral("VALUES"),    QStringLiteral("FETCH"),   QStringLiteral("FOR"),
        QStringLiteral("RETURNING")};
    // Punctuation also ends a reference, so in "FROM t, u" the comma is never read as t's alias.
    return !t.name || (!t.quoted && words.contains(t.text.toUpper()));
}

} // namespace

// Example: "SELECT * FROM sales.orders AS o, customers c JOIN items ON x" gives (o, orders), (c,
// customers), then, at the JOIN token, (items, items), because ON ends the reference.
QList<QPair<QString, QString>> tableAliases(const QString &statement)
{
    QList<QPair<QString, QString>> aliases;
    const QList<Token> t = tokens(statement);
    const qsizetype n = t.size();
    for (qsizetype i = 0; i < n; ++i) {
        const bool from = isWord(t.at(i), "FROM");
        if (!from && !isWord(t.at(i), "JOIN") && !isWord(t.at(i), "UPDATE") &&
            !isWord(t.at(i), "INTO"))
            continue;
        qsizetype j = i + 1;
        for (;;) {
            if (j >= n)
                break;
            QString table;
            // The depth count stops on the matching ')', and j then steps past it; table stays
            // empty, so the subquery's alias is read but not recorded.
            if (t.at(j).text == QLatin1String("(")) { // a subquery: its alias names no table
                int depth = 0;
                for (; j < n; ++j) {
                    depth += t.at(j).text == QLatin1String("(")   ? 1
                             : t.at(j).text == QLatin1String(")") ? -1
                                                                  : 0;
                    if (depth == 0)
                        break;
                }
                ++j;
            } else if (t.at(j).name && !endsTableReference(t.at(j))) {
                table = t.at(j).text;
                ++j;
                // schema.table: the last part is the table's name
                while (j + 1 < n && t.at(j).text == QLatin1String(".") && t.at(j + 1).name) {
                    table = t.at(j + 1).text;
                    j += 2;
                }
            } else {
                break;
            }
            if (j < n && isWord(t.at(j), "AS"))
                ++j;
            QString alias;
            if (j < n && t.at(j).name && !endsTableReference(t.at(j))) {
                alias = t.at(j).text;
                ++j;
            }
            // A table without an alias is listed under its own name.
            if (!table.isEmpty())
                aliases.append({alias.isEmpty() ? table : alias, table});
            // Only FROM takes a comma-separated list; JOIN, UPDATE and INTO read one reference
            // each.
            if (from && j < n && t.at(j).text == QLatin1String(",")) {
                ++j;
                continue;
            }
            break;
        }
    }
    return aliases;
}

Completion completeAt(const QString &text, int caret, const QStringList &keywords,
                      const QStringList &objects,
                      const std::function<const QStringList *(const QString &table)> &columnsOf,
                      const QString &quote)
{
    Completion c;
    caret = std::clamp(caret, 0, int(text.size()));
    int start = caret;
    // Example: in "o.na" with the caret at 4, start becomes 2 and typed becomes 2.
    while (start > 0 && isWordChar(text.at(start - 1)))
        --start;
    c.typed = caret - start;
    // Without a dot, keywords come first, then quoted object names; removeDuplicates keeps the
    // first copy of each.
    if (start == 0 || text.at(start - 1) != u'.') {
        QStringList items = keywords;
        for (const QString &name : objects)
            items << quotedIdentifier(name, quote);
        items.removeDuplicates();
        c.items = items;
        return c;
    }
    // The word before the dot, unquoted.
    int end = start - 1;
    // end is the dot's index; the qualifier is read backwards from it.
    int from = end;
    QString qualifier;
    // Example: in "[ab]." the dot is at 4, ']' at 3, and '[' is found at 0, so qualifier = mid(1,
    // 2) = "ab". With no opener the qualifier stays empty.
    if (end > 0 &&
        (text.at(end - 1) == u'"' || text.at(end - 1) == u']' || text.at(end - 1) == u'`')) {
        const QChar close = text.at(end - 1);
        const QChar open = close == u']' ? u'[' : close;
        from = int(text.lastIndexOf(open, end - 2));
        if (from >= 0)
            qualifier = text.mid(from + 1, end - from - 2);
    } else {
        while (from > 0 && isWordChar(text.at(from - 1)))
            --from;
        qualifier = text.mid(from, end - from);
    }
    // An empty qualifier returns only typed, with no items.
    if (qualifier.isEmpty())
        return c;
    // The aliases of the statement under the caret only.
    QString statement = text;
    // Keeps the last statement listed whose start is not past the caret; if none is listed, the
    // whole text is used.
    for (const ScriptStatement &s : splitScript(text)) {
        if (s.start <= caret)
            statement = s.text;
    }
    for (const auto &[alias, table] : tableAliases(statement)) {
        if (alias.compare(qualifier, Qt::CaseInsensitive) == 0) {
            c.table = table;
            break;
        }
    }
    // A qualifier that is no alias is taken as the table's own name.
    if (c.table.isEmpty())
        c.table = qualifier;
    // The table as the lists name it, whatever the letter case written.
    for (const QString &name : objects) {
        if (name.compare(c.table, Qt::CaseInsensitive) == 0) {
            c.table = name;
            break;
        }
    }
    // An empty columnsOf is treated like unknown columns.
    const QStringList *columns = columnsOf ? columnsOf(c.table) : nullptr;
    if (!columns) {
        // Only a table in the object list is flagged pending, so an unknown qualifier yields
        // nothing and asks for nothing.
        c.columnsPending = objects.contains(c.table);
        return c;
    }
    for (const QString &column : *columns)
        c.items << quotedIdentifier(column, quote);
    return c;
}

// "GROUP BY" and "ORDER BY" are offered as single items.
QStringList sqlKeywords()
{
    return {QStringLiteral("SELECT"),     QStringLiteral("FROM"),     QStringLiteral("WHERE"),
            QStringLiteral("AND"),        QStringLiteral("OR"),       QStringLiteral("NOT"),
            QStringLiteral("NULL"),       QStringLiteral("IS"),       QStringLiteral("IN"),
            QStringLiteral("LIKE"),       QStringLiteral("BETWEEN"),  QStringLiteral("EXISTS"),
            QStringLiteral("JOIN"),       QStringLiteral("INNER"),    QStringLiteral("LEFT"),
            QStringLiteral("RIGHT"),      QStringLiteral("OUTER"),    QStringLiteral("ON"),
            QStringLiteral("GROUP BY"),   QStringLiteral("ORDER BY"), QStringLiteral("HAVING"),
            QStringLiteral("DISTINCT"),   QStringLiteral("AS"),       QStringLiteral("ASC"),
            QStringLiteral("DESC"),       QStringLiteral("LIMIT"),    QStringLiteral("UNION"),
            QStringLiteral("INSERT"),     QStringLiteral("INTO"),     QStringLiteral("VALUES"),
            QStringLiteral("UPDATE"),     QStringLiteral("SET"),      QStringLiteral("DELETE"),
            QStringLiteral("CREATE"),     QStringLiteral("TABLE"),    QStringLiteral("VIEW"),
            QStringLiteral("INDEX"),      QStringLiteral("DROP"),     QStringLiteral("ALTER"),
            QStringLiteral("PRIMARY"),    QStringLiteral("KEY"),      QStringLiteral("FOREIGN"),
            QStringLiteral("REFERENCES"), QStringLiteral("CASE"),     QStringLiteral("WHEN"),
            QStringLiteral("THEN"),       QStringLiteral("ELSE"),     QStringLiteral("END"),
            QStringLiteral("COUNT"),      QStringLiteral("SUM"),      QStringLiteral("AVG"),
            QStringLiteral("MIN"),        QStringLiteral("MAX"),      QStringLiteral("COALESCE"),
            QStringLiteral("CAST"),       QStringLiteral("WITH"),     QStringLiteral("BEGIN"),
            QStringLiteral("COMMIT"),     QStringLiteral("ROLLBACK")};
}

} // namespace tavolo
