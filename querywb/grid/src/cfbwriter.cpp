#include "cfbwriter_p.h"

#include "bytewriter_p.h"

#include <QCoreApplication>

#include <algorithm>

namespace tavolo {

namespace {

constexpr std::uint32_t SectorSize = 512;
constexpr std::uint32_t EntriesPerSector = SectorSize / 4;
constexpr std::uint32_t HeaderDifatEntries = 109;
constexpr std::uint32_t DifatEntriesPerSector = EntriesPerSector - 1;

constexpr std::uint32_t DifSect = 0xFFFFFFFC;
constexpr std::uint32_t FatSect = 0xFFFFFFFD;
constexpr std::uint32_t EndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t FreeSect = 0xFFFFFFFF;
constexpr std::uint32_t NoStream = 0xFFFFFFFF;

std::uint32_t ceilDiv(std::uint64_t value, std::uint32_t divisor)
{
    return std::uint32_t((value + divisor - 1) / divisor);
}

void directoryEntry(ByteWriter &out, const QString &name, std::uint8_t type, std::uint32_t child,
                    std::uint32_t start, std::uint32_t size)
{
    // Names are UTF-16 with a terminating null, at most 31 characters.
    const QString n = name.left(31);
    for (const QChar c : n)
        out.u16(c.unicode());
    out.zeros(64 - 2 * std::size_t(n.size()));
    out.u16(n.isEmpty() ? 0 : std::uint16_t(2 * (n.size() + 1)));
    out.u8(type);
    out.u8(type == 0 ? 0 : 1); // black: a tree of one node per level needs no red nodes
    out.u32(NoStream);         // left sibling
    out.u32(NoStream);         // right sibling
    out.u32(child);
    out.zeros(16); // CLSID
    out.u32(0);    // state bits
    out.u64(0);    // creation time
    out.u64(0);    // modification time
    out.u32(start);
    out.u64(size);
}

} // namespace

bool CompoundFileWriter::write(QIODevice *device, const QString &streamName,
                               std::uint64_t streamSize, const StreamContent &content,
                               QString *error)
{
    if (streamSize > MaxStreamSize) {
        if (error)
            *error = QCoreApplication::translate("GridExport",
                                                 "The workbook is too large for the file format.");
        return false;
    }
    const std::uint64_t storedSize = std::max(streamSize, MiniStreamCutoff);
    const std::uint32_t streamSectors = ceilDiv(storedSize, SectorSize);
    const std::uint32_t directorySector = streamSectors;

    // The FAT describes every sector, its own and the DIFAT's included: grow until stable.
    std::uint32_t fatSectors = 0;
    std::uint32_t difatSectors = 0;
    for (;;) {
        const std::uint32_t total = streamSectors + 1 + fatSectors + difatSectors;
        const std::uint32_t fat = ceilDiv(total, EntriesPerSector);
        const std::uint32_t difat =
            fat > HeaderDifatEntries ? ceilDiv(fat - HeaderDifatEntries, DifatEntriesPerSector) : 0;
        if (fat == fatSectors && difat == difatSectors)
            break;
        fatSectors = fat;
        difatSectors = difat;
    }
    const std::uint32_t firstFatSector = directorySector + 1;
    const std::uint32_t firstDifatSector = firstFatSector + fatSectors;

    ByteWriter out(device);

    // Header
    static const unsigned char signature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    out.bytes(reinterpret_cast<const char *>(signature), sizeof signature);
    out.zeros(16);   // CLSID
    out.u16(0x003E); // minor version
    out.u16(0x0003); // major version
    out.u16(0xFFFE); // little-endian
    out.u16(9);      // 512-byte sectors
    out.u16(6);      // 64-byte mini sectors
    out.zeros(6);    // reserved
    out.u32(0);      // directory sectors (always 0 in version 3)
    out.u32(fatSectors);
    out.u32(directorySector);
    out.u32(0); // transaction signature
    out.u32(std::uint32_t(MiniStreamCutoff));
    out.u32(EndOfChain); // no mini FAT
    out.u32(0);
    out.u32(difatSectors > 0 ? firstDifatSector : EndOfChain);
    out.u32(difatSectors);
    for (std::uint32_t i = 0; i < HeaderDifatEntries; ++i)
        out.u32(i < fatSectors ? firstFatSector + i : FreeSect);

    // Stream
    const std::uint64_t before = out.position();
    content(out);
    const std::uint64_t written = out.position() - before;
    if (written != streamSize && out.ok()) {
        if (error)
            *error = QStringLiteral("Internal error: stream size %1 written, %2 announced")
                         .arg(written)
                         .arg(streamSize);
        return false;
    }
    out.zeros(std::size_t(std::uint64_t(streamSectors) * SectorSize - streamSize));

    // Directory: the root, the stream, and two unused entries filling the sector.
    directoryEntry(out, QStringLiteral("Root Entry"), 5, 1, EndOfChain, 0);
    directoryEntry(out, streamName, 2, NoStream, 0, std::uint32_t(storedSize));
    directoryEntry(out, QString(), 0, NoStream, 0, 0);
    directoryEntry(out, QString(), 0, NoStream, 0, 0);

    // FAT: one chain for the stream, one for the directory, then the FAT's and DIFAT's marks.
    for (std::uint32_t i = 0; i + 1 < streamSectors; ++i)
        out.u32(i + 1);
    out.u32(EndOfChain);
    out.u32(EndOfChain); // the directory
    for (std::uint32_t i = 0; i < fatSectors; ++i)
        out.u32(FatSect);
    for (std::uint32_t i = 0; i < difatSectors; ++i)
        out.u32(DifSect);
    const std::uint32_t used = streamSectors + 1 + fatSectors + difatSectors;
    for (std::uint32_t i = used; i < fatSectors * EntriesPerSector; ++i)
        out.u32(FreeSect);

    // DIFAT sectors: the FAT sector numbers beyond the header's 109, chained.
    std::uint32_t fatIndex = HeaderDifatEntries;
    for (std::uint32_t s = 0; s < difatSectors; ++s) {
        for (std::uint32_t i = 0; i < DifatEntriesPerSector; ++i, ++fatIndex)
            out.u32(fatIndex < fatSectors ? firstFatSector + fatIndex : FreeSect);
        out.u32(s + 1 < difatSectors ? firstDifatSector + s + 1 : EndOfChain);
    }

    if (!out.flush()) {
        if (error)
            *error = out.errorString();
        return false;
    }
    return true;
}

} // namespace tavolo
