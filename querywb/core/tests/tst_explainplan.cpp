// Plans read from what a real SQLite3 ODBC database and the PostgreSQL server the test command
// starts give for EXPLAIN.
#include "explainplan.h"

#include "gridmodel.h"
#include "queryrun.h"

#include "connection.h"
#include "dberror.h"
#include "recordset.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace tavolo;

namespace {

// Every step of a plan, depth first, indented two blanks a level.
void flatten(const QList<PlanNode> &nodes, int depth, QStringList *out)
{
    for (const PlanNode &n : nodes) {
        // Two blanks per level let the test spot a nested step by looking for a line break
        // followed by two blanks.
        out->append(QString(depth * 2, QLatin1Char(' ')) + n.step);
        flatten(n.children, depth + 1, out);
    }
}

} // namespace

class tst_ExplainPlan : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase_data();
    void init();
    void planOfAStatement();
    void notAPlan();

private:
    // Holds the SQLite database file for the life of the test object.
    QTemporaryDir m_dir;
    DbAccess::Connection m_connection;
    // Names the backend m_connection is open on. It is empty until the first init, so the first
    // call always connects.
    QString m_backend;
};

void tst_ExplainPlan::initTestCase_data()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite3") << QStringLiteral("sqlite3");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

void tst_ExplainPlan::init()
{
    QFETCH_GLOBAL(QString, backend);
    // init runs before each test function for each backend row. It reopens the connection only
    // when the backend differs from the one already open.
    if (backend == m_backend)
        return;
    QString connect =
        QStringLiteral("DRIVER=SQLite3;Database=%1").arg(m_dir.filePath(QStringLiteral("plan.db")));
    if (backend == QLatin1String("postgresql")) {
        // The PostgreSQL connect string comes from the environment. Without it the row is skipped
        // rather than failed.
        connect = qEnvironmentVariable("HALVERA_TEST_PG_CONNECT");
        if (connect.isEmpty())
            QSKIP("HALVERA_TEST_PG_CONNECT is not set: no PostgreSQL server to test against");
    }
    // Closing first lets the same connection object switch from one backend to the other.
    m_connection.Close();
    QVERIFY2(m_connection.Open(connect), qPrintable(m_connection.lastError().Description()));
    m_backend = backend;
    // Dropping ep_b then ep_a and re-creating both gives each backend the same empty tables. Every
    // step must succeed.
    for (const char *sql : {"DROP TABLE IF EXISTS ep_b", "DROP TABLE IF EXISTS ep_a",
                            "CREATE TABLE ep_a (id INTEGER PRIMARY KEY, name VARCHAR(20))",
                            "CREATE TABLE ep_b (id INTEGER PRIMARY KEY, a_id INTEGER)"}) {
        m_connection.Execute(QLatin1String(sql));
        QVERIFY2(!m_connection.lastError().isError(),
                 qPrintable(m_connection.lastError().Description()));
    }
}

void tst_ExplainPlan::planOfAStatement()
{
    // The plan kind is chosen from the server's reported name, so this also checks that mapping
    // for each backend.
    const PlanKind kind = planKind(m_connection.dbmsName());
    QCOMPARE(kind,
             m_backend == QLatin1String("postgresql") ? PlanKind::PostgreSql : PlanKind::Sqlite);
    GridModel result;
    QueryRun run;
    QSignalSpy finished(&run, &QueryRun::finished);
    // The EXPLAIN text runs as an ordinary row query into result. readPlan then parses the grid,
    // not the connection.
    QVERIFY(
        run.start(&m_connection,
                  explainStatement(kind, QStringLiteral("SELECT name FROM ep_a WHERE id IN "
                                                        "(SELECT a_id FROM ep_b WHERE id > 3)")),
                  &result, QueryRun::Mode::Rows, 0));
    // Waits up to 30 seconds for finished. On timeout the run's error text is shown.
    QVERIFY2(finished.wait(30000), qPrintable(run.errorText()));
    QString error;
    const QList<PlanNode> plan = readPlan(kind, result, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QStringList steps;
    flatten(plan, 0, &steps);
    const QString shown = steps.join(u'\n');
    // Both tables are read, one of them below another step.
    QVERIFY2(shown.contains(QLatin1String("ep_a")) && shown.contains(QLatin1String("ep_b")),
             qPrintable(shown));
    // A line break followed by two blanks means at least one step sits a level below another.
    QVERIFY2(shown.contains(QLatin1String("\n  ")), qPrintable(shown));
    if (kind == PlanKind::PostgreSql) {
        QCOMPARE(plan.size(), 1);
        // A PostgreSQL plan has a single root whose cost is a start..total pair, such as
        // 0.00..35.50, and whose row estimate is above zero.
        QVERIFY2(QRegularExpression(QStringLiteral("^[0-9.]+\\.\\.[0-9.]+$"))
                     .match(plan.first().cost)
                     .hasMatch(),
                 qPrintable(plan.first().cost));
        QVERIFY(plan.first().rows.toDouble() > 0);
        QVERIFY2(shown.contains(QLatin1String(" on ep_b")), qPrintable(shown));
    }
}

void tst_ExplainPlan::notAPlan()
{
    GridModel result;
    // A one-column grid with one non-JSON row, which neither the PostgreSQL nor the SQLite reader
    // accepts.
    result.setMaxCols(1);
    result.appendRow({QStringLiteral("not json")});
    result.flushAppended();
    QString error;
    QVERIFY(readPlan(PlanKind::PostgreSql, result, &error).isEmpty());
    QVERIFY(error.startsWith(QLatin1String("The plan is not in the form expected")));
    QVERIFY(readPlan(PlanKind::Sqlite, result, &error).isEmpty());
    QVERIFY(!error.isEmpty());
    // PlanKind::None reads nothing. An unrecognised server name maps to it, and its EXPLAIN text
    // is empty, so nothing would be run.
    QVERIFY(readPlan(PlanKind::None, result, &error).isEmpty());
    QCOMPARE(planKind(QStringLiteral("Microsoft SQL Server")), PlanKind::None);
    QVERIFY(explainStatement(PlanKind::None, QStringLiteral("SELECT 1")).isEmpty());
}

QTEST_GUILESS_MAIN(tst_ExplainPlan)
#include "tst_explainplan.moc"
