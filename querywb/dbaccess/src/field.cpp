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
        if (end - dot > 4)
            text.remove(dot + 4, end - dot - 4);
    }
    return text;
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
    return !m_d || !m_d->cell(m_ordinal, &length);
}

QVariant Field::Value() const
{
    SQLLEN length = 0;
    const char *data = m_d ? m_d->cell(m_ordinal, &length) : nullptr;
    if (!data)
        return QVariant();
    const ColumnInfo &col = *m_d->column(m_ordinal);
    switch (col.cType) {
    case SQL_C_SBIGINT: {
        qint64 value = 0;
        std::memcpy(&value, data, sizeof value);
        if (col.type == Boolean)
            return QVariant(value != 0);
        if (col.type == BigInt || col.type == UnsignedBigInt || value != qint64(int(value)))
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
    default:
        break;
    }
    const QString text = Odbc::fromWide(reinterpret_cast<const SQLWCHAR *>(data), length);
    switch (col.type) {
    case DBDate: {
        const QDate date = QDate::fromString(text, Qt::ISODate);
        return date.isValid() ? QVariant(date) : QVariant(text);
    }
    case DBTime: {
        const QTime time = QTime::fromString(isoTimestamp(text), Qt::ISODateWithMs);
        return time.isValid() ? QVariant(time) : QVariant(text);
    }
    case DBTimeStamp: {
        const QDateTime stamp = QDateTime::fromString(isoTimestamp(text), Qt::ISODateWithMs);
        return stamp.isValid() ? QVariant(stamp) : QVariant(text);
    }
    default:
        return QVariant(text);
    }
}

} // namespace DbAccess
