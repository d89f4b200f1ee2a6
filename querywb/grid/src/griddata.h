#pragma once

#include <QString>

namespace tavolo {

/**
 * Read access to a result grid's contents, for the writers and the printer: the header row and
 * the data rows, both addressed from 1 as the grid addresses them.
 */
class GridData
{
public:
    virtual ~GridData() = default;

    /** Number of columns (the grid's MaxCols). */
    virtual int columnCount() const = 0;
    /** Number of data rows (the grid's DataRowCnt). */
    virtual int dataRowCount() const = 0;
    /** The header text of column @p col (row 0). */
    virtual QString headerText(int col) const = 0;
    /** The text of a cell, as the grid shows it; empty for a NULL cell. */
    virtual QString cellText(int row, int col) const = 0;
    /** True when the cell holds no value at all (a database NULL). */
    virtual bool isNull(int row, int col) const = 0;
    /** True when the column holds numbers (shown right-aligned, written as numbers). */
    virtual bool isNumeric(int col) const = 0;
};

} // namespace tavolo
