/*
 * Reads a record-set cell out of its bound buffer. Field methods ask the record set's private data
 * for the column description and the cell bytes, and the column's C type chosen at binding decides
 * how the bytes are read: 64-bit integer, double, bytes, UTF-8 or UTF-16 text. Text in date, time
 * and timestamp columns becomes Qt values, through a fast path for the usual fixed forms with Qt's
 * parsers behind it, and text neither can read stays a string. view() gives the same cell without
 * copying.
 */
#include "field.h"

#include "recordset_p.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cstring>

namespace DbAccess {

namespace {

// Drivers write timestamps with a space and up to nine fraction digits; Qt reads 'T' and three.
QString isoTimestamp(QString text)
{
    if (text.size() > 10 && text.at(10) == QLatin1Char(' '))
        text[10] = QLatin1Char('T');
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    if (dot > 0) {
        qsizetype end = dot + 1;
        while (end < text.size() && text.at(end).isDigit())
            ++end;
        // end - dot counts the dot and its digits, so more than 4 means more than three digits:
        // "ss.123456789" becomes "ss.123", and anything after the digits stays.
        if (end - dot > 4)
            text.remove(dot + 4, end - dot - 4);
    }
    return text;
}

// Reads count decimal digits; false when one is no digit.
template <typename Char>
bool readDigits(const Char *text, int count, int *value)
{
    int v = 0;
    for (int i = 0; i < count; ++i) {
        // Unsigned subtraction wraps characters below '0' to huge values, so the single test digit
        // > 9 rejects characters on either side of the digits.
        const unsigned digit = unsigned(text[i]) - unsigned('0');
        if (digit > 9)
            return false;
        v = v * 10 + int(digit);
    }
    *value = v;
    return true;
}

// "yyyy-MM-dd", the form every driver writes dates in; anything else is left to QDate.
template <typename Char>
QDate quickDate(const Char *text, qsizetype length)
{
    int y = 0, m = 0, d = 0;
    // Positions 4 and 7 must be dashes; out-of-range numbers such as month 13 yield an invalid
    // QDate, which callers test.
    if (length < 10 || text[4] != Char('-') || text[7] != Char('-') || !readDigits(text, 4, &y) ||
        !readDigits(text + 5, 2, &m) || !readDigits(text + 8, 2, &d))
        return QDate();
    return QDate(y, m, d);
}

// "HH:mm:ss" with up to nine fraction digits, of which milliseconds are kept.
template <typename Char>
QTime quickTime(const Char *text, qsizetype length)
{
    int h = 0, m = 0, s = 0;
    if (length < 8 || text[2] != Char(':') || text[5] != Char(':') || !readDigits(text, 2, &h) ||
        !readDigits(text + 3, 2, &m) || !readDigits(text + 6, 2, &s))
        return QTime();
    int ms = 0;
    if (length > 8) {
        // Up to 18 characters: 8, a dot and 1 to 9 digits; a bare dot (length 9) is rejected.
        if (text[8] != Char('.') || length == 9 || length > 18)
            return QTime();
        for (qsizetype i = 9; i < length; ++i) {
            int digit = 0;
            if (!readDigits(text + i, 1, &digit))
                return QTime();
            // Only the first three fraction digits count, and shorter fractions are scaled up:
            // ".5" gives 5, then 50, then 500 ms; ".123456" gives 123.
            if (i < 12)
                ms = ms * 10 + digit;
        }
        for (qsizetype i = length; i < 12; ++i)
            ms *= 10;
    }
    return QTime(h, m, s, ms);
}

QString toQString(const char *text, qsizetype length)
{
    // Most texts are plain ASCII, which Latin-1 decoding copies far faster than UTF-8 decoding.
    unsigned char high = 0;
    // ORing every byte shows whether any has the high bit set; without one, the text is ASCII, for
    // which Latin-1 and UTF-8 agree.
    for (qsizetype i = 0; i < length; ++i)
        high |= static_cast<unsigned char>(text[i]);
    return high < 0x80 ? QString::fromLatin1(text, length) : QString::fromUtf8(text, length);
}

QString toQString(const char16_t *text, qsizetype length)
{
    return QString::fromUtf16(text, length);
}

// A text cell as its column's type: the common forms of dates and times are read straight from
// the bound buffer; the rest goes through QString and Qt's own parsers.
template <typename Char>
QVariant textValue(int type, const Char *text, qsizetype length)
{
    switch (type) {
    case Field::DBDate: {
        // Only an exact 10-character text takes the fast path; otherwise QDate's ISO parser tries,
        // and failing that the text is returned so nothing is lost.
        const QDate date = length == 10 ? quickDate(text, length) : QDate();
        if (date.isValid())
            return QVariant(date);
        const QString s = toQString(text, length);
        const QDate parsed = QDate::fromString(s, Qt::ISODate);
        return parsed.isValid() ? QVariant(parsed) : QVariant(s);
    }
    case Field::DBTime: {
        const QTime time = quickTime(text, length);
        if (time.isValid())
            return QVariant(time);
        const QString s = toQString(text, length);
        const QTime parsed = QTime::fromString(isoTimestamp(s), Qt::ISODateWithMs);
        return parsed.isValid() ? QVariant(parsed) : QVariant(s);
    }
    case Field::DBTimeStamp: {
        // The date sits at 0 to 9 and the time from 11. A trailing zone makes quickTime fail on
        // its length, and QDateTime's parser then takes the text.
        if (length >= 19 && (text[10] == Char(' ') || text[10] == Char('T'))) {
            const QDate date = quickDate(text, 10);
            const QTime time = quickTime(text + 11, length - 11);
            if (date.isValid() && time.isValid())
                return QVariant(QDateTime(date, time));
        }
        const QString s = toQString(text, length);
        const QDateTime parsed = QDateTime::fromString(isoTimestamp(s), Qt::ISODateWithMs);
        return parsed.isValid() ? QVariant(parsed) : QVariant(s);
    }
    default:
        return QVariant(toQString(text, length));
    }
}

} // namespace

QString Field::Name() const
{
    const ColumnInfo *col = m_d ? m_d->column(m_ordinal) : nullptr;
    return col ? col->name : QString();
}

int Field::Type() const
{
    const ColumnInfo *col = m_d ? m_d->column(m_ordinal) : nullptr;
    return col ? col->type : Empty;
}

qint64 Field::DefinedSize() const
{
    const ColumnInfo *col = m_d ? m_d->column(m_ordinal) : nullptr;
    return col ? col->definedSize : 0;
}

int Field::Precision() const
{
    const ColumnInfo *col = m_d ? m_d->column(m_ordinal) : nullptr;
    return col ? col->precision : 0;
}

int Field::NumericScale() const
{
    const ColumnInfo *col = m_d ? m_d->column(m_ordinal) : nullptr;
    return col ? col->scale : 0;
}

int Field::Attributes() const
{
    const ColumnInfo *col = m_d ? m_d->column(m_ordinal) : nullptr;
    return col ? col->attributes : 0;
}

bool Field::isNull() const
{
    SQLLEN length = 0;
    // The record set gives no data for a NULL cell; a Field with no record set is also null.
    return !m_d || !m_d->cell(m_ordinal, &length);
}

Field::View cellView(const ColumnInfo &column, const char *data, qsizetype length)
{
    using View = Field::View;
    View v;
    if (!data)
        return v;
    // Numbers are copied out with memcpy, which needs no alignment in the buffer; text and bytes
    // keep pointing at the cell data, with size in bytes.
    switch (column.cType) {
    case SQL_C_SBIGINT:
        v.kind = View::Integer;
        std::memcpy(&v.integer, data, sizeof v.integer);
        break;
    case SQL_C_DOUBLE:
        v.kind = View::Real;
        std::memcpy(&v.real, data, sizeof v.real);
        break;
    case SQL_C_BINARY:
        v.kind = View::Bytes;
        break;
    case SQL_C_CHAR:
        v.kind = View::Utf8;
        break;
    default:
        v.kind = View::Utf16;
        break;
    }
    v.data = data;
    v.size = length;
    return v;
}

Field::View Field::view() const
{
    const ColumnInfo *col = m_d ? m_d->column(m_ordinal) : nullptr;
    SQLLEN length = 0;
    const char *data = col ? m_d->checkedCell(m_ordinal, &length) : nullptr;
    return col ? cellView(*col, data, qsizetype(length)) : View();
}

QVariant Field::Value() const
{
    const ColumnInfo *col = m_d ? m_d->column(m_ordinal) : nullptr;
    SQLLEN length = 0;
    const char *data = col ? m_d->checkedCell(m_ordinal, &length) : nullptr;
    if (!data)
        return QVariant();
    switch (col->cType) {
    case SQL_C_SBIGINT: {
        qint64 value = 0;
        std::memcpy(&value, data, sizeof value);
        if (col->type == Boolean)
            return QVariant(value != 0);
        // Boolean columns give bool and the BigInt types always qlonglong; other integers are int
        // unless the value does not fit, so 3000000000 in an Integer column comes back as
        // qlonglong.
        if (col->type == BigInt || col->type == UnsignedBigInt || value != qint64(int(value)))
            return QVariant(qlonglong(value));
        return QVariant(int(value));
    }
    case SQL_C_DOUBLE: {
        double value = 0;
        std::memcpy(&value, data, sizeof value);
        return QVariant(value);
    }
    case SQL_C_BINARY:
        return QVariant(QByteArray(data, qsizetype(length)));
    case SQL_C_CHAR:
        return textValue(col->type, data, qsizetype(length));
    default: // bound cells and read-again values are aligned for UTF-16
        // length is in bytes; halving it gives the count of UTF-16 units.
        return textValue(col->type, reinterpret_cast<const char16_t *>(data),
                         qsizetype(length) / qsizetype(sizeof(char16_t)));
    }
}

} // namespace DbAccess
