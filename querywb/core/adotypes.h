#pragma once

#include <QString>
#include <QStringList>

namespace tavolo {

/** The name of data type number @p type; an empty text for a number outside the table. */
QString AdoTypeName(int type);

/** True for the type names whose grid columns are right-aligned. */
bool isNumericTypeName(const QString &name);

/** The texts of one field-information item, in the list's column order. */
struct FieldInfoRow
{
    QString Name;
    QString Type;
    QString Length;
    QString Decimals;
    QString Nulls;

    QStringList texts() const { return {Name, Type, Length, Decimals, Nulls}; }
};

/** The field-information list's column headings. */
QStringList fieldInfoHeadings();

/**
 * The field-information item of a field: its name, type name, defined size, precision (shown
 * under "Decimals") and "Si" when @p attributes has the may-be-null bit (0x20), else "No".
 */
FieldInfoRow fieldInfoRow(const QString &name, int type, qint64 definedSize, int precision,
                          int attributes);

/** The same for any field description with Name(), Type(), DefinedSize(), Precision() and
 *  Attributes(), such as DbAccess::Field. */
template <typename FieldT>
FieldInfoRow fieldInfoRow(const FieldT &field)
{
    return fieldInfoRow(field.Name(), field.Type(), field.DefinedSize(), field.Precision(),
                        field.Attributes());
}

} // namespace tavolo
