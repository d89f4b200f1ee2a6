#pragma once

// SQLite databases read straight through libsqlite3, without the ODBC driver in between: the
// same blocks of cells and column descriptions the ODBC statement run gives for the same
// statements on the SQLite3 driver, so a record set can be fed from either. Never included by a
// public header.

#include "dberror.h"
#include "statementrun_p.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace DbAccess::SqliteNative {

// What an SQLite3 driver connection string asks for, where it still means something without
// the driver.
struct OpenOptions
{
    QString database;           // a file path, or an SQLite "file:" URI
    int busyTimeoutMs = 100000; // Timeout=, the driver's default
    bool readOnly = false;      // ReadOnly=1, or "mode=ro" in a URI
    bool create = true;         // NoCreat=1 turns it off
    bool foreignKeys = false;   // FKSupport=1
};

// Reads "DRIVER=SQLite3;Database=...;Timeout=...;ReadOnly=...;NoCreat=...;FKSupport=..." (or a
// DSN= of that driver, whose keys are read from the data-source files). False, with error, when
// no database is named.
bool parseConnectionString(const QString &connectionString, OpenOptions *options, DbError *error);

// The layer's error for an SQLite result code: the SQLSTATE the SQLite3 driver gives for it
// (see sqlState()), sqlite's own message, the primary result code as native error.
DbError makeError(int resultCode, const QString &message, DbError::Kind kind);
QString sqlState(int resultCode);

// The SQL type the SQLite3 driver describes a column of this declared type as (SQL_VARCHAR for
// an unknown one), with its column size and decimal digits.
struct DeclaredType
{
    SQLSMALLINT sqlType = SQL_VARCHAR;
    SQLULEN size = 255;
    SQLSMALLINT digits = 0;
};
DeclaredType declaredType(const QString &declared);
// The column description the layer gives for such a type, as the ODBC run makes it.
ColumnInfo columnInfo(const QString &name, const DeclaredType &type);

// One open database connection. Shared by the runs started on it; closed with the last holder.
class Database
{
public:
    static std::shared_ptr<Database> open(const OpenOptions &options, DbError *error);
    static std::shared_ptr<Database> open(const QString &connectionString, DbError *error);
    ~Database();

    sqlite3 *handle() const { return m_db; }
    bool readOnly() const { return m_readOnly; }

    // Runs statements that give no rows (BEGIN, COMMIT, ROLLBACK, pragmas).
    [[nodiscard]] bool exec(const QString &sql, DbError *error,
                            DbError::Kind kind = DbError::StatementFailed);
    [[nodiscard]] bool beginTransaction(DbError *error);
    [[nodiscard]] bool commitTransaction(DbError *error);
    [[nodiscard]] bool rollbackTransaction(DbError *error);
    bool inTransaction() const;

    // Stops every statement running on the connection now, from any thread: for closing it.
    // A single run is stopped with Run::requestCancel().
    void interrupt();

private:
    Database() = default;
    // Called by sqlite on the thread that steps a statement: every few thousand
    // virtual-machine steps, and while a lock held elsewhere is waited for.
    static int progress(void *);
    static int busy(void *self, int count);

    sqlite3 *m_db = nullptr;
    bool m_readOnly = false;
    int m_busyTimeoutMs = 0;
};

// One statement text (one or several statements) on its way through sqlite: prepared, stepped
// and its rows packed into blocks on a worker thread, read by the thread that owns the record
// set. The members the reader uses are those of StatementRun, with the same meaning, so a
// record set reads either the same way.
class Run : public RunBase
{
public:
    // sql: the statement text; parameters: values for its ? markers, in order across the
    // statements of the text; timeoutSeconds: 0 for no limit.
    static std::shared_ptr<Run> create(std::shared_ptr<Database> db, const QString &sql,
                                       const QList<QVariant> &parameters, int timeoutSeconds);
    ~Run() override;

    void work() override;
    // Stops at the next look at the flag: within a few thousand virtual-machine steps, or the
    // next 10 ms of a wait for a lock.
    void requestCancel() override;
    // Whether the statement should stop now (cancelled, or past the command time-out before its
    // first rows); called on the worker, by the database's progress and busy handlers.
    bool shouldStop();

    std::shared_ptr<Database> db;

private:
    Run() = default;
    // Prepares the next statement of the text; false at its end. A statement that fails to
    // prepare is kept as *failure, to be reported as that result.
    [[nodiscard]] bool prepareNext(DbError *failure);
    [[nodiscard]] bool bindParameters(DbError *failure);
    // Reads the prepared statement's result: rows into blocks, or its change count.
    [[nodiscard]] bool readResult(DbError *failure);
    // Waits for the reader to ask for the next result; false on cancel.
    bool waitForNext();
    void describe();
    void packRow(RowBlock *block);
    DbError stepError(int rc) const;
    void finish(const DbError &failure);

    QByteArray m_text; // UTF-8; m_tail points into it
    const char *m_tail = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    DbError m_prepareFailure;
    QList<QVariant> m_parameters;
    int m_nextParameter = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_late{false};
    std::chrono::steady_clock::time_point m_deadline;
    std::vector<int> m_storage; // per column: how its cells are stored (SQL_C_...)
    int m_blocksFilled = 0;
};

// The rows of a schema list, in the columns (names and order) of the SQLite3 driver's SQLTables,
// SQLColumns, SQLPrimaryKeys, SQLStatistics and SQLForeignKeys for the same restrictions, as a
// statement for a Run: schema is a Connection::Schema number. Empty, with error, for a schema
// the driver does not give.
QString schemaStatement(int schema, const QStringList &restrictions, DbError *error);

} // namespace DbAccess::SqliteNative
