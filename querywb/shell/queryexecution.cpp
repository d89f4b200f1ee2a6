// Running SQL from a query sheet: checks, confirmation, the sheet's query run and what the
// window shows of it, the ending that always gives the window back, and the transaction
// commands. The statement runs and its rows load while the event loop goes on; the window only
// reacts to the run's signals.
#include "frmmain.h"

#include "adotypes.h"
#include "criticalcommands.h"
#include "datasourcetable.h"
#include "explainplan.h"
#include "frmconexiones.h"
#include "frmparameters.h"
#include "frmquery.h"
#include "frmstop.h"
#include "grid.h"
#include "gridmodel.h"
#include "history.h"
#include "queryrun.h"
#include "scriptrun.h"
#include "sqlscript.h"
#include "tavolosettings.h"
#include "visiblename.h"

#include "connection.h"
#include "dberror.h"
#include "kvncodeeditor.h"
#include "kvnitemroles.h"
#include "kvnprompt.h"
#include "kvnutility.h"

#include <QAction>
#include <QPointer>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>

namespace tavolo {

namespace {

void status(FrmQuery *sheet, const QString &text)
{
    if (sheet)
        sheet->setStatusText(2, text);
}

void critical(QWidget *parent, const QString &text)
{
    kvn::Prompt::message(parent, text, kvn::MsgButtons::OK, kvn::MsgIcon::Critical);
}

// How the database chosen in @p sheet reads quotes and comments, for splitting and parameters.
SqlDialect dialectOf(const FrmQuery *sheet)
{
    const int d = dataSources().FindDataSource(sheet->chosenDataSource());
    const DbAccess::Connection *connection = d > 0 ? dataSources().connection(d) : nullptr;
    return connection ? sqlDialect(connection->dbmsName()) : SqlDialect::Other;
}

} // namespace

bool FrmMain::CheckRunnable(FrmQuery *sheet, QString *sql)
{
    if (!dataSources().AnyConnected) {
        critical(this, QStringLiteral("You must connect a DataSource."));
        FrmConexiones::showModal(this);
        return false;
    }
    if (!sheet) {
        critical(this, QStringLiteral("You must active a query window."));
        return false;
    }
    if (sheet->chosenDataSource().isEmpty()) {
        critical(this, QStringLiteral("You must select a DataSource."));
        if (QWidget *chooser = sheet->findChild<QWidget *>(QStringLiteral("imgConexiones")))
            chooser->setFocus();
        return false;
    }
    // The statement goes to the database with its line breaks as written: joined into one line,
    // a "--" comment would swallow the rest of it.
    const QString selected = sheet->editor()->SelText();
    *sql = (selected.isEmpty() ? sheet->editor()->Text() : selected).trimmed();
    if (sql->isEmpty()) {
        critical(this, QStringLiteral("You must write a SQL Query."));
        sheet->editor()->setFocus();
        return false;
    }
    return true;
}

void FrmMain::ClearResult(FrmQuery *sheet)
{
    if (!sheet)
        return;
    sheet->grid()->setMaxRows(1);
    sheet->grid()->setMaxCols(1);
    sheet->grid()->SetText(1, 0, QString());
    sheet->grid()->SetText(1, 1, QString());
    sheet->quickView()->clear();
    sheet->fieldList()->clear();
    sheet->clearScriptPages();
}

bool FrmMain::EjecutaQuery()
{
    if (isRunning())
        return false;
    FrmQuery *sheet = activeSheet();
    QString sql;
    if (!CheckRunnable(sheet, &sql))
        return false;
    const int d = dataSources().FindDataSource(sheet->chosenDataSource());
    ClearResult(sheet);

    QString command;
    if (needsConfirmation(sql, settings().CriticalCommands, &command) &&
        !AskYesNo(this, QStringLiteral("Confirma ejecutar este comando crítico definido."))) {
        return endRun(sheet, false);
    }
    if (d == 0)
        return endRun(sheet, false); // the chosen text names no open data source any more
    QString sent;
    QList<QVariant> parameters;
    if (!askParameters(sheet, sql, &sent, &parameters))
        return endRun(sheet, false);

    int timeout = 0;
    if (!beginRun(sheet, d, false, &timeout))
        return endRun(sheet, false);
    DbAccess::Connection *connection = dataSources().connection(d);
    m_runConnection = connection;
    connect(connection, &DbAccess::Connection::ExecuteComplete, this, &FrmMain::executeComplete);

    const bool select = sql.left(6).toUpper() == QLatin1String("SELECT");
    const bool rows = select || AskYesNo(this, QStringLiteral("SQL Query returns records"));
    m_runAsked = !select;
    status(sheet, rows ? QStringLiteral("Ejecutando Query ....")
                       : QStringLiteral("Executing SQL Query ...."));

    QueryRun *run = sheet->queryRun();
    connect(run, &QueryRun::columnsReady, this, &FrmMain::runColumnsReady);
    connect(run, &QueryRun::rowsReady, this, &FrmMain::runRowsReady);
    connect(run, &QueryRun::finished, this, &FrmMain::runFinished);
    connect(run, &QueryRun::failed, this, &FrmMain::runFailed);
    connect(run, &QueryRun::cancelled, this, [this] { endRun(m_runSheet, true, true); });
    // A sheet closed under its run takes the run along: the window is given back all the same.
    connect(run, &QObject::destroyed, this, [this] { endRun(nullptr, false, true); });
    // Further results of a batch get pages of their own, as a script's do.
    run->setGridSource([sheet, page = 0]() mutable { return sheet->addResultPage(++page); });
    if (!run->start(connection, sent, sheet->grid()->gridModel(),
                    rows ? QueryRun::Mode::Rows : QueryRun::Mode::Command, timeout, parameters)) {
        status(sheet, run->errorText());
        return endRun(sheet, false);
    }
    return true;
}

bool FrmMain::beginRun(FrmQuery *sheet, int source, bool script, int *timeout, bool history)
{
    SetBusy(true);
    HabilitaMenues(false);
    HabilitaBotones(false);
    button(QStringLiteral("cmdQStop"))->setEnabled(true);
    button(QStringLiteral("cmdSalir"))->setEnabled(false);
    sheet->editor()->setEnabled(false);
    m_runSheet = sheet;
    m_runIsScript = script;
    m_runSource = source;
    m_cancelling = false;

    bool ok = false;
    *timeout = settings().QueryTimeout.trimmed().toInt(&ok);
    if (!ok) {
        status(sheet, QStringLiteral("The query time-out \"%1\" is not a number")
                          .arg(settings().QueryTimeout));
        return false;
    }
    if (!history)
        return true;
    QString historyError;
    if (!GrabaHistorialSQL(sheet->editor()->Text(), &historyError))
        critical(this, historyError);
    sheet->reloadHistory();
    return true;
}

QList<ScriptStatement> FrmMain::statementsToRun(FrmQuery *sheet, const QString &sql, bool atCursor)
{
    const SqlDialect dialect = dialectOf(sheet);
    QList<ScriptStatement> statements = splitScript(sql, dialect);
    if (statements.isEmpty()) { // comments only
        critical(this, QStringLiteral("You must write a SQL Query."));
        sheet->editor()->setFocus();
        return statements;
    }
    if (atCursor && statements.size() > 1 && sheet->editor()->SelText().isEmpty()) {
        // Found in the editor's own text, whose places the cursor counts in.
        const QList<ScriptStatement> all = splitScript(sheet->editor()->Text(), dialect);
        const int cursor = sheet->editor()->SelStart();
        qsizetype chosen = 0;
        for (qsizetype i = 0; i < all.size() && all.at(i).start <= cursor; ++i)
            chosen = i;
        statements = {all.value(chosen)};
    }
    return statements;
}

bool FrmMain::askParameters(FrmQuery *sheet, const QString &sql, QString *sent,
                            QList<QVariant> *values)
{
    const QList<ParameterMarker> markers = findParameters(sql, dialectOf(sheet));
    values->clear();
    *sent = sql;
    if (markers.isEmpty())
        return true;
    if (!FrmParameters::ask(this, parameterNames(markers), &sheet->parameterValues()))
        return false;
    // The history has the text as written; the driver gets every marker as ?.
    *sent = positionalText(sql, markers);
    *values = parameterValues(markers, sheet->parameterValues());
    return true;
}

bool FrmMain::RunScript()
{
    return runScript(false);
}

bool FrmMain::RunStatementAtCursor()
{
    return runScript(true);
}

bool FrmMain::runScript(bool atCursor)
{
    if (isRunning())
        return false;
    FrmQuery *sheet = activeSheet();
    QString sql;
    if (!CheckRunnable(sheet, &sql))
        return false;
    QList<ScriptStatement> statements = statementsToRun(sheet, sql, atCursor);
    if (statements.isEmpty())
        return false;
    const int d = dataSources().FindDataSource(sheet->chosenDataSource());
    ClearResult(sheet);
    if (d == 0)
        return endRun(sheet, false);
    // One window asks the parameters of every statement; a name has one value throughout.
    const SqlDialect dialect = dialectOf(sheet);
    QStringList names;
    for (const ScriptStatement &statement : std::as_const(statements))
        names += parameterNames(findParameters(statement.text, dialect));
    names.removeDuplicates();
    if (!names.isEmpty()) {
        if (!FrmParameters::ask(this, names, &sheet->parameterValues()))
            return endRun(sheet, false);
        for (ScriptStatement &statement : statements)
            statement.parameters =
                parameterValues(findParameters(statement.text, dialect), sheet->parameterValues());
    }

    int timeout = 0;
    if (!beginRun(sheet, d, true, &timeout))
        return endRun(sheet, false);

    ScriptRun *script = sheet->scriptRun();
    const int count = int(statements.size());
    connect(script, &ScriptRun::statementStarted, this, [this, count](int index) {
        if (m_runSheet) {
            status(m_runSheet,
                   QStringLiteral("Executing statement %1 of %2 ....").arg(index + 1).arg(count));
        }
    });
    connect(script, &ScriptRun::resultStarted, this, &FrmMain::scriptResultStarted);
    connect(script, &ScriptRun::rowsReady, this, [this](int, qint64 rows) { runRowsReady(rows); });
    connect(script, &ScriptRun::statementEnded, this, [this] {
        // Between statements only a cancel makes sense.
        FrmStop::release();
        button(QStringLiteral("cmdDetener"))->setEnabled(false);
        button(QStringLiteral("cmdQStop"))->setEnabled(true);
        if (m_loadingGrid)
            m_loadingGrid->setReDraw(true);
        m_loadingGrid = nullptr;
    });
    connect(script, &ScriptRun::finished, this, &FrmMain::scriptFinished);
    connect(script, &QObject::destroyed, this, [this] { endRun(nullptr, false, true); });
    // Critical commands are confirmed one statement at a time, as they come.
    const auto confirm = [this](const ScriptStatement &statement) {
        return !needsConfirmation(statement.text, settings().CriticalCommands) ||
               AskYesNo(this, QStringLiteral("Confirma ejecutar este comando crítico definido."));
    };
    const auto further = [sheet](int result) { return sheet->addResultPage(result); };
    if (!script->start(dataSources().connection(d), statements, sheet->grid()->gridModel(), timeout,
                       settings().ScriptGoesOnAfterErrors, confirm, further)) {
        return endRun(sheet, false);
    }
    return true;
}

bool FrmMain::Explain()
{
    if (isRunning())
        return false;
    FrmQuery *sheet = activeSheet();
    QString sql;
    if (!CheckRunnable(sheet, &sql))
        return false;
    const QList<ScriptStatement> statements = statementsToRun(sheet, sql, true);
    if (statements.isEmpty())
        return false;
    const int d = dataSources().FindDataSource(sheet->chosenDataSource());
    DbAccess::Connection *connection = d > 0 ? dataSources().connection(d) : nullptr;
    const PlanKind kind = connection ? planKind(connection->dbmsName()) : PlanKind::None;
    if (kind == PlanKind::None) {
        status(sheet, QStringLiteral("No plan is known for the driver of this data source."));
        return false;
    }
    QString statement;
    QList<QVariant> parameters;
    if (!askParameters(sheet, statements.first().text, &statement, &parameters))
        return false;
    ClearResult(sheet);
    int timeout = 0;
    if (!beginRun(sheet, d, false, &timeout, false))
        return endRun(sheet, false);
    m_runConnection = connection;
    connect(connection, &DbAccess::Connection::ExecuteComplete, this, &FrmMain::executeComplete);
    status(sheet, QStringLiteral("Asking the database for the plan ...."));
    QueryRun *run = sheet->queryRun();
    run->setGridSource({}); // a further result, if any, is not the plan's
    connect(run, &QueryRun::finished, this, [this, kind] { explainFinished(int(kind)); });
    connect(run, &QueryRun::failed, this, &FrmMain::runFailed);
    connect(run, &QueryRun::cancelled, this, [this] { endRun(m_runSheet, true, true); });
    connect(run, &QObject::destroyed, this, [this] { endRun(nullptr, false, true); });
    if (!run->start(connection, explainStatement(kind, statement), sheet->newPlanResult(),
                    QueryRun::Mode::Rows, timeout, parameters)) {
        status(sheet, run->errorText());
        return endRun(sheet, false);
    }
    return true;
}

void FrmMain::explainFinished(int kind)
{
    FrmQuery *sheet = m_runSheet;
    if (!sheet)
        return;
    QString error;
    const QList<PlanNode> plan = readPlan(PlanKind(kind), *sheet->planResult(), &error);
    if (error.isEmpty()) {
        sheet->showPlan(plan);
        status(sheet, QStringLiteral("Plan shown."));
    } else {
        status(sheet, error);
    }
    endRun(sheet, error.isEmpty(), true);
}

void FrmMain::updateExplainCommand()
{
    QAction *explain = button(QStringLiteral("cmdExplain"));
    if (!explain)
        return;
    FrmQuery *sheet = activeSheet();
    const int d = sheet && !sheet->chosenDataSource().isEmpty()
                      ? dataSources().FindDataSource(sheet->chosenDataSource())
                      : 0;
    DbAccess::Connection *connection = d > 0 ? dataSources().connection(d) : nullptr;
    QString tip = QStringLiteral("Explain (Ctrl+Shift+E): the plan of the statement under the "
                                 "cursor");
    bool known = true;
    if (!connection || connection->State() == DbAccess::Connection::StateClosed) {
        tip = QStringLiteral("Explain: connect the sheet to a data source first");
        known = false;
    } else if (planKind(connection->dbmsName()) == PlanKind::None) {
        tip = QStringLiteral("Explain is not available: no plan is known for %1 (PostgreSQL and "
                             "SQLite have one)")
                  .arg(connection->dbmsName().isEmpty() ? QStringLiteral("this driver")
                                                        : connection->dbmsName());
        known = false;
    }
    // Locked with every other command while something runs. The menu item stays: its key,
    // disabled, would reach the editor as a letter; used, it says why there is no plan.
    explain->setEnabled(known && button(QStringLiteral("cmdBuscar"))->isEnabled());
    explain->setToolTip(tip);
    if (m_explainItem)
        m_explainItem->setToolTip(tip);
}

void FrmMain::scriptResultStarted(int result)
{
    FrmQuery *sheet = m_runSheet;
    if (!sheet)
        return;
    if (result == 0) // griQuery's, with its field lists, as a single statement's is
        showResultFields(sheet, sheet->scriptRun()->queryRun());
    startLoading(sheet->resultGrid(sheet->scriptRun()->result(result)));
    button(QStringLiteral("cmdDetener"))->setEnabled(true);
    button(QStringLiteral("cmdQStop"))->setEnabled(false);
    FrmStop::instance(this)->show();
}

void FrmMain::scriptFinished()
{
    FrmQuery *sheet = m_runSheet;
    if (!sheet)
        return;
    const ScriptRun *script = sheet->scriptRun();
    const QList<StatementReport> reports = script->reports();
    sheet->showMessages(reports);
    const auto failed =
        int(std::count_if(reports.cbegin(), reports.cend(),
                          [](const StatementReport &r) { return !r.error.isEmpty(); }));
    if (failed > 0 || script->resultCount() == 0)
        sheet->selectTab(sheet->messagesPage());
    else if (sheet->grid()->gridModel()->rowCount() > 0)
        sheet->grid()->setCurrentIndex(sheet->grid()->model()->index(0, 0));
    if (!m_cancelling) {
        status(
            sheet,
            failed == 0
                ? QStringLiteral("%1 statements run.").arg(reports.size())
                : QStringLiteral("%1 statements run, %2 failed.").arg(reports.size()).arg(failed));
    }
    const int source = m_runSource;
    endRun(sheet, script->succeeded(), true);
    if (!reports.isEmpty()) {
        const StatementReport &last = reports.constLast();
        const DbAccess::DbError lost(DbAccess::DbError::StatementFailed, last.error, QString(),
                                     last.sqlState);
        if (lost.connectionLost())
            offerReconnect(sheet, source, lost);
    }
}

void FrmMain::runColumnsReady()
{
    FrmQuery *sheet = m_runSheet;
    if (!sheet)
        return;
    const QueryRun *run = sheet->queryRun();
    if (run->grid() == sheet->grid()->gridModel())
        showResultFields(sheet, run);
    startLoading(sheet->resultGrid(run->grid()));
    button(QStringLiteral("cmdDetener"))->setEnabled(true);
    button(QStringLiteral("cmdQStop"))->setEnabled(false);
    FrmStop::instance(this)->show();
}

void FrmMain::showResultFields(FrmQuery *sheet, const QueryRun *run)
{
    sheet->selectTab(FrmQuery::PageResult);
    for (const FieldInfoRow &row : run->fieldInfo()) {
        auto *item = new QTreeWidgetItem(sheet->fieldList(), row.texts());
        item->setData(0, kvn::ItemImageRole, 3);
    }
    for (const QString &name : run->fieldNames()) {
        auto *item = new QTreeWidgetItem(sheet->quickView(), {name});
        item->setData(0, kvn::ItemImageRole, 3);
    }
}

void FrmMain::startLoading(Grid *grid)
{
    // The grid is painted a few times a second while the rows come: its visible rows stop
    // changing after the first screenful, and a repaint per slice would cost more than the
    // loading.
    if (m_loadingGrid && m_loadingGrid != grid) { // the result before, of the same run
        fitLoadingColumns();
        m_loadingGrid->setReDraw(true);
    }
    m_loadingGrid = grid;
    m_fitPending = grid != nullptr;
    m_firstRowsShown = false;
    if (grid) {
        if (m_runSheet)
            m_runSheet->clearRowFilter(grid); // the filter was for the rows before
        grid->setReDraw(false);
    }
    m_sinceRepaint.start();
}

bool FrmMain::fitLoadingColumns()
{
    // Once per result, on its first rows: later rows do not move the columns under the user.
    if (!m_fitPending || !m_loadingGrid || m_loadingGrid->DataRowCnt() <= 0)
        return false;
    m_fitPending = false;
    m_loadingGrid->fitColumnsToContents();
    return true;
}

void FrmMain::runRowsReady(qint64 rows)
{
    if (!m_runSheet)
        return;
    FrmStop::instance(this)->setRowCount(rows);
    const bool fitted = fitLoadingColumns();
    // The first rows are shown as soon as they are in; then a few times a second.
    if (!m_loadingGrid || (m_firstRowsShown && m_sinceRepaint.elapsed() < 250))
        return;
    // The first rows wait a few frames from the start of the load, so that a small result is
    // painted once, whole; and after sizing the columns, which took a good part of a frame, the
    // window answers before it paints.
    constexpr qint64 kFirstPaintMs = 30;
    const bool first = !m_firstRowsShown;
    m_firstRowsShown = true;
    const qint64 wait = first ? std::max<qint64>(0, kFirstPaintMs - m_sinceRepaint.elapsed()) : 0;
    if (wait == 0 && !(first && fitted)) {
        paintLoadingGrid();
        return;
    }
    QTimer::singleShot(int(wait), this, [this, grid = QPointer<Grid>(m_loadingGrid)] {
        if (grid && grid == m_loadingGrid)
            paintLoadingGrid();
    });
}

void FrmMain::paintLoadingGrid()
{
    // The rows shown are those the run has told the views of, a few times a second: telling them
    // here too would put both costs in one turn of the event loop.
    m_sinceRepaint.restart();
    m_loadingGrid->paintShown();
}

void FrmMain::runFinished()
{
    FrmQuery *sheet = m_runSheet;
    if (!sheet)
        return;
    const QueryRun *run = sheet->queryRun();
    Grid *grid = sheet->grid();
    grid->setReDraw(true);
    if (run->mode() == QueryRun::Mode::Command) {
        kvn::Prompt::message(this, QStringLiteral("SQL Query executed successful!"),
                             kvn::MsgButtons::OK, kvn::MsgIcon::Information);
        status(sheet, QStringLiteral("Ready."));
    } else {
        if (run->outcome() == QueryRun::Outcome::NoRowSet) {
            status(sheet, QStringLiteral("No records found"));
        } else {
            if (grid->gridModel()->rowCount() > 0)
                grid->setCurrentIndex(
                    grid->model()->index(0, std::max(0, grid->currentIndex().column())));
            status(sheet, QStringLiteral("%1 records loaded.").arg(grid->DataRowCnt()));
        }
        if (m_runAsked)
            status(sheet, QStringLiteral("Ready."));
    }
    endRun(sheet, true, true);
}

void FrmMain::runFailed(const DbAccess::DbError &error)
{
    FrmQuery *sheet = m_runSheet;
    if (sheet && error.Number() != 0 && !m_cancelling)
        status(sheet, visibleName(error.Description()));
    const int source = m_runSource;
    endRun(sheet, false, true);
    if (sheet && error.connectionLost())
        offerReconnect(sheet, source, error);
}

void FrmMain::offerReconnect(FrmQuery *sheet, int source, const DbAccess::DbError &error)
{
    // One offer at a time: a second reconnect would take the connection from the first, as it
    // would from a statement running.
    if (source < 1 || source > dataSources().count() || dataSources().entry(source).Free ||
        dataSources().isReconnecting(source) || m_offeringReconnect || isRunning())
        return;
    const bool hadTransaction = dataSources().entry(source).InTransaction;
    // Asked from the schema lists too, whose connection may go alone: the transaction on the
    // data source's own connection would then be given up by connecting again.
    QString question = QStringLiteral("The connection to the data source was lost:\n\n%1\n\n"
                                      "Connect again? Nothing is run again until you run it.")
                           .arg(error.Description());
    if (hadTransaction)
        question += QStringLiteral("\n\nThe open transaction ends with the old connection: its "
                                   "uncommitted changes are lost.");
    m_offeringReconnect = true;
    const bool yes = AskYesNo(this, question);
    m_offeringReconnect = false;
    if (!yes || source > dataSources().count() || dataSources().entry(source).Free ||
        dataSources().isReconnecting(source))
        return;
    QPointer<FrmQuery> target(sheet);
    status(sheet, QStringLiteral("Connecting again ...."));
    beginBusyPhase();
    dataSources().reconnectInBackground(
        source, this,
        [this, target, source, hadTransaction](bool ok, const DbAccess::DbError &failure) {
            endBusyPhase();
            if (hadTransaction) { // the transaction went with the old connection
                button(QStringLiteral("cmdIniTrx"))->setEnabled(true);
                button(QStringLiteral("cmdFinTrx"))->setEnabled(false);
                button(QStringLiteral("cmdRollTrx"))->setEnabled(false);
            }
            if (ok) {
                // What the schema lists read on the lost connection (or failed to) is read
                // again on the new one.
                for (int i = 1; i <= sheetSlotCount(); ++i) {
                    FrmQuery *each = this->sheet(i);
                    if (each && !each->chosenDataSource().isEmpty() &&
                        dataSources().FindDataSource(each->chosenDataSource()) == source)
                        each->readDetailsAgain();
                }
                if (target)
                    status(target, QStringLiteral("Connected again."));
                return;
            }
            if (target)
                status(target, failure.Description());
            critical(this, kvn::errorText(QStringLiteral("NewConection"), failure.Number(),
                                          failure.Description()));
        });
}

bool FrmMain::endRun(FrmQuery *sheet, bool done, bool started)
{
    FrmStop::release();
    SetBusy(false);
    HabilitaBotones(true);
    HabiBotones2();
    HabilitaMenues(true);
    if (sheet) {
        sheet->editor()->setEnabled(true);
        sheet->grid()->setReDraw(true);
        if (started) {
            sheet->setElapsed(m_runIsScript ? sheet->scriptRun()->elapsedMs()
                                            : sheet->queryRun()->elapsedMs());
        }
        disconnect(sheet->queryRun(), nullptr, this, nullptr);
        disconnect(sheet->scriptRun(), nullptr, this, nullptr);
    }
    if (FrmQuery *active = activeSheet()) {
        active->editor()->setEnabled(true);
        active->editor()->setFocus();
    }
    if (m_runConnection)
        disconnect(m_runConnection, nullptr, this, nullptr);
    m_runSheet = nullptr;
    m_runConnection = nullptr;
    m_cancelling = false;
    m_runAsked = false;
    m_runIsScript = false;
    m_runSource = 0;
    fitLoadingColumns();
    if (m_loadingGrid)
        m_loadingGrid->setReDraw(true);
    m_loadingGrid = nullptr;
    if (started)
        Q_EMIT runEnded(done);
    return done;
}

void FrmMain::requestStop()
{
    if (!m_runSheet)
        return;
    if (m_runIsScript)
        m_runSheet->scriptRun()->stop();
    else
        m_runSheet->queryRun()->stop();
}

void FrmMain::executeComplete(qint64 recordsAffected, const DbAccess::DbError &error)
{
    Q_UNUSED(recordsAffected);
    // A lost connection is said once, with the offer to connect again (runFailed()).
    if (error.Number() != 0 && !m_cancelling && !error.connectionLost()) {
        critical(this, error.Source() + QStringLiteral("\n\n") + visibleName(error.Description()) +
                           QLatin1Char('\n'));
    }
}

void FrmMain::CancelQuery()
{
    FrmQuery *sheet = m_runSheet;
    if (!sheet)
        return;
    SetBusy(true);
    m_cancelling = true;
    status(sheet, QStringLiteral("Cancelando ejecución de SQL"));
    if (m_runIsScript) {
        sheet->scriptRun()->cancel(); // the script ends from the event loop
    } else {
        sheet->queryRun()->cancel(); // ends the run at once
    }
    status(sheet, QStringLiteral("Ejecución de sentencia SQL cancelada con éxito."));
}

namespace {

// The data source chosen in the active sheet; 0 when there is none.
int chosenSource(FrmMain *main)
{
    FrmQuery *sheet = main->activeSheet();
    if (!sheet || sheet->chosenDataSource().isEmpty())
        return 0;
    return dataSources().FindDataSource(sheet->chosenDataSource());
}

// Begins, commits or rolls back; a failure is said with the driver's error, and @p lostText
// follows it when the connection was lost. @return success.
bool transactionStep(QWidget *parent, const QString &operation, DbAccess::Connection *connection,
                     bool (DbAccess::Connection::*step)(), const QString &lostText = QString())
{
    if ((connection->*step)())
        return true;
    const DbAccess::DbError error = connection->lastError();
    QString text = kvn::errorText(operation, error.Number(), error.Description());
    if (error.connectionLost() && !lostText.isEmpty())
        text += QStringLiteral("\n\n") + lostText;
    critical(parent, text);
    return false;
}

} // namespace

void FrmMain::BeginTransaction()
{
    const int d = chosenSource(this);
    if (d == 0 || dataSources().entry(d).InTransaction)
        return;
    // A transaction the driver refused is not shown as open: what follows would be committed
    // statement by statement while the user counts on undoing it.
    if (!transactionStep(this, QStringLiteral("BeginTransaction"), dataSources().connection(d),
                         &DbAccess::Connection::BeginTrans))
        return;
    dataSources().entry(d).InTransaction = true;
    button(QStringLiteral("cmdIniTrx"))->setEnabled(false);
    button(QStringLiteral("cmdFinTrx"))->setEnabled(true);
    button(QStringLiteral("cmdRollTrx"))->setEnabled(true);
}

void FrmMain::CommitTransaction()
{
    const int d = chosenSource(this);
    if (d == 0 || !dataSources().entry(d).InTransaction ||
        !AskYesNo(this, QStringLiteral("Confirma finalizar transacción activa.")))
        return;
    // The connection is back in autocommit and no transaction is open, whether or not ending it
    // worked; a failure is said, never taken for success.
    dataSources().entry(d).InTransaction = false;
    // The server ends a transaction whose connection it lost without committing it.
    transactionStep(this, QStringLiteral("CommitTransaction"), dataSources().connection(d),
                    &DbAccess::Connection::CommitTrans,
                    QStringLiteral("The connection to the data source was lost: the uncommitted "
                                   "changes are lost."));
    button(QStringLiteral("cmdIniTrx"))->setEnabled(true);
    button(QStringLiteral("cmdFinTrx"))->setEnabled(false);
    button(QStringLiteral("cmdRollTrx"))->setEnabled(false);
}

void FrmMain::RollbackTransaction()
{
    const int d = chosenSource(this);
    if (d == 0 || !dataSources().entry(d).InTransaction ||
        !AskYesNo(this, QStringLiteral("Confirma cancelar transacción activa.")))
        return;
    // The connection is back in autocommit and no transaction is open, whether or not ending it
    // worked; a failure is said, never taken for success.
    dataSources().entry(d).InTransaction = false;
    transactionStep(this, QStringLiteral("RollbackTransaction"), dataSources().connection(d),
                    &DbAccess::Connection::RollbackTrans);
    button(QStringLiteral("cmdIniTrx"))->setEnabled(true);
    button(QStringLiteral("cmdFinTrx"))->setEnabled(false);
    button(QStringLiteral("cmdRollTrx"))->setEnabled(false);
}

} // namespace tavolo
