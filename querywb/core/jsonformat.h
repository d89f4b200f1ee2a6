#pragma once

#include "rowformat.h"

#include <QByteArray>
#include <QList>
#include <QStringView>

namespace tavolo {

/**
 * JSON (RFC 8259) in UTF-8: an array of objects, one per data row, each on a line of its own
 * (LF), keyed by the column headers in column order. A NULL cell is null; a cell of a numeric
 * column whose text is a JSON number is written as that number, exactly as the grid shows it
 * (no rounding through a double); every other cell is a string.
 *
 * Headers that repeat (two columns named "id" in a join) would make keys a reader silently
 * merges: the second and later ones get "_2", "_3", ... added, skipping keys already taken.
 */
class JsonFormat : public RowFormat
{
public:
    void begin(ExportBuffer &out, const GridModel &grid) override;
    void row(ExportBuffer &out, const GridModel &grid, int row) override;
    void end(ExportBuffer &out) override;

    /** Whether @p text is a number in JSON's grammar: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
     */
    static bool isJsonNumber(QStringView text);
    /** Appends @p text as a JSON string, quotes included. */
    static void writeString(ExportBuffer &out, QStringView text);

private:
    // Per column: its key with the quotes and the colon, and the comma before it, in UTF-8.
    QList<QByteArray> m_keys;
    QList<bool> m_numeric;
    bool m_firstRow = true;
};

} // namespace tavolo
