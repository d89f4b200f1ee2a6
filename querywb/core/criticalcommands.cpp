#include "criticalcommands.h"

#include "sqlscript.h"

#include <QStringList>

namespace tavolo {

namespace {

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Whether @p statement (comments already blanked) begins with the words of @p words, each a
// whole word and separated by blanks of any length.
bool beginsWith(const QString &statement, const QStringList &words)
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
        if (QStringView(statement).mid(pos, word.size()).compare(word, Qt::CaseInsensitive) != 0)
            return false;
        pos += word.size();
    }
    return pos >= n || !isWordChar(words.constLast().back()) || !isWordChar(statement.at(pos));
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

    // Every semicolon splits here, even one inside a function body: a command in a body runs too.
    const QList<ScriptStatement> statements = splitScript(textToRun, false);
    for (const ScriptStatement &statement : statements) {
        for (qsizetype k = 0; k < confirmed.size(); ++k) {
            if (beginsWith(statement.code, confirmed.at(k))) {
                if (command)
                    *command = commands.at(index.at(k)).Command.trimmed();
                return true;
            }
        }
    }
    return false;
}

} // namespace tavolo
