#include "sqlscript.h"

#include <algorithm>

namespace tavolo {

namespace {

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// The delimiter of a dollar-quoted string starting at @p at ("$$" or "$tag$"), or an empty text
// when none starts there ($1 is a parameter, not a quote).
QString dollarDelimiter(const QString &text, qsizetype at)
{
    qsizetype i = at + 1;
    const qsizetype n = text.size();
    if (i < n && (text.at(i).isLetter() || text.at(i) == QLatin1Char('_'))) {
        while (i < n && isWordChar(text.at(i)))
            ++i;
    }
    if (i < n && text.at(i) == QLatin1Char('$'))
        return text.mid(at, i - at + 1);
    return QString();
}

// Follows BEGIN … END and CASE … END nesting in an inline body, word by word.
class BodyDepth
{
public:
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

QList<ScriptStatement> splitScript(const QString &script, bool keepBodies)
{
    enum class State { Code, Single, Double, LineComment, BlockComment, Dollar };
    State state = State::Code;
    QList<ScriptStatement> statements;
    QString code;
    QString delimiter;    // of the dollar-quoted string being read
    qsizetype start = -1; // of the statement's first code character
    int startLine = 1;
    int line = 1;
    int words = 0; // code words of the statement so far
    bool inlineBody = false;
    BodyDepth body;
    const qsizetype n = script.size();

    const auto close = [&](qsizetype end) {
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

    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = script.at(i);
        const QChar next = i + 1 < n ? script.at(i + 1) : QChar();
        if (c == QLatin1Char('\n'))
            ++line;
        switch (state) {
        case State::Code:
            // A statement begins at its first code: comments before it are not sent.
            if (start < 0 && !c.isSpace() && c != QLatin1Char(';') &&
                !(c == QLatin1Char('-') && next == QLatin1Char('-')) &&
                !(c == QLatin1Char('/') && next == QLatin1Char('*'))) {
                start = i;
                startLine = line;
            }
            if (c == QLatin1Char(';') && body.depth() == 0) {
                close(i);
            } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
                state = State::LineComment;
                code.append(QLatin1Char(' '));
                ++i;
            } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
                state = State::BlockComment;
                code.append(QLatin1Char(' '));
                ++i;
            } else if (keepBodies && c == QLatin1Char('$') &&
                       (i == 0 || !isWordChar(script.at(i - 1))) &&
                       !(delimiter = dollarDelimiter(script, i)).isEmpty()) {
                state = State::Dollar;
                code.append(delimiter);
                i += delimiter.size() - 1;
            } else if (isWordChar(c) && (i == 0 || !isWordChar(script.at(i - 1)))) {
                qsizetype end = i;
                while (end < n && isWordChar(script.at(end)))
                    ++end;
                const QString word = script.mid(i, end - i);
                if (words++ == 0)
                    inlineBody = keepBodies &&
                                 word.compare(QLatin1String("CREATE"), Qt::CaseInsensitive) == 0;
                else if (inlineBody)
                    body.word(word);
                code.append(word);
                i = end - 1;
            } else {
                if (c == QLatin1Char('\''))
                    state = State::Single;
                else if (c == QLatin1Char('"'))
                    state = State::Double;
                code.append(c);
            }
            break;
        case State::Single:
        case State::Double:
            // A doubled quote closes and at once reopens the string, which comes to the same.
            if (c == (state == State::Single ? QLatin1Char('\'') : QLatin1Char('"')))
                state = State::Code;
            code.append(c);
            break;
        case State::Dollar:
            if (c == QLatin1Char('$') && QStringView(script).mid(i).startsWith(delimiter)) {
                code.append(delimiter);
                i += delimiter.size() - 1;
                state = State::Code;
            } else {
                code.append(c);
            }
            break;
        case State::LineComment:
            if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
                state = State::Code;
                code.append(c);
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
    close(n);
    return statements;
}

QList<ParameterMarker> findParameters(const QString &statement)
{
    QList<ParameterMarker> markers;
    int highest = 0;
    const qsizetype n = statement.size();
    const auto at = [&](qsizetype i) { return i >= 0 && i < n ? statement.at(i) : QChar(); };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = statement.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype end = statement.indexOf(c, i + 1);
            i = end < 0 ? n : end; // a doubled quote closes and reopens: the same
        } else if (c == QLatin1Char('-') && at(i + 1) == QLatin1Char('-')) {
            const qsizetype end = statement.indexOf(QLatin1Char('\n'), i);
            i = end < 0 ? n : end;
        } else if (c == QLatin1Char('/') && at(i + 1) == QLatin1Char('*')) {
            const qsizetype end = statement.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 1;
        } else if (c == QLatin1Char('$') && !isWordChar(at(i - 1))) {
            const QString delimiter = dollarDelimiter(statement, i);
            if (!delimiter.isEmpty()) {
                const qsizetype end = statement.indexOf(delimiter, i + delimiter.size());
                i = end < 0 ? n : end + delimiter.size() - 1;
            }
        } else if (c == QLatin1Char('?')) {
            qsizetype end = i + 1;
            while (end < n && statement.at(end).isDigit())
                ++end;
            ParameterMarker m;
            m.start = i;
            m.length = end - i;
            // As SQLite counts them: ?NNN is number NNN, a bare ? the highest so far plus one.
            const int number = end > i + 1 ? statement.mid(i + 1, end - i - 1).toInt() : 0;
            highest = number > 0 ? std::max(highest, number) : highest + 1;
            m.name = QStringLiteral("?%1").arg(number > 0 ? number : highest);
            markers.append(m);
            i = end - 1;
        } else if (c == QLatin1Char(':') && at(i - 1) != QLatin1Char(':') &&
                   !isWordChar(at(i - 1)) &&
                   (at(i + 1).isLetter() || at(i + 1) == QLatin1Char('_'))) {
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
    for (const ParameterMarker &m : markers)
        list.append(values.value(m.name));
    return list;
}

} // namespace tavolo
