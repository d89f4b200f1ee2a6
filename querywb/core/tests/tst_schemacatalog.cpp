// Table details read by the schema catalog from a real SQLite3 ODBC database, the PostgreSQL
// server the test command starts and an Access file, with the schema made at test time.
#include "schemacatalog.h"

#include "datasourcetable.h"

#include "connection.h"
#include "dberror.h"
#include "recordset.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace tavolo;

// Every slot runs once per backend row of initTestCase_data. m_connection stays open across slots,
// and m_backend records which backend it holds.
class tst_SchemaCatalog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase_data();
    void init();
    void keysIndexesAndForeignKeys();
    void neverWaitsForARunningStatement();
    void accessFile();

private:
    /** Asks for @p table and waits for the answer. */
    const TableDetails *fetch(SchemaCatalog &catalog, const QString &table);

    QTemporaryDir m_dir;
    DbAccess::Connection m_connection;
    // Empty until init opens a connection. init compares against it, so the schema is rebuilt only
    // when the backend changes.
    QString m_backend;
};

void tst_SchemaCatalog::initTestCase_data()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite3") << QStringLiteral("sqlite3");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

// Reopens and rebuilds only on a new backend, so later slots of the same backend reuse the tables.
// sc_child is dropped before sc_parent because it references it. A failing statement fails the
// test with the driver's description.
void tst_SchemaCatalog::init()
{
    QFETCH_GLOBAL(QString, backend);
    if (backend == m_backend)
        return;
    QString connect = QStringLiteral("DRIVER=SQLite3;Database=%1")
                          .arg(m_dir.filePath(QStringLiteral("catalog.db")));
    if (backend == QLatin1String("postgresql")) {
        connect = qEnvironmentVariable("HALVERA_TEST_PG_CONNECT");
        if (connect.isEmpty())
            QSKIP("HALVERA_TEST_PG_CONNECT is not set: no PostgreSQL server to test against");
    }
    m_connection.Close();
    QVERIFY2(m_connection.Open(connect), qPrintable(m_connection.lastError().Description()));
    m_backend = backend;
    for (const char *sql :
         {"DROP TABLE IF EXISTS sc_child", "DROP TABLE IF EXISTS sc_parent",
          "CREATE TABLE sc_parent (id INTEGER PRIMARY KEY, code VARCHAR(10) NOT NULL)",
          "CREATE TABLE sc_child (id INTEGER NOT NULL, line INTEGER NOT NULL, "
          "parent_id INTEGER REFERENCES sc_parent (id), note VARCHAR(40), "
          "PRIMARY KEY (id, line))",
          "CREATE UNIQUE INDEX sc_child_note ON sc_child (note, parent_id)"}) {
        m_connection.Execute(QLatin1String(sql));
        QVERIFY2(!m_connection.lastError().isError(),
                 qPrintable(m_connection.lastError().Description()));
    }
}

// Any detailsReady within 30 s counts as the answer. It returns nullptr on timeout, otherwise
// whatever details returns for the table.
const TableDetails *tst_SchemaCatalog::fetch(SchemaCatalog &catalog, const QString &table)
{
    QSignalSpy ready(&catalog, &SchemaCatalog::detailsReady);
    catalog.request(table);
    if (!ready.wait(30000))
        return nullptr;
    return catalog.details(table);
}

void tst_SchemaCatalog::keysIndexesAndForeignKeys()
{
    SchemaCatalog catalog(m_connection);
    const TableDetails *child = fetch(catalog, QStringLiteral("sc_child"));
    QVERIFY(child);
    QVERIFY2(child->error.isEmpty(), qPrintable(child->error));
    QStringList names;
    for (const ColumnDetail &c : child->columns)
        names << c.name;
    QCOMPARE(names.join(u','), QStringLiteral("id,line,parent_id,note"));
    QVERIFY(!child->columns.at(0).nullable);
    QVERIFY(child->columns.at(2).nullable);
    QVERIFY(child->columns.at(3).type.contains(QLatin1String("char"), Qt::CaseInsensitive));
    QCOMPARE(child->columns.at(3).size, 40);
    QCOMPARE(child->primaryKey.join(u','), QStringLiteral("id,line"));
    // keyPosition counts from 1 within the primary key: line, second in (id, line), is 2, and
    // note, outside the key, is 0.
    QCOMPARE(child->columns.at(1).keyPosition, 2);
    QCOMPARE(child->columns.at(3).keyPosition, 0);
    // The index is found by name, since other indexes may be listed beside it. Its columns keep
    // the order of the CREATE INDEX.
    const auto index =
        std::find_if(child->indexes.cbegin(), child->indexes.cend(),
                     [](const IndexDetail &i) { return i.name == QLatin1String("sc_child_note"); });
    QVERIFY(index != child->indexes.cend());
    QVERIFY(index->unique);
    QCOMPARE(index->columns.join(u','), QStringLiteral("note,parent_id"));
    QCOMPARE(child->foreignKeys.size(), 1);
    QCOMPARE(child->foreignKeys.first().columns, QStringList{QStringLiteral("parent_id")});
    QCOMPARE(child->foreignKeys.first().referencedTable, QStringLiteral("sc_parent"));
    QCOMPARE(child->foreignKeys.first().referencedColumns, QStringList{QStringLiteral("id")});

    // Asked again, the answer comes from the cache; an unknown table has no columns.
    QVERIFY(fetch(catalog, QStringLiteral("sc_child")) == child);
    const TableDetails *none = fetch(catalog, QStringLiteral("sc_no_such_table"));
    QVERIFY(none && none->columns.isEmpty());
}

// A 20 s pg_sleep runs on the test's own connection while the catalog fetches. The fetch must end
// within 10 s and leave the sleep still executing, so the catalog neither waits for it nor cancels
// it. The sleep is cancelled at the end.
void tst_SchemaCatalog::neverWaitsForARunningStatement()
{
    if (m_backend != QLatin1String("postgresql"))
        QSKIP("the server's sessions are where one statement waits for another");
    DbAccess::Recordset sleeping;
    QVERIFY(sleeping.Open(QStringLiteral("SELECT pg_sleep(20)"), &m_connection));
    // Gives the statement 200 ms to reach the server before its state is checked.
    QTest::qWait(200);
    QCOMPARE(sleeping.State(), int(DbAccess::Recordset::StateExecuting));
    SchemaCatalog catalog(m_connection);
    QElapsedTimer clock;
    clock.start();
    const TableDetails *parent = fetch(catalog, QStringLiteral("sc_parent"));
    QVERIFY(parent);
    QCOMPARE(parent->columns.size(), 2);
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(sleeping.State(), int(DbAccess::Recordset::StateExecuting));
    sleeping.Cancel();
}

// Runs only on the sqlite3 row, so it runs once. It opens its own connection to the Northwind file
// under KVN_TESTDATA and checks only that two known columns of Orders are listed, printing all
// names on failure.
void tst_SchemaCatalog::accessFile()
{
    if (m_backend != QLatin1String("sqlite3"))
        QSKIP("the Access file does not depend on the server: it runs with the first backend");
    const QString path =
        qEnvironmentVariable("KVN_TESTDATA") + QLatin1String("/mdb/northwind-jet4/Northwind.mdb");
    if (!QFile::exists(path))
        QSKIP("KVN_TESTDATA/mdb is absent: no Access file to test against");
    DbAccess::Connection access;
    QVERIFY2(access.Open(accessConnectionString(false, path)),
             qPrintable(access.lastError().Description()));
    SchemaCatalog catalog(access);
    const TableDetails *orders = fetch(catalog, QStringLiteral("Orders"));
    QVERIFY(orders);
    QVERIFY2(orders->error.isEmpty(), qPrintable(orders->error));
    QStringList names;
    for (const ColumnDetail &c : orders->columns)
        names << c.name;
    QVERIFY2(names.contains(QLatin1String("OrderID")) &&
                 names.contains(QLatin1String("CustomerID")),
             qPrintable(names.join(u',')));
}

QTEST_GUILESS_MAIN(tst_SchemaCatalog)
#include "tst_schemacatalog.moc"
