/*
 * Keeps one growing string: Append adds to its end, Text returns all of it, and Clear empties it.
 */
#include "kvntextbuffer.h"

namespace kvn {

TextBuffer::TextBuffer(QObject *parent) : QObject(parent) {}

TextBuffer::~TextBuffer() = default;

void TextBuffer::Append(const QString &text)
{
    m_text += text;
}

QString TextBuffer::Text() const
{
    return m_text;
}

void TextBuffer::Clear()
{
    m_text.clear();
}

} // namespace kvn
