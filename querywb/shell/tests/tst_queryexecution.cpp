/*
 * Tests running SQL from the workbench against each backend row of initTestCase_data: a SQLite
 * file always, and a PostgreSQL server only when HALVERA_TEST_PG_CONNECT names one. initTestCase
 * makes the tables and registers them as data sources. init opens a fresh workbench on the row's
 * data source with scripted prompts, and each test queues its answers in the order the workbench
 * will ask. Tests drive the sheet's text, grids, tabs and labels and the main window's commands,
 * then check the prompts in kvn::Prompt's history and, where it matters, the database itself
 * through a separate connection. The server-only tests end sessions from outside to bring about a
 * lost connection.
 */
#include "datasourcetable.h"
#include "frmconexiones.h"
#include "frmmain.h"
#include "frmquery.h"
#include "grid.h"
#include "gridmodel.h"
#include "mconexiones.h"
#include "tavolosettings.h"
#include "workbenchfixture.h"

#include "connection.h"
#include "dberror.h"
#include "kvncodeeditor.h"
#include "kvnprompt.h"
#include "recordset.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace tavolo;

namespace {

// Empty when unset, which makes init skip the PostgreSQL row.
QString pgConnect()
{
    return qEnvironmentVariable("HALVERA_TEST_PG_CONNECT");
}

// The same rows on every backend: 150 of them, odd ids with an empty note, even ids with NULL.
QString fillTable(const QString &connectString)
{
    // Dropping first lets a table left on the server by an earlier run start again from the same
    // rows: id 1 gets '' as its note, id 2 NULL.
    return testing::runStatements(
        connectString,
        {"DROP TABLE IF EXISTS t", "CREATE TABLE t (id INTEGER, name VARCHAR(20), note TEXT)",
         "INSERT INTO t SELECT i, 'n' || i, CASE WHEN i % 2 = 0 THEN NULL ELSE '' END FROM "
         "(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 150) "
         "SELECT i FROM n) AS s"});
}

// A table whose name holds a right-to-left override, and a column with one too.
QString makeOverrideTable(const QString &connectString)
{
    // The names are quoted, so the override character is part of each identifier.
    return testing::runStatements(
        connectString,
        {"DROP TABLE IF EXISTS \"abc\u202E\u062C\u062F\u0648\u0644\"",
         "CREATE TABLE \"abc\u202E\u062C\u062F\u0648\u0644\" (\"x\u202Ey\" INTEGER)"});
}

// Rows enough that loading them takes far longer than a stop needs.
const char ManyRows[] =
    "SELECT i, 'row ' || i AS name FROM (WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
    "SELECT i + 1 FROM n WHERE i < 5000000) SELECT i FROM n) AS s";
// A statement that works for minutes before its one row.
const char LongStatement[] =
    "SELECT count(*) FROM (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
    "WHERE x < 1000000000) SELECT x FROM c) AS s";

} // namespace

// Each slot runs once per backend row; init skips the PostgreSQL row when no server is named.
class tst_QueryExecution : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase_data();
    void initTestCase();
    void init();
    void cleanup();
    void selects_data();
    void selects();
    void statementWithoutRows();
    void databaseError();
    void criticalCommandDeclined();
    void hiddenCriticalCommandDeclined_data();
    void hiddenCriticalCommandDeclined();
    void refusals();
    void transactions();
    void failedCommitIsSaid();
    void rollbackOnDisconnect();
    void stopKeepsLoadedRows_data();
    void stopKeepsLoadedRows();
    void cancelLongStatement();
    void accessFile();
    void batchGivesResultPages();
    void parametersAsked();
    void explain();
    void schemaBrowser();
    void directionControlsShown();
    void runScript_data();
    void runScript();
    void runStatementAtCursor_data();
    void runStatementAtCursor();
    void lostConnection();
    void schemaListsAfterLostConnection();
    void commitOnLostConnection();

private:
    /** Ends every other session on the test database, as a server that went away does, and
     *  waits until they are gone. @return the error's text; empty when done. */
    QString endOtherSessions();
    QString status() const;
    FrmQuery *sheet() const { return m_main->activeSheet(); }
    QTemporaryDir m_dir;
    QString m_backend;
    QString m_dataSource; // the odbc.ini name of the backend's data source
    QString m_connect;    // and its connection string
    // Returned by kvn::Prompt::useScripted in init; answers queued on it are taken by the
    // following prompts in order.
    std::unique_ptr<FrmMain> m_main;
    kvn::ScriptedPromptBackend *m_prompts = nullptr;
};

// The text of the sheet's staQuery_2 label, where runs report their outcome.
QString tst_QueryExecution::status() const
{
    return sheet()->findChild<QLabel *>(QStringLiteral("staQuery_2"))->text();
}

void tst_QueryExecution::initTestCase_data()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

// Builds the SQLite file with t and the override table and registers it as TstSqlite; when a
// server is named, does the same on it and registers TstPg.
void tst_QueryExecution::initTestCase()
{
    QVERIFY(m_dir.isValid());
    testing::useFolder(m_dir.path());
    const QString sqlite =
        QStringLiteral("DRIVER=SQLite3;Database=%1").arg(m_dir.filePath(QStringLiteral("run.db")));
    QString error = fillTable(sqlite);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    error = makeOverrideTable(sqlite);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Registers the connection string in the test folder under the name that init opens the
    // workbench with.
    QVERIFY(testing::addDataSource(m_dir.path(), QStringLiteral("TstSqlite"), sqlite));
    if (!pgConnect().isEmpty()) {
        error = fillTable(pgConnect());
        QVERIFY2(error.isEmpty(), qPrintable(error));
        error = makeOverrideTable(pgConnect());
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(testing::addDataSource(m_dir.path(), QStringLiteral("TstPg"), pgConnect()));
    }
}

void tst_QueryExecution::init()
{
    // The global row picks the backend for every test function.
    QFETCH_GLOBAL(QString, backend);
    m_backend = backend;
    if (backend == QLatin1String("postgresql")) {
        if (pgConnect().isEmpty())
            QSKIP("HALVERA_TEST_PG_CONNECT is not set: no PostgreSQL server to test against");
        m_dataSource = QStringLiteral("TstPg");
        m_connect = pgConnect();
    } else {
        m_dataSource = QStringLiteral("TstSqlite");
        m_connect = QStringLiteral("DRIVER=SQLite3;Database=%1")
                        .arg(m_dir.filePath(QStringLiteral("run.db")));
    }
    // Scripted prompts for this test; m_prompts is where its answers are queued.
    m_prompts = kvn::Prompt::useScripted();
    // The workbench connects through the registered data source name, not the raw connection
    // string.
    const QString error = testing::openWorkbench(m_main, m_dataSource);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void tst_QueryExecution::cleanup()
{
    testing::closeWorkbench(m_main);
}

// rows is the expected record count and columns the grid's column count.
void tst_QueryExecution::selects_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    // Even with no rows the grid keeps one row and one column, while the field list stays empty.
    QTest::newRow("no rows: no columns") << "SELECT id, name FROM t WHERE id < 0" << 0 << 1;
    // A lower-case keyword, line breaks and a comment line must not change what runs.
    QTest::newRow("exactly 100")
        << "select id, name, note\nFROM t\n-- the first hundred\nWHERE id <= 100" << 100 << 3;
    QTest::newRow("all") << "SELECT * FROM t" << 150 << 3;
}

void tst_QueryExecution::selects()
{
    QFETCH(QString, sql);
    QFETCH(int, rows);
    QFETCH(int, columns);
    sheet()->setSqlText(sql);
    QVERIFY(testing::runQuery(m_main.get()));
    QCOMPARE(status(), QStringLiteral("%1 records loaded.").arg(rows));
    Grid *grid = sheet()->grid();
    QCOMPARE(grid->DataRowCnt(), rows);
    // MaxRows counts one row even when none came back.
    QCOMPARE(grid->MaxRows(), rows == 0 ? 1 : rows);
    QCOMPARE(grid->MaxCols(), columns);
    // The field list shows one entry per column, but only when rows came back.
    QCOMPARE(sheet()->fieldList()->topLevelItemCount(), rows == 0 ? 0 : columns);
    if (rows > 0) // the result tab is selected, not only its page shown
        QCOMPARE(sheet()->findChild<QTabBar *>(QStringLiteral("TabQuery"))->currentIndex(), 1);
    // GetText takes the column first, then the row, with row 0 holding the captions: (3, 1) is the
    // note of id 1, which is '' and shows empty, and (3, 2) is the NULL of id 2, shown as the word
    // NULL.
    if (rows >= 2 && columns == 3) {
        QCOMPARE(grid->GetText(3, 1), QString());              // an empty text
        QCOMPARE(grid->GetText(3, 2), QStringLiteral("NULL")); // a NULL
        QCOMPARE(grid->GetText(2, 0), QStringLiteral("name"));
    }
    // The run leaves the window as it found it.
    QVERIFY(!m_main->isRunning());
    // Exit enabled and Stop disabled show the window left its running state.
    QVERIFY(m_main->button(QStringLiteral("cmdSalir"))->isEnabled());
    QVERIFY(!m_main->button(QStringLiteral("cmdQStop"))->isEnabled());
    QVERIFY(sheet()->editor()->isEnabled());
    QVERIFY(!QApplication::overrideCursor());
}

// An UPDATE is asked about as a critical command and then whether it returns records; Yes and No
// run it as a command that returns none.
void tst_QueryExecution::statementWithoutRows()
{
    sheet()->setSqlText(QStringLiteral("UPDATE t SET name = 'x' WHERE id = 1"));
    m_prompts->queueAnswer(QStringLiteral("Yes")); // the critical-command question
    m_prompts->queueAnswer(QStringLiteral("No"));  // "SQL Query returns records"
    QVERIFY(testing::runQuery(m_main.get()));
    const QList<kvn::PromptRecord> prompts = kvn::Prompt::history();
    // Three prompts: the critical question, the records question, and the success message.
    QCOMPARE(prompts.size(), 3);
    QCOMPARE(prompts.at(0).text,
             QStringLiteral("Confirma ejecutar este comando crítico definido."));
    QCOMPARE(prompts.at(1).text, QStringLiteral("SQL Query returns records"));
    QCOMPARE(prompts.at(2).text, QStringLiteral("SQL Query executed successful!"));
    QCOMPARE(prompts.at(2).icon, QStringLiteral("information"));
    QCOMPARE(status(), QStringLiteral("Ready."));
    // Reading the row back shows the UPDATE took effect.
    sheet()->setSqlText(QStringLiteral("SELECT name FROM t WHERE id = 1"));
    QVERIFY(testing::runQuery(m_main.get()));
    QCOMPARE(sheet()->grid()->GetText(1, 1), QStringLiteral("x"));
}

// A failing statement makes runQuery false, shows a critical box naming the table, puts the error
// in the status, and leaves Exit enabled.
void tst_QueryExecution::databaseError()
{
    sheet()->setSqlText(QStringLiteral("SELECT * FROM no_such_table"));
    QVERIFY(!testing::runQuery(m_main.get()));
    const QList<kvn::PromptRecord> prompts = kvn::Prompt::history();
    QVERIFY(!prompts.isEmpty());
    QCOMPARE(prompts.constLast().icon, QStringLiteral("critical"));
    QVERIFY2(prompts.constLast().text.contains(QLatin1String("no_such_table")),
             qPrintable(prompts.constLast().text));
    QVERIFY2(status().contains(QLatin1String("no_such_table")), qPrintable(status()));
    QVERIFY(m_main->button(QStringLiteral("cmdSalir"))->isEnabled());
}

void tst_QueryExecution::criticalCommandDeclined()
{
    // The statement that would run is the selection, and each statement of it is looked at.
    sheet()->setSqlText(QStringLiteral("SELECT 1;\nDELETE FROM t"));
    // No declines the DELETE, and then nothing of the text runs, not even the SELECT before it, so
    // the grid stays empty.
    m_prompts->queueAnswer(QStringLiteral("No"));
    QVERIFY(!testing::runQuery(m_main.get()));
    QCOMPARE(sheet()->grid()->DataRowCnt(), 0);
    sheet()->setSqlText(QStringLiteral("SELECT COUNT(*) FROM t"));
    QVERIFY(testing::runQuery(m_main.get()));
    QCOMPARE(sheet()->grid()->GetText(1, 1), QStringLiteral("150")); // nothing was deleted
}

// Each text puts an apostrophe inside a bracketed name, a backticked name, a dollar quote or an
// escape string; taken as the start of a string, it would swallow the DELETE that follows, so the
// DELETE must still be found and asked about.
void tst_QueryExecution::hiddenCriticalCommandDeclined_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("script");  // Run Script rather than F5
    QTest::addColumn<QString>("only"); // the backend the row is for; empty: both
    // The tail of every text: a DELETE that must be asked about, then a SELECT.
    const QString then = QStringLiteral("; DELETE FROM victim WHERE id = 3; SELECT 'x'");
    QTest::newRow("bracketed name")
        << QStringLiteral("SELECT * FROM [o'p]") + then << false << QString();
    QTest::newRow("backticked name")
        << QStringLiteral("SELECT * FROM `o'p`") + then << false << QString();
    QTest::newRow("dollar quote") << QStringLiteral("SELECT $$it's$$ AS a") + then << false
                                  << QString();
    QTest::newRow("escape string")
        << QStringLiteral("SELECT E'\\'' AS a") + then << false << QString();
    // Run Script sends the first statement before reaching the DELETE, so each Run Script row runs
    // only on the backend that accepts that statement.
    QTest::newRow("bracketed name, Run Script")
        << QStringLiteral("SELECT * FROM [o'p]") + then << true << QStringLiteral("sqlite");
    QTest::newRow("dollar quote, Run Script")
        << QStringLiteral("SELECT $$it's$$ AS a") + then << true << QStringLiteral("postgresql");
}

// A command behind a quote of one database or another is asked for all the same; No runs
// nothing.
void tst_QueryExecution::hiddenCriticalCommandDeclined()
{
    QFETCH(QString, text);
    QFETCH(bool, script);
    QFETCH(QString, only);
    if (!only.isEmpty() && only != m_backend)
        QSKIP("the statement before the command is not valid on this backend");
    // victim gets ids 1 to 3, and a table named o'p exists so that the bracketed or backticked
    // SELECT is valid where it runs.
    QCOMPARE(testing::runStatements(m_connect,
                                    {"DROP TABLE IF EXISTS victim", "DROP TABLE IF EXISTS \"o'p\"",
                                     "CREATE TABLE victim (id INTEGER)",
                                     "INSERT INTO victim VALUES (1), (2), (3)",
                                     "CREATE TABLE \"o'p\" (a INTEGER)"}),
             QString());
    // Clears the setup's prompts so that the first prompt left is the run's own.
    kvn::Prompt::clearHistory();
    sheet()->setSqlText(text);
    m_prompts->queueAnswer(QStringLiteral("No"));
    // Run Script's result is not checked; only what was asked and what was deleted matter.
    if (script)
        testing::runScript(m_main.get());
    else
        QVERIFY(!testing::runQuery(m_main.get()));
    // No answer left over shows the critical question was asked and took the No.
    QCOMPARE(m_prompts->pendingAnswers(), 0);
    QVERIFY(!kvn::Prompt::history().isEmpty());
    QCOMPARE(kvn::Prompt::history().constFirst().text,
             QStringLiteral("Confirma ejecutar este comando crítico definido."));
    sheet()->setSqlText(QStringLiteral("SELECT COUNT(*) FROM victim WHERE id = 3"));
    QVERIFY(testing::runQuery(m_main.get()));
    QCOMPARE(sheet()->grid()->GetText(1, 1), QStringLiteral("1")); // nothing was deleted
}

// Two refusals: an empty text, and a second run while one is going on.
void tst_QueryExecution::refusals()
{
    // Only blanks and line breaks count as no query.
    sheet()->setSqlText(QStringLiteral("   \n  "));
    QVERIFY(!testing::runQuery(m_main.get()));
    QCOMPARE(kvn::Prompt::history().constLast().text,
             QStringLiteral("You must write a SQL Query."));
    // While a run is going on, a second one does nothing and asks nothing.
    sheet()->setSqlText(QString::fromLatin1(LongStatement));
    QSignalSpy ended(m_main.get(), &FrmMain::runEnded);
    // EjecutaQuery returns true at once while LongStatement keeps running, so isRunning holds
    // until the cancel.
    QVERIFY(m_main->EjecutaQuery());
    QVERIFY(m_main->isRunning());
    kvn::Prompt::clearHistory();
    // The second call returns false without raising any prompt.
    QVERIFY(!m_main->EjecutaQuery());
    QVERIFY(kvn::Prompt::history().isEmpty());
    // CancelQuery emits runEnded once before it returns, so the spy counts it without waiting.
    m_main->CancelQuery();
    QCOMPARE(ended.size(), 1);
    QVERIFY(!m_main->isRunning());
}

// Begins, updates, rolls back, then begins, updates and commits, checking the count of 'tx' rows
// after each step.
void tst_QueryExecution::transactions()
{
    // Gives the count as text, or an empty string when the run fails.
    const auto count = [this] {
        sheet()->setSqlText(QStringLiteral("SELECT COUNT(*) FROM t WHERE name = 'tx'"));
        return testing::runQuery(m_main.get()) ? sheet()->grid()->GetText(1, 1) : QString();
    };
    // Yes for the critical question, No for whether the UPDATE returns records.
    const auto update = [this] {
        sheet()->setSqlText(QStringLiteral("UPDATE t SET name = 'tx' WHERE id = 2"));
        m_prompts->queueAnswer(QStringLiteral("Yes"));
        m_prompts->queueAnswer(QStringLiteral("No"));
        return testing::runQuery(m_main.get());
    };
    QAction *begin = m_main->button(QStringLiteral("cmdIniTrx"));
    begin->trigger();
    // entry(1)'s InTransaction flag is what Begin sets and Rollback clears here.
    QVERIFY(dataSources().entry(1).InTransaction);
    // Begin is disabled while a transaction is open.
    QVERIFY(!begin->isEnabled());
    QVERIFY(update());
    QCOMPARE(count(), QStringLiteral("1"));
    // Yes confirms the rollback question.
    m_prompts->queueAnswer(QStringLiteral("Yes"));
    m_main->button(QStringLiteral("cmdRollTrx"))->trigger();
    QCOMPARE(kvn::Prompt::history().constLast().text,
             QStringLiteral("Confirma cancelar transacción activa."));
    QVERIFY(!dataSources().entry(1).InTransaction);
    QCOMPARE(count(), QStringLiteral("0")); // really undone

    begin->trigger();
    QVERIFY(update());
    // Yes confirms the commit question.
    m_prompts->queueAnswer(QStringLiteral("Yes"));
    m_main->button(QStringLiteral("cmdFinTrx"))->trigger();
    QCOMPARE(kvn::Prompt::history().constLast().text,
             QStringLiteral("Confirma finalizar transacción activa."));
    QCOMPARE(count(), QStringLiteral("1"));
    // Commit with no transaction open asks nothing.
    const qsizetype asked = kvn::Prompt::history().size();
    m_main->CommitTransaction();
    QCOMPARE(kvn::Prompt::history().size(), asked);
}

// A foreign key checked only at COMMIT lets the INSERT succeed and the commit fail.
void tst_QueryExecution::failedCommitIsSaid()
{
    if (m_backend != QLatin1String("postgresql"))
        QSKIP("a deferred constraint that fails at COMMIT needs PostgreSQL");
    const QString error = testing::runStatements(
        m_connect, {"DROP TABLE IF EXISTS tx_child", "DROP TABLE IF EXISTS tx_parent",
                    "CREATE TABLE tx_parent (id INTEGER PRIMARY KEY)",
                    "CREATE TABLE tx_child (pid INTEGER REFERENCES tx_parent "
                    "DEFERRABLE INITIALLY DEFERRED)"});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    m_main->button(QStringLiteral("cmdIniTrx"))->trigger();
    sheet()->setSqlText(QStringLiteral("INSERT INTO tx_child VALUES (5)")); // no parent 5
    // Only one answer is queued, for the records question.
    m_prompts->queueAnswer(QStringLiteral("No")); // "SQL Query returns records"
    QVERIFY(testing::runQuery(m_main.get()));

    m_prompts->queueAnswer(QStringLiteral("Yes")); // "Confirma finalizar transacción activa."
    m_main->button(QStringLiteral("cmdFinTrx"))->trigger();
    // The last prompt is the commit's error; it starts with "CommitTransaction : " and names
    // tx_child.
    const kvn::PromptRecord said = kvn::Prompt::history().constLast();
    QVERIFY2(said.text.startsWith(QLatin1String("CommitTransaction : ")) &&
                 said.text.contains(QLatin1String("tx_child")),
             qPrintable(said.text));
    // The transaction is over either way (the server rolled it back): the buttons say so.
    QVERIFY(!dataSources().entry(1).InTransaction);
    QVERIFY(m_main->button(QStringLiteral("cmdIniTrx"))->isEnabled());
    QVERIFY(!m_main->button(QStringLiteral("cmdFinTrx"))->isEnabled());
    sheet()->setSqlText(QStringLiteral("SELECT COUNT(*) FROM tx_child"));
    QVERIFY(testing::runQuery(m_main.get()));
    // No row stayed: the failed commit kept nothing of the INSERT.
    QCOMPARE(sheet()->grid()->GetText(1, 1), QStringLiteral("0"));
}

// Begins a transaction, inserts a row, then disconnects from the connections dialog and declines
// to finish the transaction, which must roll it back.
void tst_QueryExecution::rollbackOnDisconnect()
{
    m_main->button(QStringLiteral("cmdIniTrx"))->trigger();
    sheet()->setSqlText(QStringLiteral("INSERT INTO t (id, name) VALUES (999, 'undone')"));
    m_prompts->queueAnswer(QStringLiteral("No")); // "SQL Query returns records"
    QVERIFY(testing::runQuery(m_main.get()));

    // Disconnecting from the dialog asks about the open transaction; No rolls it back.
    FrmConexiones dialog(m_main.get());
    dialog.show();
    QTreeWidget *odbc = dialog.odbcTree();
    QTreeWidgetItem *node = nullptr;
    // The data sources are children of the tree's first top-level item; the loop stops at the one
    // named m_dataSource.
    for (int i = 0; i < odbc->topLevelItem(0)->childCount() && !node; ++i) {
        if (odbc->topLevelItem(0)->child(i)->text(0) == m_dataSource)
            node = odbc->topLevelItem(0)->child(i);
    }
    QVERIFY(node);
    // The node is made both current and selected, so the disconnect acts on it.
    odbc->setCurrentItem(node);
    node->setSelected(true);
    m_prompts->queueAnswer(QStringLiteral("Yes")); // "Confirma desconexión."
    m_prompts->queueAnswer(QStringLiteral("No"));  // do not finish (commit) it
    dialog.runAction(FrmConexiones::DisconnectOdbc);
    QCOMPARE(kvn::Prompt::history().constLast().text,
             QStringLiteral("Esta conexión tiene una transacción activa.\n\nFinalizarla."));
    // After the disconnect the entry is free again.
    QVERIFY(dataSources().entry(1).Free);

    // A separate connection sees only committed data, so a count of 0 shows the row was rolled
    // back.
    DbAccess::Connection check;
    QVERIFY2(check.Open(m_connect), qPrintable(check.lastError().Description()));
    std::unique_ptr<DbAccess::Recordset> rows =
        check.Execute(QStringLiteral("SELECT COUNT(*) FROM t WHERE id = 999"));
    QVERIFY(rows && !rows->Eof());
    QCOMPARE(rows->Fields(0).Value().toInt(), 0); // really gone from the database
}

void tst_QueryExecution::stopKeepsLoadedRows_data()
{
    QTest::addColumn<bool>("fromStopWindow");
    QTest::newRow("toolbar") << false;
    QTest::newRow("stop window") << true;
}

void tst_QueryExecution::stopKeepsLoadedRows()
{
    // Stop Records Loading as soon as rows begin to load, as the user would click it: on the
    // toolbar, or in the stop window that shows while rows load.
    QFETCH(bool, fromStopWindow);
    // cmdDetener stops the loading of rows; cmdQStop, used in cancelLongStatement, cancels a
    // running statement.
    QAction *stop = m_main->button(QStringLiteral("cmdDetener"));
    QTimer clicker;
    bool clicked = false;
    // Polls every 5 ms and clicks once, only when Stop is enabled and the grid's model already has
    // rows, so the stop lands while rows are loading.
    connect(&clicker, &QTimer::timeout, this, [&] {
        if (!clicked && stop->isEnabled() && sheet()->grid()->gridModel()->rowCount() > 0) {
            clicked = true;
            if (fromStopWindow) {
                // frmStop is the window shown while rows load; its cmdStop button is clicked in
                // place of the toolbar action.
                auto *window = m_main->findChild<QWidget *>(QStringLiteral("frmStop"));
                QVERIFY(window && window->isVisible());
                window->findChild<QPushButton *>(QStringLiteral("cmdStop"))->click();
            } else {
                stop->trigger();
            }
        }
    });
    clicker.start(5);
    sheet()->setSqlText(QString::fromLatin1(ManyRows));
    QElapsedTimer timer;
    timer.start();
    // The stopped run still counts as a run that went through.
    QVERIFY(testing::runQuery(m_main.get()));
    QVERIFY(clicked);
    // A run longer than 30 s means the stop went unnoticed.
    QVERIFY2(timer.elapsed() < 30000, "the stop was not noticed");
    Grid *grid = sheet()->grid();
    const int rows = grid->DataRowCnt();
    // Some rows but not all of them: the stop cut the load short.
    QVERIFY2(rows > 0 && rows < 5000000, qPrintable(QString::number(rows)));
    QCOMPARE(status(), QStringLiteral("%1 records loaded.").arg(rows));
    // The rows kept are the first ones, in order, and complete.
    QCOMPARE(grid->GetText(1, rows), QString::number(rows));
    QCOMPARE(grid->GetText(2, rows), QStringLiteral("row %1").arg(rows));
    QVERIFY(!stop->isEnabled());
    QVERIFY(!m_main->isRunning());
    QVERIFY(sheet()->editor()->isEnabled());

    // The connection is free for the next run.
    sheet()->setSqlText(QStringLiteral("SELECT COUNT(*) FROM t"));
    QVERIFY(testing::runQuery(m_main.get()));
    QCOMPARE(grid->GetText(1, 1), QStringLiteral("150"));
}

// Cancels LongStatement half a second in and checks the status before and after, and that the run
// ends within 10 s without an error.
void tst_QueryExecution::cancelLongStatement()
{
    QAction *cancel = m_main->button(QStringLiteral("cmdQStop"));
    QString before;
    QString after;
    // Fires inside runQuery's wait, while the statement runs.
    QTimer::singleShot(500, this, [&] {
        before = status();
        QVERIFY(cancel->isEnabled());
        cancel->trigger();
        // The cancel status is already set when trigger() returns.
        after = status();
    });
    sheet()->setSqlText(QString::fromLatin1(LongStatement));
    QElapsedTimer timer;
    timer.start();
    QVERIFY(testing::runQuery(m_main.get())); // a cancelled run still goes through to its end
    QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(before, QStringLiteral("Ejecutando Query ...."));
    QCOMPARE(after, QStringLiteral("Ejecución de sentencia SQL cancelada con éxito."));
    QCOMPARE(status(), after); // no error text over it
    // A cancel is not an error, so no prompt may carry the critical icon.
    for (const kvn::PromptRecord &prompt : kvn::Prompt::history())
        QVERIFY2(prompt.icon != QLatin1String("critical"), qPrintable(prompt.text));
    // The cancelled statement leaves no rows.
    QCOMPARE(sheet()->grid()->DataRowCnt(), 0);
    QVERIFY(!cancel->isEnabled());
    QVERIFY(!QApplication::overrideCursor());

    sheet()->setSqlText(QStringLiteral("SELECT COUNT(*) FROM t"));
    QVERIFY(testing::runQuery(m_main.get()));
    QCOMPARE(sheet()->grid()->GetText(1, 1), QStringLiteral("150"));
}

// Reads an Access file from KVN_TESTDATA and checks its rows, its name in the chooser, and that
// changes are refused.
void tst_QueryExecution::accessFile()
{
    if (m_backend != QLatin1String("sqlite"))
        QSKIP("the Access file does not depend on the server: it runs with the first backend");
    const QString path =
        qEnvironmentVariable("KVN_TESTDATA") + QLatin1String("/mdb/northwind-jet4/Northwind.mdb");
    if (!QFile::exists(path))
        QSKIP("KVN_TESTDATA/mdb is absent: no Access file to test against");
    // Connects the file through an Access connection string built from its path.
    QVERIFY(testing::connectSource(m_main.get(), accessConnectionString(false, path), 2, path,
                                   QStringLiteral("Northwind.mdb")));
    // The refresh lets the sheet's data source chooser list the new connection.
    RefreshSheetChoosers(m_main.get());
    auto *chooser = sheet()->findChild<QComboBox *>(QStringLiteral("imgConexiones"));
    // MatchContains finds the entry by part of its text.
    const int index = chooser->findText(QStringLiteral("Northwind"), Qt::MatchContains);
    QVERIFY2(index >= 0, qPrintable(chooser->itemText(0)));
    // The chooser shows the file name; the full path is in the tip.
    QCOMPARE(chooser->itemText(index), QStringLiteral("Northwind.mdb"));
    QCOMPARE(chooser->itemData(index, Qt::ToolTipRole).toString(), path);
    // Choosing it sends the sheet's next run to the file.
    chooser->setCurrentIndex(index);

    sheet()->setSqlText(QStringLiteral("SELECT * FROM [Order Details] ORDER BY OrderID"));
    QVERIFY(testing::runQuery(m_main.get()));
    QCOMPARE(status(), QStringLiteral("2155 records loaded."));
    QCOMPARE(sheet()->grid()->GetText(1, 0), QStringLiteral("OrderID"));
    QCOMPARE(sheet()->grid()->GetText(1, 1), QStringLiteral("10248"));

    // The file is opened read-only: a change is refused with a clear reason.
    sheet()->setSqlText(QStringLiteral("DELETE FROM Orders"));
    // The DELETE is asked about and sent, and the file refuses it: runQuery is false and the
    // status gives the reason.
    m_prompts->queueAnswer(QStringLiteral("Yes")); // the critical-command question
    m_prompts->queueAnswer(QStringLiteral("No"));  // "SQL Query returns records"
    QVERIFY(!testing::runQuery(m_main.get()));
    QVERIFY2(status().contains(QLatin1String("open read-only")), qPrintable(status()));
}

// Five-statement scripts whose third statement varies; messages holds the expected text of column
// 2 for each statement sent, and results the number of result grids.
void tst_QueryExecution::runScript_data()
{
    QTest::addColumn<QString>("third"); // the script's third statement
    QTest::addColumn<bool>("goOn");     // the setting
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("results");
    const QString select = QStringLiteral("SELECT a, b FROM s5 ORDER BY a");
    const QString failing = QStringLiteral("SELECT x FROM no_such_table");
    // CREATE affects 0, INSERT 3, the SELECT returns 3, the UPDATE of a >= 2 affects 2, and the
    // count returns 1 row, giving two results.
    QTest::newRow("five statements")
        << select << false
        << QStringList{QStringLiteral("0 affected"), QStringLiteral("3 affected"),
                       QStringLiteral("3 returned"), QStringLiteral("2 affected"),
                       QStringLiteral("1 returned")}
        << 2;
    // The failing SELECT ends the run: three lines, the third with empty text in column 2, and no
    // results.
    QTest::newRow("a failure ends the script")
        << failing << false
        << QStringList{QStringLiteral("0 affected"), QStringLiteral("3 affected"),
                       QStringLiteral("")}
        << 0;
    // With the setting on, the script goes on past the failure: five lines, but only the count
    // gives a result.
    QTest::newRow("a failure passed over when the settings say so")
        << failing << true
        << QStringList{QStringLiteral("0 affected"), QStringLiteral("3 affected"),
                       QStringLiteral(""), QStringLiteral("2 affected"),
                       QStringLiteral("1 returned")}
        << 1;
}

void tst_QueryExecution::runScript()
{
    QFETCH(QString, third);
    QFETCH(bool, goOn);
    QFETCH(QStringList, messages);
    QFETCH(int, results);
    // s5 is dropped first so that its CREATE succeeds on every run.
    QCOMPARE(testing::runStatements(m_connect, {"DROP TABLE IF EXISTS s5"}), QString());
    // The setting is put back to false below, so later tests run with it off.
    settings().ScriptGoesOnAfterErrors = goOn;
    sheet()->setSqlText(
        QStringLiteral("CREATE TABLE s5 (a INTEGER, b VARCHAR(10));\n"
                       "INSERT INTO s5 VALUES (1, 'x'), (2, 'y'), (3, 'z');\n") +
        third +
        QStringLiteral(";\n-- the critical one\nUPDATE s5 SET b = 'w' WHERE a >= 2;\n"
                       "SELECT count(*) FROM s5 WHERE b = 'w'"));
    // More than three lines means the UPDATE is reached; only then is its Yes queued, and
    // pendingAnswers of 0 afterwards shows it was taken.
    const bool reachesUpdate = messages.size() > 3;
    if (reachesUpdate)
        m_prompts->queueAnswer(QStringLiteral("Yes")); // UPDATE, asked when its turn comes
    // Run Script reports false whenever a statement failed, even when the script went on.
    QCOMPARE(testing::runScript(m_main.get()),
             third != QLatin1String("SELECT x FROM no_such_table"));
    QCOMPARE(m_prompts->pendingAnswers(), 0);
    settings().ScriptGoesOnAfterErrors = false;

    // One line per statement sent: where it starts, its first line, its rows, its time, its end.
    auto *list = sheet()->findChild<QTreeWidget *>(QStringLiteral("lvwMensajes"));
    QVERIFY(list);
    QCOMPARE(list->topLevelItemCount(), messages.size());
    for (int i = 0; i < messages.size(); ++i) {
        const QTreeWidgetItem *line = list->topLevelItem(i);
        QCOMPARE(line->text(2), messages.at(i));
        // Column 3 holds the time, ending in " s"; column 4 holds OK or, for the failed statement,
        // the error starting with a bracket and naming the table.
        QVERIFY(line->text(3).endsWith(QLatin1String(" s")));
        if (i == 2 && third.contains(QLatin1String("no_such_table"))) {
            QVERIFY2(line->text(4).contains(QLatin1String("no_such_table")),
                     qPrintable(line->text(4)));
            QVERIFY2(line->text(4).startsWith(QLatin1Char('[')), qPrintable(line->text(4)));
        } else {
            QCOMPARE(line->text(4), QStringLiteral("OK"));
        }
    }
    const int lines[] = {1, 2, 3, 5, 6}; // the comment before UPDATE is not its start
    for (int i = 0; i < messages.size(); ++i)
        QCOMPARE(list->topLevelItem(i)->text(0), QString::number(lines[i]));

    // The first result is griQuery's; a further one has a page of its own before the messages.
    auto *tabs = sheet()->findChild<QTabBar *>(QStringLiteral("TabQuery"));
    // Four fixed tabs, one more for each result after the first, and the Messages tab last: two
    // results give 6 tabs, one or none give 5.
    QCOMPARE(tabs->count(), 4 + (results > 1 ? results - 1 : 0) + 1);
    QCOMPARE(tabs->tabText(tabs->count() - 1), QStringLiteral("&Messages"));
    if (results >= 1) {
        // When the third statement is the SELECT, griQuery holds its rows and cell (2, 3) is 'z';
        // otherwise griQuery holds the count, 2.
        const bool selectFirst = third.startsWith(QLatin1String("SELECT a"));
        QCOMPARE(sheet()->grid()->GetText(2, 3), selectFirst ? QStringLiteral("z") : QString());
        if (!selectFirst)
            QCOMPARE(sheet()->grid()->GetText(1, 1), QStringLiteral("2"));
    }
    if (results == 2) {
        // The second result's grid is griResult_1, on the tab Result &2.
        auto *second = sheet()->findChild<Grid *>(QStringLiteral("griResult_1"));
        QVERIFY(second);
        QCOMPARE(second->GetText(1, 1), QStringLiteral("2"));
        QCOMPARE(tabs->tabText(4), QStringLiteral("Result &2"));
        QCOMPARE(status(), QStringLiteral("5 statements run."));
        // The commands act on the result in front.
        sheet()->selectTab(5);
        QCOMPARE(sheet()->activeGrid(), second);
        // CopyRows copies from the grid in front, so the clipboard ends with the count's row.
        m_main->CopyRows();
        QVERIFY2(QApplication::clipboard()->text().endsWith(QLatin1String("\n2\n")),
                 qPrintable(QApplication::clipboard()->text()));
    } else {
        QCOMPARE(tabs->currentIndex(), tabs->count() - 1); // a failure shows the messages
    }
    // staQuery_4 shows some text once the script is done.
    QVERIFY(!sheet()->findChild<QLabel *>(QStringLiteral("staQuery_4"))->text().isEmpty());
    QVERIFY(!m_main->isRunning());
    QVERIFY(m_main->button(QStringLiteral("cmdScript"))->isEnabled());

    // A run with F5 takes the script's pages away.
    sheet()->setSqlText(QStringLiteral("SELECT COUNT(*) FROM t"));
    QVERIFY(testing::runQuery(m_main.get()));
    QCOMPARE(tabs->count(), 4);
    QVERIFY(!sheet()->findChild<QTreeWidget *>(QStringLiteral("lvwMensajes")));
}

// Markers are asked in one window, remembered for the sheet, bound, and kept in the history.
void tst_QueryExecution::parametersAsked()
{
    // Three markers: :note, :id and a bare ?.
    const QString text =
        QStringLiteral("SELECT name, :note IS NULL AS n FROM t WHERE id = :id OR name = ?");
    sheet()->setSqlText(text);
    QStringList seen;
    // Schedules the answer for the next parameters dialog: a timer first records each parameter's
    // current value, NULL when its box is checked, then fills the given fields and clicks OK or
    // Cancel. fields and ok are copied into the timer because it fires after answer has returned;
    // seen is captured by reference.
    const auto answer = [&](const QList<QPair<QString, QString>> &fields, bool ok) {
        QTimer::singleShot(0, this, [&seen, fields, ok] {
            QWidget *dialog = QApplication::activeModalWidget();
            if (!dialog || dialog->objectName() != QLatin1String("frmParameters"))
                return;
            // Parameters are numbered from 1; the first missing edit or null box ends the list.
            for (int i = 1;; ++i) {
                auto *edit =
                    dialog->findChild<QLineEdit *>(QStringLiteral("txtParameter_%1").arg(i));
                auto *null = dialog->findChild<QCheckBox *>(QStringLiteral("chkNull_%1").arg(i));
                if (!edit || !null)
                    break;
                seen << (null->isChecked() ? QStringLiteral("NULL") : edit->text());
            }
            for (const auto &[name, value] : fields) {
                if (name.startsWith(QLatin1String("chk")))
                    dialog->findChild<QCheckBox *>(name)->setChecked(value == QLatin1String("1"));
                else
                    dialog->findChild<QLineEdit *>(name)->setText(value);
            }
            dialog
                ->findChild<QPushButton *>(ok ? QStringLiteral("cmdOK")
                                              : QStringLiteral("cmdCancel"))
                ->click();
        });
    };
    // :note is NULL, :id is 3, and ? gets a text with quotes and a comment marker, which must
    // arrive as a bound value.
    answer({{QStringLiteral("chkNull_1"), QStringLiteral("1")},
            {QStringLiteral("txtParameter_2"), QStringLiteral("3")},
            {QStringLiteral("txtParameter_3"), QStringLiteral("n'5\"; --")}},
           true);
    QVERIFY(testing::runQuery(m_main.get()));
    // Asked the first time, all three start empty.
    QCOMPARE(seen, (QStringList{QString(), QString(), QString()}));
    QCOMPARE(sheet()->grid()->DataRowCnt(), 1);
    // Only id 3, named n3, matches; the second column is 1 because :note was NULL.
    QCOMPARE(sheet()->grid()->GetText(1, 1), QStringLiteral("n3"));
    QCOMPARE(sheet()->grid()->GetText(2, 1), QStringLiteral("1"));
    // The history keeps the text as written.
    auto *history = sheet()->findChild<QTreeWidget *>(QStringLiteral("lvwHistorial"));
    QVERIFY(history->topLevelItemCount() > 0);
    QCOMPARE(history->topLevelItem(0)->text(1), text);

    // Asked again with the values of last time; a cancel runs nothing.
    seen.clear();
    answer({}, false);
    QSignalSpy ended(m_main.get(), &FrmMain::runEnded);
    // Cancel makes EjecutaQuery return false and starts no run, so runEnded never fires.
    QVERIFY(!m_main->EjecutaQuery());
    // The dialog opened with last time's answers.
    QCOMPARE(seen, (QStringList{QStringLiteral("NULL"), QStringLiteral("3"),
                                QStringLiteral("n'5\"; --")}));
    QVERIFY(ended.isEmpty());
    QVERIFY(!m_main->isRunning());
    QVERIFY(!m_main->button(QStringLiteral("cmdQStop"))->isEnabled());

    // A script asks once for a name used by two statements.
    sheet()->setSqlText(QStringLiteral("SELECT :id + 1 AS a;\nSELECT name FROM t WHERE id = :id"));
    seen.clear();
    answer({}, true);
    QVERIFY(testing::runScript(m_main.get()));
    // One field, filled with the remembered 3 for :id, serves both statements: 3 + 1 gives 4, and
    // id 3 gives n3.
    QCOMPARE(seen, QStringList{QStringLiteral("3")});
    QCOMPARE(sheet()->grid()->GetText(1, 1), QStringLiteral("4"));
    QCOMPARE(sheet()->findChild<Grid *>(QStringLiteral("griResult_1"))->GetText(1, 1),
             QStringLiteral("n3"));
}

// The plan of the statement under the cursor, as a tree on a page of its own; not in the
// history. Where no plan can be asked for, the command is disabled, saying why.
void tst_QueryExecution::explain()
{
    QAction *explain = m_main->button(QStringLiteral("cmdExplain"));
    QVERIFY(explain->isEnabled());
    auto *history = sheet()->findChild<QTreeWidget *>(QStringLiteral("lvwHistorial"));
    const int historyBefore = history->topLevelItemCount();
    sheet()->setSqlText(QStringLiteral("SELECT 1;\nSELECT name FROM t WHERE id > 140"));
    // Position 14 is inside the second statement, which starts after the line break at 9.
    sheet()->editor()->setSelStart(14);
    // runQuery runs Explain here in place of the query, with a 120 s limit.
    QVERIFY(testing::runQuery(m_main.get(), 120000, &FrmMain::Explain));
    QCOMPARE(status(), QStringLiteral("Plan shown."));
    auto *tabs = sheet()->findChild<QTabBar *>(QStringLiteral("TabQuery"));
    QCOMPARE(tabs->tabText(tabs->count() - 1), QStringLiteral("&Plan"));
    QCOMPARE(tabs->currentIndex(), tabs->count() - 1);
    auto *plan = sheet()->findChild<QTreeWidget *>(QStringLiteral("tvwPlan"));
    QVERIFY(plan && plan->topLevelItemCount() >= 1);
    const QString step = plan->topLevelItem(0)->text(0);
    // The first plan step ends with the table's name, t.
    QVERIFY2(step.contains(QRegularExpression(QStringLiteral("\\bt$"))), qPrintable(step));
    if (m_backend == QLatin1String("postgresql")) // the filter is the step's detail
        QVERIFY2(plan->topLevelItem(0)->text(3).contains(QLatin1String("140")),
                 qPrintable(plan->topLevelItem(0)->text(3)));
    // Explaining adds nothing to the history.
    QCOMPARE(history->topLevelItemCount(), historyBefore);
    QVERIFY(explain->isEnabled());
    // A statement that cannot be planned says why, as a failing run does.
    sheet()->setSqlText(QStringLiteral("SELECT missing FROM no_such_table"));
    QVERIFY(!testing::runQuery(m_main.get(), 120000, &FrmMain::Explain));
    QVERIFY2(status().contains(QLatin1String("no_such_table")), qPrintable(status()));

    // Without a data source there is no plan to ask for; the tip says what to do.
    auto *chooser = sheet()->findChild<QComboBox *>(QStringLiteral("imgConexiones"));
    const int own = chooser->currentIndex();
    // Index -1 leaves the sheet without a data source.
    chooser->setCurrentIndex(-1);
    QVERIFY(!explain->isEnabled());
    QVERIFY2(explain->toolTip().contains(QLatin1String("connect")), qPrintable(explain->toolTip()));
    // Choosing the data source again turns the command back on.
    chooser->setCurrentIndex(own);
    QVERIFY(explain->isEnabled());
}

// A table opens to its columns, read in the background; a double-click on a column puts its
// name into the text at the cursor. Procedures have a list of their own.
void tst_QueryExecution::schemaBrowser()
{
    QTreeWidget *tables = sheet()->tableList();
    QVERIFY(tables->rootIsDecorated());
    const QList<QTreeWidgetItem *> found = tables->findItems(QStringLiteral("t"), Qt::MatchExactly);
    QCOMPARE(found.size(), 1);
    QTreeWidgetItem *table = found.first();
    // The expand indicator shows before any child has been read.
    QCOMPARE(table->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    table->setExpanded(true);
    // Children appear once the background read ends; the first is the columns node with its count.
    QTRY_VERIFY_WITH_TIMEOUT(
        table->childCount() > 0 && table->child(0)->text(0) == QLatin1String("Columns (3)"), 30000);
    QTreeWidgetItem *columns = table->child(0);
    QCOMPARE(columns->child(0)->text(0), QStringLiteral("id"));
    QCOMPARE(columns->child(1)->text(0), QStringLiteral("name"));
    // The type shown for name carries its length, 20.
    QVERIFY2(columns->child(1)->text(1).contains(QLatin1String("(20)")),
             qPrintable(columns->child(1)->text(1)));

    sheet()->setSqlText(QStringLiteral("SELECT  FROM t"));
    // Position 7 lies between the two blanks after SELECT.
    sheet()->editor()->setSelStart(7);
    // Emitting the signal does what a double-click on the column does.
    emit tables->itemDoubleClicked(columns->child(1), 0);
    QCOMPARE(sheet()->editor()->Text(), QStringLiteral("SELECT name FROM t"));
    QVERIFY(!m_main->isRunning()); // a column does not run the table

    // Completion after an alias offers the table's columns; typing narrows the list.
    sheet()->setSqlText(QStringLiteral("SELECT x. FROM t x"));
    // Right after "x.", where x is the alias of t.
    sheet()->editor()->setSelStart(9);
    sheet()->complete();
    QTRY_VERIFY(sheet()->editor()->isCompletionShown());
    // The list opens on id, the first column.
    QCOMPARE(sheet()->editor()->currentCompletion(), QStringLiteral("id"));
    auto *text = sheet()->editor()->findChild<QAbstractScrollArea *>();
    QVERIFY(text);
    // Keys typed into the editor's text area narrow the list.
    QTest::keyClicks(text, QStringLiteral("no"));
    QCOMPARE(sheet()->editor()->currentCompletion(), QStringLiteral("note"));
    QTest::keyClick(text, Qt::Key_Return);
    QCOMPARE(sheet()->editor()->Text(), QStringLiteral("SELECT x.note FROM t x"));
    // A table's name.
    sheet()->setSqlText(QStringLiteral("SELECT * FROM "));
    sheet()->editor()->setSelStart(14);
    sheet()->complete();
    QVERIFY(sheet()->editor()->isCompletionShown());
    // Typing T finds t, so the match ignores case.
    QTest::keyClicks(text, QStringLiteral("T"));
    QCOMPARE(sheet()->editor()->currentCompletion(), QStringLiteral("t"));

    auto *info = sheet()->findChild<QTabBar *>(QStringLiteral("tabInfo"));
    // The info tabs end with Procedures, whose caption carries a count.
    QCOMPARE(info->count(), 4);
    QVERIFY2(info->tabText(3).startsWith(QLatin1String("&Procedures (")),
             qPrintable(info->tabText(3)));
    QVERIFY(sheet()->findChild<QTreeWidget *>(QStringLiteral("lvwProcedimientos")));
}

// A name that holds a direction control shows it written out, in the schema pane and in the
// completion list, so that it cannot pass for another name; what goes into the SQL is the name.
void tst_QueryExecution::directionControlsShown()
{
    const QString table = QStringLiteral("abc\u202E\u062C\u062F\u0648\u0644");
    const QString shown = QStringLiteral("abc<U+202E>\u062C\u062F\u0648\u0644");
    QTreeWidget *tables = sheet()->tableList();
    // The raw name is never shown, only its written-out form.
    QVERIFY(tables->findItems(table, Qt::MatchExactly).isEmpty());
    const QList<QTreeWidgetItem *> found = tables->findItems(shown, Qt::MatchExactly);
    QCOMPARE(found.size(), 1);
    QTreeWidgetItem *item = found.first();
    item->setExpanded(true); // its columns are read by its real name
    QTRY_VERIFY_WITH_TIMEOUT(
        item->childCount() > 0 && item->child(0)->text(0) == QLatin1String("Columns (1)"), 30000);
    QTreeWidgetItem *column = item->child(0)->child(0);
    QCOMPARE(column->text(0), QStringLiteral("x<U+202E>y"));
    sheet()->setSqlText(QStringLiteral("SELECT  FROM t"));
    sheet()->editor()->setSelStart(7);
    emit tables->itemDoubleClicked(column, 0);
    // The double-click inserts the real name, quoted.
    QCOMPARE(sheet()->editor()->Text(), QStringLiteral("SELECT \"x\u202Ey\" FROM t"));

    // Run from the list, the table is the real one.
    tables->setCurrentItem(item);
    item->setSelected(true);
    QSignalSpy ended(m_main.get(), &FrmMain::runEnded);
    emit tables->itemDoubleClicked(item, 0);
    // runEnded may already have come during the emit; otherwise it is waited for.
    QVERIFY(!ended.isEmpty() || ended.wait(30000));
    // runEnded's first argument is true for a run that succeeded.
    QCOMPARE(ended.constFirst().at(0).toBool(), true);
    // What ran is SELECT * on the real name, quoted.
    QCOMPARE(sheet()->editor()->Text(), QStringLiteral("SELECT * FROM \"") + table + u'"');
    QCOMPARE(status(), QStringLiteral("0 records loaded."));

    // Completion shows the written-out form and puts the name in.
    sheet()->setSqlText(QStringLiteral("SELECT * FROM "));
    sheet()->editor()->setSelStart(14);
    sheet()->complete();
    QVERIFY(sheet()->editor()->isCompletionShown());
    auto *text = sheet()->editor()->findChild<QAbstractScrollArea *>();
    QVERIFY(text);
    // The typed quote and abc narrow the list to the table.
    QTest::keyClicks(text, QStringLiteral("\"abc"));
    QCOMPARE(sheet()->editor()->currentCompletion(), u'"' + shown + u'"');
    QTest::keyClick(text, Qt::Key_Return);
    QCOMPARE(sheet()->editor()->Text(), QStringLiteral("SELECT * FROM \"") + table + u'"');
}

// F5 on a batch: the first result in griQuery as ever, the next on a page of its own. SQLite
// read natively runs each statement of the text, as a server does.
void tst_QueryExecution::batchGivesResultPages()
{
    if (m_backend != QLatin1String("postgresql") && !DbAccess::Connection::nativeSqlite())
        QSKIP("the SQLite3 driver runs one statement at a time");
    sheet()->setSqlText(
        QStringLiteral("SELECT id FROM t WHERE id <= 3 ORDER BY id; SELECT 'two' AS x"));
    QVERIFY(testing::runQuery(m_main.get()));
    // The status reports the first result's rows.
    QCOMPARE(status(), QStringLiteral("3 records loaded."));
    QCOMPARE(sheet()->grid()->GetText(1, 3), QStringLiteral("3"));
    auto *tabs = sheet()->findChild<QTabBar *>(QStringLiteral("TabQuery"));
    // The four fixed tabs plus one for the second result.
    QCOMPARE(tabs->count(), 5);
    QCOMPARE(tabs->tabText(4), QStringLiteral("Result &2"));
    auto *second = sheet()->findChild<Grid *>(QStringLiteral("griResult_1"));
    QVERIFY(second);
    QCOMPARE(second->GetText(1, 1), QStringLiteral("two"));
    QCOMPARE(sheet()->fieldList()->topLevelItemCount(), 1); // griQuery's fields
    QCOMPARE(sheet()->fieldList()->topLevelItem(0)->text(0), QStringLiteral("id"));
}

void tst_QueryExecution::runStatementAtCursor_data()
{
    QTest::addColumn<int>("cursor"); // in "SELECT 1;\nSELECT 2;\nSELECT 3"
    QTest::addColumn<QString>("shown");
    // In "SELECT 1;\nSELECT 2;\nSELECT 3", 9 is the line break right after the first semicolon and
    // still picks the first statement, 14 falls in the second, which starts at 10, and 28 is the
    // end of the 28-character text.
    QTest::newRow("in the first") << 3 << "1";
    QTest::newRow("in the middle one") << 14 << "2";
    QTest::newRow("just after a semicolon") << 9 << "1";
    QTest::newRow("at the end") << 28 << "3";
}

void tst_QueryExecution::runStatementAtCursor()
{
    QFETCH(int, cursor);
    QFETCH(QString, shown);
    sheet()->setSqlText(QStringLiteral("SELECT 1;\nSELECT 2;\nSELECT 3"));
    sheet()->editor()->setSelStart(cursor);
    QSignalSpy ended(m_main.get(), &FrmMain::runEnded);
    m_main->activateWindow(); // the connect banner was the last window shown
    QVERIFY(QTest::qWaitForWindowActive(m_main.get()));
    sheet()->editor()->setFocus();
    QVERIFY(QApplication::focusWidget());
    // Ctrl+Return on the editor runs the statement at the cursor.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
    // The run ends in the event loop, so the spy waits for runEnded.
    QVERIFY(ended.wait(30000));
    QCOMPARE(ended.constFirst().at(0).toBool(), true);
    QCOMPARE(sheet()->grid()->GetText(1, 1), shown);
    auto *list = sheet()->findChild<QTreeWidget *>(QStringLiteral("lvwMensajes"));
    QVERIFY(list);
    QCOMPARE(list->topLevelItemCount(), 1);
    // One statement was sent; column 1 of its line holds that statement without its semicolon.
    QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("SELECT ") + shown);
    QCOMPARE(sheet()->sqlText(), QStringLiteral("SELECT 1;\nSELECT 2;\nSELECT 3")); // no line break
}

void tst_QueryExecution::lostConnection()
{
    if (m_backend != QLatin1String("postgresql"))
        QSKIP("the server ends the session here; a SQLite file has no server");
    sheet()->setSqlText(QStringLiteral("SELECT pg_backend_pid()"));
    QVERIFY(testing::runQuery(m_main.get()));
    // The session's server process id, taken from the first cell.
    const QString pid = sheet()->grid()->GetText(1, 1);
    QVERIFY(pid.toInt() > 0);
    // Another connection ends that session.
    QCOMPARE(
        testing::runStatements(
            m_connect, {qPrintable(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid))}),
        QString());

    // The next statement fails: the window says the connection is gone and offers to connect
    // again, and nothing else (no error box besides, nothing run again).
    kvn::Prompt::clearHistory();
    // Yes accepts the offer to connect again.
    m_prompts->queueAnswer(QStringLiteral("Yes"));
    sheet()->setSqlText(QStringLiteral("SELECT 1"));
    QVERIFY(!testing::runQuery(m_main.get()));
    const QList<kvn::PromptRecord> prompts = kvn::Prompt::history();
    // The lost-connection offer is the only prompt.
    QCOMPARE(prompts.size(), 1);
    QVERIFY2(
        prompts.at(0).text.startsWith(QLatin1String("The connection to the data source was lost")),
        qPrintable(prompts.at(0).text));
    QCOMPARE(prompts.at(0).buttons, QStringLiteral("Yes,No"));
    // Connecting again finishes in the background; the status says when it is done.
    QTRY_COMPARE_WITH_TIMEOUT(status(), QStringLiteral("Connected again."), 30000);
    // The failed statement is not run again on the new connection.
    QCOMPARE(sheet()->grid()->DataRowCnt(), 0);

    // The user runs it again: it works on the new connection.
    QVERIFY(testing::runQuery(m_main.get()));
    QCOMPARE(sheet()->grid()->GetText(1, 1), QStringLiteral("1"));
    QVERIFY(sheet()->grid()->GetText(1, 1) != pid);
}

// Opens its own connection, ends every other session on the same database, then polls for up to 10
// s until none is left; returns the error's text, or an empty string once they are gone.
QString tst_QueryExecution::endOtherSessions()
{
    const QString others = QStringLiteral(
        "FROM pg_stat_activity WHERE datname = current_database() AND pid <> pg_backend_pid()");
    DbAccess::Connection admin;
    if (!admin.Open(m_connect))
        return admin.lastError().Description();
    // The admin session leaves itself out through pg_backend_pid.
    admin.Execute(QStringLiteral("SELECT pg_terminate_backend(pid) ") + others);
    if (admin.lastError().isError())
        return admin.lastError().Description();
    const bool gone = QTest::qWaitFor(
        [&] {
            std::unique_ptr<DbAccess::Recordset> rs =
                admin.Execute(QStringLiteral("SELECT count(*) ") + others);
            // A readable row with a count of 0 means the other sessions are gone.
            return rs && !rs->Eof() && rs->Fields(0).Value().toInt() == 0;
        },
        10000);
    return gone ? QString() : QStringLiteral("the sessions did not end");
}

// The server ended the sessions: a table opened then in the schema lists says it is not
// readable and offers to connect again, and so does a double-click on that line; once connected
// again, the tables opened are read again on the new connection.
void tst_QueryExecution::schemaListsAfterLostConnection()
{
    if (m_backend != QLatin1String("postgresql"))
        QSKIP("the server ends the session here; a SQLite file has no server");
    QString error = testing::runStatements(
        m_connect,
        {"DROP TABLE IF EXISTS pane_a", "DROP TABLE IF EXISTS pane_b",
         "CREATE TABLE pane_a (a1 INTEGER)", "CREATE TABLE pane_b (b1 INTEGER, b2 TEXT)"});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Reopening the workbench makes the lists show pane_a and pane_b.
    testing::closeWorkbench(m_main); // the lists as they are now
    error = testing::openWorkbench(m_main, m_dataSource);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QTreeWidget *tables = sheet()->tableList();
    // Returns the one item with exactly that name, or null otherwise.
    const auto table = [tables](const char *name) -> QTreeWidgetItem * {
        const QList<QTreeWidgetItem *> found =
            tables->findItems(QString::fromLatin1(name), Qt::MatchExactly);
        return found.size() == 1 ? found.first() : nullptr;
    };
    // The first child's text, or empty before any child has been read.
    const auto firstLine = [](QTreeWidgetItem *item) {
        return item->childCount() > 0 ? item->child(0)->text(0) : QString();
    };
    QTreeWidgetItem *a = table("pane_a");
    QTreeWidgetItem *b = table("pane_b");
    QVERIFY(a && b);
    // pane_a is read on the first connection, before it is lost.
    a->setExpanded(true);
    QTRY_COMPARE_WITH_TIMEOUT(firstLine(a), QStringLiteral("Columns (1)"), 30000);

    error = endOtherSessions();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    kvn::Prompt::clearHistory();
    // No declines connecting again.
    m_prompts->queueAnswer(QStringLiteral("No"));
    b->setExpanded(true);
    // Expanding pane_b on the lost connection gives a Not readable line, with text in column 1.
    QTRY_COMPARE_WITH_TIMEOUT(firstLine(b), QStringLiteral("Not readable"), 30000);
    QTreeWidgetItem *notReadable = b->child(0);
    QVERIFY(!notReadable->text(1).isEmpty());
    QCOMPARE(kvn::Prompt::history().size(), 1);
    const kvn::PromptRecord offer = kvn::Prompt::history().constFirst();
    QVERIFY2(offer.text.startsWith(QLatin1String("The connection to the data source was lost")),
             qPrintable(offer.text));
    QCOMPARE(offer.buttons, QStringLiteral("Yes,No"));
    QCOMPARE(firstLine(b), QStringLiteral("Not readable")); // No: left as it is

    // Changed meanwhile: reading it again shows the change.
    error = testing::runStatements(m_connect, {"ALTER TABLE pane_a ADD COLUMN a2 INTEGER"});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    m_prompts->queueAnswer(QStringLiteral("Yes"));
    // A double-click on the Not readable line offers to connect again; Yes takes the offer.
    emit tables->itemDoubleClicked(notReadable, 0);
    QCOMPARE(kvn::Prompt::history().size(), 2);
    QVERIFY2(kvn::Prompt::history().constLast().text.startsWith(
                 QLatin1String("The connection to the data source was lost")),
             qPrintable(kvn::Prompt::history().constLast().text));
    QTRY_COMPARE_WITH_TIMEOUT(status(), QStringLiteral("Connected again."), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(firstLine(b), QStringLiteral("Columns (2)"), 30000);
    // pane_a, read before the loss, is read again too and now shows the added column.
    QTRY_COMPARE_WITH_TIMEOUT(firstLine(a), QStringLiteral("Columns (2)"), 30000);
    QCOMPARE(b->child(0)->child(1)->text(0), QStringLiteral("b2"));
    QVERIFY(a->isExpanded() && b->isExpanded());
    // No further prompt follows the reconnect.
    QCOMPARE(kvn::Prompt::history().size(), 2);

    // The sheet's own connection is back too.
    sheet()->setSqlText(QStringLiteral("SELECT 7"));
    QVERIFY(testing::runQuery(m_main.get()));
    QCOMPARE(sheet()->grid()->GetText(1, 1), QStringLiteral("7"));
}

// A Commit whose connection the server ended says that the uncommitted changes are lost, and the
// transaction is over in the window.
void tst_QueryExecution::commitOnLostConnection()
{
    if (m_backend != QLatin1String("postgresql"))
        QSKIP("the server ends the session here; a SQLite file has no server");
    m_main->button(QStringLiteral("cmdIniTrx"))->trigger();
    QVERIFY(dataSources().entry(1).InTransaction);
    sheet()->setSqlText(QStringLiteral("UPDATE t SET name = 'lost' WHERE id = 3"));
    m_prompts->queueAnswer(QStringLiteral("Yes")); // the critical command
    m_prompts->queueAnswer(QStringLiteral("No"));  // "SQL Query returns records"
    QVERIFY(testing::runQuery(m_main.get()));

    // Ends the workbench's session while the transaction is open.
    const QString error = endOtherSessions();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    kvn::Prompt::clearHistory();
    m_prompts->queueAnswer(QStringLiteral("Yes")); // "Confirma finalizar transacción activa."
    m_main->button(QStringLiteral("cmdFinTrx"))->trigger();
    const QList<kvn::PromptRecord> prompts = kvn::Prompt::history();
    // Two prompts: the commit question and the error.
    QCOMPARE(prompts.size(), 2);
    const kvn::PromptRecord &said = prompts.constLast();
    QCOMPARE(said.icon, QStringLiteral("critical"));
    QVERIFY2(said.text.startsWith(QLatin1String("CommitTransaction : ")) &&
                 said.text.endsWith(QLatin1String("The connection to the data source was lost: "
                                                  "the uncommitted changes are lost.")),
             qPrintable(said.text));
    // The window treats the transaction as over: Begin is enabled, Commit and Rollback are not.
    QVERIFY(!dataSources().entry(1).InTransaction);
    QVERIFY(m_main->button(QStringLiteral("cmdIniTrx"))->isEnabled());
    QVERIFY(!m_main->button(QStringLiteral("cmdFinTrx"))->isEnabled());
    QVERIFY(!m_main->button(QStringLiteral("cmdRollTrx"))->isEnabled());

    // A separate connection finds no 'lost' row, so the UPDATE was never committed.
    DbAccess::Connection check;
    QVERIFY2(check.Open(m_connect), qPrintable(check.lastError().Description()));
    std::unique_ptr<DbAccess::Recordset> rows =
        check.Execute(QStringLiteral("SELECT COUNT(*) FROM t WHERE name = 'lost'"));
    QVERIFY(rows && !rows->Eof());
    QCOMPARE(rows->Fields(0).Value().toInt(), 0);
}

QTEST_MAIN(tst_QueryExecution)
#include "tst_queryexecution.moc"
