#include "queryrun.h"

#include "gridmodel.h"
#include "resultloader.h"

#include "connection.h"
#include "dberror.h"
#include "recordset.h"

#include <QTimer>

namespace tavolo {

namespace {
// Rows are moved in slices of about one frame, so the window stays live between them.
constexpr int kSliceMs = 16;
// The grid's views are told of new rows a few times a second: each time costs them work in
// proportion to the rows they hold already.
constexpr int kFlushMs = 200;
} // namespace

QueryRun::QueryRun(QObject *parent)
    : QObject(parent), m_publishTimer(new QTimer(this)),
      m_newsPosted(std::make_shared<std::atomic<bool>>(false))
{
    m_publishTimer->setSingleShot(true);
    m_publishTimer->setInterval(kSliceMs);
    connect(m_publishTimer, &QTimer::timeout, this, [this] {
        if (m_phase == Phase::Loading)
            publish();
    });
}

QueryRun::~QueryRun()
{
    if (m_records)
        m_records->setNotify(nullptr); // nothing may be posted to a run that is going away
}

bool QueryRun::start(DbAccess::Connection *connection, const QString &sql, GridModel *grid,
                     Mode mode, int timeoutSeconds, const QList<QVariant> &parameters)
{
    if (isRunning()) {
        m_errorText = QStringLiteral("A statement is running on this sheet.");
        return false;
    }
    m_loader.reset();
    m_records = std::make_unique<DbAccess::Recordset>();
    m_connection = connection;
    m_grid = grid;
    m_sql = sql;
    m_mode = mode;
    m_outcome = Outcome::None;
    m_recordsAffected = -1;
    m_result = 0;
    m_rowsBefore = 0;
    m_hadRowSet = false;
    m_errorText.clear();
    m_rowsReported = 0;
    m_stopPending = false;
    m_elapsedMs = 0;
    m_clock.start();
    if (!connection) {
        m_errorText = QStringLiteral("The connection is not open.");
        return false;
    }
    m_newsPosted->store(false);
    m_records->setNotify([this, posted = m_newsPosted] {
        if (!posted->exchange(true))
            QMetaObject::invokeMethod(this, &QueryRun::look, Qt::QueuedConnection);
    });
    connection->setCommandTimeout(timeoutSeconds);
    m_records->setParameters(parameters);
    if (mode == Mode::Rows)
        m_records->setBlockReader(ResultLoader::gridBlockReader());
    if (!m_records->Open(sql, connection, DbAccess::Recordset::OpenForwardOnly,
                         DbAccess::Recordset::LockReadOnly,
                         DbAccess::Recordset::CmdText | DbAccess::Recordset::AsyncExecute)) {
        m_errorText = m_records->lastError().Description();
        m_records->setNotify(nullptr);
        m_outcome = Outcome::Failed;
        return false;
    }
    m_phase = Phase::Executing;
    Q_EMIT started();
    return true;
}

void QueryRun::stop()
{
    if (m_phase == Phase::Loading) {
        m_loader->stop();
        scheduleSlice();
    } else if (m_phase == Phase::Executing && m_mode == Mode::Rows) {
        m_stopPending = true;
    }
}

void QueryRun::cancel()
{
    if (!isRunning())
        return;
    m_records->Cancel();
    end(Outcome::Cancelled);
}

qint64 QueryRun::rowsLoaded() const
{
    return m_loader ? m_loader->rowsLoaded() : 0;
}

QStringList QueryRun::fieldNames() const
{
    return m_loader ? m_loader->fieldNames() : QStringList();
}

QList<FieldInfoRow> QueryRun::fieldInfo() const
{
    return m_loader ? m_loader->fieldInfo() : QList<FieldInfoRow>();
}

qint64 QueryRun::elapsedMs() const
{
    return isRunning() ? m_clock.elapsed() : m_elapsedMs;
}

void QueryRun::look()
{
    m_newsPosted->store(false);
    if (m_looking) {
        m_lookAgain = true;
        return;
    }
    m_looking = true;
    do {
        m_lookAgain = false;
        lookOnce();
    } while (m_lookAgain && isRunning());
    m_looking = false;
}

void QueryRun::lookOnce()
{
    switch (m_phase) {
    case Phase::Idle:
        return;
    case Phase::Loading:
        loadSlice();
        return;
    case Phase::Draining:
        drainSlice();
        return;
    case Phase::Executing:
        break;
    }
    // Asking the state takes notice of the end of execution; the connection tells its listeners
    // then, and one of them may have ended this run.
    const int state = m_records->State();
    if (state == DbAccess::Recordset::StateExecuting || m_phase != Phase::Executing)
        return;
    if (state == DbAccess::Recordset::StateClosed) {
        const DbAccess::DbError error = m_records->lastError();
        if (error.isError()) {
            fail(error);
        } else {
            const qint64 affected = m_records->recordsAffected();
            if (affected >= 0)
                m_recordsAffected = std::max<qint64>(m_recordsAffected, 0) + affected;
            resultDone(Outcome::NoRowSet);
        }
        return;
    }
    m_hadRowSet = true;
    if (m_mode == Mode::Command) {
        // Some statements report rows and run only as they are read (WITH ... INSERT on
        // SQLite): they are read to the end so the statement really runs.
        m_phase = Phase::Draining;
        drainSlice();
        return;
    }
    if (m_records->Eof()) {
        resultDone(Outcome::Loaded); // a row set without rows
        return;
    }
    if (!m_grid && m_gridSource)
        m_grid = m_gridSource();
    if (!m_grid) { // nowhere to put the rows: they are read and dropped
        m_phase = Phase::Draining;
        drainSlice();
        return;
    }
    m_loader = std::make_unique<ResultLoader>(m_records.get(), m_grid);
    m_loader->setWaitForRows(false);
    m_loader->buildColumns();
    if (m_stopPending)
        m_loader->stop();
    m_phase = Phase::Loading;
    m_sincePublished.start();
    m_sinceFlushed.invalidate();
    Q_EMIT columnsReady();
    if (m_phase == Phase::Loading)
        loadSlice();
}

void QueryRun::scheduleSlice()
{
    if (m_sliceQueued)
        return;
    m_sliceQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_sliceQueued = false;
        if (m_phase == Phase::Loading)
            loadSlice();
        else if (m_phase == Phase::Draining)
            drainSlice();
    });
}

void QueryRun::publish()
{
    m_publishTimer->stop();
    m_sincePublished.restart();
    if (!m_sinceFlushed.isValid() || m_sinceFlushed.elapsed() >= kFlushMs) {
        m_grid->flushAppended();
        m_sinceFlushed.start();
    }
    if (m_loader->rowsLoaded() > m_rowsReported) {
        m_rowsReported = m_loader->rowsLoaded();
        Q_EMIT rowsReady(m_rowsReported);
    }
}

void QueryRun::loadSlice()
{
    const ResultLoader::Step step = m_loader->loadSlice(kSliceMs);
    // A slice that ran its time is shown at once; rows that came before a wait for the next
    // block are shown within a slice's time, not once per block.
    if (step != ResultLoader::Step::Waiting || m_sincePublished.elapsed() >= kSliceMs) {
        publish();
        if (m_phase != Phase::Loading)
            return; // a listener ended the run
    } else if (!m_publishTimer->isActive() && m_loader->rowsLoaded() > m_rowsReported) {
        m_publishTimer->start();
    }
    switch (step) {
    case ResultLoader::Step::More:
        scheduleSlice();
        break;
    case ResultLoader::Step::Waiting:
        break; // the data layer's news brings the next slice
    case ResultLoader::Step::Done:
        resultDone(Outcome::Loaded);
        break;
    case ResultLoader::Step::Stopped:
        end(Outcome::Stopped);
        break;
    case ResultLoader::Step::Failed:
        fail(m_records->lastError());
        break;
    }
}

void QueryRun::drainSlice()
{
    QElapsedTimer clock;
    clock.start();
    while (!m_records->Eof()) {
        if (!m_records->nextRowReady())
            return; // the data layer's news brings the next slice
        m_records->MoveNext();
        if (clock.elapsed() >= kSliceMs) {
            scheduleSlice();
            return;
        }
    }
    const DbAccess::DbError error = m_records->lastError();
    if (error.isError())
        fail(error);
    else
        resultDone(Outcome::Loaded);
}

void QueryRun::resultDone(Outcome outcome)
{
    if (!m_records->hasNextRecordset()) {
        end(m_hadRowSet ? Outcome::Loaded : outcome);
        return;
    }
    if (m_loader) {
        m_grid->flushAppended();
        m_rowsBefore += m_loader->rowsLoaded();
        m_loader.reset();
        m_grid = nullptr; // it holds this result: the next one with rows needs its own
    }
    m_rowsReported = 0;
    ++m_result;
    if (!m_records->NextRecordset()) {
        end(m_hadRowSet ? Outcome::Loaded : outcome);
        return;
    }
    m_phase = Phase::Executing;
    // The next result may have executed already; a look too many finds it still executing.
    QMetaObject::invokeMethod(this, &QueryRun::look, Qt::QueuedConnection);
}

void QueryRun::fail(const DbAccess::DbError &error)
{
    m_errorText = error.Description();
    end(Outcome::Failed);
}

void QueryRun::end(Outcome outcome)
{
    const DbAccess::DbError error = m_records->lastError();
    m_phase = Phase::Idle;
    m_outcome = outcome;
    m_elapsedMs = m_clock.elapsed();
    m_publishTimer->stop();
    m_records->setNotify(nullptr);
    if (m_records->State() != DbAccess::Recordset::StateClosed)
        m_records->Close();
    if (m_grid)
        m_grid->flushAppended();
    switch (outcome) {
    case Outcome::Failed:
        Q_EMIT failed(error);
        break;
    case Outcome::Cancelled:
        Q_EMIT cancelled();
        break;
    default:
        Q_EMIT finished();
        break;
    }
}

} // namespace tavolo
