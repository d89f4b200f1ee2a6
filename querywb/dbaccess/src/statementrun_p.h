#pragma once

// One statement on its way through the driver: executed and fetched in blocks on a worker
// thread, read by the thread that owns the Recordset. Never included by a public header.

#include "dberror.h"
#include "odbc_p.h"

#include <QHash>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace DbAccess {

struct ColumnInfo
{
    QString name;
    int type = 0; // type number of the result loader
    qint64 definedSize = 0;
    int precision = 255;
    int scale = 0;
    int attributes = 0;
    SQLSMALLINT cType = SQL_C_WCHAR; // how the cells are bound
    SQLLEN width = 0;                // bytes per bound cell
    size_t offset = 0;               // of the cell's length indicator within a bound row
};

// A block of rows as SQLFetch left them in row-wise bound buffers: per row and column the
// length indicator, then the value.
struct RowBlock
{
    int rows = 0;
    std::vector<char> data;
    // Cells longer than their bound buffer, read again whole: key row * columns + column.
    std::map<qint64, QByteArray> longValues;
};

class StatementRun
{
public:
    using ExecuteFunction = std::function<SQLRETURN(SQLHSTMT)>;

    // Allocates the statement handle; on failure returns nullptr and sets error.
    static std::shared_ptr<StatementRun> create(std::shared_ptr<Odbc::Dbc> dbc,
                                                ExecuteFunction execute, int timeoutSeconds,
                                                DbError *error);
    ~StatementRun();

    // Worker and watchdog bodies; each runs on its own thread.
    void work();
    void watch();

    // Asks the statement to stop; calls SQLCancel while the worker is inside the driver.
    void requestCancel();
    // Waits until the worker has ended; false when it did not within the time.
    bool waitForWorker(std::chrono::milliseconds timeout);
    // Waits until execution is over (rows ready, statement ended or failed).
    void waitForExecution();

    size_t rowSize() const { return m_rowSize; }

    QHash<QString, QString> renames; // column names to show differently (schema queries)
    int timeoutSeconds = 0;

    // Written by the worker before `executed` is set; read-only afterwards.
    std::vector<ColumnInfo> columns;

    std::mutex mutex;
    std::condition_variable changed;
    bool executed = false;   // execution is over: first block ready, or the worker ended
    bool hasRowSet = false;  // the statement produced a row set (columns are described)
    bool workerDone = false; // the worker has ended and freed the statement
    bool cancelRequested = false;
    bool timedOut = false;
    std::deque<std::unique_ptr<RowBlock>> ready;
    std::vector<std::unique_ptr<RowBlock>> pool;
    DbError error;
    qint64 rowCount = -1;

    std::shared_ptr<Odbc::Dbc> dbc;

private:
    StatementRun() = default;
    bool describe(int columnCount, DbError *failure);
    std::unique_ptr<RowBlock> takeBlock();
    bool fetchBlock(RowBlock *block, DbError *failure, bool *atEnd);
    void readLongValues(RowBlock *block, int row, bool positioned);
    void finish(DbError failure);
    DbError executionError(DbError failure) const;

    ExecuteFunction m_execute;
    QString m_source;
    SQLHSTMT m_stmt = SQL_NULL_HSTMT;
    std::mutex m_stmtMutex; // guards m_stmt against SQLCancel racing with its release
    std::atomic<bool> m_inDriver{false};
    int m_rowsPerBlock = 1;
    size_t m_rowSize = 0;
    bool m_rowAtATime = false; // for drivers that cannot re-read a cell of a fetched block
    SQLULEN m_fetched = 0;
    SQLULEN m_bindOffset = 0;
    std::chrono::steady_clock::time_point m_started;
};

} // namespace DbAccess
