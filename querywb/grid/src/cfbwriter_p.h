#pragma once

#include <QString>

#include <cstdint>
#include <functional>

class QIODevice;

namespace tavolo {

class ByteWriter;

// Writes a compound file (version 3, 512-byte sectors) holding one stream below the root.
// The stream's size must be known before it is written; streams under 4096 bytes are padded
// with zeros to that size so that no mini stream is needed. Layout: header, the stream's
// sectors, one directory sector, the FAT sectors, then the DIFAT sectors large files need.
class CompoundFileWriter
{
public:
    static constexpr std::uint64_t MiniStreamCutoff = 4096;
    // Sizes are 32-bit in a version 3 file; stay below 2 GiB as most readers expect.
    static constexpr std::uint64_t MaxStreamSize = 0x7FFFFE00;

    // The callback writes exactly streamSize bytes to the writer it is given.
    using StreamContent = std::function<void(ByteWriter &)>;

    static bool write(QIODevice *device, const QString &streamName, std::uint64_t streamSize,
                      const StreamContent &content, QString *error);
};

} // namespace tavolo
