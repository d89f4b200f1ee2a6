/*
 * Writes a grid as SQL INSERT statements. begin() quotes each header and records which columns are
 * numeric, building one UTF-8 prefix, and row() appends that prefix and one literal per cell to
 * the ExportBuffer. begin() must come before row(), which takes its column count from what begin()
 * stored. The static helpers need no object.
 */
#include "sqlinsertformat.h"

#include "exportbuffer.h"
#include "gridmodel.h"

#include <QStringList>

namespace tavolo {

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The opening quote to use: the data source's, or the standard one when it has none.
QChar openingQuote(const QString &quote)
{
    // Blanks are trimmed first, so a blank quote counts as none, and of a longer quote only the
    // first character is used.
    const QString q = quote.trimmed();
    return q.isEmpty() ? QChar(u'"') : q.front();
}

QChar closingQuote(QChar open)
{
    return open == u'[' ? QChar(u']') : open;
}

qsizetype skipBlanks(const QString &text, qsizetype i)
{
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    return i;
}

} // namespace

SqlInsertFormat::SqlInsertFormat(const QString &table, const QString &identifierQuote)
    : m_table(table), m_quote(identifierQuote)
{
}

QString SqlInsertFormat::quoteIdentifier(const QString &name, const QString &quote)
{
    const QChar open = openingQuote(quote);
    const QChar close = closingQuote(open);
    QString quoted = name;
    // Only the closing character is doubled: with "[" the name a]b becomes [a]]b].
    quoted.replace(close, QString(2, close));
    return open + quoted + close;
}

QString SqlInsertFormat::quoteTableName(const QString &typed, const QString &quote)
{
    const QChar ownQuote = openingQuote(quote);
    const qsizetype n = typed.size();
    QStringList parts;
    qsizetype i = skipBlanks(typed, 0);
    // Each pass takes one part and leaves i on the dot after it or at the end: dbo . "my.t" with
    // quote "[" gives [dbo].[my.t].
    while (true) {
        QString name;
        const QChar first = i < n ? typed.at(i) : QChar();
        if (first == u'"' || first == ownQuote) {
            const QChar close = first == u'"' ? QChar(u'"') : closingQuote(first);
            bool closed = false;
            // The loop's ++i steps past the closing quote, and together with the i++ before it,
            // past both characters of a doubled quote; a missing closing quote leaves closed
            // false.
            for (++i; i < n && !closed; ++i) {
                if (typed.at(i) != close)
                    name += typed.at(i);
                else if (i + 1 < n && typed.at(i + 1) == close)
                    name += typed.at(i++);
                else
                    closed = true;
            }
            i = skipBlanks(typed, i);
            // Nothing but the dot to the next part may follow the closing quote.
            if (!closed || (i < n && typed.at(i) != u'.'))
                return QString();
        } else {
            qsizetype dot = typed.indexOf(u'.', i);
            if (dot < 0)
                dot = n;
            name = typed.sliced(i, dot - i).trimmed();
            i = dot;
        }
        // Reached by an empty text, a blank part between dots, or a trailing dot, which leaves an
        // empty part after it.
        if (name.isEmpty())
            return QString();
        parts.append(quoteIdentifier(name, quote));
        if (i >= n)
            break;
        i = skipBlanks(typed, i + 1); // past the dot
    }
    return parts.join(u'.');
}

bool SqlInsertFormat::isSqlNumber(QStringView text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    if (i < n && (text[i] == u'-' || text[i] == u'+'))
        ++i;
    qsizetype digits = 0;
    for (; i < n && isDigit(text[i]); ++i)
        ++digits;
    if (i < n && text[i] == u'.') {
        for (++i; i < n && isDigit(text[i]); ++i)
            ++digits;
    }
    // At least one digit is needed before or after the point, so ".", "+" and an empty text fail;
    // "1e" fails below.
    if (digits == 0)
        return false;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        if (i < n && (text[i] == u'-' || text[i] == u'+'))
            ++i;
        if (i >= n || !isDigit(text[i]))
            return false;
        while (i < n && isDigit(text[i]))
            ++i;
    }
    return i == n;
}

void SqlInsertFormat::writeString(ExportBuffer &out, QStringView text)
{
    // At worst every character is a quote, written twice, plus the two around the text.
    char *end = out.room(2 * ExportBuffer::maxUtf8Bytes(text.size()) + 2);
    *end++ = '\'';
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\'') {
            // Each quote is written with the text up to it and then once more, so it's becomes
            // 'it''s'.
            end = out.encode(end, text.sliced(from, i + 1 - from));
            *end++ = '\'';
            from = i + 1;
        }
    }
    end = out.encode(end, text.sliced(from));
    *end++ = '\'';
    out.commit(end);
}

void SqlInsertFormat::begin(ExportBuffer &, const GridModel &grid)
{
    const int columns = grid.maxCols();
    QStringList names;
    m_numeric.clear();
    for (int col = 1; col <= columns; ++col) {
        names.append(quoteIdentifier(grid.headerText(col), m_quote));
        m_numeric.append(grid.isNumeric(col));
    }
    m_prefix = (QStringLiteral("INSERT INTO ") + m_table + QStringLiteral(" (") +
                names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES ("))
                   .toUtf8();
}

void SqlInsertFormat::row(ExportBuffer &out, const GridModel &grid, int row)
{
    out.append(m_prefix);
    for (int col = 1; col <= int(m_numeric.size()); ++col) {
        if (col > 1)
            out.append(QByteArrayView(", "));
        if (grid.isNull(col, row)) {
            out.append(QByteArrayView("NULL"));
            continue;
        }
        const QString text = grid.text(col, row);
        // A numeric column's cell that is no number, such as N/A, becomes a string literal, and a
        // text column's 12 is written as '12'.
        if (m_numeric.at(col - 1) && isSqlNumber(text))
            out.appendUtf8(text);
        else
            writeString(out, text);
    }
    out.append(QByteArrayView(");\n"));
}

} // namespace tavolo
