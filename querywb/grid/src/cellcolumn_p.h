#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <vector>

namespace tavolo {

/**
 * One column's cells, kept compactly: the UTF-8 text of a block of rows end to end in one byte
 * array, with the end offset of each cell (16-bit while the block holds less than 64 KiB) and a
 * bit per cell for NULL. Rows are physical: the model maps its rows onto them.
 */
class CellColumn
{
public:
    static constexpr quint32 ChunkRows = 1024;

    /** Stores @p text at @p row. Appending after the last stored row is cheap; anything else
     *  rewrites the row's block. */
    void set(quint32 row, QByteArrayView text, bool isNull);
    QByteArrayView text(quint32 row) const;
    bool isNull(quint32 row) const;
    /** The rows stored, up to the last one set. */
    quint32 rowCount() const;
    /** Takes the rows of @p from as rows @p atRow and on, without copying their text; @p atRow
     *  is a multiple of ChunkRows, past every row set here. Cells already stored stay where
     *  they are. */
    void adopt(CellColumn &&from, quint32 atRow);
    /** Forgets the first block of rows (a GridBlock's rows that were copied elsewhere). */
    void dropFirstChunk();
    /** Text bytes of the last full block of rows (0 before the first): blocks of a column fill
     *  alike, so a new block's buffer is made at about that size at once. */
    quint32 blockBytes() const { return m_fullChunkBytes; }
    /** Sizes the next blocks' buffers as if a full block of @p bytes had been stored. */
    void expectBlockBytes(quint32 bytes)
    {
        if (m_fullChunkBytes == 0)
            m_fullChunkBytes = bytes;
    }
    /** Bytes used, for the memory bench. */
    quint64 memoryBytes() const;
    void clear();

private:
    struct Chunk
    {
        QByteArray data;
        std::vector<quint16> ends16;
        std::vector<quint32> ends32;
        quint64 nulls[ChunkRows / 64] = {};
        bool wide = false;

        quint32 filled() const { return quint32(wide ? ends32.size() : ends16.size()); }
        quint32 end(quint32 i) const { return wide ? ends32[i] : ends16[i]; }
        quint32 start(quint32 i) const { return i == 0 ? 0 : end(i - 1); }
        void push(quint32 offset);
        void widen();
    };

    std::vector<Chunk> m_chunks;
    quint32 m_fullChunkBytes = 0; // text bytes of the last block filled, to size the next one
};

} // namespace tavolo
