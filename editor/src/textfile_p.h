#pragma once

#include <QString>

namespace kvn {

/** How a text file was stored, so that it can be written back the same way. */
struct TextFileFormat
{
    enum class Encoding { Utf8, Utf8Bom, Utf16LE, Utf16BE, Latin1 };
    Encoding encoding = Encoding::Utf8;
};

/** Decodes @p bytes: a byte-order mark decides; else UTF-8 when the bytes are valid UTF-8;
 *  else Latin-1. Line ends are left as they are. */
QString decodeText(const QByteArray &bytes, TextFileFormat *format);
/** Encodes @p text as @p format says. Text that Latin-1 cannot hold is written as UTF-8 and
 *  @p format changes to say so. */
QByteArray encodeText(const QString &text, TextFileFormat *format);

} // namespace kvn
