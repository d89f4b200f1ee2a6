#pragma once

#include "adotypes.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

class QTimer;

#include <atomic>
#include <functional>
#include <memory>

namespace DbAccess {
class Connection;
class DbError;
class Recordset;
} // namespace DbAccess

namespace tavolo {

class GridModel;
class ResultLoader;

/**
 * One statement's life on a sheet: it is sent on the data source's connection, executes on the
 * data layer's worker, and its rows go into the sheet's grid model in slices of about 16 ms on
 * the owner's thread, between which the event loop runs. Nothing waits: the data layer's news
 * come as queued calls. The run reports by signals; exactly one of finished(), failed() or
 * cancelled() ends every run that started.
 *
 * A statement may give several results (a batch, or a procedure returning several sets): they
 * are read in turn, each with its rows in a grid of its own. The grid given to start() takes
 * the first result with rows; the grid source gives one for each further result with rows.
 */
class QueryRun : public QObject
{
    Q_OBJECT
public:
    enum class Mode {
        Rows,    ///< a statement that gives records: they are loaded into the grid
        Command, ///< any other statement: its rows, if it makes some, are read and dropped
    };
    enum class Outcome {
        None,     ///< not ended yet
        Loaded,   ///< every row is in the grid (or a command ran to its end)
        Stopped,  ///< stop() ended the load; the rows so far stay
        NoRowSet, ///< the statement gave no row set
        Failed,
        Cancelled,
    };

    explicit QueryRun(QObject *parent = nullptr);
    ~QueryRun() override;

    /** Where rows go when start() is given no grid, or for each further result with rows once
     *  the given grid holds one: asked when the result has given rows. With no grid the rows
     *  are read and dropped. */
    void setGridSource(std::function<GridModel *()> source) { m_gridSource = std::move(source); }

    /** Starts @p sql on @p connection with a time-out of @p timeoutSeconds (0: none). For
     *  Mode::Rows the grid is emptied of rows once the first ones arrive and filled from them;
     *  with no grid, the grid source gives it then. @p parameters are bound to the ? markers of
     *  @p sql in order (a null QVariant binds NULL, any other value binds as text).
     *  @return false when the statement could not be sent: error() says why and no signal
     *  comes. Also false while a run is going on. */
    [[nodiscard]] bool start(DbAccess::Connection *connection, const QString &sql, GridModel *grid,
                             Mode mode, int timeoutSeconds, const QList<QVariant> &parameters = {});

    bool isRunning() const { return m_phase != Phase::Idle; }
    Mode mode() const { return m_mode; }
    /** Ends the load after the rows it has; they stay. Asked before the rows come, the load
     *  ends as they come, with none. A command is not stopped: cancel() it. */
    void stop();
    /** Cancels the statement (the driver is asked to stop it); cancelled() follows at once. */
    void cancel();

    /** Of the statement as a whole: Loaded when any of its results had a row set. */
    Outcome outcome() const { return m_outcome; }
    QString sql() const { return m_sql; }
    /** Rows loaded from the result being read, or the last one when it had rows. */
    qint64 rowsLoaded() const;
    /** Rows loaded from all of the statement's results. */
    qint64 totalRowsLoaded() const { return m_rowsBefore + rowsLoaded(); }
    /** The result being read: 0 for the first. */
    int resultIndex() const { return m_result; }
    /** The grid the result being read goes into; nullptr before its rows or when dropped. */
    GridModel *grid() const { return m_grid; }
    /** Rows changed by the results without a row set, together; -1 when none was known. */
    qint64 recordsAffected() const { return m_recordsAffected; }
    /** Why the last run failed or could not start. */
    QString errorText() const { return m_errorText; }
    /** From the first rows on: the field names and the field-information rows. */
    QStringList fieldNames() const;
    QList<FieldInfoRow> fieldInfo() const;
    /** Milliseconds from start() to the end of the last run (so far, while it runs). */
    qint64 elapsedMs() const;

Q_SIGNALS:
    void started();
    /** A result gave rows: the grid has its columns (grid(), resultIndex()), the rows come
     *  next. */
    void columnsReady();
    /** More rows are in the grid (@p rowsLoaded in all). Its views are told of them a few times
     *  a second, and at the end; GridModel::flushAppended() shows them at once. */
    void rowsReady(qint64 rowsLoaded);
    /** The run ended well: outcome() says how. */
    void finished();
    /** The statement or the reading of its rows failed; errorText() says why. */
    void failed(const DbAccess::DbError &error);
    void cancelled();

private:
    enum class Phase { Idle, Executing, Loading, Draining };

    void look();
    void lookOnce();
    void scheduleSlice();
    void loadSlice();
    void drainSlice();
    /** Tells rowsReady(); shows the rows loaded so far to the grid's views when they were last
     *  told a while ago. */
    void publish();
    void end(Outcome outcome);
    /** A result is over: reads the next one when there is one, else ends the run. */
    void resultDone(Outcome outcome);
    void fail(const DbAccess::DbError &error);

    QPointer<DbAccess::Connection> m_connection;
    std::unique_ptr<DbAccess::Recordset> m_records;
    std::unique_ptr<ResultLoader> m_loader;
    GridModel *m_grid = nullptr;
    std::function<GridModel *()> m_gridSource;
    QString m_sql;
    Mode m_mode = Mode::Rows;
    Phase m_phase = Phase::Idle;
    Outcome m_outcome = Outcome::None;
    qint64 m_recordsAffected = -1;
    int m_result = 0;
    qint64 m_rowsBefore = 0; // loaded from the results before this one
    bool m_hadRowSet = false;
    QString m_errorText;
    QElapsedTimer m_clock;
    QElapsedTimer m_sincePublished;
    QElapsedTimer m_sinceFlushed;     // since the grid's views were last told of new rows; invalid
                                      // until they have been, for this result
    QTimer *m_publishTimer = nullptr; // rows wait at most a slice to be shown
    qint64 m_elapsedMs = 0;
    qint64 m_rowsReported = 0;
    bool m_sliceQueued = false;
    bool m_stopPending = false; // stop() came before the rows
    bool m_looking = false;     // look() is on the stack (a slot it signals may open a box)
    bool m_lookAgain = false;   // news came meanwhile
    // Set by the data layer's thread when news is posted, cleared when it is read: one queued
    // call at a time however fast the blocks come.
    std::shared_ptr<std::atomic<bool>> m_newsPosted;
};

} // namespace tavolo
