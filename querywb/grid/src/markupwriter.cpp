/*
 * Buffers UTF-8 markup in memory and writes it to a QIODevice in chunks of about 1 MiB, keeping
 * the first write failure. raw() appends bytes as given. text() and attribute() first pass their
 * text through cellvalues::xmlSafe() and then escape it; text() also logs dropped characters to
 * the ExportLog.
 */
#include "markupwriter_p.h"

#include "cellvalues_p.h"
#include "exportlog_p.h"

#include <QIODevice>

#include <algorithm>

namespace tavolo {

namespace {

constexpr qsizetype FlushSize = 1 << 20;

} // namespace

MarkupWriter::MarkupWriter(QIODevice *device, ExportLog &log) : m_device(device), m_log(log)
{
    // The extra 4 KiB lets one append of up to that size carry the buffer past the flush threshold
    // without growing it.
    m_buffer.reserve(FlushSize + 4096);
}

void MarkupWriter::append(const QByteArray &bytes)
{
    m_buffer.append(bytes);
    // The flush result is ignored here. A failure stays in m_error for the final flush() to
    // report.
    if (m_buffer.size() >= FlushSize)
        flush();
}

QByteArray MarkupWriter::escaped(const QString &text, bool inAttribute)
{
    const auto special = [inAttribute](QChar c) {
        switch (c.unicode()) {
        case u'&':
        case u'<':
        case u'>':
        case u'"':
        case u'\r':
            return true;
        case u'\t':
        case u'\n':
            return inAttribute;
        default:
            return false;
        }
    };
    // Fast path: text with none of the special characters is encoded as it is.
    if (std::none_of(text.cbegin(), text.cend(), special))
        return text.toUtf8();

    QString result;
    result.reserve(text.size() + 16);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            result += QLatin1String("&amp;");
            break;
        case u'<':
            result += QLatin1String("&lt;");
            break;
        case u'>':
            result += QLatin1String("&gt;");
            break;
        case u'"':
            result += QLatin1String("&quot;");
            break;
        // Escaped in both modes because XML readers turn a raw carriage return into a line feed.
        // For example, "a\r\nb" becomes "a&#13;\nb" in cell text.
        case u'\r':
            result += QLatin1String("&#13;");
            break;
        case u'\t':
            result += inAttribute ? QLatin1String("&#9;") : QLatin1String("\t");
            break;
        case u'\n':
            result += inAttribute ? QLatin1String("&#10;") : QLatin1String("\n");
            break;
        default:
            result += c;
        }
    }
    return result.toUtf8();
}

void MarkupWriter::text(const QString &text, int row, int col)
{
    bool changed = false;
    const QString safe = cellvalues::xmlSafe(text, &changed);
    if (changed)
        m_log.cellChanged(ExportLog::CellChange::CharactersDropped, row, col);
    append(escaped(safe, false));
}

QByteArray MarkupWriter::attribute(const QString &value, bool *changed)
{
    return escaped(cellvalues::xmlSafe(value, changed), true);
}

bool MarkupWriter::flush()
{
    // After the first failure nothing more is written, but the buffer is still emptied, so every
    // later call returns false at once.
    if (!m_buffer.isEmpty() && m_error.isEmpty()) {
        if (m_device->write(m_buffer) != m_buffer.size())
            m_error = m_device->errorString();
    }
    m_buffer.resize(0); // keeps the capacity
    return m_error.isEmpty();
}

} // namespace tavolo
