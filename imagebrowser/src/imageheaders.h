#pragma once

// What the thumbnail decoder reads of a file's header itself, before any image reader runs.

#include <QByteArray>

namespace imagebrowser {

enum class Metafile { None, Windows, Enhanced };

/** The kind of metafile whose first 44 bytes (or fewer, for a shorter file) are @p head. */
Metafile metafileKind(const QByteArray &head);

/** The JPEG thumbnail a camera stores in the EXIF block (IFD1) of the JPEG file that starts with
 *  @p head, or empty bytes. Every offset is checked against the block, so a damaged block gives
 *  nothing rather than a wild read. */
QByteArray exifThumbnailBytes(const QByteArray &head);

} // namespace imagebrowser
