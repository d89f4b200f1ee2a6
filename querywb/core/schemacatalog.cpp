/*
 * Reads a table's columns, primary key, indexes and foreign keys from four catalog calls, taking
 * each row's fields by position, and does the reading on a worker thread. SchemaCatalog puts table
 * names into Shared's queue, and the detached thread waits on the condition variable for them. The
 * thread reads each table on its own sibling connection and posts the answer back to arrived(),
 * which caches it and emits detailsReady(). Both sides hold Shared through a shared pointer, and
 * its mutex guards the queue, the stopping flag and the receiver pointer.
 */
#include "schemacatalog.h"

#include "connection.h"
#include "dberror.h"
#include "field.h"
#include "recordset.h"

#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace tavolo {

namespace {

using DbAccess::Connection;

// The rows of one schema call, each as its texts by position (the column names differ between
// ODBC 2 and 3 drivers; the positions do not). False and *error when the call failed.
bool schemaRows(Connection *connection, int schema, const QString &table, QList<QStringList> *rows,
                DbAccess::DbError *error)
{
    // The only restriction is the table name; a null record set means the call itself failed, and
    // the connection holds the reason.
    std::unique_ptr<DbAccess::Recordset> rs = connection->OpenSchema(schema, {{}, {}, table});
    if (!rs) {
        *error = connection->lastError();
        return false;
    }
    const int count = rs->fieldCount();
    // Rows are read to the end; a NULL field becomes a null string, so value(n) later gives an
    // empty text and toInt() or toLongLong() on it gives 0.
    for (; !rs->Eof(); rs->MoveNext()) {
        QStringList row;
        row.reserve(count);
        for (int c = 0; c < count; ++c) {
            const QVariant v = rs->Fields(c).Value();
            row << (v.isNull() ? QString() : v.toString());
        }
        rows->append(row);
    }
    // End of data can also come from a failed fetch, so the record set's error is checked after
    // the loop; rows read before the failure stay in rows, but the call still counts as failed.
    if (rs->lastError().isError()) {
        *error = rs->lastError();
        return false;
    }
    return true;
}

} // namespace

TableDetails readTableDetails(Connection *connection, const QString &table)
{
    TableDetails details;
    details.table = table;
    QList<QStringList> rows;
    // SQLColumns: 3 COLUMN_NAME, 5 TYPE_NAME, 6 COLUMN_SIZE, 8 DECIMAL_DIGITS, 10 NULLABLE,
    // 16 ORDINAL_POSITION.
    DbAccess::DbError failure;
    // Only the column call's failure is reported; without columns there is nothing to show, so the
    // details return with the error and nothing else.
    if (!schemaRows(connection, Connection::SchemaColumns, table, &rows, &failure)) {
        details.error = failure.Description();
        details.sqlState = failure.SQLState();
        return details;
    }
    for (const QStringList &r : std::as_const(rows)) {
        ColumnDetail c;
        c.name = r.value(3);
        c.type = r.value(5);
        c.size = r.value(6).toLongLong();
        c.decimals = r.value(8).toInt();
        // Only an explicit 0 marks a column not nullable; an empty or other value leaves it
        // nullable.
        c.nullable = r.value(10) != QLatin1String("0");
        details.columns.append(c);
    }
    // SQLPrimaryKeys: 3 COLUMN_NAME, 4 KEY_SEQ.
    rows.clear();
    DbAccess::DbError ignored; // a driver without keys or indexes still has columns to show
    if (schemaRows(connection, Connection::SchemaPrimaryKeys, table, &rows, &ignored)) {
        // Sorting by KEY_SEQ makes keyPosition count from 1 in key order: rows arriving with
        // KEY_SEQ 2 then 1 give the column of sequence 1 position 1 and the other position 2.
        std::sort(rows.begin(), rows.end(), [](const QStringList &a, const QStringList &b) {
            return a.value(4).toInt() < b.value(4).toInt();
        });
        for (const QStringList &r : std::as_const(rows)) {
            details.primaryKey << r.value(3);
            for (ColumnDetail &c : details.columns) {
                if (c.name == r.value(3))
                    c.keyPosition = int(details.primaryKey.size());
            }
        }
    }
    // SQLStatistics: 3 NON_UNIQUE, 5 INDEX_NAME, 6 TYPE (0: the table's statistics), 7
    // ORDINAL_POSITION, 8 COLUMN_NAME.
    rows.clear();
    if (schemaRows(connection, Connection::SchemaIndexes, table, &rows, &ignored)) {
        std::map<QString, std::map<int, QString>> columnsOf;
        std::map<QString, bool> unique;
        QStringList order;
        // Rows of TYPE 0 describe the table rather than an index, and rows without an index name
        // are skipped; order keeps each index's first appearance, the inner map sorts its columns
        // by ordinal position, and uniqueness takes the last row's NON_UNIQUE, 0 meaning unique.
        for (const QStringList &r : std::as_const(rows)) {
            if (r.value(6) == QLatin1String("0") || r.value(5).isEmpty())
                continue;
            const QString name = r.value(5);
            if (!columnsOf.count(name))
                order << name;
            columnsOf[name][r.value(7).toInt()] = r.value(8);
            unique[name] = r.value(3) == QLatin1String("0");
        }
        for (const QString &name : std::as_const(order)) {
            IndexDetail index{name, unique[name], {}};
            for (const auto &[position, column] : columnsOf[name])
                index.columns << column;
            details.indexes.append(index);
        }
    }
    // SQLForeignKeys: 2 PKTABLE_NAME, 3 PKCOLUMN_NAME, 7 FKCOLUMN_NAME, 8 KEY_SEQ, 11 FK_NAME.
    rows.clear();
    if (schemaRows(connection, Connection::SchemaForeignKeys, table, &rows, &ignored)) {
        QList<ForeignKeyDetail> keys;
        for (const QStringList &r : std::as_const(rows)) {
            // Unnamed keys (SQLite's) are told apart by the table they refer to and a new
            // first column.
            const QString name = r.value(11);
            // A row continues a key only when its referenced table and name match and its KEY_SEQ
            // is above 1. Two unnamed keys to the same table, each starting at KEY_SEQ 1,
            // therefore become two keys, and when several keys match, the last one is continued.
            const bool first = r.value(8).toInt() <= 1;
            ForeignKeyDetail *key = nullptr;
            for (ForeignKeyDetail &k : keys) {
                if (k.referencedTable == r.value(2) && k.name == name && !first)
                    key = &k;
            }
            if (!key) {
                keys.append(ForeignKeyDetail{name, {}, r.value(2), {}});
                // The pointer is taken after the append, so it points into the list as it now
                // stands.
                key = &keys.last();
            }
            key->columns << r.value(7);
            key->referencedColumns << r.value(3);
        }
        details.foreignKeys = keys;
    }
    return details;
}

// What the catalog and its thread share; it outlives whichever of them ends first.
struct SchemaCatalog::Shared
{
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<QString> queue;
    bool stopping = false;
    SchemaCatalog *receiver = nullptr; // cleared, under the mutex, when the catalog goes
    std::unique_ptr<Connection> connection;
    // Set when there is no connection or a reconnect failed; once it is set, every later table is
    // answered with it and no reconnect is tried again.
    DbAccess::DbError openError;

    void work()
    {
        for (;;) {
            QString table;
            {
                std::unique_lock lock(mutex);
                // Stopping wins over queued tables: any still in the queue are dropped when the
                // catalog goes.
                wake.wait(lock, [this] { return stopping || !queue.empty(); });
                if (stopping)
                    break;
                table = queue.front();
                queue.pop_front();
            }
            TableDetails details;
            details.table = table;
            // The sibling connection is reopened here, before a read, whenever it is closed and no
            // earlier open has failed.
            if (connection && connection->State() == Connection::StateClosed &&
                !openError.isError() && !connection->Reconnect())
                openError = connection->lastError();
            if (openError.isError()) {
                details.error = openError.Description();
                details.sqlState = openError.SQLState();
            } else if (connection) {
                details = readTableDetails(connection.get(), table);
            }
            // Posting under the mutex means the destructor, which clears receiver under the same
            // mutex, either stops the post or comes after it; the catalog is the call's context
            // object, so Qt drops the queued call if the catalog is deleted before it runs.
            std::lock_guard lock(mutex);
            if (receiver) {
                QMetaObject::invokeMethod(
                    receiver, [r = receiver, details] { r->arrived(details); },
                    Qt::QueuedConnection);
            }
        }
        // The connection is ended on the worker thread, once stopping has been set.
        connection.reset();
    }
};

SchemaCatalog::SchemaCatalog(const Connection &source, QObject *parent)
    : QObject(parent), m_shared(std::make_shared<Shared>())
{
    m_shared->receiver = this;
    m_shared->connection = source.sibling();
    if (m_shared->connection)
        m_shared->connection->moveToThread(nullptr); // used and ended on the catalog's thread
    else
        m_shared->openError = DbAccess::DbError(DbAccess::DbError::NotOpen,
                                                QStringLiteral("The connection is not open."));
    // The thread holds its own copy of the shared pointer, so Shared and its connection live until
    // work() returns, even after the catalog is gone.
    std::thread([shared = m_shared] { shared->work(); }).detach();
}

SchemaCatalog::~SchemaCatalog()
{
    // The thread is not joined: a read in progress finishes, finds receiver null and posts
    // nothing.
    std::lock_guard lock(m_shared->mutex);
    m_shared->receiver = nullptr;
    m_shared->stopping = true;
    m_shared->wake.notify_all();
}

void SchemaCatalog::request(const QString &table)
{
    // A cached answer, including one that carries an error, is announced by a queued call, so
    // detailsReady never comes from inside request().
    if (m_details.contains(table)) {
        QMetaObject::invokeMethod(
            this, [this, table] { Q_EMIT detailsReady(table); }, Qt::QueuedConnection);
        return;
    }
    // A table already queued is not queued again; its one answer serves every request made for it.
    if (m_pending.contains(table))
        return;
    m_pending << table;
    std::lock_guard lock(m_shared->mutex);
    m_shared->queue.push_back(table);
    m_shared->wake.notify_all();
}

const TableDetails *SchemaCatalog::details(const QString &table) const
{
    const auto it = m_details.constFind(table);
    // Points into m_details, so a later insert from arrived() may invalidate it.
    return it == m_details.cend() ? nullptr : &it.value();
}

void SchemaCatalog::arrived(const TableDetails &details)
{
    // Failed reads are cached as well, so a table whose read failed is not read again while the
    // catalog lives.
    m_pending.removeAll(details.table);
    m_details.insert(details.table, details);
    Q_EMIT detailsReady(details.table);
}

} // namespace tavolo
