#pragma once

#include "sqlscript.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace DbAccess {
class Connection;
class DbError;
} // namespace DbAccess

namespace tavolo {

class GridModel;
class QueryRun;

/** What one statement of a script did: a line of the messages page. */
struct StatementReport
{
    QString firstLine;        ///< the statement's first line
    int line = 1;             ///< where it begins in the script
    qint64 rowsReturned = -1; ///< rows loaded from its result; -1 when it gave none
    qint64 rowsAffected = -1; ///< rows a change touched; -1 when not known or not a change
    qint64 elapsedMs = 0;
    QString error;    ///< empty when it went well
    QString sqlState; ///< of the error, when the database gave one
    int result = -1;  ///< the result (0 = the first) that holds its first rows; -1 when none
    int results = 1;  ///< results the statement gave (a batch or a procedure gives several)
};

/**
 * Runs the statements of a script one after the other on one connection, each in a query run,
 * and keeps a report per statement. The first result set goes into the grid given to start(),
 * each further one into a grid model of its own, kept until the next start(). A failing
 * statement ends the script unless it is told to go on after errors; a statement that is not
 * confirmed, a stop and a cancel end it too. A statement giving several results has a grid
 * for each that has rows. Everything is reported by signals; nothing waits.
 */
class ScriptRun : public QObject
{
    Q_OBJECT
public:
    /** Asked before each statement; false ends the script before it (a critical command the
     *  user did not confirm). */
    using Confirm = std::function<bool(const ScriptStatement &statement)>;

    explicit ScriptRun(QObject *parent = nullptr);
    ~ScriptRun() override;

    /** Gives the grid model for a further result (1 and up), when a statement has given it. */
    using ResultModel = std::function<GridModel *(int result)>;

    /** Starts the script. The first result goes into @p firstResult, each further one into
     *  the model @p further gives, or one of the script's own, kept until the next start().
     *  A statement with parameters is sent with its markers written as ? and its values bound.
     *  @return false when there is nothing to run, no connection, or a script is running;
     *  then no signal comes. */
    [[nodiscard]] bool start(DbAccess::Connection *connection,
                             const QList<ScriptStatement> &statements, GridModel *firstResult,
                             int timeoutSeconds, bool goOnAfterErrors, Confirm confirm = {},
                             ResultModel further = {});
    bool isRunning() const { return m_running; }
    /** Ends the rows loading now (they stay) and the script after it. */
    void stop();
    /** Cancels the statement running now and ends the script. */
    void cancel();

    /** One report per statement that was sent, in order. */
    QList<StatementReport> reports() const { return m_reports; }
    /** How many results the script gave, and the grid model of each (0: the one given). */
    int resultCount() const { return int(m_results.size()); }
    GridModel *result(int index) const;
    /** Milliseconds from start() to the end (so far, while it runs). */
    qint64 elapsedMs() const;
    /** The query run that sends each statement (its field lists describe the result loading). */
    const QueryRun *queryRun() const { return m_run; }
    /** Whether the script ran every statement without an error. */
    bool succeeded() const { return m_succeeded; }

Q_SIGNALS:
    void statementStarted(int index);
    /** The statement's report is ready: reports().at(index). */
    void statementEnded(int index);
    /** A statement gave a result with its columns; its rows follow. */
    void resultStarted(int result);
    void rowsReady(int result, qint64 rows);
    /** The script is over: every statement ran, or it ended early (the reports say why). */
    void finished();

private:
    void next();
    void statementDone(const QString &error, const QString &sqlState, bool endScript);
    GridModel *nextResultModel();

    QueryRun *m_run = nullptr;
    DbAccess::Connection *m_connection = nullptr;
    QList<ScriptStatement> m_statements;
    QList<StatementReport> m_reports;
    std::vector<GridModel *> m_results;              // [0] is the caller's
    std::vector<std::unique_ptr<GridModel>> m_owned; // further ones nobody else gave
    GridModel *m_first = nullptr;
    Confirm m_confirm;
    ResultModel m_further;
    int m_timeout = 0;
    int m_index = -1;
    bool m_goOn = false;
    bool m_running = false;
    bool m_ending = false; // stop or cancel asked: no further statement
    bool m_succeeded = false;
    QElapsedTimer m_clock;
    QElapsedTimer m_statementClock;
    qint64 m_elapsedMs = 0;
};

} // namespace tavolo
