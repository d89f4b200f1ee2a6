/*
 * Implements the forward-only record set over a statement run whose worker thread executes the
 * statement and fetches its rows in blocks. The run is either a native SQLite run or an ODBC
 * statement run, which may also get a watchdog thread. start() resets the set and launches the
 * threads. settle() notices, under the run's mutex, that execution has ended and takes the first
 * block or the error. MoveNext() and NextRecordset() then hand blocks to and from the worker
 * through the run's ready and pool queues and its condition variable. stop() cancels repeatedly,
 * waits, abandons a run that will not end, and joins or detaches the threads.
 */
#include "recordset.h"
#include "recordset_p.h"

#include "connection.h"
#include "connection_p.h"
#include "mdbmirror.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace DbAccess {

namespace {

// The fetch worker yields to the thread that shows the rows: a user interface that shares a busy
// core with it stays live, and when the core is free the worker still has all of it.
void workInBackground(const std::shared_ptr<RunBase> &run)
{
    // A nice value: a higher one means a lower priority.
    constexpr int kBackgroundNice = 5;
    // On Linux, PRIO_PROCESS with a thread id acts on that one thread, so only the worker is
    // lowered, not the process that shows the rows.
    const auto thread = id_t(::syscall(SYS_gettid));
    const int now = ::getpriority(PRIO_PROCESS, thread);
    // The priority is only ever lowered: a thread already at a nice value of 5 or more, for
    // example 10, keeps it.
    if (now < kBackgroundNice)
        ::setpriority(PRIO_PROCESS, thread, kBackgroundNice);
    run->work();
}

// How long stop() tries before it gives up on the worker, and how long it waits after each cancel
// request. That makes roughly a dozen requests before the worker is abandoned.
constexpr auto kCancelWait = std::chrono::milliseconds(2500);
constexpr auto kCancelRepeat = std::chrono::milliseconds(200);
} // namespace

RecordsetPrivate::~RecordsetPrivate()
{
    // stop() leaves neither thread joinable, so destroying the std::thread members cannot call
    // std::terminate; it also silences notify first.
    stop(true);
}

bool RecordsetPrivate::start(Connection *conn, StatementRun::ExecuteFunction execute,
                             const QString &text, const QString &nativeSql,
                             const QHash<QString, QString> &renames)
{
    // A set that is opened again ends its previous run first. Every field is reset before the
    // checks below, so a failed start shows nothing of the old result.
    stop(true);
    settled = false;
    open = false;
    current.reset();
    row = 0;
    recordsAffected = -1;
    error = DbError();
    connection = conn;
    source = text;
    // A null connection and a closed one both fail here, before any thread starts; lastError()
    // then holds NotOpen.
    if (!conn || conn->State() == Connection::StateClosed) {
        error = DbError(DbError::NotOpen, QStringLiteral("The connection is not open."));
        return false;
    }
    std::shared_ptr<StatementRun> odbcRun;
    // A connection with a native SQLite database runs nativeSql with the stored parameters, and
    // execute goes unused. Otherwise an ODBC handle is taken and execute runs on it.
    if (const std::shared_ptr<SqliteNative::Database> &db = conn->d->native) {
        Q_EMIT conn->WillExecute(text);
        run = SqliteNative::Run::create(db, nativeSql, parameters, conn->CommandTimeout());
    } else {
        // On failure the handle call fills error, and WillExecute is not emitted.
        std::shared_ptr<Odbc::Dbc> dbc = conn->d->handle(&error);
        if (!dbc)
            return false;
        Q_EMIT conn->WillExecute(text);
        odbcRun = StatementRun::create(std::move(dbc), std::move(execute), conn->CommandTimeout(),
                                       &error);
        if (!odbcRun)
            return false;
        run = odbcRun;
    }
    // These are set before the worker starts, so the worker reads them without a race with later
    // changes to the set's own members.
    run->renames = renames;
    run->notify = notify;
    run->blockReader = blockReader;
    // The lambda holds its own shared_ptr to the run, so a detached worker keeps the run alive
    // after this set drops it.
    worker = std::thread([r = run] { workInBackground(r); });
    // The native run keeps its own time; an ODBC statement is cancelled by a watchdog.
    if (odbcRun && run->timeoutSeconds > 0)
        watchdog = std::thread([r = std::move(odbcRun)] { r->watch(); });
    return true;
}

void RecordsetPrivate::settle()
{
    // Idempotent: once settled, or without a run, settle() does nothing until NextRecordset()
    // clears settled.
    if (settled || !run)
        return;
    bool workerEnded = false;
    bool more = false;
    {
        std::lock_guard lock(run->mutex);
        // Still executing: settled stays false, and State() reports StateExecuting.
        if (!run->executed)
            return;
        settled = true;
        workerEnded = run->workerDone;
        more = run->between;
        // The failure becomes the result only when no block arrived. When blocks are ready they
        // are read first, and MoveNext() reports the error once it reaches the end.
        if (run->error.isError() && run->ready.empty()) {
            // The QPointer is null once the Connection is destroyed, and the run's error is then
            // kept as it is.
            error = connection ? MdbMirror::statementError(run->error, connection->d->accessFile)
                               : run->error;
        } else if (run->hasRowSet) {
            open = true;
            if (!run->ready.empty()) {
                // Takes the first block; notify_all wakes a worker that waits for room in ready.
                current = std::move(run->ready.front());
                run->ready.pop_front();
                run->changed.notify_all();
            }
        } else {
            // Only a statement without a row set reports its row count.
            recordsAffected = run->rowCount;
        }
    }
    // With nothing to read and no further result, the threads are released and the run is dropped
    // now. When another result follows, the run stays for NextRecordset().
    if (!open && !more) {
        // Silenced before the release, so no notify arrives after the set has closed.
        silence();
        releaseThreads(workerEnded);
        run.reset();
    }
    // Emitted for each settle, failures included; recordsAffected is -1 for a row set.
    if (connection)
        Q_EMIT connection->ExecuteComplete(recordsAffected, error);
}

void RecordsetPrivate::stop(bool cancel)
{
    if (!run)
        return;
    // No notify comes once stopping begins, even from a worker that is abandoned and ends later.
    silence();
    // A zero wait only tests whether the worker has already ended, as it has after all rows were
    // read.
    bool ended = run->waitForWorker(std::chrono::milliseconds(0));
    if (!ended) {
        if (cancel) {
            // The cancel is sent again while the statement still executes: one that reached the
            // driver just before the statement did is lost there.
            const auto deadline = std::chrono::steady_clock::now() + kCancelWait;
            do {
                run->requestCancel();
                ended = run->waitForWorker(kCancelRepeat);
            } while (!ended && std::chrono::steady_clock::now() < deadline);
        } else {
            // Without cancel the statement gets the same 2500 ms to end by itself.
            ended = run->waitForWorker(kCancelWait);
        }
        if (!ended)
            run->abandon(); // the statement ends on its own; an ODBC handle is replaced
    }
    // Joins when the worker ended; otherwise detaches both threads, which keep the run alive
    // through their own references.
    releaseThreads(ended);
    run.reset();
    // The set is closed here, but settled is left to each caller.
    current.reset();
    open = false;
}

void RecordsetPrivate::releaseThreads(bool workerEnded)
{
    // join is used only when the worker is known to have ended, so it never blocks on a statement
    // that is stuck in the driver.
    for (std::thread *thread : {&worker, &watchdog}) {
        // A thread never started or already released is skipped, so a second call does nothing.
        if (!thread->joinable())
            continue;
        if (workerEnded)
            thread->join();
        else
            thread->detach(); // it holds its own reference to the run
    }
}

void RecordsetPrivate::silence()
{
    if (!run)
        return;
    // Cleared under the run's mutex, the lock the native run holds while it announces news.
    std::lock_guard lock(run->mutex);
    run->notify = nullptr;
}

// A linear scan with case-insensitive names: with duplicate names the first column wins, and -1
// means no match or no run.
int RecordsetPrivate::columnIndex(const QString &name) const
{
    if (!run)
        return -1;
    for (size_t c = 0; c < run->columns.size(); ++c) {
        if (run->columns[c].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(c);
    }
    return -1;
}

const ColumnInfo *RecordsetPrivate::column(int ordinal) const
{
    // Columns can be read only while the set is open, and the ordinal must be in range.
    if (!open || !run || ordinal < 0 || size_t(ordinal) >= run->columns.size())
        return nullptr;
    return &run->columns[size_t(ordinal)];
}

const char *RecordsetPrivate::cell(int ordinal, SQLLEN *length) const
{
    const ColumnInfo *col = column(ordinal);
    return col ? checkedCell(ordinal, length) : nullptr;
}

const char *RecordsetPrivate::checkedCell(int ordinal, SQLLEN *length) const
{
    // A row past the block's end reads as a null pointer, the same as a NULL cell.
    if (!current || row >= current->rows)
        return nullptr;
    // Cells are stored row by row, columns.size() of them per row, as packRow() fills them.
    const RowBlock::Cell &c = current->cell(row, ordinal, int(run->columns.size()));
    // A negative length marks a NULL cell.
    if (c.length < 0)
        return nullptr;
    *length = c.length;
    return current->value(c);
}

Recordset::Recordset() : d(std::make_unique<RecordsetPrivate>()) {}

Recordset::~Recordset() = default;

bool Recordset::Open(const QString &source, Connection *connection, int cursorType, int lockType,
                     int options)
{
    // Both are accepted for the call's signature and then ignored.
    Q_UNUSED(cursorType) // only forward-only, read-only cursors exist
    Q_UNUSED(lockType)
    StatementRun::ExecuteFunction execute = [sql = source](SQLHSTMT stmt, const Odbc::Dbc &dbc) {
        return Odbc::execDirect(stmt, dbc, sql);
    };
    if (!d->parameters.isEmpty()) {
        // The bound values live as long as the run, which frees the statement before them: a
        // driver may read them again while the rows are fetched.
        struct Bound
        {
            std::vector<QByteArray> buffers;
            std::vector<SQLLEN> indicators;
        };
        // The parameter values are captured by value, so calling setParameters() after Open()
        // leaves the running statement alone. The shared Bound lives as long as the function
        // object does.
        execute = [sql = source, values = d->parameters,
                   bound = std::make_shared<Bound>()](SQLHSTMT stmt, const Odbc::Dbc &dbc) {
            const SQLRETURN rc =
                Odbc::bindParameters(stmt, dbc, values, &bound->buffers, &bound->indicators);
            // A failed bind returns its code, and the statement is not executed.
            return SQL_SUCCEEDED(rc) ? Odbc::execDirect(stmt, dbc, sql) : rc;
        };
    }
    // The same text serves ODBC and native SQLite, with no column renames.
    if (!d->start(connection, std::move(execute), source, source, {}))
        return false;
    // A synchronous open waits for execution and settles at once. With AsyncExecute the caller
    // polls State() instead.
    if (!(options & AsyncExecute)) {
        d->run->waitForExecution();
        d->settle();
        return !d->error.isError();
    }
    return true;
}

int Recordset::State()
{
    // Neither a run nor an open result: closed, with no settle attempted.
    if (!d->run && !d->open)
        return StateClosed;
    d->settle();
    if (!d->settled)
        return StateExecuting;
    return d->open ? StateOpen : StateClosed;
}

bool Recordset::Eof()
{
    // Open but without a current block means that every row of this result has been read.
    return State() != StateOpen || !d->current;
}

bool Recordset::MoveNext()
{
    if (State() != StateOpen || !d->current)
        return false;
    // Inside a block only the row counter moves. A 1024-row block serves rows 0 to 1023 without
    // taking the lock.
    if (++d->row < d->current->rows)
        return true;
    RunBase &run = *d->run;
    std::unique_lock lock(run.mutex);
    // The used block goes to the run's pool before the wait, so the worker can use it.
    run.pool.push_back(std::move(d->current));
    // Wakes on a new block, on the worker's end, or at the end of this result when more results
    // follow.
    run.changed.wait(lock, [&run] { return !run.ready.empty() || run.workerDone || run.between; });
    d->row = 0;
    if (!run.ready.empty()) {
        d->current = std::move(run.ready.front());
        run.ready.pop_front();
        run.changed.notify_all();
        return true;
    }
    // current stays null, so Eof() turns true and hasNextRecordset() can answer.
    if (run.between) // the end of this result; the statement has another
        return true;
    // The worker has ended: the read fails only when the run recorded an error.
    const bool failed = run.error.isError();
    if (failed)
        d->error = run.error;
    // The lock is released before the join, because the worker may still need the mutex to finish.
    lock.unlock();
    d->releaseThreads(true);
    return !failed;
}

bool Recordset::nextRowReady()
{
    // This fast path avoids both State() and the mutex.
    if (d->open && d->current && d->row + 1 < d->current->rows)
        return true; // the commonest case first: asked once per row
    // Returns true when nothing can be read, so a loop of !Eof() && nextRowReady() ends on Eof()
    // instead of spinning.
    if (State() != StateOpen || !d->current)
        return true;
    std::lock_guard lock(d->run->mutex);
    // The same condition MoveNext() waits for, so true means that MoveNext() will not block.
    return !d->run->ready.empty() || d->run->workerDone || d->run->between;
}

bool Recordset::hasNextRecordset()
{
    // While rows of this result remain, the answer is not known yet.
    if (!d->run || (d->open && d->current))
        return false; // over only when no row of this result is left
    std::lock_guard lock(d->run->mutex);
    return d->run->between && d->run->ready.empty();
}

bool Recordset::NextRecordset()
{
    if (!d->run)
        return false;
    RunBase &run = *d->run;
    {
        std::unique_lock lock(run.mutex);
        // The rows of this result not read yet go back to the pool, and so does any block the
        // worker brings before it has seen the skip.
        run.skipRequested = true;
        run.changed.notify_all();
        if (d->current)
            run.pool.push_back(std::move(d->current));
        // Drains ready until the worker either stands between results or has ended.
        for (;;) {
            while (!run.ready.empty()) {
                run.pool.push_back(std::move(run.ready.front()));
                run.ready.pop_front();
            }
            if (run.between || run.workerDone)
                break;
            run.changed.wait(lock);
        }
        // Another result follows and nothing failed. The run goes back to its state before
        // execution, and the worker is told to go on, so the set executes again and State()
        // settles it anew.
        if (run.between && !run.error.isError()) {
            // With executed false, settle() waits for the next result's first block.
            run.executed = false;
            run.hasRowSet = false;
            run.rowCount = -1;
            run.nextRequested = true;
            run.changed.notify_all();
            lock.unlock();
            d->settled = false;
            d->open = false;
            d->row = 0;
            d->recordsAffected = -1;
            d->error = DbError();
            return true;
        }
    }
    // No further result, or the run failed: the set closes, and lastError() keeps what it held.
    Close();
    return false;
}

void Recordset::setParameters(const QList<QVariant> &values)
{
    // Only later calls to Open() bind these values.
    d->parameters = values;
}

void Recordset::setNotify(std::function<void()> notify)
{
    // The old function is cleared on the run first, so it is not called after being replaced.
    d->silence();
    d->notify = std::move(notify);
    // Only a non-empty function is passed to a running run; an empty one leaves the run's notify
    // null, as silence() left it.
    if (d->run && d->notify) {
        std::lock_guard lock(d->run->mutex);
        d->run->notify = d->notify;
    }
}

void Recordset::setBlockReader(BlockReader reader)
{
    d->blockReader = std::move(reader);
}

std::shared_ptr<void> Recordset::takeReadBlock()
{
    // Only at the first row of a block for which the block reader made something.
    if (!d->open || !d->current || d->row != 0 || !d->current->made)
        return {};
    // Moves to the block's last row, so the next MoveNext() fetches the next block. A 4096-row
    // block leaves row at 4095.
    d->row = d->current->rows - 1;
    // made is moved out, so a second call on the same block returns null.
    return std::move(d->current->made);
}

int RowsView::rowCount() const
{
    return m_block->rows;
}

int RowsView::columnCount() const
{
    return int(m_columns->size());
}

int RowsView::columnType(int column) const
{
    // No bounds check: the reader must pass a column below columnCount().
    return (*m_columns)[size_t(column)].type;
}

Field::View RowsView::cell(int row, int column) const
{
    const RowBlock::Cell &c = m_block->cell(row, column, int(m_columns->size()));
    // A negative length gives a null data pointer, which cellView() takes as NULL.
    return cellView((*m_columns)[size_t(column)], c.length < 0 ? nullptr : m_block->value(c),
                    c.length);
}

int Recordset::fieldCount() const
{
    // Zero while the set is closed or still executing.
    return d->open && d->run ? int(d->run->columns.size()) : 0;
}

Field Recordset::Fields(int ordinal) const
{
    if (ordinal < 0 || ordinal >= fieldCount())
        return Field();
    return Field(d.get(), ordinal);
}

Field Recordset::Fields(const QString &name) const
{
    if (!d->open)
        return Field();
    const int index = d->columnIndex(name);
    // An unknown name, or a set that is not open, gives an invalid Field.
    return index < 0 ? Field() : Field(d.get(), index);
}

void Recordset::Cancel()
{
    if (!d->run)
        return;
    // The error is set after stop(), so it survives the stop. State() then reports StateClosed,
    // because no run is left.
    d->stop(true);
    d->settled = true;
    d->error = DbError(DbError::Cancelled, QStringLiteral("Operation cancelled."), QString(),
                       QStringLiteral("HY008"));
}

void Recordset::Close()
{
    // Ready for a new Open(); the last error is kept.
    d->stop(true);
    d->settled = false;
}

qint64 Recordset::recordsAffected() const
{
    return d->recordsAffected;
}

DbError Recordset::lastError() const
{
    return d->error;
}

} // namespace DbAccess
