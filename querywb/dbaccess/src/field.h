#pragma once

#include <QString>
#include <QVariant>

namespace DbAccess {

class RecordsetPrivate;

// One column of a record set, read at the record set's current row. A Field is a light handle:
// it stays usable as long as the Recordset it came from and reads the row that is current when
// Value() is called.
class Field
{
public:
    // Type numbers, as the result loader names them.
    enum Type : int {
        Empty = 0,
        SmallInt = 2,
        Integer = 3,
        Single = 4,
        Double = 5,
        Currency = 6,
        Date = 7,
        BSTR = 8,
        Boolean = 11,
        Variant = 12,
        Decimal = 14,
        TinyInt = 16,
        UnsignedTinyInt = 17,
        UnsignedSmallInt = 18,
        UnsignedInt = 19,
        BigInt = 20,
        UnsignedBigInt = 21,
        GUID = 72,
        Binary = 128,
        Char = 129,
        WChar = 130,
        Numeric = 131,
        DBDate = 133,
        DBTime = 134,
        DBTimeStamp = 135,
        VarChar = 200,
        LongVarChar = 201,
        VarWChar = 202,
        LongVarWChar = 203,
        VarBinary = 204,
        LongVarBinary = 205,
    };
    // Bits of Attributes().
    enum Attribute : int { Fixed = 0x10, MayBeNull = 0x20, IsLong = 0x80 };

    Field() = default;

    bool isValid() const { return m_d != nullptr; }

    QString Name() const;
    int Type() const;
    // Characters for text, bytes for binary data, the value's size in bytes for fixed types.
    qint64 DefinedSize() const;
    // Digits of a numeric column; 255 for the types where precision does not apply.
    int Precision() const;
    int NumericScale() const;
    int Attributes() const;

    // The value at the current row: an invalid QVariant for NULL (and when there is no current
    // row). Integers come as int or qlonglong, reals as double, texts as QString, dates and
    // times as QDate/QTime/QDateTime (a text the driver gave that is no valid date stays a
    // QString), decimals as their exact QString text, binary data as QByteArray.
    QVariant Value() const;
    bool isNull() const;

    // The value at the current row as the driver gave it, without building a QVariant: for
    // loops over many cells (a result loaded into a grid). Text is a view of the row's buffer,
    // valid until the record set moves.
    struct View
    {
        enum Kind { Null, Integer, Real, Utf8, Utf16, Bytes };
        Kind kind = Null;
        qint64 integer = 0;
        double real = 0;
        const char *data = nullptr;
        qsizetype size = 0; // bytes
    };
    View view() const;

private:
    friend class Recordset;
    Field(const RecordsetPrivate *d, int ordinal) : m_d(d), m_ordinal(ordinal) {}

    const RecordsetPrivate *m_d = nullptr;
    int m_ordinal = -1;
};

} // namespace DbAccess
