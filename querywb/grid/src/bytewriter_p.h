#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>

class QIODevice;

namespace tavolo {

// Little-endian binary output through a large buffer: the binary formats write millions of
// small records, and a device call per record would dominate the time.
class ByteWriter
{
public:
    explicit ByteWriter(QIODevice *device);
    ~ByteWriter();
    ByteWriter(const ByteWriter &) = delete;
    ByteWriter &operator=(const ByteWriter &) = delete;

    void u8(std::uint8_t value)
    {
        reserve(1);
        m_buffer[m_used++] = char(value);
    }
    void u16(std::uint16_t value)
    {
        reserve(2);
        m_buffer[m_used++] = char(value & 0xFF);
        m_buffer[m_used++] = char(value >> 8);
    }
    void u32(std::uint32_t value)
    {
        reserve(4);
        for (int i = 0; i < 4; ++i)
            m_buffer[m_used++] = char((value >> (8 * i)) & 0xFF);
    }
    void u64(std::uint64_t value)
    {
        reserve(8);
        for (int i = 0; i < 8; ++i)
            m_buffer[m_used++] = char((value >> (8 * i)) & 0xFF);
    }
    void f64(double value);
    void bytes(const char *data, std::size_t size);
    void zeros(std::size_t count);

    // Bytes written so far, buffered ones included.
    std::uint64_t position() const { return m_flushed + m_used; }
    // Hands the buffer to the device; false once any write has failed. A failure is kept (ok(),
    // errorString()), so a writer may flush as it goes and look once at the end.
    bool flush();
    bool ok() const { return m_error.isEmpty(); }
    QString errorString() const { return m_error; }

private:
    void reserve(std::size_t size)
    {
        if (m_used + size > Capacity)
            flush();
    }

    static constexpr std::size_t Capacity = 1 << 20;
    QIODevice *m_device;
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_used = 0;
    std::uint64_t m_flushed = 0;
    QString m_error;
};

} // namespace tavolo
