#pragma once

#include "rowformat.h"

#include <QByteArray>
#include <QChar>

namespace tavolo {

/**
 * Separated text: the header line of columns 1 to MaxCols, then one line per data row, each
 * line ended by CR LF. Values are the texts the grid shows; a NULL cell is the text NULL, as
 * the grid shows it, or with nullsEmpty an empty field. A value holding the separator, a
 * double quote, a carriage return or a line feed is put in double quotes with its own quotes
 * doubled; every other value is written as it is.
 */
class SeparatedFormat : public RowFormat
{
public:
    /** @p separator is one character that is neither a double quote nor a line break (";",
     *  "," or a tab, say); non-ASCII ones are written in UTF-8 like the values. */
    explicit SeparatedFormat(QChar separator, bool nullsEmpty = false);

    void begin(ExportBuffer &out, const GridModel &grid) override;
    void row(ExportBuffer &out, const GridModel &grid, int row) override;
    void end(ExportBuffer &) override {}

    /** Whether @p separator can separate values: not a double quote, a line break, a
     *  surrogate or NUL. */
    static bool isUsableSeparator(QChar separator);

private:
    void writeValue(ExportBuffer &out, QStringView value) const;
    void writeSeparator(ExportBuffer &out) const;

    char16_t m_separator;
    QByteArray m_separatorBytes;
    bool m_nullsEmpty;
    int m_columns = 0;
};

} // namespace tavolo
