#include "exportbuffer.h"

#include <QIODevice>

#include <algorithm>

namespace tavolo {

namespace {

// Bytes gathered before each write: few system calls, and a fixed footprint.
constexpr qsizetype BufferBytes = qsizetype(1) << 20;

} // namespace

ExportBuffer::ExportBuffer(QIODevice *device)
    : m_device(device), m_data(std::make_unique<char[]>(size_t(BufferBytes))),
      m_capacity(BufferBytes)
{
}

ExportBuffer::~ExportBuffer() = default;

char *ExportBuffer::makeRoom(qsizetype bytes)
{
    flush();
    if (bytes > m_capacity) {
        // One value larger than the buffer: the buffer grows for it.
        m_capacity = bytes;
        m_data = std::make_unique<char[]>(size_t(m_capacity));
    }
    return m_data.get();
}

void ExportBuffer::append(QByteArrayView bytes)
{
    char *out = room(bytes.size());
    std::copy(bytes.begin(), bytes.end(), out);
    m_used += bytes.size();
}

void ExportBuffer::appendUtf8(QStringView text)
{
    commit(encode(room(maxUtf8Bytes(text.size())), text));
}

char *ExportBuffer::encode(char *out, QStringView text)
{
    return m_encoder.appendToBuffer(out, text);
}

bool ExportBuffer::flush()
{
    // A short write is tried again for the rest: the second try fails with the reason (a full
    // disk, a size limit) where the first one only stopped early.
    for (qsizetype done = 0; done < m_used && !m_failed;) {
        const qint64 written = m_device->write(m_data.get() + done, m_used - done);
        if (written <= 0)
            m_failed = true;
        else
            done += qsizetype(written);
    }
    m_used = 0;
    return !m_failed;
}

} // namespace tavolo
