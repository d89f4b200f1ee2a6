/*
 * Stores a column's cells in blocks of ChunkRows rows. set appends a row's text to its block's
 * byte array and pushes its end offset, padding skipped rows with empty cells. For a row already
 * stored, it replaces the bytes in place and shifts the later offsets. text and isNull read the
 * same block, and adopt moves whole blocks from another column. m_fullChunkBytes is learnt from
 * each full block and presizes the buffers of new blocks.
 */
#include "cellcolumn_p.h"

#include <cstring>

namespace tavolo {

// Copies the 16-bit offsets into 32-bit ones and frees the 16-bit vector. From then on, filled(),
// end() and push() read ends32.
void CellColumn::Chunk::widen()
{
    ends32.assign(ends16.begin(), ends16.end());
    ends16.clear();
    ends16.shrink_to_fit();
    wide = true;
}

void CellColumn::Chunk::push(quint32 offset)
{
    // An offset past 65535 no longer fits a quint16, so the block switches to 32-bit offsets
    // before storing it.
    if (!wide && offset > 0xFFFF)
        widen();
    if (wide)
        ends32.push_back(offset);
    else
        ends16.push_back(quint16(offset));
}

void CellColumn::set(quint32 row, QByteArrayView text, bool isNull)
{
    // For example, row 2500 lands in block 2 at index 452, and its NULL flag is bit 4 of word 7.
    const quint32 c = row / ChunkRows;
    const quint32 i = row % ChunkRows;
    if (c >= m_chunks.size())
        m_chunks.resize(c + 1);
    Chunk &chunk = m_chunks[c];
    const quint64 bit = quint64(1) << (i % 64);
    if (isNull)
        chunk.nulls[i / 64] |= bit;
    else
        chunk.nulls[i / 64] &= ~bit;

    const quint32 filled = chunk.filled();
    // At or past the block's filled rows the text is appended. Below them the row already has
    // bytes and is rewritten further down.
    if (i >= filled) {
        if (filled == 0 && m_fullChunkBytes > 0) {
            // A large column: blocks fill alike, so the buffers are made at about their final
            // size once instead of growing (and being copied) a dozen times.
            chunk.data.reserve(qsizetype(m_fullChunkBytes) + qsizetype(m_fullChunkBytes / 16));
            // 16-bit offsets are reserved only when a full block's text would fit them.
            if (m_fullChunkBytes <= 0xFFFF)
                chunk.ends16.reserve(ChunkRows);
        }
        // Rows up to this one are empty; then the text goes at the end.
        const quint32 size = quint32(chunk.data.size());
        for (quint32 k = filled; k < i; ++k)
            chunk.push(size);
        if (!text.isEmpty()) {
            const qsizetype at = chunk.data.size();
            chunk.data.resize(at + text.size());
            std::memcpy(chunk.data.data() + at, text.data(), size_t(text.size()));
        }
        chunk.push(quint32(chunk.data.size()));
        if (i == ChunkRows - 1) {
            // A full block: give back what growing the buffers reserved.
            m_fullChunkBytes = quint32(chunk.data.size());
            chunk.data.squeeze();
            chunk.ends16.shrink_to_fit();
            chunk.ends32.shrink_to_fit();
        }
        return;
    }
    const quint32 start = chunk.start(i);
    const quint32 oldEnd = chunk.end(i);
    // delta is the change in length. Replacing 5 bytes by 8 gives 3, which is added to this row's
    // end and to every later one.
    const qsizetype delta = text.size() - qsizetype(oldEnd - start);
    chunk.data.replace(start, oldEnd - start, QByteArray(text.data(), text.size()));
    if (delta == 0)
        return;
    // Growth can carry offsets past 65535, so the block widens before they are adjusted.
    if (!chunk.wide && chunk.data.size() > 0xFFFF)
        chunk.widen();
    // The loop starts at i because this row's own end moves, while its start, end(i - 1), stays.
    for (quint32 k = i; k < filled; ++k) {
        if (chunk.wide)
            chunk.ends32[k] = quint32(qsizetype(chunk.ends32[k]) + delta);
        else
            chunk.ends16[k] = quint16(qsizetype(chunk.ends16[k]) + delta);
    }
}

QByteArrayView CellColumn::text(quint32 row) const
{
    const quint32 c = row / ChunkRows;
    const quint32 i = row % ChunkRows;
    if (c >= m_chunks.size())
        return {};
    const Chunk &chunk = m_chunks[c];
    // Rows past the block's filled ones read as empty text.
    if (i >= chunk.filled())
        return {};
    const quint32 start = chunk.start(i);
    return QByteArrayView(chunk.data.constData() + start, chunk.end(i) - start);
}

bool CellColumn::isNull(quint32 row) const
{
    const quint32 c = row / ChunkRows;
    const quint32 i = row % ChunkRows;
    // Rows in no block read as not NULL.
    if (c >= m_chunks.size())
        return false;
    return (m_chunks[c].nulls[i / 64] >> (i % 64)) & 1;
}

quint32 CellColumn::rowCount() const
{
    // Every block but the last counts as ChunkRows rows, even one left empty by adopt. For
    // example, 3 blocks with 100 rows in the last give 2148.
    return m_chunks.empty() ? 0
                            : quint32(m_chunks.size() - 1) * ChunkRows + m_chunks.back().filled();
}

void CellColumn::adopt(CellColumn &&from, quint32 atRow)
{
    Q_ASSERT(atRow % ChunkRows == 0 && rowCount() <= atRow);
    // Only the blocks' handles move: their text, offsets and NULL bits stay in place.
    m_chunks.resize(atRow / ChunkRows);
    m_chunks.reserve(m_chunks.size() + from.m_chunks.size());
    for (Chunk &chunk : from.m_chunks)
        m_chunks.push_back(std::move(chunk));
    if (from.m_fullChunkBytes > 0)
        m_fullChunkBytes = from.m_fullChunkBytes;
    // from ends with no blocks and no size hint.
    from.clear();
}

void CellColumn::dropFirstChunk()
{
    if (!m_chunks.empty())
        m_chunks.erase(m_chunks.begin());
}

quint64 CellColumn::memoryBytes() const
{
    // Block headers are counted by vector capacity, which includes their NULL words. Each block's
    // reserved text and offset storage is added on top.
    quint64 total = m_chunks.capacity() * sizeof(Chunk);
    for (const Chunk &chunk : m_chunks)
        total += quint64(chunk.data.capacity()) + chunk.ends16.capacity() * 2 +
                 chunk.ends32.capacity() * 4;
    return total;
}

void CellColumn::clear()
{
    // shrink_to_fit releases the block vector's own storage too.
    m_chunks.clear();
    m_chunks.shrink_to_fit();
    m_fullChunkBytes = 0;
}

} // namespace tavolo
