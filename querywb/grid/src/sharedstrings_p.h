#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace tavolo {

class ByteWriter;

// The shared string table of a BIFF8 workbook (SST with its CONTINUE records, then EXTSST).
// Each distinct text is kept once, already encoded as BIFF8 stores it: one byte per character
// when every character fits in Latin-1, otherwise UTF-16LE.
class SharedStrings
{
public:
    SharedStrings();

    // The index of @p text in the table, adding it when new; counts one more reference.
    std::uint32_t add(const QString &text);

    // Writes the records to @p out (or only measures them when it is null), the first
    // record starting at @p streamOffset in the workbook stream; returns the bytes taken.
    std::uint64_t write(ByteWriter *out, std::uint64_t streamOffset) const;

private:
    std::uint64_t hashOf(const char *data, std::size_t size, bool wide) const;
    void insertSlot(std::uint32_t index, std::uint64_t hash);
    void grow();
    const char *chars(std::uint32_t index, std::size_t *size, bool *wide) const;

    std::vector<char> m_pool;            // the encoded characters of every text, in order
    std::vector<std::uint64_t> m_starts; // offset in m_pool, bit 63 set for UTF-16 texts
    std::vector<std::uint32_t> m_slots;  // open-addressing hash: index + 1, 0 when free
    std::vector<char> m_scratch;
    std::uint32_t m_references = 0;
};

} // namespace tavolo
