#pragma once

namespace tavolo {

class ExportBuffer;
class GridModel;

/**
 * How a text export lays out a result grid: what comes before the rows (a header line, an
 * opening bracket), each data row, and what closes the file. TextExport calls begin() once,
 * row() for rows 1 to DataRowCnt in turn, then end(); it owns the file, the time slices and the
 * progress, so a format only turns rows into bytes.
 */
class RowFormat
{
public:
    virtual ~RowFormat() = default;

    /** Before the first row; @p grid has its columns and rows. */
    virtual void begin(ExportBuffer &out, const GridModel &grid) = 0;
    /** Data row @p row (from 1). */
    virtual void row(ExportBuffer &out, const GridModel &grid, int row) = 0;
    /** After the last row. */
    virtual void end(ExportBuffer &out) = 0;
};

} // namespace tavolo
