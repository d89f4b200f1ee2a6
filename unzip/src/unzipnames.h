#pragma once

#include <QByteArray>
#include <QLocale>
#include <QString>

namespace kvnunzip {

/**
 * Turns the names an archive stores into text, one way for every entry of a run, so that two
 * different stored names never become one:
 *
 * - a name flagged as UTF-8 is read as UTF-8;
 * - a name written on a system other than DOS, OS/2 or Windows that is valid UTF-8 is read as
 *   UTF-8 too: archivers on Linux and macOS store their UTF-8 names without the flag;
 * - any other name is decoded from the code page given to setEncoding();
 * - a name that does not decode cleanly keeps its bytes: each byte above 127 becomes the
 *   character U+DC80 to U+DCFF, which fileNameBytes() turns back into that byte.
 */
class EntryNameDecoder
{
public:
    /** @p encoding: "CP437" (also when empty), "OEM" for the DOS code page customary for the
     *  language of QLocale's default locale (see oemCodePage()), or any code page name
     *  QStringDecoder knows ("IBM866", "windows-1251", "Shift_JIS", "UTF-8", ...). False,
     *  the decoder unchanged, when the name is unknown. */
    bool setEncoding(const QString &encoding);

    /** @p raw: the stored bytes; @p utf8: flagged as UTF-8 (or taken from a Unicode extra
     *  field); @p dosHost: written on DOS, OS/2 or Windows. */
    QString decode(const QByteArray &raw, bool utf8, bool dosHost) const;

    /** The name of the DOS code page customary for @p locale's language: IBM866 for Russian,
     *  Ukrainian, Belarusian, Bulgarian and their neighbours, IBM850 for the languages of
     *  western Europe, IBM852 for central Europe, IBM737 Greek, IBM857 Turkish, IBM775 Baltic,
     *  IBM862 Hebrew, IBM720 Arabic, Shift_JIS, GBK, Big5 and windows-949 for east Asia,
     *  IBM437 for English and any other. */
    static QString oemCodePage(const QLocale &locale);

    /** The bytes a decoded name stands for on disk: UTF-8, with U+DC80 to U+DCFF as the bytes
     *  that decode() kept. */
    static QByteArray fileNameBytes(const QString &name);

private:
    static QString kept(const QByteArray &raw);

    QByteArray m_encoding; ///< empty for code page 437
};

} // namespace kvnunzip
