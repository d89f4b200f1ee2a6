// Running SQL from a query sheet: checks, confirmation, the run itself, loading the rows, the
// ending that always gives the window back, and the transaction commands.
#include "frmmain.h"

#include "adotypes.h"
#include "criticalcommands.h"
#include "datasourcetable.h"
#include "frmconexiones.h"
#include "frmquery.h"
#include "frmstop.h"
#include "grid.h"
#include "gridmodel.h"
#include "history.h"
#include "resultloader.h"
#include "tavolosettings.h"

#include "connection.h"
#include "dberror.h"
#include "kvncodeeditor.h"
#include "kvnitemroles.h"
#include "kvnprompt.h"
#include "kvnutility.h"
#include "recordset.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTreeWidget>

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

// Lets the window live while the database works, without spinning a core.
void letEventsRun()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(2);
}

} // namespace

bool FrmMain::CheckRunnable(FrmQuery *sheet)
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
    SqlToRun = (selected.isEmpty() ? sheet->editor()->Text() : selected).trimmed();
    if (SqlToRun.isEmpty()) {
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
}

bool FrmMain::EjecutaQuery()
{
    if (m_Ejecutando)
        return false;
    FrmQuery *sheet = activeSheet();
    if (!CheckRunnable(sheet))
        return false;
    const int d = dataSources().FindDataSource(sheet->chosenDataSource());
    ClearResult(sheet);

    bool done = false;
    const auto ending = [&]() {
        FrmStop::release();
        SetBusy(false);
        HabilitaBotones(true);
        HabiBotones2();
        HabilitaMenues(true);
        if (FrmQuery *active = activeSheet()) {
            active->editor()->setEnabled(true);
            active->editor()->setFocus();
        }
        if (sheet)
            sheet->grid()->setReDraw(true);
        m_Ejecutando = false;
        m_Detener = false;
        m_Cancelar = false;
        if (m_xRecordset && m_xRecordset->State() > 0)
            m_xRecordset->Close();
        m_xRecordset.reset();
        if (m_xConnection)
            disconnect(m_xConnection, nullptr, this, nullptr);
        m_xConnection = nullptr;
        return done;
    };

    QString command;
    if (needsConfirmation(SqlToRun, settings().CriticalCommands, &command) &&
        !AskYesNo(this, QStringLiteral("Confirma ejecutar este comando crítico definido."))) {
        return ending();
    }
    if (d == 0)
        return ending(); // the chosen text names no open data source any more

    SetBusy(true);
    HabilitaMenues(false);
    HabilitaBotones(false);
    button(QStringLiteral("cmdQStop"))->setEnabled(true);
    button(QStringLiteral("cmdSalir"))->setEnabled(false);
    sheet->editor()->setEnabled(false);
    m_Ejecutando = true;

    m_xConnection = dataSources().connection(d);
    bool ok = false;
    const int timeout = settings().QueryTimeout.trimmed().toInt(&ok);
    if (!ok) {
        status(sheet, QStringLiteral("The query time-out \"%1\" is not a number")
                          .arg(settings().QueryTimeout));
        return ending();
    }
    m_xConnection->setCommandTimeout(timeout);
    connect(m_xConnection, &DbAccess::Connection::ExecuteComplete, this, &FrmMain::executeComplete);
    m_xRecordset = std::make_unique<DbAccess::Recordset>();

    QString historyError;
    if (!GrabaHistorialSQL(sheet->editor()->Text(), &historyError))
        critical(this, historyError);
    sheet->reloadHistory();

    const auto failed = [&](const DbAccess::DbError &error) {
        if (error.Number() != 0 && !m_Cancelar)
            status(sheet, error.Description());
        return ending();
    };

    const bool select = SqlToRun.left(6).toUpper() == QLatin1String("SELECT");
    if (select || AskYesNo(this, QStringLiteral("SQL Query returns records"))) {
        if (!OpenResultSet(sheet) || !ShowResult(sheet))
            return failed(m_xRecordset->lastError());
        if (!select)
            status(sheet, QStringLiteral("Ready."));
    } else {
        status(sheet, QStringLiteral("Executing SQL Query ...."));
        std::unique_ptr<DbAccess::Recordset> rows = m_xConnection->Execute(SqlToRun);
        // Some statements report rows and run only as they are read (WITH ... INSERT on SQLite):
        // read them to the end so the statement really runs.
        if (rows) {
            while (!rows->Eof())
                rows->MoveNext();
        }
        const DbAccess::DbError error = rows ? rows->lastError() : m_xConnection->lastError();
        if (error.isError())
            return failed(error);
        kvn::Prompt::message(this, QStringLiteral("SQL Query executed successful!"),
                             kvn::MsgButtons::OK, kvn::MsgIcon::Information);
        status(sheet, QStringLiteral("Ready."));
    }
    done = true;
    return ending();
}

bool FrmMain::OpenResultSet(FrmQuery *sheet)
{
    status(sheet, QStringLiteral("Ejecutando Query ...."));
    if (!m_xRecordset->Open(SqlToRun, m_xConnection, DbAccess::Recordset::OpenForwardOnly,
                            DbAccess::Recordset::LockReadOnly, 17))
        return false;
    while (m_xRecordset->State() == DbAccess::Recordset::StateExecuting && !m_Cancelar)
        letEventsRun();
    // A statement that failed while executing is a failed run, not one that found no records.
    return m_Cancelar || !m_xRecordset->lastError().isError();
}

bool FrmMain::ShowResult(FrmQuery *sheet)
{
    if (m_Cancelar)
        return true;
    if (m_xRecordset->State() == DbAccess::Recordset::StateClosed) {
        status(sheet, QStringLiteral("No records found"));
        return true;
    }
    Grid *grid = sheet->grid();
    if (!m_xRecordset->Eof()) {
        sheet->selectTab(FrmQuery::PageResult);
        ResultLoader loader(m_xRecordset.get(), grid->gridModel());
        loader.buildColumns();
        for (const FieldInfoRow &row : loader.fieldInfo()) {
            auto *item = new QTreeWidgetItem(sheet->fieldList(), row.texts());
            item->setData(0, kvn::ItemImageRole, 3);
        }
        for (const QString &name : loader.fieldNames()) {
            auto *item = new QTreeWidgetItem(sheet->quickView(), {name});
            item->setData(0, kvn::ItemImageRole, 3);
        }
        grid->setReDraw(false);
        button(QStringLiteral("cmdDetener"))->setEnabled(true);
        button(QStringLiteral("cmdQStop"))->setEnabled(false);
        FrmStop *stop = FrmStop::instance(this);
        stop->show();
        QCoreApplication::processEvents();

        // Rows go in by time slices, each about one frame long, so the window stays live and a
        // stop is noticed at once. The grid itself is redrawn a few times a second: its visible
        // rows stop changing after the first screenful, and a full repaint per slice would cost
        // more than the loading.
        ResultLoader::Step step = ResultLoader::Step::More;
        QElapsedTimer sinceRepaint;
        sinceRepaint.start();
        while (step == ResultLoader::Step::More) {
            step = loader.loadSlice(16);
            FrmStop::instance(this)->setRowCount(loader.rowsLoaded());
            if (sinceRepaint.elapsed() >= 250) {
                grid->setReDraw(true);
                QCoreApplication::processEvents();
                grid->setReDraw(false);
                sinceRepaint.restart();
            } else {
                QCoreApplication::processEvents();
            }
            if (m_Detener) {
                m_Detener = false;
                loader.stop();
            }
        }
        grid->setReDraw(true);
        if (step == ResultLoader::Step::Failed) {
            status(sheet, loader.errorString());
            return false;
        }
    }
    if (grid->gridModel()->rowCount() > 0)
        grid->setCurrentIndex(grid->model()->index(0, std::max(0, grid->currentIndex().column())));
    status(sheet, QStringLiteral("%1 records loaded.").arg(grid->DataRowCnt()));
    return true;
}

void FrmMain::executeComplete(qint64 recordsAffected, const DbAccess::DbError &error)
{
    Q_UNUSED(recordsAffected);
    if (error.Number() != 0 && !m_Cancelar) {
        critical(this,
                 error.Source() + QStringLiteral("\n\n") + error.Description() + QLatin1Char('\n'));
    }
}

void FrmMain::CancelQuery()
{
    FrmQuery *sheet = activeSheet();
    SetBusy(true);
    m_Cancelar = true;
    status(sheet, QStringLiteral("Cancelando ejecución de SQL"));
    if (m_xRecordset)
        m_xRecordset->Cancel();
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

} // namespace

void FrmMain::BeginTransaction()
{
    const int d = chosenSource(this);
    if (d == 0 || dataSources().entry(d).InTransaction)
        return;
    dataSources().entry(d).InTransaction = true;
    dataSources().connection(d)->BeginTrans(); // a failure is passed over, as the buttons are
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
    dataSources().entry(d).InTransaction = false;
    dataSources().connection(d)->CommitTrans();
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
    dataSources().entry(d).InTransaction = false;
    dataSources().connection(d)->RollbackTrans();
    button(QStringLiteral("cmdIniTrx"))->setEnabled(true);
    button(QStringLiteral("cmdFinTrx"))->setEnabled(false);
    button(QStringLiteral("cmdRollTrx"))->setEnabled(false);
}

} // namespace tavolo
