#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QObject;

namespace DbAccess {
class Connection;
class DbError;
} // namespace DbAccess

namespace tavolo {

class SchemaCatalog;

/** A table, view or procedure name with the provider's description. */
struct SchemaName
{
    QString Name;
    QString Description;
};

/** One open (or reusable) connection of the workbench. */
struct DataSourceEntry
{
    enum Kind : int { Odbc = 1, AccessFile = 2 };

    QString ConnectionString;
    bool InTransaction = false;
    bool Free = false;
    int Kind = 0;
    QString FilePath;
    bool Connected = false;
    QString DisplayName;
    QList<SchemaName> Tables;
    QList<SchemaName> Views;
    QList<SchemaName> Procedures;
    QList<SchemaName> Unused; ///< created with the entry; nothing fills it
};

/**
 * Every connection of the workbench, numbered from 1; number 0 means "none". Entries are
 * reused, never removed: a freed entry is taken again before the table grows. Each entry owns
 * one connection object for the life of the process.
 */
class DataSourceTable
{
public:
    DataSourceTable();
    ~DataSourceTable();
    DataSourceTable(const DataSourceTable &) = delete;
    DataSourceTable &operator=(const DataSourceTable &) = delete;

    /** Empties the table (the main window's load). */
    void clear();
    /** The upper bound: how many entries there are. */
    int count() const { return int(m_entries.size()); }
    DataSourceEntry &entry(int n);
    const DataSourceEntry &entry(int n) const;
    DbAccess::Connection *connection(int n) const;

    /** The lowest free entry, now in use; grows the table by a blank entry when none is free. */
    int ClaimEntry();
    /** The lowest entry in use whose connection string or display name is @p text; 0 when none. */
    int FindDataSource(const QString &text) const;
    /** True when some entry is in use. */
    bool anyInUse() const;

    /**
     * Fills entry @p n, opens its connection and reads its tables, views and procedures.
     * On failure the entry is free and closed again and @p error says why.
     */
    [[nodiscard]] bool open(int n, const QString &connectionString, int kind, const QString &user,
                            const QString &password, const QString &filePath,
                            const QString &displayName, DbAccess::DbError *error);
    /** Told the outcome of a background open: @p ok, else @p error says why. */
    using OpenDone = std::function<void(bool ok, const DbAccess::DbError &error)>;
    /**
     * The same, with the connection opened and the lists read on a thread of their own while
     * the caller's event loop goes on; the entry's connection belongs to that thread meanwhile.
     * @p done comes on the calling thread once the entry is filled (or free again), never
     * before this returns, and not at all when @p context is gone by then.
     */
    void openInBackground(int n, const QString &connectionString, int kind, const QString &user,
                          const QString &password, const QString &filePath,
                          const QString &displayName, QObject *context, const OpenDone &done);
    /** Opens entry @p n's connection again after it was lost, on a thread of its own; @p done
     *  comes as for openInBackground(). The lists are kept; the entry's catalog goes, with its
     *  connection, and catalog() makes a new one. */
    void reconnectInBackground(int n, QObject *context, const OpenDone &done);
    /** Whether entry @p n's connection is being opened again (its connection is not to be used
     *  meanwhile). */
    bool isReconnecting(int n) const;
    /** Entry @p n's schema catalog (columns, keys, indexes read on demand), made when first
     *  asked for; nullptr while the entry is not connected or is being connected again. */
    SchemaCatalog *catalog(int n);
    /** Frees entry @p n and closes its connection if it is open. */
    void release(int n);

    /** Set each time a connection opens; cleared when the last one closes. */
    bool AnyConnected = false;

private:
    struct Slot;
    struct Found;
    /** Opens @p c and reads its lists; touches no entry, so it runs on any thread. */
    static Found openAndRead(DbAccess::Connection *c, const QString &connectionString,
                             const QString &user, const QString &password);
    /** Sets entry @p n's fields and its connection's settings for an open. */
    void prepare(int n, const QString &connectionString, int kind, const QString &filePath,
                 const QString &displayName);
    /** Takes in what opening found; on failure frees the entry. */
    [[nodiscard]] bool settle(int n, const Found &found, DbAccess::DbError *error);
    QList<std::shared_ptr<Slot>> m_entries;
};

/** The workbench's data-source table. */
DataSourceTable &dataSources();

/** The Access-file connection string for @p path: the 3.51 provider for Access 97 files. */
QString accessConnectionString(bool access97, const QString &path);

} // namespace tavolo
