#pragma once

// Rebuilds the SQL of a saved Access query from its rows in the MSysQueries system table, in a
// form SQLite runs. Never included by a public header.

#include <QList>
#include <QString>

namespace DbAccess {

class MdbQuerySql
{
public:
    // One row of MSysQueries; absent values are null strings and 0.
    struct Row
    {
        int attribute = 0;
        int flag = 0;
        QString name1;
        QString name2;
        QString expression;
    };

    // The SELECT statement for the rows of one query, or an empty string when the query is not
    // a plain select or uses something SQLite cannot be trusted to read the same way (form
    // parameters, LIKE with Access wildcards, PERCENT, unions, crosstabs).
    // catalogueFlags are the query's Flags in MSysObjects, whose high bits name action,
    // crosstab and union queries.
    static QString selectStatement(const QList<Row> &rows, int catalogueFlags);

    // An Access expression as SQLite reads it: "text" and #m/d/y# literals, & and True/False
    // translated. Empty (with *ok false) when it holds what has no safe translation.
    static QString expression(const QString &access, bool *ok);

    static QString quoteIdentifier(const QString &name);
};

} // namespace DbAccess
