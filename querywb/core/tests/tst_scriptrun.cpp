// Scripts without a window: a real SQLite3 ODBC database and the PostgreSQL server the test
// command starts.
#include "scriptrun.h"

#include "gridmodel.h"

#include "connection.h"
#include "dberror.h"
#include "recordset.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace tavolo;

class tst_ScriptRun : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase_data();
    void init();
    void fiveStatements();
    void failingStatement_data();
    void failingStatement();
    void notConfirmedEndsTheScript();
    void functionBodyKeptWhole();
    void parametersBound();

private:
    /** Runs @p script to its end. @return false when it did not end within a minute. */
    bool run(ScriptRun &script, const QString &text, bool goOn = false,
             ScriptRun::Confirm confirm = {});

    QTemporaryDir m_dir;
    DbAccess::Connection m_connection;
    GridModel m_grid;
    QString m_backend;
    bool m_postgres = false;
};

void tst_ScriptRun::initTestCase_data()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite3") << QStringLiteral("sqlite3");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

void tst_ScriptRun::init()
{
    QFETCH_GLOBAL(QString, backend);
    if (backend != m_backend) {
        const bool postgres = backend == QLatin1String("postgresql");
        QString connect = QStringLiteral("DRIVER=SQLite3;Database=%1")
                              .arg(m_dir.filePath(QStringLiteral("script.db")));
        if (postgres) {
            connect = qEnvironmentVariable("HALVERA_TEST_PG_CONNECT");
            if (connect.isEmpty())
                QSKIP("HALVERA_TEST_PG_CONNECT is not set: no PostgreSQL server to test against");
        }
        m_connection.Close();
        QVERIFY2(m_connection.Open(connect), qPrintable(m_connection.lastError().Description()));
        m_backend = backend;
        m_postgres = postgres;
    }
    m_connection.Execute(QStringLiteral("DROP TABLE IF EXISTS s5"));
    QVERIFY(!m_connection.lastError().isError());
}

bool tst_ScriptRun::run(ScriptRun &script, const QString &text, bool goOn,
                        ScriptRun::Confirm confirm)
{
    QSignalSpy finished(&script, &ScriptRun::finished);
    if (!script.start(&m_connection, splitScript(text), &m_grid, 0, goOn, std::move(confirm)))
        return false;
    return finished.wait(60000);
}

void tst_ScriptRun::fiveStatements()
{
    ScriptRun script;
    QSignalSpy started(&script, &ScriptRun::resultStarted);
    QVERIFY(run(script, QStringLiteral("CREATE TABLE s5 (a INTEGER, b VARCHAR(10));\n"
                                       "INSERT INTO s5 VALUES (1, 'x'), (2, 'y'), (3, 'z');\n"
                                       "SELECT a, b FROM s5 ORDER BY a;\n"
                                       "UPDATE s5 SET b = 'w' WHERE a >= 2;\n"
                                       "SELECT count(*) FROM s5 WHERE b = 'w'")));
    QVERIFY(script.succeeded());
    const QList<StatementReport> r = script.reports();
    QCOMPARE(r.size(), 5);
    QCOMPARE(r.at(0).firstLine, QStringLiteral("CREATE TABLE s5 (a INTEGER, b VARCHAR(10))"));
    QCOMPARE(r.at(4).line, 5);
    QCOMPARE(r.at(1).rowsAffected, 3);
    QCOMPARE(r.at(2).rowsReturned, 3);
    QCOMPARE(r.at(3).rowsAffected, 2);
    QCOMPARE(r.at(4).rowsReturned, 1);
    for (int i : {0, 1, 3})
        QCOMPARE(r.at(i).rowsReturned, -1);
    QCOMPARE(r.at(2).result, 0);
    QCOMPARE(r.at(4).result, 1);
    for (const StatementReport &report : r) {
        QVERIFY2(report.error.isEmpty(), qPrintable(report.error));
        QVERIFY(report.elapsedMs >= 0 && report.elapsedMs <= script.elapsedMs());
    }
    // The first result is in the grid given, the second in one of the script's own.
    QCOMPARE(started.size(), 2);
    QCOMPARE(script.resultCount(), 2);
    QCOMPARE(script.result(0), &m_grid);
    QCOMPARE(m_grid.DataRowCnt(), 3);
    QCOMPARE(m_grid.text(2, 3), QStringLiteral("z"));
    QVERIFY(script.result(1) != &m_grid);
    QCOMPARE(script.result(1)->text(1, 1), QStringLiteral("2"));
}

void tst_ScriptRun::failingStatement_data()
{
    QTest::addColumn<bool>("goOn");
    QTest::newRow("stops the script") << false;
    QTest::newRow("goes on when told") << true;
}

void tst_ScriptRun::failingStatement()
{
    QFETCH(bool, goOn);
    ScriptRun script;
    QVERIFY(run(script,
                QStringLiteral("CREATE TABLE s5 (a INTEGER); INSERT INTO s5 VALUES (1);"
                               "SELECT x FROM no_such_table; INSERT INTO s5 VALUES (2);"
                               "SELECT count(*) FROM s5"),
                goOn));
    QVERIFY(!script.succeeded());
    const QList<StatementReport> r = script.reports();
    QCOMPARE(r.size(), goOn ? 5 : 3);
    QVERIFY2(r.at(2).error.contains(QLatin1String("no_such_table")), qPrintable(r.at(2).error));
    QCOMPARE(r.at(2).sqlState.size(), 5);
    if (m_postgres)
        QCOMPARE(r.at(2).sqlState, QStringLiteral("42P01"));
    if (goOn) {
        QCOMPARE(r.at(3).rowsAffected, 1);
        QCOMPARE(script.result(0)->text(1, 1), QStringLiteral("2"));
    } else {
        QCOMPARE(script.resultCount(), 0);
    }
}

void tst_ScriptRun::notConfirmedEndsTheScript()
{
    ScriptRun script;
    QStringList asked;
    QVERIFY(run(script, QStringLiteral("CREATE TABLE s5 (a INTEGER); DROP TABLE s5; SELECT 1"),
                false, [&asked](const ScriptStatement &s) {
                    asked.append(s.text);
                    return !s.text.startsWith(QLatin1String("DROP"));
                }));
    QCOMPARE(asked, (QStringList{QStringLiteral("CREATE TABLE s5 (a INTEGER)"),
                                 QStringLiteral("DROP TABLE s5")}));
    QCOMPARE(script.reports().size(), 2);
    QVERIFY(!script.reports().at(1).error.isEmpty());
    // Not sent: the table is still there.
    QVERIFY(m_connection.Execute(QStringLiteral("SELECT count(*) FROM s5")));
}

void tst_ScriptRun::functionBodyKeptWhole()
{
    if (!m_postgres)
        QSKIP("dollar-quoted function bodies are PostgreSQL's");
    ScriptRun script;
    QVERIFY(
        run(script,
            QStringLiteral("CREATE OR REPLACE FUNCTION tst_twice(x integer) RETURNS integer AS $$\n"
                           "DECLARE y integer;\nBEGIN\n  y := x * 2;\n  RETURN y;\nEND;\n"
                           "$$ LANGUAGE plpgsql;\n"
                           "SELECT tst_twice(21);\n"
                           "DROP FUNCTION tst_twice(integer)")));
    QVERIFY(script.succeeded());
    QCOMPARE(script.reports().size(), 3);
    QCOMPARE(m_grid.text(1, 1), QStringLiteral("42"));
}

// Named and positional markers get their values bound: NULL, text with quotes, numbers as text
// the database converts. A name used twice has one value.
void tst_ScriptRun::parametersBound()
{
    QList<ScriptStatement> statements = splitScript(
        QStringLiteral("CREATE TABLE s5 (a INTEGER, b VARCHAR(40));\n"
                       "INSERT INTO s5 VALUES (:a, :b);\n"
                       "INSERT INTO s5 VALUES (? + 1, ?);\n"
                       "SELECT a, b, CASE WHEN b IS NULL THEN 'null' ELSE 'text' END FROM s5 "
                       "WHERE a >= :a AND a <= :a + 1 ORDER BY a"));
    QCOMPARE(statements.size(), 4);
    const QString quoted = QStringLiteral("it's \"x\"'; --");
    const QHash<QString, QVariant> values{{QStringLiteral(":a"), QStringLiteral("41")},
                                          {QStringLiteral(":b"), quoted},
                                          {QStringLiteral("?1"), QStringLiteral("41")},
                                          {QStringLiteral("?2"), QVariant()}};
    for (ScriptStatement &statement : statements)
        statement.parameters = parameterValues(findParameters(statement.text), values);
    ScriptRun script;
    QSignalSpy finished(&script, &ScriptRun::finished);
    QVERIFY(script.start(&m_connection, statements, &m_grid, 0, false));
    QVERIFY(finished.wait(60000));
    for (const StatementReport &report : script.reports())
        QVERIFY2(report.error.isEmpty(), qPrintable(report.error));
    QCOMPARE(script.reports().size(), 4);
    QCOMPARE(script.reports().at(2).rowsAffected, 1);
    QCOMPARE(m_grid.DataRowCnt(), 2);
    QCOMPARE(m_grid.text(1, 1), QStringLiteral("41"));
    QCOMPARE(m_grid.text(2, 1), quoted);
    QCOMPARE(m_grid.text(3, 1), QStringLiteral("text"));
    QCOMPARE(m_grid.text(1, 2), QStringLiteral("42"));
    QCOMPARE(m_grid.text(3, 2), QStringLiteral("null"));
}

QTEST_GUILESS_MAIN(tst_ScriptRun)
#include "tst_scriptrun.moc"
