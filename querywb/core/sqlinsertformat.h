#pragma once

#include "rowformat.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace tavolo {

/**
 * SQL INSERT statements in UTF-8, one per data row, each ended by ";" and a line feed:
 *
 *     INSERT INTO "table" ("col1", "col2") VALUES (1, 'text');
 *
 * Column names are the grid's headers, quoted like the table's name. A NULL cell is NULL; a
 * cell of a numeric column whose text is a SQL numeric literal is written as it is; every other
 * cell is a string literal in single quotes with its own single quotes doubled, the standard
 * form, in which a backslash is an ordinary character. A value may hold line breaks: they stay
 * inside its literal, so a statement can take more than one line.
 */
class SqlInsertFormat : public RowFormat
{
public:
    /** @p table is the table's name as written in the statements (quoted already, see
     *  quoteTableName()); columns are quoted with @p identifierQuote. */
    SqlInsertFormat(const QString &table, const QString &identifierQuote);

    void begin(ExportBuffer &out, const GridModel &grid) override;
    void row(ExportBuffer &out, const GridModel &grid, int row) override;
    void end(ExportBuffer &) override {}

    /** @p name as a delimited identifier: between @p quote (a data source's identifier quote;
     *  blank means it has none, and the standard double quote is used), the quote character
     *  doubled inside. An opening "[" closes with "]", which is doubled instead. */
    static QString quoteIdentifier(const QString &name, const QString &quote);
    /**
     * A table name as typed, quoted for the statements. The name may name the schema (and the
     * catalogue) too: parts separated by dots are quoted one by one and kept apart by the dots.
     * A part written between double quotes or @p quote is taken as it stands inside them (a
     * doubled quote as one), so a name holding a dot can be given; other parts lose the blanks
     * around them. @return an empty text when a part is empty or a quote is not closed.
     */
    static QString quoteTableName(const QString &typed, const QString &quote);
    /** Whether @p text is a SQL numeric literal, signed or not: 12, -1.5, .5, 2., 1e-3. */
    static bool isSqlNumber(QStringView text);
    /** Appends @p text as a SQL string literal. */
    static void writeString(ExportBuffer &out, QStringView text);

private:
    QString m_table;
    QString m_quote;
    QByteArray m_prefix; // INSERT INTO ... VALUES (, in UTF-8
    QList<bool> m_numeric;
};

} // namespace tavolo
