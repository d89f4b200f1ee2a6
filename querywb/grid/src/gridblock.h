#pragma once

#include <QByteArrayView>

#include <memory>
#include <vector>

namespace tavolo {

class CellColumn;

/**
 * Rows of a result made ready for a GridModel on any thread, in the model's own storage, so
 * that GridModel::appendBlock() takes them without copying their text and without moving a
 * cell the model holds already. A loader fills one block at a time off the window's thread and
 * hands each to the model as a whole.
 *
 * @p firstRow is the model's row count when the block will be appended (its physical rows, as
 * GridModel::physicalRowCount() gives them): the block lays its rows out in the model's blocks of
 * storage from there. A block appended at another row count is still taken, by copying.
 */
class GridBlock
{
public:
    GridBlock(int columns, quint32 firstRow);
    ~GridBlock();
    GridBlock(GridBlock &&) noexcept;
    GridBlock &operator=(GridBlock &&) noexcept;

    /** One row of UTF-8 texts, one per column; a cell with @p nulls set (may be null) is
     *  NULL. */
    void appendRow(const QByteArrayView *cells, const bool *nulls);
    int columnCount() const { return int(m_columns.size()); }
    /** Per column, the text bytes of a full storage block of its rows (0 where none is full). */
    std::vector<quint32> blockBytes() const;
    /** Sizes this block's storage by what blockBytes() gave for a block of the same rows
     *  filled earlier: its texts then go in without the buffers growing. */
    void sizeLike(const std::vector<quint32> &bytes);
    int rowCount() const { return m_rows; }

private:
    friend class GridModel;
    std::vector<std::unique_ptr<CellColumn>> m_columns;
    quint32 m_firstRow = 0;
    int m_rows = 0;
    int m_lastRowWithText = 0; // from 1; 0 when every cell is empty
};

} // namespace tavolo
