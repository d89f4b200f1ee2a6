#include "criticalcommands.h"

#include <QStringList>

namespace tavolo {

namespace {

// The statements of @p text with their comments turned into one blank each; quoted text is kept
// as it stands so a command word inside a string cannot be taken for the start of a statement.
QStringList splitStatements(const QString &text)
{
    enum class State { Code, Single, Double, LineComment, BlockComment };
    State state = State::Code;
    QStringList statements;
    QString current;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        const QChar next = i + 1 < n ? text.at(i + 1) : QChar();
        switch (state) {
        case State::Code:
            if (c == QLatin1Char(';')) {
                statements.append(current);
                current.clear();
            } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
                state = State::LineComment;
                current.append(QLatin1Char(' '));
                ++i;
            } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
                state = State::BlockComment;
                current.append(QLatin1Char(' '));
                ++i;
            } else {
                if (c == QLatin1Char('\''))
                    state = State::Single;
                else if (c == QLatin1Char('"'))
                    state = State::Double;
                current.append(c);
            }
            break;
        case State::Single:
        case State::Double:
            // A doubled quote closes and at once reopens the string, which comes to the same.
            if (c == (state == State::Single ? QLatin1Char('\'') : QLatin1Char('"')))
                state = State::Code;
            current.append(c);
            break;
        case State::LineComment:
            if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
                state = State::Code;
                current.append(c);
            }
            break;
        case State::BlockComment:
            if (c == QLatin1Char('*') && next == QLatin1Char('/')) {
                state = State::Code;
                ++i;
            }
            break;
        }
    }
    statements.append(current);
    return statements;
}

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

    const QStringList statements = splitStatements(textToRun);
    for (const QString &statement : statements) {
        for (qsizetype k = 0; k < confirmed.size(); ++k) {
            if (beginsWith(statement, confirmed.at(k))) {
                if (command)
                    *command = commands.at(index.at(k)).Command.trimmed();
                return true;
            }
        }
    }
    return false;
}

} // namespace tavolo
