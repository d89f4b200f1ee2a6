#include "gridblock.h"

#include "cellcolumn_p.h"

namespace tavolo {

GridBlock::GridBlock(int columns, quint32 firstRow) : m_firstRow(firstRow)
{
    m_columns.reserve(size_t(std::max(0, columns)));
    for (int c = 0; c < columns; ++c)
        m_columns.push_back(std::make_unique<CellColumn>());
}

GridBlock::~GridBlock() = default;
GridBlock::GridBlock(GridBlock &&) noexcept = default;
GridBlock &GridBlock::operator=(GridBlock &&) noexcept = default;

void GridBlock::appendRow(const QByteArrayView *cells, const bool *nulls)
{
    // Rows sit where they will sit in the model, so that whole storage blocks can change hands:
    // the first rows of the block finish the model's last, partly filled, storage block.
    const quint32 row = m_firstRow % CellColumn::ChunkRows + quint32(m_rows);
    bool any = false;
    for (size_t c = 0; c < m_columns.size(); ++c) {
        any = any || !cells[c].isEmpty();
        m_columns[c]->set(row, cells[c], nulls && nulls[c]);
    }
    ++m_rows;
    if (any)
        m_lastRowWithText = m_rows;
}

std::vector<quint32> GridBlock::blockBytes() const
{
    std::vector<quint32> bytes;
    bytes.reserve(m_columns.size());
    for (const auto &column : m_columns)
        bytes.push_back(column->blockBytes());
    return bytes;
}

void GridBlock::sizeLike(const std::vector<quint32> &bytes)
{
    for (size_t c = 0; c < m_columns.size() && c < bytes.size(); ++c)
        m_columns[c]->expectBlockBytes(bytes[c]);
}

} // namespace tavolo
