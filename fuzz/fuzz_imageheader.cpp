// Feeds arbitrary bytes to the image browser's own reading of file headers: the walk of a JPEG's
// segments and EXIF block to its embedded thumbnail, and the recognition of metafiles. The image
// readers themselves (Qt's, libwmf, libemf2svg) are not ours and are not run.
#include "imageheaders.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr size_t MaxInput = 65536 + 4; // what the decoder looks at of a file

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > MaxInput)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // The thumbnail is a piece of the file's EXIF block, never more.
    const QByteArray thumbnail = imagebrowser::exifThumbnailBytes(bytes);
    if (!thumbnail.isEmpty() && !bytes.contains(thumbnail))
        std::abort();
    // Only the first 44 bytes decide.
    if (imagebrowser::metafileKind(bytes.left(44)) != imagebrowser::metafileKind(bytes))
        std::abort();
    return 0;
}
