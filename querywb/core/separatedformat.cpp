/*
 * Writes the grid as separator-delimited text into an ExportBuffer: begin() fixes the column count
 * and writes the header line, and row() writes each data line with that same count. Each write
 * reserves its worst case with room(), encodes into it and hands the used end back with commit().
 */
#include "separatedformat.h"

#include "exportbuffer.h"
#include "gridmodel.h"

#include <QString>

namespace tavolo {

// The UTF-16 unit is used to find the separator inside values, and the UTF-8 bytes are used to
// write it.
SeparatedFormat::SeparatedFormat(QChar separator, bool nullsEmpty)
    : m_separator(separator.unicode()), m_separatorBytes(QString(separator).toUtf8()),
      m_nullsEmpty(nullsEmpty)
{
}

bool SeparatedFormat::isUsableSeparator(QChar separator)
{
    // A surrogate is refused because values are scanned one UTF-16 unit at a time, and a single
    // unit cannot stand for a whole character.
    return !separator.isNull() && !separator.isSurrogate() && separator != u'"' &&
           separator != u'\r' && separator != u'\n';
}

void SeparatedFormat::begin(ExportBuffer &out, const GridModel &grid)
{
    m_columns = grid.maxCols();
    for (int col = 1; col <= m_columns; ++col) {
        if (col > 1)
            writeSeparator(out);
        writeValue(out, grid.headerText(col));
    }
    out.append(QByteArrayView("\r\n"));
}

void SeparatedFormat::row(ExportBuffer &out, const GridModel &grid, int row)
{
    for (int col = 1; col <= m_columns; ++col) {
        if (col > 1)
            writeSeparator(out);
        // With nullsEmpty a NULL writes nothing, so its field stays empty between two separators.
        if (!grid.isNull(col, row))
            writeValue(out, grid.text(col, row));
        else if (!m_nullsEmpty)
            writeValue(out, u"NULL");
    }
    char *end = out.room(2);
    *end++ = '\r';
    *end++ = '\n';
    out.commit(end);
}

void SeparatedFormat::writeSeparator(ExportBuffer &out) const
{
    if (m_separatorBytes.size() == 1)
        out.append(m_separatorBytes.front());
    else
        out.append(m_separatorBytes);
}

void SeparatedFormat::writeValue(ExportBuffer &out, QStringView value) const
{
    const char16_t *chars = value.utf16();
    const qsizetype size = value.size();
    bool quoted = false;
    // The scan stops at the first character that needs quoting; a value without one is encoded
    // unchanged.
    for (qsizetype i = 0; i < size && !quoted; ++i) {
        const char16_t c = chars[i];
        quoted = c == m_separator || c == u'"' || c == u'\r' || c == u'\n';
    }
    if (!quoted) {
        out.commit(out.encode(out.room(ExportBuffer::maxUtf8Bytes(size)), value));
        return;
    }
    // At worst every character is a quote, written twice, plus the two around the value.
    char *end = out.room(2 * ExportBuffer::maxUtf8Bytes(size) + 2);
    *end++ = '"';
    qsizetype from = 0;
    // Each quote is written once as the end of the slice up to it and once more after it, so a"b
    // becomes "a""b".
    for (qsizetype i = 0; i < size; ++i) {
        if (chars[i] == u'"') {
            end = out.encode(end, value.sliced(from, i + 1 - from));
            *end++ = '"';
            from = i + 1;
        }
    }
    end = out.encode(end, value.sliced(from));
    *end++ = '"';
    out.commit(end);
}

} // namespace tavolo
