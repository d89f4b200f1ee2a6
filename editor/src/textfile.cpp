/*
 * Converts between file bytes and text and records the encoding in TextFileFormat, so a file can
 * be written back the way it was read. decodeText() sets the format from a byte-order mark, or
 * from whether the bytes are valid UTF-8. encodeText() writes according to that format and adds
 * the mark back. It switches Latin-1 to UTF-8 when a character does not fit.
 */
#include "textfile_p.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace kvn {

QString decodeText(const QByteArray &bytes, TextFileFormat *format)
{
    using E = TextFileFormat::Encoding;
    // A stateless decoder over the bytes after the mark, so the mark never appears in the text.
    const auto decode = [&bytes](QStringConverter::Encoding encoding, int skip) {
        QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
        return QString(decoder(QByteArrayView(bytes).sliced(skip)));
    };
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        format->encoding = E::Utf8Bom;
        return decode(QStringConverter::Utf8, 3);
    }
    if (bytes.startsWith("\xFF\xFE")) {
        format->encoding = E::Utf16LE;
        return decode(QStringConverter::Utf16LE, 2);
    }
    if (bytes.startsWith("\xFE\xFF")) {
        format->encoding = E::Utf16BE;
        return decode(QStringConverter::Utf16BE, 2);
    }
    // The whole buffer is decoded first and then checked, so one invalid byte, as in "caf\xE9",
    // makes the entire file Latin-1.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8(bytes);
    if (!utf8.hasError()) {
        format->encoding = E::Utf8;
        return text;
    }
    // Latin-1 maps every byte to a character, so this last step cannot fail.
    format->encoding = E::Latin1;
    return QString::fromLatin1(bytes);
}

QByteArray encodeText(const QString &text, TextFileFormat *format)
{
    using E = TextFileFormat::Encoding;
    switch (format->encoding) {
    case E::Utf8:
        return text.toUtf8();
    case E::Utf8Bom:
        return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
    case E::Utf16LE: {
        QStringEncoder encoder(QStringConverter::Utf16LE);
        return QByteArrayLiteral("\xFF\xFE") + QByteArray(encoder(text));
    }
    case E::Utf16BE: {
        QStringEncoder encoder(QStringConverter::Utf16BE);
        return QByteArrayLiteral("\xFE\xFF") + QByteArray(encoder(text));
    }
    case E::Latin1:
        for (const QChar c : text) {
            // For example, '€' is U+20AC, which is above 0xFF.
            if (c.unicode() > 0xFF) {
                // Latin-1 cannot hold it: keep every character rather than the encoding.
                format->encoding = E::Utf8;
                return text.toUtf8();
            }
        }
        return text.toLatin1();
    }
    // Reached only for a value outside the enumeration.
    return text.toUtf8();
}

} // namespace kvn
