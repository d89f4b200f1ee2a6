/*
 * Turns data type numbers into names by binary search in a table sorted by number, and tells which
 * type names belong to right-aligned columns. fieldInfoRow uses AdoTypeName for its Type text and
 * formats a field's size, precision and attribute bits into the five texts of one
 * field-information row. A type number missing from the table gives an empty Type text.
 */
#include "adotypes.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace tavolo {

namespace {

// One table entry: a type number and its display name.
struct TypeName
{
    int type;
    const char *name;
};

// Sorted by number.
constexpr TypeName TypeNames[] = {
    {0, "Empty"},
    {2, "SmallInt"},
    {3, "Integer"},
    {4, "Single"},
    {5, "Double"},
    {6, "Currency"},
    {7, "Date"},
    {8, "BSTR"},
    {9, "IDispatch"},
    {10, "Error"},
    {11, "Boolean"},
    {12, "Variant"},
    {13, "Unknown"},
    {14, "Decimal"},
    {16, "TinyInt"},
    {17, "UnsignedTinyInt"},
    {18, "UnsignedSmallInt"},
    {19, "UnsignedInt"},
    {20, "BigInt"},
    {21, "UnsignedBigInt"},
    {72, "GUID"},
    {128, "Binary"},
    {129, "Char"},
    {130, "WChar"},
    {131, "Numeric"},
    {132, "UserDefined"},
    {133, "Date"},
    {134, "Time"},
    {135, "TimeStamp"},
    {200, "VarChar"},
    {201, "LongVarChar"},
    {202, "VarWChar"},
    {203, "LongVarWChar"},
    {204, "VarBinary"},
    {205, "LongVarBinary"},
};

// "LongVarBinary" belongs here and lines up on the right; Boolean, dates and texts do not.
constexpr std::array<const char *, 14> NumericNames = {
    "BigInt",         "Currency",    "Decimal",          "Double",          "Integer",
    "LongVarBinary",  "Numeric",     "Single",           "SmallInt",        "TinyInt",
    "UnsignedBigInt", "UnsignedInt", "UnsignedSmallInt", "UnsignedTinyInt",
};

// The attribute bit that makes fieldInfoRow show "Si" under "Nulls ?".
constexpr int MayBeNull = 0x20;

} // namespace

QString AdoTypeName(int type)
{
    // lower_bound needs TypeNames kept in ascending order; it returns the first entry whose number
    // is not below type, so 15 lands on 16, "TinyInt".
    const auto it = std::lower_bound(std::begin(TypeNames), std::end(TypeNames), type,
                                     [](const TypeName &t, int n) { return t.type < n; });
    // A landing past the end or on a different number, such as 15 landing on 16, means the number
    // has no name.
    if (it == std::end(TypeNames) || it->type != type)
        return QString();
    // The names are plain ASCII, so a Latin-1 view converts them to QString unchanged.
    return QLatin1String(it->name);
}

bool isNumericTypeName(const QString &name)
{
    // The comparison is an exact, case-sensitive match against each of the 14 names in turn.
    return std::any_of(NumericNames.begin(), NumericNames.end(),
                       [&](const char *numeric) { return name == QLatin1String(numeric); });
}

QStringList fieldInfoHeadings()
{
    // These five headings follow the same order as FieldInfoRow::texts().
    return {QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("Length"),
            QStringLiteral("Decimals"), QStringLiteral("Nulls ?")};
}

FieldInfoRow fieldInfoRow(const QString &name, int type, qint64 definedSize, int precision,
                          int attributes)
{
    FieldInfoRow row;
    row.Name = name;
    row.Type = AdoTypeName(type);
    row.Length = QString::number(definedSize);
    row.Decimals = QString::number(precision);
    // attributes 0x24 has the 0x20 bit and gives "Si"; 0x04 gives "No".
    row.Nulls = (attributes & MayBeNull) ? QStringLiteral("Si") : QStringLiteral("No");
    return row;
}

} // namespace tavolo
