/*
 * Out-of-line parts of ByteWriter. bytes and zeros copy or clear data in pieces that fit the
 * buffer's free room and flush when it is full. flush hands the buffered bytes to the device in
 * one call and keeps the first device error. f64 passes a double's bit pattern through u64, so it
 * goes out little-endian like the integers.
 */
#include "bytewriter_p.h"

#include <QIODevice>

#include <algorithm>
#include <bit>
#include <cstring>

namespace tavolo {

ByteWriter::ByteWriter(QIODevice *device) : m_device(device), m_buffer(new char[Capacity]) {}

ByteWriter::~ByteWriter() = default;

void ByteWriter::f64(double value)
{
    u64(std::bit_cast<std::uint64_t>(value));
}

void ByteWriter::bytes(const char *data, std::size_t size)
{
    while (size > 0) {
        if (m_used == Capacity)
            flush();
        // The piece is whatever fits: with 1048570 bytes used and 10 to write, 6 go in now, then a
        // flush, then the other 4.
        const std::size_t chunk = std::min(size, Capacity - m_used);
        std::memcpy(m_buffer.get() + m_used, data, chunk);
        m_used += chunk;
        data += chunk;
        size -= chunk;
    }
}

void ByteWriter::zeros(std::size_t count)
{
    while (count > 0) {
        if (m_used == Capacity)
            flush();
        const std::size_t chunk = std::min(count, Capacity - m_used);
        std::memset(m_buffer.get() + m_used, 0, chunk);
        m_used += chunk;
        count -= chunk;
    }
}

bool ByteWriter::flush()
{
    // Once an error is kept, no further device writes happen. An empty buffer skips the call.
    if (m_used > 0 && m_error.isEmpty()) {
        if (m_device->write(m_buffer.get(), qint64(m_used)) != qint64(m_used))
            m_error = m_device->errorString();
    }
    // After a failure the rest is counted but dropped, so callers check once at the end.
    m_flushed += m_used;
    m_used = 0;
    return m_error.isEmpty();
}

} // namespace tavolo
