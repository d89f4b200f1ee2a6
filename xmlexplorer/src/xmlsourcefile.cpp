/*
 * Loads an XML file as text and writes edited text back in the same encoding. load() takes the
 * codec from a byte order mark, a UTF-16 start without one, or the declaration (UTF-8 when none),
 * and keeps the mark in m_bom. encode() and save() reuse m_codec and m_bom, so load() comes first.
 * When decoding fails or re-encoding does not give back the file's bytes, m_codec is cleared and
 * each byte becomes one character, which encode() writes back unchanged.
 */
#include "xmlsourcefile.h"

#include "kvnsafefile.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cerrno>
#include <iconv.h>

namespace xmlexplorer {

namespace {

bool isUnicode(const QByteArray &codec)
{
    return codec == "UTF-8" || codec == "UTF-16LE" || codec == "UTF-16BE";
}

QStringConverter::Encoding unicodeEncoding(const QByteArray &codec)
{
    if (codec == "UTF-16LE")
        return QStringConverter::Utf16LE;
    if (codec == "UTF-16BE")
        return QStringConverter::Utf16BE;
    return QStringConverter::Utf8;
}

// Converts @p input with iconv. When @p referenceFallback is set, a character the target
// cannot hold becomes "&#xN;" (the input is UTF-8 then); otherwise any failure gives false.
bool convert(const QByteArray &from, const QByteArray &to, const QByteArray &input,
             bool referenceFallback, QByteArray *output)
{
    // iconv_open takes the target first, then the source.
    iconv_t cd = iconv_open(to.constData(), from.constData());
    if (cd == iconv_t(-1))
        return false;
    output->clear();
    output->reserve(input.size());
    char buffer[16384];
    char *in = const_cast<char *>(input.constData());
    size_t inLeft = size_t(input.size());
    bool ok = true;
    while (ok) {
        char *out = buffer;
        size_t outLeft = sizeof buffer;
        // Once all input is used, a null input pointer flushes any pending shift state into the
        // buffer.
        const size_t result = iconv(cd, inLeft ? &in : nullptr, &inLeft, &out, &outLeft);
        // Output is kept on every pass, even one that ends in an error.
        output->append(buffer, qsizetype(out - buffer));
        if (result != size_t(-1)) {
            if (inLeft == 0)
                break;
            continue;
        }
        // The buffer filled up; the next pass starts with an empty one.
        if (errno == E2BIG)
            continue;
        if (errno != EILSEQ || !referenceFallback) {
            ok = false;
            break;
        }
        // One UTF-8 sequence the target cannot hold: write it as a character reference.
        int length = 1;
        const auto lead = uchar(*in);
        // The sequence length comes from the lead byte, for example 0xE2 gives 3; a byte below
        // 0xC0 counts as one.
        if (lead >= 0xf0)
            length = 4;
        else if (lead >= 0xe0)
            length = 3;
        else if (lead >= 0xc0)
            length = 2;
        // A sequence cut off at the end of the input is limited to the bytes left.
        length = int(qMin(size_t(length), inLeft));
        const QString character = QString::fromUtf8(in, length);
        // For example "é" gives code 0xE9 and the reference "&#xE9;"; undecodable bytes give
        // U+FFFD.
        const char32_t code = character.isEmpty() ? 0xfffd : character.toUcs4().value(0, 0xfffd);
        QByteArray reference = "&#x" + QByteArray::number(uint(code), 16).toUpper() + ';';
        QByteArray encoded;
        // The reference itself is converted to the target with no fallback, so this cannot recurse
        // further.
        if (!convert("UTF-8", to, reference, false, &encoded)) {
            ok = false;
            break;
        }
        output->append(encoded);
        in += length;
        inLeft -= size_t(length);
    }
    iconv_close(cd);
    return ok;
}

} // namespace

QByteArray XmlSourceFile::declaredEncoding(const QByteArray &head)
{
    // Only a declaration at the very start matches; the quotes must agree. For example
    // encoding='ISO-8859-1' gives "ISO-8859-1".
    static const QRegularExpression declaration(QStringLiteral(
        "^<\\?xml\\s[^>]*?\\bencoding\\s*=\\s*([\"'])([A-Za-z][A-Za-z0-9._\\-]*)\\1"));
    // Latin-1 maps each byte to one character, so the ASCII declaration is found whatever the
    // other bytes are.
    const QRegularExpressionMatch match = declaration.match(QString::fromLatin1(head.left(512)));
    return match.hasMatch() ? match.captured(2).toLatin1() : QByteArray();
}

bool XmlSourceFile::load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = file.errorString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    m_error.clear();
    m_bom.clear();

    QByteArray body = bytes;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        m_bom = bytes.left(3);
        m_codec = "UTF-8";
    } else if (bytes.startsWith("\xFF\xFE")) {
        m_bom = bytes.left(2);
        m_codec = "UTF-16LE";
    } else if (bytes.startsWith("\xFE\xFF")) {
        m_bom = bytes.left(2);
        m_codec = "UTF-16BE";
    } else if (bytes.startsWith(QByteArray("<\0?\0", 4))) {
        m_codec = "UTF-16LE";
    } else if (bytes.startsWith(QByteArray("\0<\0?", 4))) {
        m_codec = "UTF-16BE";
    } else {
        // The name is uppercased, so "utf8" and "UTF8" both become "UTF-8".
        m_codec = declaredEncoding(bytes).toUpper();
        if (m_codec.isEmpty() || m_codec == "UTF8")
            m_codec = "UTF-8";
    }
    // The mark is left out of the text; save() writes m_bom ahead of it.
    body = bytes.mid(m_bom.size());

    bool decoded = false;
    if (isUnicode(m_codec)) {
        QStringDecoder decoder(unicodeEncoding(m_codec), QStringConverter::Flag::Stateless);
        m_text = decoder.decode(body);
        decoded = !decoder.hasError();
    } else {
        QByteArray utf8;
        decoded = convert(m_codec, "UTF-8", body, false, &utf8);
        if (decoded)
            m_text = QString::fromUtf8(utf8);
    }
    // Whatever does not come back as the same bytes is kept byte for byte instead.
    if (!decoded || encode(m_text) != body) {
        // For example one invalid UTF-8 byte ends here: the file loads anyway, and load() still
        // returns true.
        m_codec.clear();
        m_text = QString::fromLatin1(body);
    }
    return true;
}

QByteArray XmlSourceFile::encode(const QString &text) const
{
    if (isUnicode(m_codec)) {
        QStringEncoder encoder(unicodeEncoding(m_codec), QStringConverter::Flag::Stateless);
        return encoder.encode(text);
    }
    QByteArray bytes;
    if (!m_codec.isEmpty()) {
        // Characters the codec cannot hold become character references; any other failure gives an
        // empty result.
        if (convert("UTF-8", m_codec, text.toUtf8(), true, &bytes))
            return bytes;
        return QByteArray();
    }
    // Byte mode: each character below 0x100 is written as that byte, the reverse of fromLatin1,
    // and others as references.
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t code = text.at(i).unicode();
        if (code < 0x100) {
            bytes.append(char(code));
            continue;
        }
        if (QChar::isHighSurrogate(code) && i + 1 < text.size() &&
            text.at(i + 1).isLowSurrogate()) {
            // A surrogate pair is joined, so U+1F600 becomes "&#x1F600;" rather than two
            // references.
            code = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        bytes.append("&#x" + QByteArray::number(uint(code), 16).toUpper() + ';');
    }
    return bytes;
}

bool XmlSourceFile::save(const QString &path, const QString &text)
{
    // Written whole or not at all: on a full disk the file keeps its earlier text.
    kvn::SafeFile file(path);
    // The mark found by load() is written first, then the encoded text.
    if (!file.open() || !file.write(m_bom) || !file.write(encode(text)) || !file.commit()) {
        m_error = file.errorString();
        return false;
    }
    m_error.clear();
    return true;
}

QString XmlSourceFile::encodingName() const
{
    // An empty codec means byte-for-byte mode.
    return m_codec.isEmpty() ? QStringLiteral("bytes") : QString::fromLatin1(m_codec);
}

} // namespace xmlexplorer
