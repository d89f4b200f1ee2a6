/*
 * Drives a script through one QueryRun. start() resets the state and queues next(), which sends
 * the statement at m_index. Each end of a statement (finished, failed, cancelled, not confirmed or
 * refused to start) goes through statementDone(), which fills the report and queues next() again.
 * Grid models are handed out lazily through the run's grid source, so a result gets a model only
 * when it has columns. m_ending, set by a stop, a cancel or a failure without going on, makes the
 * following next() end the script.
 */
#include "scriptrun.h"

#include "gridmodel.h"
#include "queryrun.h"

#include "connection.h"
#include "dberror.h"

#include <algorithm>

namespace tavolo {

ScriptRun::ScriptRun(QObject *parent) : QObject(parent), m_run(new QueryRun(this))
{
    m_run->setGridSource([this] { return nextResultModel(); });
    connect(m_run, &QueryRun::columnsReady, this, [this] {
        // nextResultModel() has just added this result's model, so its index is the last one.
        const int result = resultCount() - 1;
        if (m_reports[m_index].result < 0) // a statement's first result with rows
            m_reports[m_index].result = result;
        Q_EMIT resultStarted(result);
    });
    connect(m_run, &QueryRun::rowsReady, this,
            [this](qint64 rows) { Q_EMIT rowsReady(resultCount() - 1, rows); });
    connect(m_run, &QueryRun::finished, this, [this] {
        StatementReport &report = m_reports[m_index];
        report.rowsAffected = m_run->recordsAffected();
        // A statement with no row set keeps rowsReturned at -1.
        if (m_run->outcome() != QueryRun::Outcome::NoRowSet)
            report.rowsReturned = m_run->totalRowsLoaded();
        report.results = m_run->resultIndex() + 1;
        // A stop ends the script once this statement's rows are in; a normal end lets it go on.
        statementDone(QString(), QString(), m_run->outcome() == QueryRun::Outcome::Stopped);
    });
    connect(m_run, &QueryRun::failed, this, [this](const DbAccess::DbError &error) {
        // A failure ends the script unless going on after errors was asked for.
        statementDone(m_run->errorText(), error.SQLState(), !m_goOn);
    });
    connect(m_run, &QueryRun::cancelled, this, [this] {
        statementDone(QStringLiteral("Operation cancelled."), QStringLiteral("HY008"), true);
    });
}

ScriptRun::~ScriptRun() = default;

bool ScriptRun::start(DbAccess::Connection *connection, const QList<ScriptStatement> &statements,
                      GridModel *firstResult, int timeoutSeconds, bool goOnAfterErrors,
                      Confirm confirm, ResultModel further)
{
    if (m_running || !connection || statements.isEmpty() || !firstResult)
        return false;
    m_connection = connection;
    m_statements = statements;
    m_reports.clear();
    m_results.clear();
    m_owned.clear();
    m_first = firstResult;
    m_confirm = std::move(confirm);
    m_further = std::move(further);
    m_timeout = timeoutSeconds;
    m_goOn = goOnAfterErrors;
    // next() increments first, so its first call sends statement 0.
    m_index = -1;
    m_running = true;
    m_ending = false;
    m_succeeded = false;
    m_elapsedMs = 0;
    m_clock.start();
    // Queued, so no signal comes before start() has returned true.
    QMetaObject::invokeMethod(this, &ScriptRun::next, Qt::QueuedConnection);
    return true;
}

void ScriptRun::stop()
{
    if (!m_running)
        return;
    m_ending = true;
    // The script ends when the running statement reports its end and next() sees m_ending.
    m_run->stop();
}

void ScriptRun::cancel()
{
    if (!m_running)
        return;
    m_ending = true;
    m_run->cancel();
}

GridModel *ScriptRun::result(int index) const
{
    return index >= 0 && index < resultCount() ? m_results[size_t(index)] : nullptr;
}

qint64 ScriptRun::elapsedMs() const
{
    return m_running ? m_clock.elapsed() : m_elapsedMs;
}

GridModel *ScriptRun::nextResultModel()
{
    const int result = resultCount();
    // Result 0 is the caller's grid; a further one comes from m_further, and when that is absent
    // or returns null, the script makes and keeps its own.
    GridModel *model = result == 0 ? m_first : m_further ? m_further(result) : nullptr;
    if (!model) {
        m_owned.push_back(std::make_unique<GridModel>());
        model = m_owned.back().get();
    }
    m_results.push_back(model);
    return model;
}

void ScriptRun::next()
{
    if (!m_running)
        return;
    ++m_index;
    if (m_ending || m_index >= m_statements.size()) {
        // Success needs every statement reached and no report with an error: with going on after
        // errors, a script of three whose second statement failed runs all three and still does
        // not succeed.
        m_succeeded = m_index >= m_statements.size() &&
                      std::all_of(m_reports.cbegin(), m_reports.cend(),
                                  [](const StatementReport &r) { return r.error.isEmpty(); });
        m_running = false;
        m_elapsedMs = m_clock.elapsed();
        Q_EMIT finished();
        return;
    }
    const ScriptStatement &statement = m_statements.at(m_index);
    StatementReport report;
    report.firstLine = statement.firstLine();
    report.line = statement.line;
    m_reports.append(report);
    Q_EMIT statementStarted(m_index);
    // A rejected statement's report gets its error and 0 elapsed time, since the statement clock
    // has not been started.
    if (m_confirm && !m_confirm(statement)) {
        statementDone(QStringLiteral("Not run: the critical command was not confirmed."), QString(),
                      true);
        return;
    }
    // The grid is asked for once the statement gives rows (nextResultModel()).
    m_statementClock.start();
    // Markers are searched for only when the statement brings parameter values; the dialect is
    // chosen by the connection's DBMS name.
    const QList<ParameterMarker> markers =
        statement.parameters.isEmpty()
            ? QList<ParameterMarker>()
            : findParameters(statement.text, sqlDialect(m_connection->dbmsName()));
    const QString sql =
        markers.isEmpty() ? statement.text : positionalText(statement.text, markers);
    // When the run refuses to start, no run signal follows, so the statement is ended here.
    if (!m_run->start(m_connection, sql, nullptr, QueryRun::Mode::Rows, m_timeout,
                      statement.parameters))
        statementDone(m_run->errorText(), QString(), !m_goOn);
}

void ScriptRun::statementDone(const QString &error, const QString &sqlState, bool endScript)
{
    StatementReport &report = m_reports[m_index];
    // An invalid clock, for a statement never sent, gives 0; invalidating it afterwards keeps the
    // next unsent statement from being timed against this one.
    report.elapsedMs = m_statementClock.isValid() ? m_statementClock.elapsed() : 0;
    report.error = error;
    report.sqlState = sqlState;
    m_statementClock.invalidate();
    if (endScript)
        m_ending = true;
    Q_EMIT statementEnded(m_index);
    // The next statement starts from the event loop, never from inside the run that just ended.
    QMetaObject::invokeMethod(this, &ScriptRun::next, Qt::QueuedConnection);
}

} // namespace tavolo
