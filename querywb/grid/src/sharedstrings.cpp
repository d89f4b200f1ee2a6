/*
 * Builds a deduplicated table of texts in BIFF8 string encoding and writes it as SST, CONTINUE and
 * EXTSST records. add() encodes a text into m_scratch and looks it up in an open-addressing hash
 * over the pooled bytes. When the text is new, add() appends it to m_pool, and it returns the
 * index either way. write() walks the pool once, either emitting records or, with a null writer,
 * only measuring them, so a caller can learn the size before writing.
 */
#include "sharedstrings_p.h"

#include "bytewriter_p.h"

#include <QHashFunctions>

#include <algorithm>
#include <cstring>

namespace tavolo {

namespace {

// Marks UTF-16 entries in m_starts; pool offsets stay far below 2^63, so the top bit is free.
constexpr std::uint64_t WideBit = std::uint64_t(1) << 63;
constexpr std::size_t MaxRecordData = 8224;
constexpr std::uint16_t SstRecord = 0x00FC;
constexpr std::uint16_t ContinueRecord = 0x003C;
constexpr std::uint16_t ExtSstRecord = 0x00FF;

} // namespace

// The slot count starts at 1024 and only doubles, so it stays a power of two and size - 1 works as
// a mask.
SharedStrings::SharedStrings() : m_slots(1024, 0) {}

std::uint64_t SharedStrings::hashOf(const char *data, std::size_t size, bool wide) const
{
    // The width is the seed, so equal bytes from a Latin-1 text and a UTF-16 text hash
    // differently.
    return qHashBits(data, size, wide ? 1 : 0);
}

const char *SharedStrings::chars(std::uint32_t index, std::size_t *size, bool *wide) const
{
    const std::uint64_t start = m_starts[index] & ~WideBit;
    // An entry's length is the gap to the next start, or to the pool end for the last entry.
    const std::uint64_t end =
        index + 1 < m_starts.size() ? (m_starts[index + 1] & ~WideBit) : m_pool.size();
    *size = std::size_t(end - start);
    *wide = (m_starts[index] & WideBit) != 0;
    return m_pool.data() + start;
}

void SharedStrings::insertSlot(std::uint32_t index, std::uint64_t hash)
{
    const std::size_t mask = m_slots.size() - 1;
    std::size_t slot = std::size_t(hash) & mask;
    // Linear probing ends because grow() keeps at least half the slots free.
    while (m_slots[slot] != 0)
        slot = (slot + 1) & mask;
    m_slots[slot] = index + 1;
}

void SharedStrings::grow()
{
    m_slots.assign(m_slots.size() * 2, 0);
    for (std::uint32_t i = 0; i < m_starts.size(); ++i) {
        std::size_t size = 0;
        bool wide = false;
        const char *data = chars(i, &size, &wide);
        insertSlot(i, hashOf(data, size, wide));
    }
}

std::uint32_t SharedStrings::add(const QString &text)
{
    // Counted before the lookup, so a repeated text still adds a reference. Three adds of "x" give
    // 3 references and 1 distinct string.
    ++m_references;
    const char16_t *units = reinterpret_cast<const char16_t *>(text.constData());
    const std::size_t length = std::size_t(text.size());
    // Example: "café" has no unit above 0xFF and takes 4 bytes: 0x63 0x61 0x66 0xE9. A "€"
    // (0x20AC) makes the whole text wide, and it is stored low byte first as 0xAC 0x20.
    const bool wide = std::any_of(units, units + length, [](char16_t c) { return c > 0xFF; });
    m_scratch.resize(wide ? 2 * length : length);
    for (std::size_t i = 0; i < length; ++i) {
        if (wide) {
            m_scratch[2 * i] = char(units[i] & 0xFF);
            m_scratch[2 * i + 1] = char(units[i] >> 8);
        } else {
            m_scratch[i] = char(units[i]);
        }
    }

    const std::uint64_t hash = hashOf(m_scratch.data(), m_scratch.size(), wide);
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t slot = std::size_t(hash) & mask; m_slots[slot] != 0;
         slot = (slot + 1) & mask) {
        const std::uint32_t index = m_slots[slot] - 1;
        std::size_t size = 0;
        bool entryWide = false;
        const char *data = chars(index, &size, &entryWide);
        if (entryWide == wide && size == m_scratch.size() &&
            std::memcmp(data, m_scratch.data(), size) == 0)
            return index;
    }

    const auto index = std::uint32_t(m_starts.size());
    m_starts.push_back(std::uint64_t(m_pool.size()) | (wide ? WideBit : 0));
    m_pool.insert(m_pool.end(), m_scratch.begin(), m_scratch.end());
    // Grows once entries exceed half the slots. The 513th distinct text doubles 1024 slots to
    // 2048.
    if (2 * m_starts.size() > m_slots.size())
        grow(); // places the new entry too
    else
        insertSlot(index, hash);
    return index;
}

std::uint64_t SharedStrings::write(ByteWriter *out, std::uint64_t streamOffset) const
{
    const auto count = std::uint32_t(m_starts.size());
    // EXTSST holds at most 1027 buckets in one record.
    const std::uint32_t perBucket = std::max<std::uint32_t>(8, (count + 1023) / 1024);
    // Each bucket points at every perBucket-th string. 20000 strings give 20 per bucket and 1000
    // buckets; 100 strings give the minimum of 8 per bucket and 13 buckets.
    struct Bucket
    {
        std::uint32_t streamPos;
        std::uint16_t recordPos;
    };
    std::vector<Bucket> buckets;
    buckets.reserve((count + perBucket - 1) / perBucket);

    std::vector<char> record;
    record.reserve(MaxRecordData);
    std::uint64_t recordStart = streamOffset;
    std::uint16_t recordType = SstRecord;
    auto put16 = [&record](std::uint16_t v) {
        record.push_back(char(v & 0xFF));
        record.push_back(char(v >> 8));
    };
    auto put32 = [&put16](std::uint32_t v) {
        put16(std::uint16_t(v & 0xFFFF));
        put16(std::uint16_t(v >> 16));
    };
    // Closes the current record and starts the next as nextType. recordStart advances whether or
    // not anything is written, so measuring and writing give the same positions.
    auto endRecord = [&](std::uint16_t nextType) {
        if (out) {
            out->u16(recordType);
            out->u16(std::uint16_t(record.size()));
            out->bytes(record.data(), record.size());
        }
        recordStart += 4 + record.size();
        record.clear();
        recordType = nextType;
    };

    put32(m_references);
    put32(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::size_t size = 0;
        bool wide = false;
        const char *data = chars(i, &size, &wide);
        const std::size_t unit = wide ? 2 : 1;
        // Flag bit 0 marks UTF-16 characters. A header is 2 length bytes plus this flag byte, so
        // with a first character of 1 or 2 bytes a string needs 4 or 5 free bytes, or it starts in
        // a new CONTINUE record.
        const std::uint8_t flags = wide ? 0x01 : 0x00;

        // A string's header is never split, and carries at least its first character.
        if (record.size() + 3 + (size > 0 ? unit : 0) > MaxRecordData)
            endRecord(ContinueRecord);
        // Both positions are of the string's header: in the stream, recordStart plus the 4-byte
        // record header plus what the record already holds, and the same offset within the record.
        if (i % perBucket == 0)
            buckets.push_back(
                {std::uint32_t(recordStart + 4 + record.size()), std::uint16_t(4 + record.size())});
        // The length counts characters, not bytes.
        put16(std::uint16_t(size / unit));
        record.push_back(char(flags));
        while (size > 0) {
            // Rounded down to whole characters, so a UTF-16 unit is never split across records.
            const std::size_t room = (MaxRecordData - record.size()) / unit * unit;
            if (room == 0) {
                // The characters go on in a CONTINUE record that restates their width.
                endRecord(ContinueRecord);
                record.push_back(char(flags));
                continue;
            }
            const std::size_t chunk = std::min(size, room);
            record.insert(record.end(), data, data + chunk);
            data += chunk;
            size -= chunk;
        }
    }
    endRecord(ContinueRecord);

    const std::size_t extSize = 2 + 8 * buckets.size();
    if (out) {
        out->u16(ExtSstRecord);
        out->u16(std::uint16_t(extSize));
        out->u16(std::uint16_t(perBucket));
        for (const Bucket &bucket : buckets) {
            out->u32(bucket.streamPos);
            out->u16(bucket.recordPos);
            out->u16(0);
        }
    }
    // The SST and CONTINUE records, then the EXTSST's 4-byte header and its 2 bytes plus 8 per
    // bucket.
    return recordStart - streamOffset + 4 + extSize;
}

} // namespace tavolo
