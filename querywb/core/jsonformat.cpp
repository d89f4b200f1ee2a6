/*
 * Writes a grid as JSON into an ExportBuffer through begin(), then row() once per data row, then
 * end(). begin() precomputes each column's key bytes, comma included, and whether the column is
 * numeric, so a row only copies bytes and checks cells. m_firstRow, set by begin() and cleared by
 * the first row, decides the separators between objects.
 */
#include "jsonformat.h"

#include "exportbuffer.h"
#include "gridmodel.h"

#include <QSet>
#include <QString>

namespace tavolo {

namespace {

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Characters a JSON string cannot hold as they are.
bool needsEscape(char16_t c)
{
    // DEL and non-ASCII characters are left to the UTF-8 encoder, which JSON allows.
    return c < 0x20 || c == u'"' || c == u'\\';
}

// The bytes that stand for @p c (one of needsEscape()) inside a JSON string.
char *writeEscape(char *out, char16_t c)
{
    static constexpr char Hex[] = "0123456789abcdef";
    *out++ = '\\';
    switch (c) {
    case u'"':
        *out++ = '"';
        break;
    case u'\\':
        *out++ = '\\';
        break;
    case u'\b':
        *out++ = 'b';
        break;
    case u'\f':
        *out++ = 'f';
        break;
    case u'\n':
        *out++ = 'n';
        break;
    case u'\r':
        *out++ = 'r';
        break;
    case u'\t':
        *out++ = 't';
        break;
    default:
        *out++ = 'u';
        *out++ = '0';
        *out++ = '0';
        *out++ = Hex[(c >> 4) & 0xF];
        *out++ = Hex[c & 0xF];
        break;
    }
    return out;
}

} // namespace

bool JsonFormat::isJsonNumber(QStringView text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    if (i < n && text[i] == u'-')
        ++i;
    // Traces: "-0.5e+3" passes, while "01", "1.", ".5" and "+1" fail; for "01" the 1 is left over
    // after the lone 0, so i never reaches n.
    if (i >= n || !isDigit(text[i].unicode()))
        return false;
    // No leading zeros: "0" stands alone before the fraction.
    if (text[i] == u'0')
        ++i;
    else
        while (i < n && isDigit(text[i].unicode()))
            ++i;
    if (i < n && text[i] == u'.') {
        ++i;
        if (i >= n || !isDigit(text[i].unicode()))
            return false;
        while (i < n && isDigit(text[i].unicode()))
            ++i;
    }
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        if (i < n && (text[i] == u'+' || text[i] == u'-'))
            ++i;
        if (i >= n || !isDigit(text[i].unicode()))
            return false;
        while (i < n && isDigit(text[i].unicode()))
            ++i;
    }
    return i == n;
}

void JsonFormat::writeString(ExportBuffer &out, QStringView text)
{
    const char16_t *chars = text.utf16();
    const qsizetype size = text.size();
    // At worst every character is a control character, written as \u00XX.
    char *end = out.room(6 * size + 2);
    *end++ = '"';
    qsizetype from = 0;
    for (qsizetype i = 0; i < size; ++i) {
        if (!needsEscape(chars[i]))
            continue;
        // Only characters that need an escape split the text, and none is a surrogate, so a
        // surrogate pair always reaches the stateless encoder whole.
        end = out.encode(end, text.sliced(from, i - from));
        end = writeEscape(end, chars[i]);
        from = i + 1;
    }
    end = out.encode(end, text.sliced(from));
    *end++ = '"';
    out.commit(end);
}

void JsonFormat::begin(ExportBuffer &out, const GridModel &grid)
{
    const int columns = grid.maxCols();
    QSet<QString> taken;
    for (int col = 1; col <= columns; ++col)
        taken.insert(grid.headerText(col));
    QSet<QString> used;
    m_keys.clear();
    m_numeric.clear();
    for (int col = 1; col <= columns; ++col) {
        const QString header = grid.headerText(col);
        QString key = header;
        // Trace for headers id, id, id_2: the second id tries id_2, finds it is the third column's
        // own header, falls back to id and goes on to id_3; the third column then keeps id_2.
        for (int n = 2; used.contains(key); ++n) {
            key = header + QLatin1Char('_') + QString::number(n);
            if (taken.contains(key))
                key = header; // taken by a column of its own: try the next number
        }
        used.insert(key);
        taken.insert(key);
        QString escaped;
        for (const QChar c : std::as_const(key)) {
            if (needsEscape(c.unicode())) {
                char escape[6];
                escaped += QLatin1String(escape, writeEscape(escape, c.unicode()) - escape);
            } else {
                escaped += c;
            }
        }
        QByteArray entry = col > 1 ? QByteArrayLiteral(",\"") : QByteArrayLiteral("\"");
        entry += escaped.toUtf8();
        entry += QByteArrayLiteral("\":");
        m_keys.append(entry);
        m_numeric.append(grid.isNumeric(col));
    }
    out.append('[');
    m_firstRow = true;
}

void JsonFormat::row(ExportBuffer &out, const GridModel &grid, int row)
{
    out.append(QByteArrayView(m_firstRow ? "\n{" : ",\n{"));
    m_firstRow = false;
    for (int col = 1; col <= int(m_keys.size()); ++col) {
        out.append(m_keys.at(col - 1));
        // Null is tested before the text, so a NULL cell gives null while an empty text gives "".
        if (grid.isNull(col, row)) {
            out.append(QByteArrayView("null"));
            continue;
        }
        const QString text = grid.text(col, row);
        // A numeric column's cell such as "1,5" or "NaN" fails the grammar and is written as a
        // string.
        if (m_numeric.at(col - 1) && isJsonNumber(text)) {
            // Only ASCII digits, signs, points and exponents: one byte each.
            char *end = out.room(text.size());
            for (const QChar c : text)
                *end++ = char(c.unicode());
            out.commit(end);
        } else {
            writeString(out, text);
        }
    }
    out.append('}');
}

void JsonFormat::end(ExportBuffer &out)
{
    // With no rows the output is "[]" and a newline; otherwise the closing bracket goes on its own
    // line.
    out.append(QByteArrayView(m_firstRow ? "]\n" : "\n]\n"));
}

} // namespace tavolo
