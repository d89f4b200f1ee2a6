/*
 * Turns the raw names stored in a zip archive into QStrings and turns those strings back into the
 * bytes to use on disk. setEncoding() sets m_encoding, which decode() then reads for every name;
 * an empty m_encoding selects the built-in code page 437 table. decode() tries, in order: plain
 * ASCII, UTF-8 (for flagged names and for names from hosts other than DOS), then the code page. A
 * name that fails to decode falls back to kept(), which maps each high byte into U+DC80 to U+DCFF.
 * fileNameBytes() reverses that mapping, so a name that fell back to kept() reaches the disk with
 * its original bytes.
 */
#include "unzipnames.h"

#include <QStringDecoder>

#include <optional>

namespace kvnunzip {

namespace {

// Bytes 128 to 255 of code page 437; below 128 it is ASCII.
constexpr char16_t Cp437High[] =
    u"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓"
    u"╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";
// The table holds 128 characters plus the terminating null, so Cp437High[byte - 0x80] is in range
// for every byte from 0x80 to 0xFF.
static_assert(sizeof Cp437High / sizeof Cp437High[0] == 128 + 1);

// kept() adds this base to a byte: byte 0xE9 becomes U+DCE9. Only bytes of 0x80 and above are
// mapped this way, so the characters used run from U+DC80 to U+DCFF.
constexpr char16_t KeptByte = 0xDC00;

// An empty array counts as ASCII and comes back from decode() as an empty string.
bool isAscii(const QByteArray &raw)
{
    for (const char c : raw) {
        if (uchar(c) >= 0x80)
            return false;
    }
    return true;
}

bool isKeptByte(char16_t c)
{
    // For example, U+DC41 (an ASCII byte plus the base) is outside the range and U+DC80 is inside
    // it, matching the bytes that kept() actually maps.
    return c >= KeptByte + 0x80 && c <= KeptByte + 0xFF;
}

// Decodes @p raw whole; no value when any byte, or the end, is not a clean character.
std::optional<QString> decodeCleanly(const QByteArray &raw, const QByteArray &encoding)
{
    // Stateless means an incomplete sequence at the end of the name is an error here, not held
    // back for a later call.
    QStringDecoder decoder(encoding.constData(), QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(raw);
    // Some converters substitute U+FFFD instead of setting the error flag, so both checks are
    // needed.
    if (decoder.hasError() || text.contains(QChar::ReplacementCharacter))
        return std::nullopt;
    // A decoded name holding the characters that stand for kept bytes would meet a kept name.
    for (const QChar c : std::as_const(text)) {
        // If such a name were accepted, fileNameBytes() would turn its U+DCxx characters into
        // single raw bytes and could make it equal to a different stored name that fell back to
        // kept().
        if (isKeptByte(c.unicode()))
            return std::nullopt;
    }
    return text;
}

} // namespace

bool EntryNameDecoder::setEncoding(const QString &encoding)
{
    QString name = encoding.trimmed();
    // "OEM" is matched without regard to case and is replaced by the code page for the default
    // locale's language; the result is then checked like any other name.
    if (name.compare(QLatin1String("OEM"), Qt::CaseInsensitive) == 0)
        name = oemCodePage(QLocale());
    const QByteArray chosen = name.toLatin1();
    // Code page 437 is decoded here, so it needs no converter of the system's.
    if (chosen.isEmpty() || qstricmp(chosen.constData(), "CP437") == 0 ||
        qstricmp(chosen.constData(), "IBM437") == 0 ||
        qstrcmp(QStringDecoder(chosen.constData()).name(), "IBM437") == 0) {
        // Empty, CP437, IBM437 and any name whose decoder calls itself IBM437 all select the table
        // in decode().
        m_encoding.clear();
        return true;
    }
    // An unknown name returns before m_encoding is assigned, so the encoding set earlier stays in
    // use.
    if (!QStringDecoder(chosen.constData()).isValid())
        return false;
    m_encoding = chosen;
    return true;
}

QString EntryNameDecoder::decode(const QByteArray &raw, bool utf8, bool dosHost) const
{
    // ASCII names skip every decoder and every encoding choice.
    if (isAscii(raw))
        return QString::fromLatin1(raw);
    // If UTF-8 fails for an unflagged name from a non-DOS host, control falls through to the code
    // page. If it fails for a flagged name, the bytes are kept instead.
    if (utf8 || !dosHost) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = decoder.decode(raw);
        if (!decoder.hasError())
            return text;
        if (utf8)
            return kept(raw);
    }
    // The table path cannot fail, since every byte maps to a character: 0x41 stays 'A', and 0x80
    // takes Cp437High[0].
    if (m_encoding.isEmpty()) {
        QString text;
        text.reserve(raw.size());
        for (const char c : raw)
            text.append(uchar(c) < 0x80 ? QChar(char16_t(c)) : QChar(Cp437High[uchar(c) - 0x80]));
        return text;
    }
    // When the configured converter does not decode the name cleanly, the result is kept(raw).
    return decodeCleanly(raw, m_encoding).value_or(kept(raw));
}

QString EntryNameDecoder::oemCodePage(const QLocale &locale)
{
    // The choice depends on the language alone, except for Serbian and Chinese, where the script
    // decides as well.
    switch (locale.language()) {
    case QLocale::Russian:
    case QLocale::Ukrainian:
    case QLocale::Belarusian:
    case QLocale::Bulgarian:
    case QLocale::Macedonian:
    case QLocale::Kazakh:
    case QLocale::Kyrgyz:
    case QLocale::Tatar:
    case QLocale::Bashkir:
        return QStringLiteral("IBM866");
    case QLocale::Serbian:
        return QLatin1String(locale.script() == QLocale::LatinScript ? "IBM852" : "IBM855");
    case QLocale::Polish:
    case QLocale::Czech:
    case QLocale::Slovak:
    case QLocale::Hungarian:
    case QLocale::Croatian:
    case QLocale::Slovenian:
    case QLocale::Bosnian:
    case QLocale::Romanian:
    case QLocale::Albanian:
        return QStringLiteral("IBM852");
    case QLocale::Greek:
        return QStringLiteral("IBM737");
    case QLocale::Turkish:
    case QLocale::Azerbaijani:
        return QStringLiteral("IBM857");
    case QLocale::Estonian:
    case QLocale::Latvian:
    case QLocale::Lithuanian:
        return QStringLiteral("IBM775");
    case QLocale::Hebrew:
        return QStringLiteral("IBM862");
    case QLocale::Arabic:
    case QLocale::Persian:
    case QLocale::Urdu:
        return QStringLiteral("IBM720");
    case QLocale::Thai:
        return QStringLiteral("windows-874");
    case QLocale::Vietnamese:
        return QStringLiteral("windows-1258");
    case QLocale::Japanese:
        return QStringLiteral("Shift_JIS");
    case QLocale::Korean:
        return QStringLiteral("windows-949");
    case QLocale::Chinese:
        return QLatin1String(locale.script() == QLocale::TraditionalHanScript ? "Big5" : "GBK");
    case QLocale::German:
    case QLocale::French:
    case QLocale::Spanish:
    case QLocale::Catalan:
    case QLocale::Basque:
    case QLocale::Galician:
    case QLocale::Italian:
    case QLocale::Portuguese:
    case QLocale::Dutch:
    case QLocale::Danish:
    case QLocale::NorwegianBokmal:
    case QLocale::NorwegianNynorsk:
    case QLocale::Swedish:
    case QLocale::Finnish:
    case QLocale::Icelandic:
    case QLocale::Faroese:
    case QLocale::Irish:
    case QLocale::Welsh:
    case QLocale::Luxembourgish:
    case QLocale::Afrikaans:
        return QStringLiteral("IBM850");
    default:
        // Any language not listed above, English included, gets IBM437.
        return QStringLiteral("IBM437");
    }
}

QByteArray EntryNameDecoder::fileNameBytes(const QString &name)
{
    // from marks the start of the ordinary text not yet copied; it stays 0 only when the name
    // holds no kept character.
    qsizetype from = 0;
    QByteArray bytes;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (!isKeptByte(name.at(i).unicode()))
            continue;
        bytes += QStringView(name).mid(from, i - from).toUtf8();
        // Each kept character becomes one byte: for example, "a" U+DCE9 "b" gives 'a', 0xE9, 'b'.
        bytes += char(name.at(i).unicode() - KeptByte);
        from = i + 1;
    }
    // A name with no kept characters is returned as plain UTF-8.
    if (from == 0)
        return name.toUtf8();
    return bytes + QStringView(name).mid(from).toUtf8();
}

QString EntryNameDecoder::kept(const QByteArray &raw)
{
    QString text;
    text.reserve(raw.size());
    // ASCII bytes stay as they are and each byte of 0x80 or above becomes KeptByte plus the byte,
    // so 0xE9 becomes U+DCE9.
    for (const char c : raw)
        text.append(uchar(c) < 0x80 ? QChar(char16_t(c)) : QChar(char16_t(KeptByte + uchar(c))));
    return text;
}

} // namespace kvnunzip
