/*
 * Tests ResultLoader, which copies a recordset's rows into a GridModel in slices, against a SQLite
 * table of 6000 rows built once in initTestCase. The caller drives it: buildColumns first sets the
 * grid's columns from the recordset's fields, then loadSlice is called until it returns something
 * other than More. That is Done at the end of the rows, or Stopped after stop. select opens each
 * query forward-only and read-only, and can install the grid's block reader so rows are built on
 * the fetch thread; loads runs each size both ways. Real numbers are checked on SQLite and, when a
 * connection is configured, on PostgreSQL.
 */
#include "resultloader.h"

#include "gridmodel.h"

#include "connection.h"
#include "dberror.h"
#include "recordset.h"

#include <QTemporaryDir>
#include <QTest>

using namespace tavolo;

class tst_ResultLoader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void loads_data();
    void loads();
    void stopKeepsRowsLoaded();
    void columnsAndFieldInfo();
    void realsAsPlainText_data();
    void realsAsPlainText();

private:
    std::unique_ptr<DbAccess::Recordset> select(const QString &sql, bool blocks = false);
    QTemporaryDir m_dir;
    DbAccess::Connection m_connection;
};

void tst_ResultLoader::initTestCase()
{
    QVERIFY(m_connection.Open(
        QStringLiteral("DRIVER=SQLite3;Database=%1").arg(m_dir.filePath(QStringLiteral("r.db")))));
    // Ids run from 1 to 6000: name is name followed by the id, price is half the id, and note is
    // NULL on even ids and empty on odd ones.
    for (const char *sql :
         {"CREATE TABLE t (id INTEGER, name VARCHAR(20), price REAL, note TEXT)",
          "INSERT INTO t SELECT i, 'name ' || i, i * 0.5, CASE WHEN i % 2 = 0 THEN NULL ELSE '' "
          "END "
          "FROM (WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 6000) "
          "SELECT i FROM n)"}) {
        qint64 affected = 0;
        m_connection.Execute(QString::fromLatin1(sql), &affected);
        QVERIFY2(!m_connection.lastError().isError(),
                 qPrintable(m_connection.lastError().Description()));
    }
    auto count = select(QStringLiteral("SELECT COUNT(*) FROM t"));
    // This guards the later tests, which index rows up to 6000.
    QCOMPARE(count->Fields(0).Value().toInt(), 6000);
}

// With @p blocks the rows are made into the grid's storage on the fetch thread.
std::unique_ptr<DbAccess::Recordset> tst_ResultLoader::select(const QString &sql, bool blocks)
{
    auto rs = std::make_unique<DbAccess::Recordset>();
    if (blocks)
        rs->setBlockReader(ResultLoader::gridBlockReader());
    // A failed open has no recordset to test, so qFatal ends the whole run.
    if (!rs->Open(sql, &m_connection, DbAccess::Recordset::OpenForwardOnly,
                  DbAccess::Recordset::LockReadOnly, DbAccess::Recordset::CmdText))
        qFatal("%s: %s", qPrintable(sql), qPrintable(rs->lastError().Description()));
    return rs;
}

void tst_ResultLoader::loads_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("blocks");
    for (const bool blocks : {false, true}) {
        const char *how = blocks ? "blocks made on the fetch thread" : "rows made here";
        // Sizes chosen around boundaries: 1 row, exactly 100, 1000 rows over many slices, and 6000
        // rows past the 1024 and 5120 marks checked in loads.
        QTest::addRow("one, %s", how) << 1 << blocks;
        QTest::addRow("exactly 100, %s", how) << 100 << blocks;
        QTest::addRow("many slices, %s", how) << 1000 << blocks;
        // Past the first fetch block and a storage block of the grid, ending part way into one.
        QTest::addRow("several blocks, %s", how) << 6000 << blocks;
    }
}

void tst_ResultLoader::loads()
{
    QFETCH(int, rows);
    QFETCH(bool, blocks);
    GridModel grid;
    grid.setMaxRows(1); // as a cleared grid is
    grid.setMaxCols(1);
    auto rs = select(
        QStringLiteral("SELECT id, name, price, note FROM t WHERE id <= %1 ORDER BY id").arg(rows),
        blocks);
    ResultLoader loader(rs.get(), &grid);
    loader.buildColumns();
    ResultLoader::Step step = ResultLoader::Step::More;
    int slices = 0;
    while (step == ResultLoader::Step::More) {
        // Small sets use slices of 16 and larger ones slice size 0, so a 1000-row set needs
        // several calls.
        step = loader.loadSlice(rows > 100 ? 0 : 16); // 0: the smallest slices
        ++slices;
    }
    QCOMPARE(step, ResultLoader::Step::Done);
    QCOMPARE(loader.rowsLoaded(), qint64(rows));
    // The grid grows from its single cleared row to exactly the loaded count.
    QCOMPARE(grid.maxRows(), rows);
    QCOMPARE(grid.DataRowCnt(), rows);
    QCOMPARE(grid.rowCount(), rows); // views know every row
    QCOMPARE(grid.text(1, rows), QString::number(rows));
    QCOMPARE(grid.text(2, 1), QStringLiteral("name 1"));
    // The price of id 1 is 1 × 0.5 = 0.5.
    QCOMPARE(grid.text(3, 1), QStringLiteral("0.5"));
    // A NULL shows as NULL; an empty text stays empty.
    QCOMPARE(grid.text(4, 1), QString());
    // Odd ids hold an empty string, which isNull tells apart from NULL.
    QVERIFY(!grid.isNull(4, 1));
    if (rows >= 2) {
        QCOMPARE(grid.text(4, 2), QStringLiteral("NULL"));
        QVERIFY(grid.isNull(4, 2));
    }
    // Rows on each side of the 1024 and 5120 marks are checked only when the set reaches them;
    // even ids must be NULL there.
    for (const int row : {1023, 1024, 1025, 5120, 5121}) {
        if (row <= rows) {
            QCOMPARE(grid.text(1, row), QString::number(row));
            QCOMPARE(grid.text(2, row), QStringLiteral("name %1").arg(row));
            QCOMPARE(grid.isNull(4, row), row % 2 == 0);
        }
    }
    // Beyond 1024 rows with blocks, or 100 without, the load must take more than one slice.
    if (rows > (blocks ? 1024 : 100))
        QVERIFY(slices > 1);
}

void tst_ResultLoader::stopKeepsRowsLoaded()
{
    GridModel grid;
    auto rs = select(QStringLiteral("SELECT id FROM t ORDER BY id"));
    ResultLoader loader(rs.get(), &grid);
    loader.buildColumns();
    // With slice size 0, the first call loads some rows but not all 6000.
    QCOMPARE(loader.loadSlice(0), ResultLoader::Step::More);
    const qint64 first = loader.rowsLoaded();
    QVERIFY(first >= 1 && first < 6000);
    loader.stop();
    // After stop, the next slice loads nothing and reports Stopped; the grid keeps exactly the
    // first slice.
    QCOMPARE(loader.loadSlice(), ResultLoader::Step::Stopped);
    QCOMPARE(loader.rowsLoaded(), first);
    QCOMPARE(grid.DataRowCnt(), int(first));
    QCOMPARE(grid.text(1, int(first)), QString::number(first));
}

void tst_ResultLoader::columnsAndFieldInfo()
{
    GridModel grid;
    // The grid starts with one column, and buildColumns widens it to the three fields.
    grid.setMaxCols(1);
    auto rs = select(QStringLiteral("SELECT id, name, price FROM t WHERE id = 1"));
    ResultLoader loader(rs.get(), &grid);
    loader.buildColumns();
    QCOMPARE(grid.maxCols(), 3);
    QCOMPARE(loader.fieldNames(),
             (QStringList{QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("price")}));
    QCOMPARE(grid.headerText(2), QStringLiteral("name"));
    // The INTEGER and REAL columns are numeric, and numeric columns are right-aligned; the VARCHAR
    // name is not numeric.
    QVERIFY(grid.isNumeric(1));
    QVERIFY(!grid.isNumeric(2));
    QVERIFY(grid.isNumeric(3));
    QCOMPARE(grid.alignment(1) & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    const QList<FieldInfoRow> info = loader.fieldInfo();
    QCOMPARE(info.size(), 3);
    QCOMPARE(info.at(1).Name, QStringLiteral("name"));
    // The type is the name AdoTypeName gives to the field's type.
    QCOMPARE(info.at(1).Type, AdoTypeName(rs->Fields(1).Type()));
    QCOMPARE(info.at(1).Nulls, QStringLiteral("Si")); // SQLite reports every column as nullable
}

void tst_ResultLoader::realsAsPlainText_data()
{
    QTest::addColumn<QString>("connect");
    QTest::addColumn<QString>("table");
    QTest::newRow("SQLite REAL") << QStringLiteral("DRIVER=SQLite3;Database=%1")
                                        .arg(m_dir.filePath(QStringLiteral("reals.db")))
                                 << QStringLiteral("CREATE TABLE reals (n INTEGER, v REAL)");
    const QString pg = qEnvironmentVariable("HALVERA_TEST_PG_CONNECT");
    // The PostgreSQL row is added only when its connection string is set; the TEMP table goes away
    // with the connection.
    if (!pg.isEmpty())
        QTest::newRow("PostgreSQL float8")
            << pg << QStringLiteral("CREATE TEMP TABLE reals (n INTEGER, v float8)");
}

// The shortest text that reads back as the same value, with no exponent for everyday sizes;
// text exports and Quick Info take the grid's text, so this is what they show too.
void tst_ResultLoader::realsAsPlainText()
{
    QFETCH(QString, connect);
    QFETCH(QString, table);
    DbAccess::Connection db;
    QVERIFY2(db.Open(connect), qPrintable(db.lastError().Description()));
    // Each pair holds the value as written in SQL and the text the grid must show. Whole numbers
    // lose their .0; 1e15 and up, and very small values, use exponent form with a sign and at
    // least two digits.
    const QList<QPair<QString, QString>> values = {
        {QStringLiteral("100000.0"), QStringLiteral("100000")},
        {QStringLiteral("500000.0"), QStringLiteral("500000")},
        {QStringLiteral("0.1"), QStringLiteral("0.1")},
        {QStringLiteral("123456.789"), QStringLiteral("123456.789")},
        {QStringLiteral("-2.5"), QStringLiteral("-2.5")},
        {QStringLiteral("0"), QStringLiteral("0")},
        {QStringLiteral("0.000001"), QStringLiteral("0.000001")},
        {QStringLiteral("99999999999999.9"), QStringLiteral("99999999999999.9")},
        {QStringLiteral("1e15"), QStringLiteral("1e+15")},
        {QStringLiteral("1.5e-7"), QStringLiteral("1.5e-07")},
        {QStringLiteral("1e300"), QStringLiteral("1e+300")},
    };
    db.Execute(table);
    QVERIFY2(!db.lastError().isError(), qPrintable(db.lastError().Description()));
    for (int i = 0; i < values.size(); ++i) {
        // Each row's n is its index, so ORDER BY n reads the values back in list order.
        db.Execute(QStringLiteral("INSERT INTO reals VALUES (%1, %2)").arg(i).arg(values[i].first));
        QVERIFY2(!db.lastError().isError(), qPrintable(db.lastError().Description()));
    }
    std::unique_ptr<DbAccess::Recordset> rs =
        db.Execute(QStringLiteral("SELECT v FROM reals ORDER BY n"));
    QVERIFY2(rs, qPrintable(db.lastError().Description()));
    GridModel grid;
    ResultLoader loader(rs.get(), &grid);
    loader.buildColumns();
    // Slices are loaded until the result is no longer More; the empty body only repeats the call.
    while (loader.loadSlice() == ResultLoader::Step::More) {
    }
    QCOMPARE(grid.DataRowCnt(), int(values.size()));
    for (int i = 0; i < values.size(); ++i)
        QCOMPARE(grid.text(1, i + 1), values[i].second);
}

QTEST_GUILESS_MAIN(tst_ResultLoader)
#include "tst_resultloader.moc"
