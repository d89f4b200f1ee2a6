#include "criticalcommands.h"

#include "sqlscript.h"

#include <QStringList>

#include <utility>

namespace tavolo {

namespace {

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Whether @p statement (comments already blanked) begins with the words of @p words, each a
// whole word and separated by blanks of any length.
bool beginsWith(QStringView statement, const QStringList &words)
{
    qsizetype pos = 0;
    const qsizetype n = statement.size();
    for (qsizetype w = 0; w < words.size(); ++w) {
        const qsizetype blanksFrom = pos;
        while (pos < n && statement.at(pos).isSpace())
            ++pos;
        if (w > 0 && pos == blanksFrom && isWordChar(words.at(w).front()) &&
            isWordChar(words.at(w - 1).back()))
            return false;
        const QString &word = words.at(w);
        if (statement.mid(pos, word.size()).compare(word, Qt::CaseInsensitive) != 0)
            return false;
        pos += word.size();
    }
    return pos >= n || !isWordChar(words.constLast().back()) || !isWordChar(statement.at(pos));
}

// The first of @p confirmed that @p statement begins with; -1 when none.
qsizetype commandAtStart(QStringView statement, const QList<QStringList> &confirmed)
{
    for (qsizetype k = 0; k < confirmed.size(); ++k) {
        if (beginsWith(statement, confirmed.at(k)))
            return k;
    }
    return -1;
}

// The first of @p confirmed standing as whole words anywhere in @p code; -1 when none.
qsizetype commandAnywhere(QStringView code, const QList<QStringList> &confirmed)
{
    for (qsizetype pos = 0; pos < code.size(); ++pos) {
        if (code.at(pos).isSpace())
            continue;
        const bool wordGoesOn = pos > 0 && isWordChar(code.at(pos - 1));
        for (qsizetype k = 0; k < confirmed.size(); ++k) {
            if (wordGoesOn && isWordChar(confirmed.at(k).constFirst().front()))
                continue;
            if (beginsWith(code.mid(pos), confirmed.at(k)))
                return k;
        }
    }
    return -1;
}

// @p text with each quote and comment made one blank; the contents of the dollar-quoted strings
// among them go to @p bodies.
QString bareCode(QStringView text, SqlDialect dialect, QStringList *bodies)
{
    QString code;
    code.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const SqlSpan span = sqlSpanAt(text, i, dialect);
        if (span.kind == SqlSpan::Kind::Code) {
            code.append(text.at(i));
        } else {
            code.append(QLatin1Char(' '));
            if (span.kind == SqlSpan::Kind::DollarQuoted)
                bodies->append(text.mid(span.bodyStart, span.bodyEnd - span.bodyStart).toString());
        }
        i = span.end;
    }
    return code;
}

// Bodies within bodies deeper than this are not read: the text is confirmed instead.
constexpr int DeepestBody = 16;

// The first of @p confirmed that a statement of @p text begins with, read as @p dialect reads
// it, or that stands anywhere in a dollar-quoted string; -1 when none.
qsizetype commandIn(const QString &text, SqlDialect dialect, const QList<QStringList> &confirmed)
{
    QList<std::pair<QString, int>> bodies; // with how deep each lies
    for (const ScriptStatement &statement : splitScript(text, dialect, false)) {
        qsizetype k = commandAtStart(statement.code, confirmed);
        if (k >= 0)
            return k;
        QStringList found;
        const QString code = bareCode(statement.text, dialect, &found);
        // A command after a WITH clause (or inside one, as PostgreSQL allows) runs as surely as
        // one at the start, and so does one under EXPLAIN ANALYZE.
        if (commandAtStart(code, {{QStringLiteral("WITH")}, {QStringLiteral("EXPLAIN")}}) >= 0 &&
            (k = commandAnywhere(code, confirmed)) >= 0)
            return k;
        for (QString &body : found)
            bodies.append({std::move(body), 1});
    }
    // A dollar-quoted string may be a body that runs (a function's, a DO block's), where a
    // statement may follow BEGIN, THEN or LOOP as well as a semicolon: a command anywhere in it
    // counts.
    while (!bodies.isEmpty()) {
        const auto [body, depth] = bodies.takeLast();
        if (depth > DeepestBody)
            return 0;
        QStringList found;
        const qsizetype k = commandAnywhere(bareCode(body, dialect, &found), confirmed);
        if (k >= 0)
            return k;
        for (QString &inner : found)
            bodies.append({std::move(inner), depth + 1});
    }
    return -1;
}

} // namespace

bool needsConfirmation(const QString &textToRun, const QList<CriticalCommand> &commands,
                       QString *command)
{
    QList<QStringList> confirmed;
    QList<qsizetype> index;
    for (qsizetype i = 0; i < commands.size(); ++i) {
        if (!commands.at(i).Confirm)
            continue;
        const QStringList words =
            commands.at(i).Command.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // An empty command would otherwise match every statement.
        if (words.isEmpty())
            continue;
        confirmed.append(words);
        index.append(i);
    }
    if (confirmed.isEmpty())
        return false;

    // Read as each database reads it: a text that hides a command from one reading (a quote of
    // one database is plain code to another) is confirmed if any reading finds it.
    for (const SqlDialect dialect : AllSqlDialects) {
        const qsizetype k = commandIn(textToRun, dialect, confirmed);
        if (k >= 0) {
            if (command)
                *command = commands.at(index.at(k)).Command.trimmed();
            return true;
        }
    }
    return false;
}

} // namespace tavolo
