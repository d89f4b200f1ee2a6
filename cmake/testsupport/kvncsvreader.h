#pragma once

// Reads back the CSV files LibreOffice writes when told to quote every text.

#include <QJsonArray>
#include <QJsonValue>
#include <QString>

namespace kvn::testing {

/** The rows of @p csv, each an array of its fields: a quoted field is a text (a doubled quote
 *  in it is one quote, line breaks in it are kept), a bare one a number, an empty bare one null.
 *  Outside quotes CR LF, LF or CR ends a row; a last row without a line break still counts. */
inline QJsonArray readQuotedCsv(const QString &csv)
{
    QJsonArray rows;
    QJsonArray row;
    QString field;
    bool quoted = false;
    bool inQuotes = false;
    bool rowStarted = false;
    const auto endField = [&] {
        row.append(quoted            ? QJsonValue(field)
                   : field.isEmpty() ? QJsonValue()
                                     : QJsonValue(field.toDouble()));
        field.clear();
        quoted = false;
    };
    const auto endRow = [&] {
        endField();
        rows.append(row);
        row = QJsonArray();
        rowStarted = false;
    };
    for (qsizetype i = 0; i < csv.size(); ++i) {
        const QChar c = csv.at(i);
        if (inQuotes) {
            if (c == u'"' && i + 1 < csv.size() && csv.at(i + 1) == u'"')
                field += csv.at(++i);
            else if (c == u'"')
                inQuotes = false;
            else
                field += c;
            continue;
        }
        if (c == u'\n' || c == u'\r') {
            if (c == u'\r' && i + 1 < csv.size() && csv.at(i + 1) == u'\n')
                ++i;
            endRow();
            continue;
        }
        rowStarted = true;
        if (c == u'"')
            inQuotes = quoted = true;
        else if (c == u',')
            endField();
        else
            field += c;
    }
    if (rowStarted)
        endRow();
    return rows;
}

} // namespace kvn::testing
