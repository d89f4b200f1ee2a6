#pragma once

#include "dberror.h"
#include "field.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace DbAccess {

class Connection;
class RecordsetPrivate;
struct ColumnInfo;
struct RowBlock;

// The rows of one block as the layer fetched them, shown to a block reader (see
// Recordset::setBlockReader()). Valid only during the call.
class RowsView
{
public:
    int rowCount() const;
    int columnCount() const;
    // The column's Field::Type.
    int columnType(int column) const;
    // The block's first row within its result, from 0.
    qint64 firstRow() const { return m_firstRow; }
    Field::View cell(int row, int column) const;

private:
    friend class RunBase;
    RowsView(const RowBlock *block, const std::vector<ColumnInfo> *columns, qint64 firstRow)
        : m_block(block), m_columns(columns), m_firstRow(firstRow)
    {
    }
    const RowBlock *m_block;
    const std::vector<ColumnInfo> *m_columns;
    qint64 m_firstRow;
};

// A forward-only, read-only set of rows from one statement.
//
// Open() with the asynchronous option returns at once; the statement then runs and its rows are
// fetched in blocks on a worker thread of the layer. A user interface never waits for it: it
// sets a notify function that posts to its own thread, and looks again when it is called:
//
//     rs.setNotify([obj] { QMetaObject::invokeMethod(obj, &Obj::look, Qt::QueuedConnection); });
//     rs.Open(sql, &connection);                   // options 17: text + asynchronous
//     ... in look():
//     if (rs.State() == Recordset::StateExecuting) // not yet: another call will come
//         return;
//     if (rs.State() == Recordset::StateClosed)    // no row set, failed or cancelled:
//         ... rs.lastError() ...                   // the error (also in ExecuteComplete)
//     while (!rs.Eof() && rs.nextRowReady()) { ... rs.Fields(0).Value() ...; rs.MoveNext(); }
//
// State(), Eof(), nextRowReady() and Fields() never wait for the database. MoveNext() waits only
// when the worker has not yet fetched the next block (the worker reads ahead while the rows are
// consumed).
class Recordset
{
public:
    enum State : int { StateClosed = 0, StateOpen = 1, StateExecuting = 4 };
    enum Option : int { CmdText = 1, AsyncExecute = 0x10 };
    enum CursorType : int { OpenForwardOnly = 0 };
    enum LockType : int { LockReadOnly = 1 };

    Recordset();
    ~Recordset();
    Recordset(const Recordset &) = delete;
    Recordset &operator=(const Recordset &) = delete;

    // Runs source on connection. Only a forward-only, read-only cursor exists: other cursor and
    // lock types are taken as those. Without AsyncExecute it returns once the statement has
    // executed (rows ready, or finished). Returns false when the statement could not be started
    // or, when synchronous, failed; the error is in lastError().
    [[nodiscard]] bool Open(const QString &source, Connection *connection,
                            int cursorType = OpenForwardOnly, int lockType = LockReadOnly,
                            int options = CmdText | AsyncExecute);

    // Values for the ? markers of the statements opened from now on, in order: a null QVariant
    // binds NULL, integers and reals bind as numbers, anything else as text. Empty: none.
    void setParameters(const QList<QVariant> &values);

    // StateExecuting while the statement executes, StateOpen once rows can be read, StateClosed
    // when closed, cancelled, failed, or when the statement gave no row set.
    int State();
    bool Eof();
    // Moves to the next row; false (and Eof() true) when reading the next rows failed.
    bool MoveNext();

    // Whether MoveNext() returns without waiting for the database (also true at the end).
    bool nextRowReady();
    // Called on a thread of the layer each time there may be news: the statement executed or
    // ended, or a block of rows was read. It must be quick and thread-safe (a queued call);
    // Close(), a new Open() with another notify, and the destructor end the calls.
    void setNotify(std::function<void()> notify);

    // A reader of whole blocks of rows, called on the layer's fetch thread with each block as it
    // is fetched, before this set sees it: the rows can be made into what their reader needs
    // off the reader's thread. What it returns travels with the block (see takeReadBlock()).
    // It must not touch the set. Applies to the statements opened from now on.
    using BlockReader = std::function<std::shared_ptr<void>(const RowsView &rows)>;
    void setBlockReader(BlockReader reader);
    // When the current row is the first of its block and the block reader made something of the
    // block, returns that and makes the block's last row current: the caller moves on with
    // MoveNext() as after any row. Otherwise returns null and nothing moves.
    std::shared_ptr<void> takeReadBlock();

    int fieldCount() const;
    // Fields by 0-based ordinal, or by name without regard to letter case. An unknown one gives
    // an invalid Field.
    Field Fields(int ordinal) const;
    Field Fields(const QString &name) const;

    // Stops the running statement (SQLCancel). Returns within about 3 s even when the driver
    // goes on; the statement is then left to end on its own and its connection is replaced.
    void Cancel();
    void Close();

    // Whether the statement gave a further result after this one: a batch of statements, or a
    // procedure that returns several sets. Known once this result is over: Eof() for a row set,
    // State() no longer StateExecuting for a result without one; false until then.
    bool hasNextRecordset();
    // Moves to the statement's next result, as if it had been opened anew: State() is
    // StateExecuting until it can be read, then StateOpen or StateClosed (no row set, or the
    // error in lastError()). Rows of this result not yet read are skipped, waiting at most for
    // the block in hand. Returns false, and the set is closed, when there is no further result.
    bool NextRecordset();

    // Rows affected by a statement that gave no row set, -1 when not known.
    qint64 recordsAffected() const;
    DbError lastError() const;

private:
    friend class Connection;
    std::unique_ptr<RecordsetPrivate> d;
};

} // namespace DbAccess
