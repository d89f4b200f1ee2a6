/*
 * Turns chosen rows and columns of a GridModel into clipboard text: tab-separated with or without
 * a header line, comma-separated with headers, a Markdown table, or one SQL INSERT per row.
 * copyCellsText picks the writer by format; each writer walks the rows and the columns in the
 * order given and appends to one QString. Nulls become empty text or NULL according to
 * options.nullsEmpty, except in INSERTs, which always write the bare NULL keyword. appendQuoted
 * serves both double-quoted fields and single-quoted SQL strings.
 */
#include "cellcopy.h"

#include "gridmodel.h"
#include "sqlinsertformat.h"

#include <algorithm>

namespace tavolo {

namespace {

// @p value between two @p quote characters, its own ones doubled: the quoting of separated
// values and of SQL strings alike.
void appendQuoted(QString &out, QStringView value, QChar quote)
{
    out.append(quote);
    qsizetype from = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == quote) {
            // Each quote found is copied along with the text before it, then written once more.
            // With quote " the value a"b becomes "a""b".
            out.append(value.sliced(from, i + 1 - from));
            out.append(quote);
            from = i + 1;
        }
    }
    out.append(value.sliced(from));
    out.append(quote);
}

void appendSeparated(QString &out, QStringView value, QChar separator)
{
    // A value is quoted only when needed: a tab-separated "x,y" stays bare, while in
    // comma-separated text it is quoted.
    const bool quoted = std::any_of(value.begin(), value.end(), [separator](QChar c) {
        return c == separator || c == u'"' || c == u'\n' || c == u'\r';
    });
    if (quoted)
        appendQuoted(out, value, u'"');
    else
        out.append(value);
}

// A Markdown table cell holds one line, and a pipe would end it.
void appendMarkdown(QString &out, QStringView value)
{
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // Pipes and backslashes get a backslash in front, so a\b becomes a\\b.
        if (c == u'|' || c == u'\\') {
            out.append(u'\\');
            out.append(c);
        } else if (c == u'\r') {
            // CR LF counts as one line break, so "a\r\nb" gives a single "a<br>b"; a lone CR or LF
            // each gives one <br> as well.
            if (i + 1 < value.size() && value[i + 1] == u'\n')
                ++i;
            out.append(u"<br>");
        } else if (c == u'\n') {
            out.append(u"<br>");
        } else {
            out.append(c);
        }
    }
}

QString cellText(const GridModel &grid, int col, int row, bool nullsEmpty)
{
    // Null is checked before text, so a null cell never shows the grid's text for it.
    if (grid.isNull(col, row))
        return nullsEmpty ? QString() : QStringLiteral("NULL");
    return grid.text(col, row);
}

void appendSeparatedLines(QString &out, const GridModel &grid, const std::vector<int> &rows,
                          const std::vector<int> &cols, QChar separator, bool headers,
                          bool nullsEmpty)
{
    // The generic lambda takes a function giving the text of each column, so header and data lines
    // share the separator and quoting logic; a separator goes only between values, never at the
    // ends.
    auto line = [&](auto valueOf) {
        bool first = true;
        for (const int col : cols) {
            if (!first)
                out.append(separator);
            first = false;
            appendSeparated(out, valueOf(col), separator);
        }
        out.append(u'\n');
    };
    if (headers)
        line([&](int col) { return grid.headerText(col); });
    for (const int row : rows)
        line([&](int col) { return cellText(grid, col, row, nullsEmpty); });
}

void appendMarkdownTable(QString &out, const GridModel &grid, const std::vector<int> &rows,
                         const std::vector<int> &cols, bool nullsEmpty)
{
    auto line = [&](auto valueOf) {
        out.append(u'|');
        for (const int col : cols) {
            out.append(u' ');
            appendMarkdown(out, valueOf(col));
            out.append(u" |");
        }
        out.append(u'\n');
    };
    // The header line is always written in Markdown, whatever options say.
    line([&](int col) { return grid.headerText(col); });
    out.append(u'|');
    for (const int col : cols)
        out.append(grid.isNumeric(col) ? u" ---: |" : u" --- |");
    out.append(u'\n');
    for (const int row : rows)
        line([&](int col) { return cellText(grid, col, row, nullsEmpty); });
}

void appendInserts(QString &out, const GridModel &grid, const std::vector<int> &rows,
                   const std::vector<int> &cols, const CopyOptions &options)
{
    // The statement head with its quoted column names is built once and reused for every row.
    QString prefix = QStringLiteral("INSERT INTO ") + options.insertTable + QStringLiteral(" (");
    bool first = true;
    for (const int col : cols) {
        if (!first)
            prefix.append(QStringLiteral(", "));
        first = false;
        prefix.append(
            SqlInsertFormat::quoteIdentifier(grid.headerText(col), options.identifierQuote));
    }
    prefix.append(QStringLiteral(") VALUES ("));
    for (const int row : rows) {
        out.append(prefix);
        first = true;
        for (const int col : cols) {
            if (!first)
                out.append(u", ");
            first = false;
            // Nulls become the bare keyword in every INSERT, whatever options.nullsEmpty says.
            if (grid.isNull(col, row)) {
                out.append(u"NULL");
                continue;
            }
            const QString text = grid.text(col, row);
            // Text is written unquoted only if the column is numeric and the text passes
            // isSqlNumber; anything else is single-quoted, so O'Brien becomes 'O''Brien'.
            if (grid.isNumeric(col) && SqlInsertFormat::isSqlNumber(text))
                out.append(text);
            else
                appendQuoted(out, text, u'\'');
        }
        out.append(u");\n");
    }
}

} // namespace

QString copyCellsText(const GridModel &grid, const std::vector<int> &rows,
                      const std::vector<int> &cols, CopyFormat format, const CopyOptions &options)
{
    QString out;
    // No columns gives empty text even when headers are asked for; no rows with some columns still
    // gives the header for TSV with headers, CSV and Markdown, but nothing for INSERT.
    if (cols.empty())
        return out;
    switch (format) {
    case CopyFormat::Tsv:
    case CopyFormat::TsvWithHeaders:
        appendSeparatedLines(out, grid, rows, cols, u'\t', format == CopyFormat::TsvWithHeaders,
                             options.nullsEmpty);
        break;
    case CopyFormat::Csv:
        appendSeparatedLines(out, grid, rows, cols, u',', true, options.nullsEmpty);
        break;
    case CopyFormat::Markdown:
        appendMarkdownTable(out, grid, rows, cols, options.nullsEmpty);
        break;
    case CopyFormat::Insert:
        appendInserts(out, grid, rows, cols, options);
        break;
    }
    return out;
}

} // namespace tavolo
