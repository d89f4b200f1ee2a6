#pragma once

#include <QByteArrayView>
#include <QStringEncoder>
#include <QStringView>

#include <memory>

class QIODevice;

namespace tavolo {

/**
 * The bytes of a text export on their way to its file: gathered in a buffer of fixed size and
 * written out whenever it fills, so an export of any size needs the same little memory. The
 * row formats append to it; text goes in as UTF-8.
 *
 * A failed write is kept, not reported at once: failed() tells it, and everything appended
 * after it is dropped.
 */
class ExportBuffer
{
public:
    /** Writes to @p device, which must stay open while the buffer is in use. */
    explicit ExportBuffer(QIODevice *device);
    ~ExportBuffer();

    /** Room for @p bytes more at the end; write into it, then hand the end to commit(). */
    char *room(qsizetype bytes)
    {
        return m_used + bytes <= m_capacity ? m_data.get() + m_used : makeRoom(bytes);
    }
    /** Takes the bytes written at room() up to @p end. */
    void commit(const char *end) { m_used = end - m_data.get(); }

    void append(char c)
    {
        *room(1) = c;
        ++m_used;
    }
    void append(QByteArrayView bytes);
    /** @p text in UTF-8. */
    void appendUtf8(QStringView text);
    /** Writes @p text in UTF-8 at @p out, which has room for maxUtf8Bytes(text.size()) bytes;
     *  @return the end of what was written. */
    char *encode(char *out, QStringView text);
    /** The most bytes UTF-8 takes for @p units UTF-16 code units. */
    static constexpr qsizetype maxUtf8Bytes(qsizetype units) { return 3 * units; }

    /** Writes out what is gathered. @return false once any write has failed. */
    bool flush();
    bool failed() const { return m_failed; }

private:
    char *makeRoom(qsizetype bytes);

    QIODevice *m_device;
    std::unique_ptr<char[]> m_data;
    qsizetype m_capacity = 0;
    qsizetype m_used = 0;
    bool m_failed = false;
    // Stateless: each text is whole, so nothing is carried from one to the next.
    QStringEncoder m_encoder{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};

    Q_DISABLE_COPY(ExportBuffer)
};

} // namespace tavolo
