#pragma once

#include <QByteArray>
#include <QString>

#include <utility>

namespace xmlexplorer {

/**
 * The text of an XML file and the way it is stored, so that saving writes the same bytes back
 * when nothing was edited: a byte-order mark is kept, UTF-16 stays UTF-16, and a file in the
 * encoding its declaration names (ISO-8859-15, windows-1252, Shift_JIS, ...) is written in
 * that encoding again. A character the encoding cannot hold is written as a character
 * reference. Bytes that do not decode cleanly are kept one to one as Latin-1 characters.
 */
class XmlSourceFile
{
public:
    /** Reads @p path. @return false (errorString()) when it cannot be read. */
    [[nodiscard]] bool load(const QString &path);
    QString text() const { return m_text; }
    /** The text, handed over: the file keeps only how it is stored. */
    QString takeText() { return std::exchange(m_text, QString()); }
    /** Writes @p text to @p path in the encoding the loaded file had (UTF-8 when none was
     *  loaded), whole or not at all. @return false when the file cannot be written: the earlier
     *  file is left as it was and errorString() holds the system's reason. */
    [[nodiscard]] bool save(const QString &path, const QString &text);

    /** The encoding the file is written in: "UTF-8", "UTF-16LE", the declared name, or
     *  "bytes" for a file kept byte for byte. */
    QString encodingName() const;
    bool hasByteOrderMark() const { return !m_bom.isEmpty(); }
    QString errorString() const { return m_error; }

    /** The encoding named in an XML declaration at the start of @p head, or empty. */
    static QByteArray declaredEncoding(const QByteArray &head);

private:
    QByteArray encode(const QString &text) const;

    QString m_text;
    QByteArray m_bom;
    QByteArray m_codec = QByteArrayLiteral("UTF-8"); ///< empty: byte for byte
    QString m_error;
};

} // namespace xmlexplorer
