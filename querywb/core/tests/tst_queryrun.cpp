// A query run without a window: a real SQLite3 ODBC database and the PostgreSQL server the
// test command starts, driven only by the event loop.
#include "queryrun.h"

#include "gridmodel.h"

#include "connection.h"
#include "dberror.h"
#include "recordset.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace tavolo;

namespace {

// Rows put into qr; enough that a load spans many rowsReady signals and event-loop turns.
constexpr int kRows = 30000;

// Makes every signal of a run countable and keeps their order.
struct Watch
{
    // Each signal appends one letter to order, but rowsReady adds r only when the last letter is
    // not already r. For example, started, columnsReady, three rowsReady and finished give scrF.
    explicit Watch(QueryRun *run)
    {
        QObject::connect(run, &QueryRun::started, [this] { order += QLatin1Char('s'); });
        QObject::connect(run, &QueryRun::columnsReady, [this] { order += QLatin1Char('c'); });
        QObject::connect(run, &QueryRun::rowsReady, [this](qint64 rows) {
            if (!order.endsWith(QLatin1Char('r')))
                order += QLatin1Char('r');
            // rowsReady carries the running total, so rising stays true only while each count
            // exceeds the one before; a repeated or falling count clears it for good.
            rising = rising && rows > lastRows;
            lastRows = rows;
            ++rowSignals;
        });
        QObject::connect(run, &QueryRun::finished, [this] { order += QLatin1Char('F'); });
        QObject::connect(run, &QueryRun::failed, [this](const DbAccess::DbError &error) {
            order += QLatin1Char('E');
            // The SQLSTATE is kept for the time-out check.
            sqlState = error.SQLState();
        });
        QObject::connect(run, &QueryRun::cancelled, [this] { order += QLatin1Char('C'); });
    }
    // A run has ended once its last letter is one of the three final signals; the QTRY loops poll
    // this.
    bool ended() const
    {
        return order.endsWith(QLatin1Char('F')) || order.endsWith(QLatin1Char('E')) ||
               order.endsWith(QLatin1Char('C'));
    }

    QString
        order; // s started, c columns, r rows (once per stretch), F finished, E failed, C cancelled
    qint64 lastRows = 0;
    bool rising = true;
    int rowSignals = 0;
    QString sqlState;
};

} // namespace

class tst_QueryRun : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase_data();
    void init();
    void loadsWhileTheEventLoopRuns();
    void outcomes_data();
    void outcomes();
    void stopKeepsRowsLoaded();
    void severalResults();
    void cancelAndTimeOut_data();
    void cancelAndTimeOut();
    void cannotStart();

private:
    QString longStatement() const;

    QTemporaryDir m_dir;
    // One connection serves every test function and is reopened only when the backend changes.
    DbAccess::Connection m_connection;
    // Empty at first, so the first init always opens a connection.
    QString m_backend;
    bool m_postgres = false;
};

// Every test function runs once per row here, on SQLite and then on PostgreSQL.
void tst_QueryRun::initTestCase_data()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite3") << QStringLiteral("sqlite3");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

void tst_QueryRun::init()
{
    QFETCH_GLOBAL(QString, backend);
    if (backend == m_backend)
        return; // each test function runs for every backend in turn: switch when it changes
    const bool postgres = backend == QLatin1String("postgresql");
    QString connect;
    if (postgres) {
        // The PostgreSQL connection string comes from the environment; without it, each test on
        // that backend is skipped.
        connect = qEnvironmentVariable("HALVERA_TEST_PG_CONNECT");
        if (connect.isEmpty())
            QSKIP("HALVERA_TEST_PG_CONNECT is not set: no PostgreSQL server to test against");
    } else {
        connect = QStringLiteral("DRIVER=SQLite3;Database=%1")
                      .arg(m_dir.filePath(QStringLiteral("run.db")));
    }
    // Closing first means a backend switch drops the previous connection before opening the next.
    m_connection.Close();
    QVERIFY2(m_connection.Open(connect), qPrintable(m_connection.lastError().Description()));
    // The table is dropped, created and filled with kRows rows. Ids run from 1 to kRows, name is n
    // followed by the id, and note is NULL on even ids and x on odd ones; the same text runs on
    // both backends.
    for (const QString &sql :
         {QStringLiteral("DROP TABLE IF EXISTS qr"),
          QStringLiteral("CREATE TABLE qr (id INTEGER, name VARCHAR(20), note TEXT)"),
          QStringLiteral("INSERT INTO qr SELECT i, 'n' || i, CASE WHEN i % 2 = 0 THEN NULL "
                         "ELSE 'x' END FROM (WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT "
                         "i + 1 FROM n WHERE i < %1) SELECT i FROM n) AS s")
              .arg(kRows)}) {
        m_connection.Execute(sql);
        QVERIFY2(!m_connection.lastError().isError(),
                 qPrintable(m_connection.lastError().Description()));
    }
    // The backend is recorded only after setup succeeds, so a failed setup is retried by the next
    // test's init.
    m_backend = backend;
    m_postgres = postgres;
}

QString tst_QueryRun::longStatement() const
{
    // Seconds of work before the first row on either backend.
    return m_postgres ? QStringLiteral("SELECT pg_sleep(30)")
                      : QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                       "FROM n WHERE i < 1000000000) SELECT count(*) FROM n");
}

void tst_QueryRun::loadsWhileTheEventLoopRuns()
{
    GridModel grid;
    grid.setMaxRows(1); // as a cleared grid is
    grid.setMaxCols(1);
    QueryRun run;
    Watch watch(&run);
    // A timer of the owner's thread keeps firing while the rows load: nothing waits.
    int ticks = 0;
    QTimer tick;
    connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
    // An interval of 0 fires on every pass of the event loop, so ticks counts loop turns.
    tick.start(0);
    // The last argument is the time-out that cancelAndTimeOut sets to 1 to force a failure.
    QVERIFY(run.start(&m_connection, QStringLiteral("SELECT id, name, note FROM qr ORDER BY id"),
                      &grid, QueryRun::Mode::Rows, 0));
    QVERIFY(run.isRunning());
    QCOMPARE(watch.order, QStringLiteral("s")); // the rest comes from the event loop
    // QTRY keeps processing events while it polls, and that is what delivers the remaining
    // signals.
    QTRY_VERIFY_WITH_TIMEOUT(watch.ended(), 60000);
    tick.stop();
    QCOMPARE(watch.order, QStringLiteral("scrF"));
    QCOMPARE(run.outcome(), QueryRun::Outcome::Loaded);
    QVERIFY(watch.rising);
    QCOMPARE(watch.lastRows, qint64(kRows));
    // More ticks than row signals shows the loop turned between deliveries, rather than being held
    // for the whole load.
    QVERIFY2(ticks > watch.rowSignals, qPrintable(QString::number(ticks)));
    QCOMPARE(run.rowsLoaded(), qint64(kRows));
    QCOMPARE(grid.DataRowCnt(), kRows);
    // text takes the column, then the row, both counted from 1; column 1 of row kRows holds the id
    // kRows.
    QCOMPARE(grid.text(1, kRows), QString::number(kRows));
    QCOMPARE(grid.text(2, 1), QStringLiteral("n1"));
    // Row 2 has an even id, so its note is NULL and the grid shows the word NULL.
    QCOMPARE(grid.text(3, 2), QStringLiteral("NULL"));
    QCOMPARE(run.fieldNames(),
             (QStringList{QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("note")}));
    QCOMPARE(run.fieldInfo().size(), 3);
    QVERIFY(run.elapsedMs() >= 0);
    QVERIFY(!run.isRunning());
}

void tst_QueryRun::outcomes_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("order");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<qint64>("affected"); // -2: not checked
    const int rows = int(QueryRun::Mode::Rows);
    const int command = int(QueryRun::Mode::Command);
    QTest::newRow("row set without rows")
        << QStringLiteral("SELECT id FROM qr WHERE id < 0") << rows << QStringLiteral("sF")
        << int(QueryRun::Outcome::Loaded) << qint64(-2);
    QTest::newRow("change as a command")
        << QStringLiteral("UPDATE qr SET note = 'y' WHERE id <= 3") << command
        << QStringLiteral("sF") << int(QueryRun::Outcome::NoRowSet) << qint64(3);
    QTest::newRow("change touching no row")
        << QStringLiteral("DELETE FROM qr WHERE id < 0") << command << QStringLiteral("sF")
        << int(QueryRun::Outcome::NoRowSet) << qint64(0);
    // In Command mode the rows of a SELECT are read and dropped: the outcome is Loaded, with no
    // columns or rows signals and -1 as the affected count.
    QTest::newRow("rows of a command are read and dropped")
        << QStringLiteral("SELECT id FROM qr") << command << QStringLiteral("sF")
        << int(QueryRun::Outcome::Loaded) << qint64(-1);
    // A change run in Rows mode ends as NoRowSet, with no columnsReady.
    QTest::newRow("change run for rows")
        << QStringLiteral("UPDATE qr SET note = 'z' WHERE id = 4") << rows << QStringLiteral("sF")
        << int(QueryRun::Outcome::NoRowSet) << qint64(1);
    QTest::newRow("failure") << QStringLiteral("SELECT nothing FROM no_such_table") << rows
                             << QStringLiteral("sE") << int(QueryRun::Outcome::Failed)
                             << qint64(-2);
}

void tst_QueryRun::outcomes()
{
    QFETCH(QString, sql);
    QFETCH(int, mode);
    QFETCH(QString, order);
    QFETCH(int, outcome);
    QFETCH(qint64, affected);
    GridModel grid;
    QueryRun run;
    Watch watch(&run);
    QVERIFY(run.start(&m_connection, sql, &grid, QueryRun::Mode(mode), 0));
    QTRY_VERIFY_WITH_TIMEOUT(watch.ended(), 30000);
    QCOMPARE(watch.order, order);
    QCOMPARE(int(run.outcome()), outcome);
    if (affected != -2)
        QCOMPARE(run.recordsAffected(), affected);
    if (run.outcome() == QueryRun::Outcome::Failed)
        QVERIFY(!run.errorText().isEmpty());
    // None of these rows puts a row into the grid, the command SELECT included.
    QCOMPARE(run.rowsLoaded(), 0);
    // The connection takes the next statement at once.
    QVERIFY(run.start(&m_connection, QStringLiteral("SELECT 1"), &grid, QueryRun::Mode::Rows, 0));
    QTRY_VERIFY_WITH_TIMEOUT(!run.isRunning(), 30000);
    QCOMPARE(run.rowsLoaded(), 1);
}

void tst_QueryRun::stopKeepsRowsLoaded()
{
    GridModel grid;
    QueryRun run;
    Watch watch(&run);
    // Stopping from the first rowsReady handler ends the run normally (F, not C), with outcome
    // Stopped and the loaded rows kept.
    connect(&run, &QueryRun::rowsReady, &run, &QueryRun::stop);
    // More rows than the fetch thread reads ahead, so that the stop comes before the end: the
    // grid takes the blocks ready as fast as they come.
    QVERIFY(run.start(&m_connection,
                      QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 "
                                     "FROM c WHERE x < 10000000) SELECT x FROM c"),
                      &grid, QueryRun::Mode::Rows, 0));
    QTRY_VERIFY_WITH_TIMEOUT(watch.ended(), 30000);
    QCOMPARE(watch.order, QStringLiteral("scrF"));
    // Only one rowsReady arrives, so the stop takes effect before any further block is delivered.
    QCOMPARE(watch.rowSignals, 1);
    QCOMPARE(run.outcome(), QueryRun::Outcome::Stopped);
    const qint64 kept = run.rowsLoaded();
    // At least one row is kept, and fewer than the ten million the query would give.
    QVERIFY2(kept >= 1 && kept < 10000000, qPrintable(QString::number(kept)));
    QCOMPARE(grid.DataRowCnt(), int(kept));
    QCOMPARE(grid.text(1, int(kept)), QString::number(kept));
}

// A batch gives several results: each with rows goes into a grid of its own, the first into
// the grid given; a change between them adds its count. SQLite read natively runs each
// statement of the text too.
void tst_QueryRun::severalResults()
{
    if (m_backend != QLatin1String("postgresql") && !DbAccess::Connection::nativeSqlite())
        QSKIP("the SQLite3 driver runs one statement at a time");
    GridModel first;
    std::vector<std::unique_ptr<GridModel>> further;
    QueryRun run;
    // Each call makes a new grid, keeps it alive in further, and hands its pointer to the run.
    run.setGridSource([&further] {
        further.push_back(std::make_unique<GridModel>());
        return further.back().get();
    });
    QList<int> columnsFor;
    // Results count from 0 (UPDATE 0, SELECT 1, UPDATE 2, SELECT 3), so the two SELECTs are 1 and
    // 3.
    connect(&run, &QueryRun::columnsReady, this, [&] { columnsFor << run.resultIndex(); });
    Watch watch(&run);
    QVERIFY(run.start(&m_connection,
                      QStringLiteral("UPDATE qr SET note = 'b' WHERE id <= 2; "
                                     "SELECT id FROM qr WHERE id <= 5 ORDER BY id; "
                                     "UPDATE qr SET note = 'c' WHERE id <= 3; "
                                     "SELECT 'two' AS x, 2 AS y"),
                      &first, QueryRun::Mode::Rows, 0));
    QTRY_VERIFY_WITH_TIMEOUT(watch.ended(), 30000);
    QCOMPARE(watch.order.back(), QLatin1Char('F'));
    QCOMPARE(run.outcome(), QueryRun::Outcome::Loaded);
    // The change before any rows leaves the given grid to the first result with rows.
    QCOMPARE(columnsFor, (QList<int>{1, 3}));
    QCOMPARE(first.DataRowCnt(), 5);
    QCOMPARE(first.text(1, 5), QStringLiteral("5"));
    QCOMPARE(further.size(), size_t(1));
    QCOMPARE(further[0]->DataRowCnt(), 1);
    QCOMPARE(further[0]->text(1, 1), QStringLiteral("two"));
    // 5 rows from the first SELECT plus 1 from the second make 6; the affected count sums the two
    // updates, 2 + 3 = 5.
    QCOMPARE(run.totalRowsLoaded(), 6);
    QCOMPARE(run.recordsAffected(), 5);
    // The index is left at the last result, the second SELECT.
    QCOMPARE(run.resultIndex(), 3);
}

void tst_QueryRun::cancelAndTimeOut_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<int>("waitMs"); // before the cancel
    QTest::newRow("cancel at once") << true << 0;
    QTest::newRow("cancel while executing") << true << 300;
    QTest::newRow("time-out") << false << 0;
}

void tst_QueryRun::cancelAndTimeOut()
{
    QFETCH(bool, cancel);
    QFETCH(int, waitMs);
    GridModel grid;
    QueryRun run;
    Watch watch(&run);
    QElapsedTimer clock;
    clock.start();
    // The cancel rows pass 0; the time-out row passes 1 and expects failure.
    QVERIFY(run.start(&m_connection, longStatement(), &grid, QueryRun::Mode::Rows, cancel ? 0 : 1));
    if (cancel) {
        if (waitMs > 0)
            QTest::qWait(waitMs);
        QVERIFY(run.isRunning());
        QElapsedTimer cancelling;
        cancelling.start();
        run.cancel();
        // cancel emits cancelled before it returns, without the event loop.
        QCOMPARE(watch.order, QStringLiteral("sC")); // at once
        QCOMPARE(run.outcome(), QueryRun::Outcome::Cancelled);
        // The statement really stopped: had the cancel been lost, the wait for it would
        // run out (2.5 s) and the statement would go on in the database.
        QVERIFY2(cancelling.elapsed() < 2000, qPrintable(QString::number(cancelling.elapsed())));
        // On PostgreSQL a second connection polls pg_stat_activity until no other backend runs the
        // sleep. The LIKE query itself contains pg_sleep(30), so pg_backend_pid excludes the
        // observer's own row.
        if (m_postgres) {
            DbAccess::Connection observer;
            QVERIFY(observer.Open(qEnvironmentVariable("HALVERA_TEST_PG_CONNECT")));
            QTRY_COMPARE_WITH_TIMEOUT(
                observer
                    .Execute(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE state = "
                                            "'active' AND query LIKE '%pg_sleep(30)%' AND pid <> "
                                            "pg_backend_pid()"))
                    ->Fields(0)
                    .Value()
                    .toInt(),
                0, 5000);
        }
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(watch.ended(), 20000);
        QCOMPARE(watch.order, QStringLiteral("sE"));
        // HYT00 is the ODBC SQLSTATE for an expired time-out.
        QCOMPARE(watch.sqlState, QStringLiteral("HYT00"));
        QVERIFY2(run.errorText().contains(QLatin1String("timeout")), qPrintable(run.errorText()));
    }
    // Whether cancelled or timed out, the whole case must finish in under 15 seconds.
    QVERIFY2(clock.elapsed() < 15000, qPrintable(QString::number(clock.elapsed())));
    // The connection stays usable.
    QVERIFY(run.start(&m_connection, QStringLiteral("SELECT count(*) FROM qr"), &grid,
                      QueryRun::Mode::Rows, 0));
    QTRY_VERIFY_WITH_TIMEOUT(!run.isRunning(), 30000);
    QCOMPARE(run.outcome(), QueryRun::Outcome::Loaded);
    // The connection answers a new query with the full row count of qr.
    QCOMPARE(grid.text(1, 1), QString::number(kRows));
}

void tst_QueryRun::cannotStart()
{
    GridModel grid;
    QueryRun run;
    Watch watch(&run);
    DbAccess::Connection closed;
    // A connection that was never opened is refused at start and leaves an error text; a null
    // connection is refused as well.
    QVERIFY(!run.start(&closed, QStringLiteral("SELECT 1"), &grid, QueryRun::Mode::Rows, 0));
    QVERIFY(!run.errorText().isEmpty());
    QVERIFY(!run.start(nullptr, QStringLiteral("SELECT 1"), &grid, QueryRun::Mode::Rows, 0));
    // One run at a time.
    QVERIFY(run.start(&m_connection, longStatement(), &grid, QueryRun::Mode::Rows, 0));
    QVERIFY(!run.start(&m_connection, QStringLiteral("SELECT 1"), &grid, QueryRun::Mode::Rows, 0));
    run.cancel();
    // A short wait lets any queued signal arrive; the order must still be sC, with no late F or E.
    QTest::qWait(50);
    QCOMPARE(watch.order, QStringLiteral("sC"));
}

QTEST_GUILESS_MAIN(tst_QueryRun)
#include "tst_queryrun.moc"
