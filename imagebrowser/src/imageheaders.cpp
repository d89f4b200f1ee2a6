/*
 * Recognises metafiles and pulls an embedded EXIF thumbnail out of the first bytes of a file,
 * without running any image reader. Both functions look only at the bytes they are given, so
 * anything past the passed head counts as missing. A small reader of unsigned numbers in either
 * byte order serves the EXIF walk, whose offsets are checked before each read.
 */
#include "imageheaders.h"

#include <algorithm>

namespace imagebrowser {

namespace {

// Builds the value most significant byte first; for little endian it walks the bytes backwards, so
// bytes 34 12 give 0x1234. The caller must keep at to at+bytes inside data.
quint32 readUnsigned(const QByteArray &data, qsizetype at, int bytes, bool bigEndian)
{
    quint32 value = 0;
    for (int i = 0; i < bytes; ++i) {
        const quint32 byte = quint8(data.at(at + (bigEndian ? i : bytes - 1 - i)));
        value = (value << 8) | byte;
    }
    return value;
}

} // namespace

Metafile metafileKind(const QByteArray &head)
{
    // Placeable metafile key, or a plain metafile header (type 1 or 2, header size 9 words).
    if (head.startsWith(QByteArray("\xD7\xCD\xC6\x9A", 4)))
        return Metafile::Windows;
    if (head.size() >= 4 && (head.at(0) == 1 || head.at(0) == 2) && head.at(1) == 0 &&
        head.at(2) == 9 && head.at(3) == 0)
        return Metafile::Windows;
    // An enhanced metafile opens with its header record (type 1) signed " EMF" at byte 40.
    if (head.size() >= 44 && head.startsWith(QByteArray("\x01\0\0\0", 4)) &&
        head.mid(40, 4) == " EMF")
        return Metafile::Enhanced;
    return Metafile::None;
}

QByteArray exifThumbnailBytes(const QByteArray &head)
{
    if (head.size() < 4 || quint8(head.at(0)) != 0xFF || quint8(head.at(1)) != 0xD8)
        return {};
    qsizetype pos = 2;
    // Walks the JPEG segments after the start-of-image marker: each is FF, a marker byte and a
    // big-endian length that counts itself but not the marker.
    while (pos + 4 <= head.size()) {
        if (quint8(head.at(pos)) != 0xFF)
            return {};
        const int marker = quint8(head.at(pos + 1));
        const qsizetype length = readUnsigned(head, pos + 2, 2, true);
        if (marker == 0xDA || length < 2)
            return {}; // image data starts: no EXIF block before it
        // A segment running past the head is cut at its end, so a thumbnail stored beyond the
        // bytes read fails the bounds checks below.
        const qsizetype end = std::min<qsizetype>(pos + 2 + length, head.size());
        if (marker == 0xE1 && head.mid(pos + 4, 6) == QByteArray("Exif\0\0", 6)) {
            // TIFF offsets count from the byte after the six-byte Exif header; for an APP1 segment
            // at pos 2 that is byte 12.
            const qsizetype tiff = pos + 10;
            const qsizetype size = end - tiff;
            if (size < 8)
                return {};
            const QByteArray block = head.mid(tiff, size);
            const bool big = block.startsWith("MM");
            if (!big && !block.startsWith("II"))
                return {};
            auto u16 = [&](qsizetype at) -> qsizetype {
                // Signed, or -1 would come back as 0xffffffff and pass for a value.
                return at >= 0 && at + 2 <= size ? qsizetype(readUnsigned(block, at, 2, big)) : -1;
            };
            auto u32 = [&](qsizetype at) -> qsizetype {
                return at >= 0 && at + 4 <= size ? qsizetype(readUnsigned(block, at, 4, big)) : -1;
            };
            const qsizetype ifd0 = u32(4);
            const qsizetype entries0 = u16(ifd0);
            if (entries0 < 0)
                return {};
            // IFD1 follows IFD0's entry count and its 12-byte entries; a link of zero or one that
            // cannot be read means there is no thumbnail.
            const qsizetype ifd1 = u32(ifd0 + 2 + 12 * entries0);
            const qsizetype entries1 = u16(ifd1);
            if (ifd1 <= 0 || entries1 < 0)
                return {};
            qsizetype offset = -1;
            qsizetype bytes = -1;
            for (qsizetype i = 0; i < entries1; ++i) {
                const qsizetype entry = ifd1 + 2 + 12 * i;
                const qsizetype tag = u16(entry);
                if (tag == 0x0201)
                    offset = u32(entry + 8);
                else if (tag == 0x0202)
                    bytes = u32(entry + 8);
            }
            if (offset <= 0 || bytes <= 0 || offset + bytes > size)
                return {};
            return block.mid(offset, bytes);
        }
        pos = end;
    }
    return {};
}

} // namespace imagebrowser
