#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace DbAccess {
class Connection;
}

namespace tavolo {

/** A column of a table, as the schema browser shows it. */
struct ColumnDetail
{
    QString name;
    QString type;     ///< the database's own type name
    qint64 size = 0;  ///< characters, digits or bytes, as the driver counts them
    int decimals = 0; ///< digits after the point, where that means something
    bool nullable = true;
    int keyPosition = 0; ///< place in the primary key from 1; 0 when not in it
};

struct IndexDetail
{
    QString name;
    bool unique = false;
    QStringList columns; ///< in the index's order
};

struct ForeignKeyDetail
{
    QString name;
    QStringList columns;
    QString referencedTable;
    QStringList referencedColumns;
};

/** What the schema browser knows of one table or view. */
struct TableDetails
{
    QString table;
    QList<ColumnDetail> columns;
    QStringList primaryKey; ///< in key order
    QList<IndexDetail> indexes;
    QList<ForeignKeyDetail> foreignKeys;
    QString error;    ///< why the details could not be read; empty when they were
    QString sqlState; ///< the SQLSTATE of that failure, when the driver gave one
};

/**
 * The columns, keys and indexes of a data source's tables, read when first asked for, on a
 * connection and a thread of their own: a statement running on the data source's connection is
 * never waited for, and the window's thread never waits for the database. Answers come back as
 * detailsReady() on the catalog's thread and stay cached until the catalog goes.
 */
class SchemaCatalog : public QObject
{
    Q_OBJECT
public:
    /** @p source must be open; the catalog's own connection to the same database is opened on
     *  its thread when first needed. */
    explicit SchemaCatalog(const DbAccess::Connection &source, QObject *parent = nullptr);
    /** Returns at once: a read still running ends on its own and its answer is dropped. */
    ~SchemaCatalog() override;

    /** Asks for @p table's details; detailsReady(@p table) follows, soon when they are known. */
    void request(const QString &table);
    /** The details read, or nullptr while they are not. */
    const TableDetails *details(const QString &table) const;

Q_SIGNALS:
    void detailsReady(const QString &table);

private:
    struct Shared;
    void arrived(const TableDetails &details);

    std::shared_ptr<Shared> m_shared;
    QHash<QString, TableDetails> m_details;
    QStringList m_pending;
};

/** Reads @p table's details on @p connection, waiting for the database (any thread). */
TableDetails readTableDetails(DbAccess::Connection *connection, const QString &table);

} // namespace tavolo
