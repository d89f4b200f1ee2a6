#include "datasourcetable.h"
#include "frmmain.h"
#include "frmquery.h"
#include "grid.h"
#include "mconexiones.h"
#include "tavolosettings.h"

#include "connection.h"
#include "dberror.h"
#include "kvncodeeditor.h"
#include "kvnprompt.h"
#include "recordset.h"

#include <QAction>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace tavolo;

class tst_QueryExecution : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void selects_data();
    void selects();
    void statementWithoutRows();
    void databaseError();
    void criticalCommandDeclined();
    void refusals();
    void transactions();

private:
    QString status() const;
    FrmQuery *sheet() const { return m_main->activeSheet(); }
    QTemporaryDir m_dir;
    QString m_connect;
    std::unique_ptr<FrmMain> m_main;
    kvn::ScriptedPromptBackend *m_prompts = nullptr;
};

QString tst_QueryExecution::status() const
{
    return sheet()->findChild<QLabel *>(QStringLiteral("staQuery_2"))->text();
}

void tst_QueryExecution::initTestCase()
{
    m_connect =
        QStringLiteral("DRIVER=SQLite3;Database=%1").arg(m_dir.filePath(QStringLiteral("run.db")));
    DbAccess::Connection c;
    QVERIFY(c.Open(m_connect));
    for (const char *sql :
         {"CREATE TABLE t (id INTEGER, name VARCHAR(20), note TEXT)",
          "INSERT INTO t SELECT i, 'n' || i, CASE WHEN i % 2 = 0 THEN NULL ELSE '' END FROM "
          "(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 150) "
          "SELECT i FROM n)"}) {
        c.Execute(QString::fromLatin1(sql));
        QVERIFY2(!c.lastError().isError(), qPrintable(c.lastError().Description()));
    }
}

void tst_QueryExecution::init()
{
    qputenv("TAVOLO_HOME", m_dir.path().toLocal8Bit());
    settings() = Settings();
    m_prompts = kvn::Prompt::useScripted();
    kvn::Prompt::clearHistory();
    readStartupSettings(settings());
    m_main = std::make_unique<FrmMain>();
    m_main->show();
    m_main->load();
    QVERIFY(NewConection(m_main.get(), m_connect, 1, {}, {}, {}, {}));
    RefreshSheetChoosers(m_main.get()); // as the connect dialog does after a connection
}

void tst_QueryExecution::cleanup()
{
    for (int n = 1; n <= dataSources().count(); ++n) {
        if (!dataSources().entry(n).Free)
            dataSources().release(n);
    }
    m_main->Quitting = true;
    m_main.reset();
}

void tst_QueryExecution::selects_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::newRow("no rows: no columns") << "SELECT id, name FROM t WHERE id < 0" << 0 << 1;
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
    QVERIFY(m_main->EjecutaQuery());
    QCOMPARE(status(), QStringLiteral("%1 records loaded.").arg(rows));
    Grid *grid = sheet()->grid();
    QCOMPARE(grid->DataRowCnt(), rows);
    QCOMPARE(grid->MaxRows(), rows == 0 ? 1 : rows);
    QCOMPARE(grid->MaxCols(), columns);
    QCOMPARE(sheet()->fieldList()->topLevelItemCount(), rows == 0 ? 0 : columns);
    if (rows >= 2 && columns == 3) {
        QCOMPARE(grid->GetText(3, 1), QString());              // an empty text
        QCOMPARE(grid->GetText(3, 2), QStringLiteral("NULL")); // a NULL
        QCOMPARE(grid->GetText(2, 0), QStringLiteral("name"));
    }
    // The run leaves the window as it found it.
    QVERIFY(!m_main->m_Ejecutando);
    QVERIFY(m_main->button(QStringLiteral("cmdSalir"))->isEnabled());
    QVERIFY(!m_main->button(QStringLiteral("cmdQStop"))->isEnabled());
    QVERIFY(sheet()->editor()->isEnabled());
    QVERIFY(!QApplication::overrideCursor());
}

void tst_QueryExecution::statementWithoutRows()
{
    sheet()->setSqlText(QStringLiteral("UPDATE t SET name = 'x' WHERE id = 1"));
    m_prompts->queueAnswer(QStringLiteral("Yes")); // the critical-command question
    m_prompts->queueAnswer(QStringLiteral("No"));  // "SQL Query returns records"
    QVERIFY(m_main->EjecutaQuery());
    const QList<kvn::PromptRecord> prompts = kvn::Prompt::history();
    QCOMPARE(prompts.size(), 3);
    QCOMPARE(prompts.at(0).text,
             QStringLiteral("Confirma ejecutar este comando crítico definido."));
    QCOMPARE(prompts.at(1).text, QStringLiteral("SQL Query returns records"));
    QCOMPARE(prompts.at(2).text, QStringLiteral("SQL Query executed successful!"));
    QCOMPARE(prompts.at(2).icon, QStringLiteral("information"));
    QCOMPARE(status(), QStringLiteral("Ready."));
    sheet()->setSqlText(QStringLiteral("SELECT name FROM t WHERE id = 1"));
    QVERIFY(m_main->EjecutaQuery());
    QCOMPARE(sheet()->grid()->GetText(1, 1), QStringLiteral("x"));
}

void tst_QueryExecution::databaseError()
{
    sheet()->setSqlText(QStringLiteral("SELECT * FROM no_such_table"));
    QVERIFY(!m_main->EjecutaQuery());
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
    m_prompts->queueAnswer(QStringLiteral("No"));
    QVERIFY(!m_main->EjecutaQuery());
    QCOMPARE(sheet()->grid()->DataRowCnt(), 0);
    sheet()->setSqlText(QStringLiteral("SELECT COUNT(*) FROM t"));
    QVERIFY(m_main->EjecutaQuery());
    QCOMPARE(sheet()->grid()->GetText(1, 1), QStringLiteral("150")); // nothing was deleted
}

void tst_QueryExecution::refusals()
{
    sheet()->setSqlText(QStringLiteral("   \n  "));
    QVERIFY(!m_main->EjecutaQuery());
    QCOMPARE(kvn::Prompt::history().constLast().text,
             QStringLiteral("You must write a SQL Query."));
    m_main->m_Ejecutando = true; // a run is going on: nothing happens, nothing is asked
    kvn::Prompt::clearHistory();
    sheet()->setSqlText(QStringLiteral("SELECT 1"));
    QVERIFY(!m_main->EjecutaQuery());
    QVERIFY(kvn::Prompt::history().isEmpty());
    m_main->m_Ejecutando = false;
}

void tst_QueryExecution::transactions()
{
    const auto count = [this] {
        sheet()->setSqlText(QStringLiteral("SELECT COUNT(*) FROM t WHERE name = 'tx'"));
        return m_main->EjecutaQuery() ? sheet()->grid()->GetText(1, 1) : QString();
    };
    const auto update = [this] {
        sheet()->setSqlText(QStringLiteral("UPDATE t SET name = 'tx' WHERE id = 2"));
        m_prompts->queueAnswer(QStringLiteral("Yes"));
        m_prompts->queueAnswer(QStringLiteral("No"));
        return m_main->EjecutaQuery();
    };
    QAction *begin = m_main->button(QStringLiteral("cmdIniTrx"));
    begin->trigger();
    QVERIFY(dataSources().entry(1).InTransaction);
    QVERIFY(!begin->isEnabled());
    QVERIFY(update());
    QCOMPARE(count(), QStringLiteral("1"));
    m_prompts->queueAnswer(QStringLiteral("Yes"));
    m_main->button(QStringLiteral("cmdRollTrx"))->trigger();
    QCOMPARE(kvn::Prompt::history().constLast().text,
             QStringLiteral("Confirma cancelar transacción activa."));
    QVERIFY(!dataSources().entry(1).InTransaction);
    QCOMPARE(count(), QStringLiteral("0")); // really undone

    begin->trigger();
    QVERIFY(update());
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

QTEST_MAIN(tst_QueryExecution)
#include "tst_queryexecution.moc"
