#include "scriptrun.h"

#include "gridmodel.h"
#include "queryrun.h"

#include "dberror.h"

#include <algorithm>

namespace tavolo {

ScriptRun::ScriptRun(QObject *parent) : QObject(parent), m_run(new QueryRun(this))
{
    connect(m_run, &QueryRun::columnsReady, this, [this] {
        const int result = resultCount();
        if (result == 0) {
            m_results.push_back(m_first);
        } else {
            m_owned.push_back(std::move(m_spare));
            m_results.push_back(m_owned.back().get());
        }
        m_reports[m_index].result = result;
        Q_EMIT resultStarted(result);
    });
    connect(m_run, &QueryRun::rowsReady, this,
            [this](qint64 rows) { Q_EMIT rowsReady(resultCount() - 1, rows); });
    connect(m_run, &QueryRun::finished, this, [this] {
        StatementReport &report = m_reports[m_index];
        if (m_run->outcome() == QueryRun::Outcome::NoRowSet)
            report.rowsAffected = m_run->recordsAffected();
        else
            report.rowsReturned = m_run->rowsLoaded();
        statementDone(QString(), QString(), m_run->outcome() == QueryRun::Outcome::Stopped);
    });
    connect(m_run, &QueryRun::failed, this, [this](const DbAccess::DbError &error) {
        statementDone(m_run->errorText(), error.SQLState(), !m_goOn);
    });
    connect(m_run, &QueryRun::cancelled, this, [this] {
        statementDone(QStringLiteral("Operation cancelled."), QStringLiteral("HY008"), true);
    });
}

ScriptRun::~ScriptRun() = default;

bool ScriptRun::start(DbAccess::Connection *connection, const QList<ScriptStatement> &statements,
                      GridModel *firstResult, int timeoutSeconds, bool goOnAfterErrors,
                      Confirm confirm)
{
    if (m_running || !connection || statements.isEmpty() || !firstResult)
        return false;
    m_connection = connection;
    m_statements = statements;
    m_reports.clear();
    m_results.clear();
    m_owned.clear();
    m_spare.reset();
    m_first = firstResult;
    m_confirm = std::move(confirm);
    m_timeout = timeoutSeconds;
    m_goOn = goOnAfterErrors;
    m_index = -1;
    m_running = true;
    m_ending = false;
    m_succeeded = false;
    m_elapsedMs = 0;
    m_clock.start();
    QMetaObject::invokeMethod(this, &ScriptRun::next, Qt::QueuedConnection);
    return true;
}

void ScriptRun::stop()
{
    if (!m_running)
        return;
    m_ending = true;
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

void ScriptRun::next()
{
    if (!m_running)
        return;
    ++m_index;
    if (m_ending || m_index >= m_statements.size()) {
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
    if (m_confirm && !m_confirm(statement)) {
        statementDone(QStringLiteral("Not run: the critical command was not confirmed."), QString(),
                      true);
        return;
    }
    // The first result goes into the caller's grid; a further one into a model of its own,
    // which is kept only when the statement gives rows.
    GridModel *grid = m_first;
    if (!m_results.empty()) {
        m_spare = std::make_unique<GridModel>();
        grid = m_spare.get();
    }
    m_statementClock.start();
    if (!m_run->start(m_connection, statement.text, grid, QueryRun::Mode::Rows, m_timeout))
        statementDone(m_run->errorText(), QString(), !m_goOn);
}

void ScriptRun::statementDone(const QString &error, const QString &sqlState, bool endScript)
{
    StatementReport &report = m_reports[m_index];
    report.elapsedMs = m_statementClock.isValid() ? m_statementClock.elapsed() : 0;
    report.error = error;
    report.sqlState = sqlState;
    m_statementClock.invalidate();
    m_spare.reset();
    if (endScript)
        m_ending = true;
    Q_EMIT statementEnded(m_index);
    // The next statement starts from the event loop, never from inside the run that just ended.
    QMetaObject::invokeMethod(this, &ScriptRun::next, Qt::QueuedConnection);
}

} // namespace tavolo
