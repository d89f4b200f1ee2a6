#pragma once

// One statement on its way through the driver: executed and fetched in blocks on a worker
// thread, read by the thread that owns the Recordset. Never included by a public header.

#include "dberror.h"
#include "odbc_p.h"
#include "recordset.h"

#include <QHash>
#include <QString>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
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
    SQLSMALLINT cType = SQL_C_WCHAR; // how the cells are bound; SQL_C_CHAR holds UTF-8
    SQLLEN width = 0;                // bytes per bound cell
    SQLLEN room = 0;                 // bytes of a text or binary value that fit (no NUL)
    size_t offset = 0;               // of the cell's length indicator within a bound row
};

// A block of rows handed from the worker to the reader. The cells are packed one after another
// with their real lengths, so a block takes little more room than its data: the bound buffers,
// sized for the longest possible values, stay small and warm in the worker.
struct RowBlock
{
    struct Cell
    {
        quint32 offset = 0; // of the value in data
        qint32 length = -1; // bytes; -1 for NULL
    };

    void clear()
    {
        rows = 0;
        m_used = 0;
        made.reset();
    }
    const Cell &cell(int row, int column, int columnCount) const
    {
        return cells[size_t(row) * size_t(columnCount) + size_t(column)];
    }
    const char *value(const Cell &c) const { return data.data() + c.offset; }
    size_t bytes() const { return m_used; }

    // Adds a value to the row being packed, 8-byte aligned.
    void append(Cell *c, const char *bytes, size_t length)
    {
        const size_t next = m_used + (length + 7) / 8 * 8;
        if (next > data.size())
            grow(next);
        c->offset = quint32(m_used);
        c->length = qint32(length);
        if (length == 8)
            std::memcpy(data.data() + m_used, bytes, 8); // numbers: no call
        else
            std::memcpy(data.data() + m_used, bytes, length);
        m_used = next;
    }

    int rows = 0;
    std::vector<Cell> cells; // rows × columns, filled up to rows
    std::vector<char> data;  // filled up to m_used
    // What the record set's block reader made of these rows on the worker, if it has one.
    std::shared_ptr<void> made;

private:
    void grow(size_t needed) { data.resize(std::max(needed, data.size() * 2)); }

    size_t m_used = 0;
};

// What a record set reads of a statement on its way, whichever engine runs it: the ODBC run
// below, or the native SQLite one. The worker fills these under the mutex; the reader takes
// blocks from `ready` and gives them back to `pool`.
class RunBase
{
public:
    virtual ~RunBase() = default;

    // The worker's body, run on its own thread.
    virtual void work() = 0;
    // Asks the statement to stop, from any thread.
    virtual void requestCancel() = 0;
    // The statement would not stop: it is left to end on its own, and the connection must not
    // be used for further statements where that is unsafe.
    virtual void abandon() {}
    // Waits until the worker has ended; false when it did not within the time.
    bool waitForWorker(std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, timeout, [this] { return workerDone; });
    }
    // Waits until execution is over (rows ready, statement ended or failed).
    void waitForExecution()
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return executed; });
    }

    QHash<QString, QString> renames; // column names to show differently (schema queries)
    // Called with the mutex held whenever the reader has something new to look at: execution
    // ended, a block is ready, the worker ended. Must be cheap and must not take the mutex.
    std::function<void()> notify;
    // Called by the worker on each block it fills, before the block is queued, without the mutex.
    Recordset::BlockReader blockReader;
    int timeoutSeconds = 0;

    // Written by the worker before `executed` is set; read-only afterwards.
    std::vector<ColumnInfo> columns;

    std::mutex mutex;
    std::condition_variable changed;
    bool executed = false;   // execution is over: first block ready, or the worker ended
    bool hasRowSet = false;  // the statement produced a row set (columns are described)
    bool workerDone = false; // the worker has ended and freed the statement
    // The result is read to its end and a further one follows (a batch of statements, or a
    // procedure giving several sets): the worker waits for nextRequested or a cancel.
    bool between = false;
    bool nextRequested = false;
    bool skipRequested = false; // the rest of this result's rows is not wanted
    bool cancelRequested = false;
    bool timedOut = false;
    std::deque<std::unique_ptr<RowBlock>> ready;
    std::vector<std::unique_ptr<RowBlock>> pool;
    DbError error;
    qint64 rowCount = -1;

protected:
    // At the end of a result that another follows: tells the reader so and waits until it asks
    // for the next one (it has then taken back its blocks and set the new result's flags).
    // @return false on a cancel.
    bool waitForNextRequest()
    {
        std::unique_lock lock(mutex);
        if (cancelRequested)
            return false;
        between = true;
        executed = true; // a result without rows is over too
        announce();
        changed.wait(lock, [this] { return nextRequested || cancelRequested; });
        if (cancelRequested)
            return false;
        between = false;
        nextRequested = false;
        skipRequested = false;
        m_rowsRead = 0;
        return true;
    }
    // Hands a filled block to the block reader, if there is one; call it before queuing the
    // block, without the mutex.
    void readBlock(RowBlock *block)
    {
        const qint64 first = m_rowsRead;
        m_rowsRead += block->rows;
        if (blockReader && block->rows > 0)
            block->made = blockReader(RowsView(block, &columns, first));
    }
    // A block for the worker to fill: one the reader gave back, emptied, or a new one with room
    // for @p rows rows of the columns at first.
    std::unique_ptr<RowBlock> takeBlock(size_t rows)
    {
        {
            std::lock_guard lock(mutex);
            if (!pool.empty()) {
                std::unique_ptr<RowBlock> block = std::move(pool.back());
                pool.pop_back();
                block->clear();
                return block;
            }
        }
        auto block = std::make_unique<RowBlock>();
        block->cells.resize(columns.size() * rows);
        block->data.resize(64 * 1024);
        return block;
    }
    // Wakes the reader, waiting or not; the mutex is held.
    void announce()
    {
        changed.notify_all();
        if (notify)
            notify();
    }

private:
    qint64 m_rowsRead = 0; // rows of this result handed to the block reader so far
};

class StatementRun : public RunBase
{
public:
    using ExecuteFunction = std::function<SQLRETURN(SQLHSTMT, const Odbc::Dbc &)>;

    // Allocates the statement handle; on failure returns nullptr and sets error.
    static std::shared_ptr<StatementRun> create(std::shared_ptr<Odbc::Dbc> dbc,
                                                ExecuteFunction execute, int timeoutSeconds,
                                                DbError *error);
    ~StatementRun() override;

    void work() override;
    // The watchdog's body, run on its own thread: cancels the statement at its time-out.
    void watch();

    // Calls SQLCancel while the worker is inside the driver.
    void requestCancel() override;
    // Marks the handle, so the connection replaces it before its next statement.
    void abandon() override { dbc->abandoned = true; }

    std::shared_ptr<Odbc::Dbc> dbc;

private:
    StatementRun() = default;
    // Reads the result the statement is at (rc: of the execution or of SQLMoreResults): its
    // row count, or its rows into blocks. False when it failed or was cancelled.
    [[nodiscard]] bool readResult(SQLRETURN rc, DbError *failure);
    // Moves the statement to its next result once the reader asks; false when there is none
    // or the run is cancelled. rc is then that of SQLMoreResults.
    bool nextResult(SQLRETURN *rc);
    [[nodiscard]] bool describe(int columnCount, DbError *failure);
    bool describeColumn(int column, QString *name, SQLSMALLINT *sqlType, SQLULEN *size,
                        SQLSMALLINT *digits, SQLSMALLINT *nullable);
    [[nodiscard]] bool fetchBlock(RowBlock *block, DbError *failure, bool *atEnd);
    void packRow(RowBlock *block, int row);
    [[nodiscard]] bool readLongValue(int row, const ColumnInfo &col, int column, bool *positioned,
                                     QByteArray *whole);
    void finish(const DbError &failure);
    DbError executionError(DbError failure) const;

    ExecuteFunction m_execute;
    QString m_source;
    SQLHSTMT m_stmt = SQL_NULL_HSTMT;
    std::mutex m_stmtMutex; // guards m_stmt against SQLCancel racing with its release
    std::atomic<bool> m_inDriver{false};
    int m_fetchRows = 1; // rows per SQLFetch into the bound buffers
    size_t m_rowSize = 0;
    std::vector<char> m_bound; // the bound buffers: per row and column the indicator, the value
    bool m_rowAtATime = false; // for drivers that cannot re-read a cell of a fetched block
    bool m_utf8Text = false;   // the driver gives SQL_C_CHAR as UTF-8, cheaper than UTF-16
    SQLULEN m_fetched = 0;
    int m_blocksFetched = 0;
    std::chrono::steady_clock::time_point m_started;
};

} // namespace DbAccess
