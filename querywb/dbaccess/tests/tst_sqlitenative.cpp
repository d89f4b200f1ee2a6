// The native SQLite engine against the SQLite3 ODBC driver: the same statements on the same
// database, through the engine and through the layer's ODBC path, must give the same cells,
// column descriptions, counts, errors and schema rows, except where a row of a table below
// says what differs on purpose.
#include "connection.h"
#include "field.h"
#include "recordset.h"
#include "sqlitenative_p.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>

#include <cmath>
#include <cstring>
#include <thread>

using namespace DbAccess;
using SqliteNative::Database;
using SqliteNative::Run;

namespace {

// One result as both sides are compared: each column described in one text, each cell as its
// kind and value ("I:3", "R:1.5", "T:abc", "B:deadbeef", "NULL").
struct Result
{
    // One text per column, built by describe, so a name, type, size, precision, scale or attribute
    // difference shows as a single unequal string. runNative fills it only for a result that has a
    // row set, so a change or an error leaves it empty.
    QStringList columns;
    QList<QStringList> rows;
    // Stays -1 for a result with rows. It holds the affected count only when a statement gave no
    // row set, on both sides.
    qint64 rowCount = -1;
    // A default DbError means no failure. runNative sets it only on the last result of a text,
    // where the worker has finished.
    DbError error;
};

// Seventeen significant digits give back every double exactly, so two cells match only when the
// values match, e.g. 0.1 + 0.2 prints as "R:0.30000000000000004". Negative zero is written "-0" by
// hand, so that sign is compared too.
QString realText(double v)
{
    return QLatin1String("R:") +
           (std::signbit(v) && v == 0 ? QStringLiteral("-0") : QString::number(v, 'g', 17));
}

// A real cell as the driver gives it: rounded to 15 significant digits.
QList<QStringList> asDriverGives(QList<QStringList> rows)
{
    // Rounds each real cell to 15 significant digits and writes it again at 17. For example,
    // "R:0.30000000000000004" becomes 0.300000000000000, then 0.3, then "R:0.29999999999999999".
    // "R:-0" is left as it stands, so its sign is not lost on the way. The rows come in by value
    // and the changed copy is returned.
    for (QStringList &row : rows) {
        for (QString &cell : row) {
            if (cell.startsWith(QLatin1String("R:")) && cell != QLatin1String("R:-0"))
                cell = realText(QString::number(cell.mid(2).toDouble(), 'g', 15).toDouble());
        }
    }
    return rows;
}

// schemaLists takes the text before the first space as the column's name. A name holding a space
// would therefore be cut there.
QString describe(const QString &name, int type, qint64 size, int precision, int scale, int attr)
{
    return QStringLiteral("%1 type=%2 size=%3 precision=%4 scale=%5 attributes=%6")
        .arg(name)
        .arg(type)
        .arg(size)
        .arg(precision)
        .arg(scale)
        .arg(attr);
}

// Reads one cell of a worker's block. The column's C type, not the value, decides the kind, and a
// negative length marks NULL. Integers and doubles are copied out with memcpy, so the block's
// bytes need no alignment. Any C type not listed is read as cell.length bytes of UTF-8 text.
QString cellText(const ColumnInfo &col, const RowBlock &block, int row, int column, int count)
{
    // The column count is passed along because the block lays its cells out row by row with that
    // many per row.
    const RowBlock::Cell &cell = block.cell(row, column, count);
    if (cell.length < 0)
        return QStringLiteral("NULL");
    const char *data = block.value(cell);
    switch (col.cType) {
    case SQL_C_SBIGINT: {
        qint64 v = 0;
        std::memcpy(&v, data, sizeof v);
        return QLatin1String("I:") + QString::number(v);
    }
    case SQL_C_DOUBLE: {
        double v = 0;
        std::memcpy(&v, data, sizeof v);
        return realText(v);
    }
    case SQL_C_BINARY:
        return QLatin1String("B:") + QString::fromLatin1(QByteArray(data, cell.length).toHex());
    default:
        return QLatin1String("T:") + QString::fromUtf8(data, cell.length);
    }
}

// The same texts as the block reader, made from a record set's field, so both paths compare with
// one format.
QString cellText(const Field &field)
{
    const Field::View v = field.view();
    switch (v.kind) {
    case Field::View::Null:
        return QStringLiteral("NULL");
    case Field::View::Integer:
        return QLatin1String("I:") + QString::number(v.integer);
    case Field::View::Real:
        return realText(v.real);
    case Field::View::Bytes:
        return QLatin1String("B:") + QString::fromLatin1(QByteArray(v.data, v.size).toHex());
    case Field::View::Utf8:
        return QLatin1String("T:") + QString::fromUtf8(v.data, v.size);
    // A UTF-16 view gives its size in bytes, so it is halved to count char16_t units.
    case Field::View::Utf16:
        return QLatin1String("T:") +
               QString::fromUtf16(reinterpret_cast<const char16_t *>(v.data), v.size / 2);
    }
    // Reached only for a kind outside the switch; gives an empty text, which matches no cell.
    return QString();
}

// Runs sql through the engine as a record set would: a worker thread steps, this thread reads
// the blocks and moves on to each further result. whileRunning is called once the worker runs.
QList<Result> runNative(const std::shared_ptr<Database> &db, const QString &sql,
                        int timeoutSeconds = 0, const QList<QVariant> &parameters = {},
                        const std::function<void(Run &)> &whileRunning = {})
{
    // The worker steps the statements, and this thread consumes. whileRunning runs before the
    // first wait, while the worker may already be stepping, so a cancel from it lands mid-run.
    std::shared_ptr<Run> run = Run::create(db, sql, parameters, timeoutSeconds);
    std::thread worker([run] { run->work(); });
    if (whileRunning)
        whileRunning(*run);
    QList<Result> results;
    Result current;
    std::unique_lock lock(run->mutex);
    for (;;) {
        // Wakes for a ready block, for a pause between results that has not yet been answered, or
        // for the worker's end. Without the nextRequested check, the loop would spin at a pause it
        // had already answered.
        run->changed.wait(lock, [&run] {
            return !run->ready.empty() || (run->between && !run->nextRequested) || run->workerDone;
        });
        // Read under the lock after the wait, so the column list belongs to the result now being
        // read.
        const int count = int(run->columns.size());
        while (!run->ready.empty()) {
            std::unique_ptr<RowBlock> block = std::move(run->ready.front());
            run->ready.pop_front();
            for (int r = 0; r < block->rows; ++r) {
                QStringList row;
                for (int c = 0; c < count; ++c)
                    row << cellText(run->columns[size_t(c)], *block, r, c, count);
                current.rows << row;
            }
            // Gives the emptied block back to the pool and wakes the worker, which may be waiting
            // for a free block before it steps further.
            run->pool.push_back(std::move(block));
            run->changed.notify_all();
        }
        // Blocks may keep arriving for the same result; only a pause or the worker's end closes
        // it.
        const bool over = run->between || run->workerDone;
        if (!over)
            continue;
        if (run->hasRowSet) {
            for (const ColumnInfo &col : run->columns)
                current.columns << describe(col.name, col.type, col.definedSize, col.precision,
                                            col.scale, col.attributes);
        }
        // A result with rows keeps -1, as on the ODBC path, so the two can be compared directly.
        current.rowCount = run->hasRowSet ? -1 : run->rowCount;
        // The run holds one error, set when the worker ends. A failing statement therefore carries
        // it on its own result, and earlier results carry none.
        current.error = run->workerDone ? run->error : DbError();
        results << current;
        current = Result();
        if (run->workerDone)
            break;
        // Clears the flag before asking for the next statement, so a following change without rows
        // is not described as a row set.
        run->hasRowSet = false;
        run->nextRequested = true;
        run->changed.notify_all();
    }
    // Releases the mutex before joining, so the worker never waits on a lock this thread holds
    // while it waits for the worker.
    lock.unlock();
    worker.join();
    return results;
}

// Reads every field's description first, then every row up to Eof. The count stays -1, matching
// runNative for a row set.
Result fromRecordset(Recordset &rs)
{
    Result result;
    for (int c = 0; c < rs.fieldCount(); ++c) {
        const Field f = rs.Fields(c);
        result.columns << describe(f.Name(), f.Type(), f.DefinedSize(), f.Precision(),
                                   f.NumericScale(), f.Attributes());
    }
    for (; !rs.Eof(); rs.MoveNext()) {
        QStringList row;
        for (int c = 0; c < rs.fieldCount(); ++c)
            row << cellText(rs.Fields(c));
        result.rows << row;
    }
    result.error = rs.lastError();
    return result;
}

// Execute gives a record set only for a statement with rows. Otherwise the affected count and the
// connection's last error describe the result.
Result runOdbc(Connection &c, const QString &sql)
{
    Result result;
    qint64 affected = -1;
    std::unique_ptr<Recordset> rs = c.Execute(sql, &affected);
    if (rs)
        return fromRecordset(*rs);
    result.rowCount = affected;
    result.error = c.lastError();
    return result;
}

// The schema rows as the catalogue reader takes them: texts by position.
QList<QStringList> schemaTexts(std::unique_ptr<Recordset> rs, QStringList *names)
{
    // A null record set gives no rows and leaves names empty; schemaLists treats empty names as
    // the driver's failure. Names are upper-cased, so case in the driver's column names does not
    // count.
    QList<QStringList> rows;
    if (!rs)
        return rows;
    for (int c = 0; c < rs->fieldCount(); ++c)
        *names << rs->Fields(c).Name().toUpper();
    for (; !rs->Eof(); rs->MoveNext()) {
        QStringList row;
        for (int c = 0; c < rs->fieldCount(); ++c) {
            const QVariant v = rs->Fields(c).Value();
            // Every value is compared as QVariant's text, with NULL written as "<null>". The
            // native side is brought to the same form in schemaLists.
            row << (v.isNull() ? QStringLiteral("<null>") : v.toString());
        }
        rows << row;
    }
    return rows;
}

// One string per result, rows joined by '|' and lines by newlines, so a failing QCOMPARE prints
// the whole table on each side.
QString dump(const QList<QStringList> &rows)
{
    QStringList lines;
    for (const QStringList &r : rows)
        lines << r.join(u'|');
    return lines.join(u'\n');
}

// A recursive count up to 1000000000. The cancel and time-out checks expect it still to be running
// when they stop it at 300 ms or at the 1 s time-out.
const char kLongStatement[] = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
                              "WHERE x < 1000000000) SELECT count(*) FROM c";

} // namespace

// One temporary database is shared by every test. initTestCase fills it through the driver, and
// each test opens its own engine connection on it while m_odbc stays open.
class tst_SqliteNative : public QObject
{
    Q_OBJECT

private:
    // Both paths are given this same string, so they read the same file. openNative appends
    // further keys such as ";Timeout=200".
    QString odbcString() const { return QLatin1String("DRIVER=SQLite3;Database=") + m_path; }
    // Returns null after printing the engine's reason; each caller checks the result with QVERIFY.
    std::shared_ptr<Database> openNative(const QString &extra = QString())
    {
        DbError error;
        std::shared_ptr<Database> db = Database::open(odbcString() + extra, &error);
        if (!db)
            qWarning("%s", qPrintable(error.Description()));
        return db;
    }

    // Holds the database, odbc.ini and junk.db; QTemporaryDir removes the folder when the test
    // object goes.
    QTemporaryDir m_dir;
    QString m_path;
    // The driver's connection, opened once, is both the reference for every comparison and the
    // path that writes the fixture data.
    Connection m_odbc;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Tests that count rows in parent depend on the single row inserted below and undo their
        // own changes.
        m_path = m_dir.filePath(QStringLiteral("native.db"));
        // A data source of the driver, whose keys the engine reads from the user's file; set
        // before the driver manager first reads its files.
        QFile ini(m_dir.filePath(QStringLiteral("odbc.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[NativeTest]\nDriver=SQLite3\nDatabase=%1\nReadOnly=1\n")
                      .arg(m_path)
                      .toUtf8());
        ini.close();
        // The driver manager takes the user's data-source file from ODBCINI, so the DSN NativeTest
        // used by readOnly exists only for this process.
        qputenv("ODBCINI", ini.fileName().toLocal8Bit());
        // The engine is compared with the driver itself, not with a connection that reads the
        // same database through the engine.
        Connection::setNativeSqlite(false);
        QVERIFY2(m_odbc.Open(odbcString()), qPrintable(m_odbc.lastError().Description()));
        // Zero sets no command time-out. cancelAndTimeout sets 1 for one statement and goes back
        // to 0.
        m_odbc.setCommandTimeout(0);
        // Row 1 holds the extremes: the largest int64, 1e20, a two-byte UTF-8 text and a date. Row
        // 2 holds the smallest int64, negative zero and an empty text and blob. Row 3 holds 0.1 +
        // 0.2 and 9007199254740993, which a double cannot hold. Rows 4 to 6 put values in columns
        // of another type, row 7 is all NULL, and u has no declared type. parent has a composite
        // key, and child has a composite foreign key, a unique pair, a cascade and a descending
        // index for the schema lists.
        const char *setup[] = {
            "CREATE TABLE kinds (id INTEGER PRIMARY KEY, i INTEGER, r REAL, d DOUBLE, "
            "t TEXT, v VARCHAR(20), b BLOB, n NUMERIC(10,2), dt DATE, ts TIMESTAMP, "
            "f BOOLEAN, big BIGINT, s SMALLINT, u, c CHAR(3))",
            "INSERT INTO kinds (id, i, r, d, t, v, b, n, dt, ts, f, big, s, u, c) VALUES "
            "(1, 42, 1.5, 1e20, 'Ñandú', 'x', x'DEADBEEF', 12.25, '2024-02-29', "
            "'2024-02-29 13:45:10', 1, 9223372036854775807, -7, 3, 'abc')",
            "INSERT INTO kinds (id, i, r, d, t, v, b, u) VALUES (2, -9223372036854775808, 0.1, "
            "-0.0, '', '', x'', 1.25)",
            "INSERT INTO kinds (id, r, d, u) VALUES (3, 0.1 + 0.2, 9007199254740993, 'text')",
            // Values of another storage class than their column's.
            "INSERT INTO kinds (id, i, r, t, v, b, u) VALUES (4, 'abc', 'xyz', 12, 2.5, 'text', "
            "x'00FF')",
            "INSERT INTO kinds (id, i, r, t, v, big) VALUES (5, '0x10', '12abc', 1e20, x'41', 1.9)",
            "INSERT INTO kinds (id, i, r, t, d) VALUES (6, '12abc', ' 3.5', -0.0, 1e-7)",
            "INSERT INTO kinds (id) VALUES (7)",
            "CREATE TABLE parent (a INTEGER, b TEXT NOT NULL DEFAULT 'z', PRIMARY KEY (a, b))",
            "CREATE TABLE child (id INTEGER PRIMARY KEY, pa INTEGER NOT NULL, pb TEXT, "
            "other INTEGER REFERENCES kinds(id) ON DELETE CASCADE, UNIQUE (pb, pa), "
            "FOREIGN KEY (pa, pb) REFERENCES parent (a, b))",
            "CREATE INDEX child_other ON child (other DESC)",
            "CREATE VIEW kinds_view AS SELECT id, t FROM kinds",
            "INSERT INTO parent VALUES (1, 'one')",
        };
        // Execute's result is ignored, so each statement is checked through the connection's last
        // error.
        for (const char *sql : setup) {
            m_odbc.Execute(QString::fromUtf8(sql));
            QVERIFY2(!m_odbc.lastError().isError(), qPrintable(m_odbc.lastError().Description()));
        }
    }

    // Each statement gives the same cells and column descriptions through both paths.
    void sameResults_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("every declared type and edge value") << "SELECT * FROM kinds ORDER BY id";
        QTest::newRow("storage classes of an untyped column")
            << "SELECT u, typeof(u) FROM kinds ORDER BY id";
        // The smallest int64 as a literal, whose text cannot be read as a positive number and then
        // negated within int64.
        QTest::newRow("expression integer") << "SELECT 7, -9223372036854775808";
        // Named: the driver takes what comes before a dot in a column's name for a table's name.
        QTest::newRow("expression reals")
            << "SELECT 1.5 AS a, 1e20 AS b, 0.1 AS c, -0.0 AS d, 1e-7 AS e, 0.1 + 0.2 AS f";
        QTest::newRow("expression blob and null") << "SELECT x'DEADBEEF', NULL, ''";
        // u is 1.25 for id 2 and 'text' for id 3. The column's description comes from its first
        // row, and the second row must still read the same way on both paths.
        QTest::newRow("expression typed by its first row")
            << "SELECT u FROM kinds WHERE id IN (2, 3) ORDER BY id";
        // No row gives a value to type the expression by, yet its description must still match the
        // driver's.
        QTest::newRow("no rows: described without a value") << "SELECT i, 1 + 1 FROM kinds WHERE 0";
        QTest::newRow("join of two tables") << "SELECT k.id, c.pa FROM kinds k LEFT JOIN child c "
                                               "ON c.other = k.id WHERE k.id < 3 ORDER BY k.id";
        QTest::newRow("view") << "SELECT * FROM kinds_view ORDER BY id";
        QTest::newRow("aggregate") << "SELECT count(*), sum(r), max(t) FROM kinds";
        QTest::newRow("pragma") << "PRAGMA table_info(parent)";
    }
    // The engine must give exactly one result. Columns are compared exactly, and real cells are
    // compared after rounding the engine's values the driver's way.
    void sameResults()
    {
        QFETCH(QString, sql);
        const std::shared_ptr<Database> db = openNative();
        QVERIFY(db);
        const QList<Result> native = runNative(db, sql);
        const Result odbc = runOdbc(m_odbc, sql);
        QVERIFY2(!odbc.error.isError(), qPrintable(odbc.error.Description()));
        QCOMPARE(native.size(), 1);
        QVERIFY2(!native[0].error.isError(), qPrintable(native[0].error.Description()));
        QCOMPARE(native[0].columns, odbc.columns);
        QCOMPARE(dump(asDriverGives(native[0].rows)), dump(odbc.rows));
    }

    // The engine reads reals as sqlite holds them; the driver passes them through a text of 15
    // significant digits, which rounds those that need more.
    void exactReals()
    {
        // Row 3 shows the difference. 0.1 + 0.2 prints at 15 digits as 0.3. 9007199254740993 is
        // held as 9007199254740992, which at 15 digits is 9.00719925474099e15, i.e.
        // 9007199254740990.
        const std::shared_ptr<Database> db = openNative();
        QVERIFY(db);
        const QString sql = QStringLiteral("SELECT r, d FROM kinds WHERE id = 3");
        const QList<Result> native = runNative(db, sql);
        QCOMPARE(native.value(0).rows,
                 (QList<QStringList>{{realText(0.1 + 0.2), realText(9007199254740992.0)}}));
        QCOMPARE(runOdbc(m_odbc, sql).rows,
                 (QList<QStringList>{{realText(0.3), realText(9007199254740990.0)}}));
    }

    // What a change reports as rows affected, and the change itself, match.
    void rowsAffected_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("update of two rows") << "UPDATE parent SET b = b WHERE a IN (1, 2)";
        QTest::newRow("update of none") << "UPDATE parent SET b = b WHERE a = 99";
        QTest::newRow("insert of three rows")
            << "INSERT INTO parent VALUES (10, 'x'), (11, 'y'), (12, 'z')";
        QTest::newRow("delete of three rows") << "DELETE FROM parent WHERE a >= 10";
        QTest::newRow("create table") << "CREATE TABLE IF NOT EXISTS scratch (x)";
        QTest::newRow("drop table") << "DROP TABLE IF EXISTS scratch";
    }
    // The driver runs the change first; then rows with a >= 10 are removed, so the engine's insert
    // does not hit parent's key. The last delete removes what the engine added, so the next row
    // starts from the same table.
    void rowsAffected()
    {
        QFETCH(QString, sql);
        const std::shared_ptr<Database> db = openNative();
        QVERIFY(db);
        // The same change through each path, from the same starting point.
        const Result odbc = runOdbc(m_odbc, sql);
        QVERIFY2(!odbc.error.isError(), qPrintable(odbc.error.Description()));
        QVERIFY(runOdbc(m_odbc, QStringLiteral("DELETE FROM parent WHERE a >= 10")).rowCount >= 0);
        const QList<Result> native = runNative(db, sql);
        QCOMPARE(native.size(), 1);
        QVERIFY2(!native[0].error.isError(), qPrintable(native[0].error.Description()));
        QCOMPARE(native[0].rowCount, odbc.rowCount);
        runOdbc(m_odbc, QStringLiteral("DELETE FROM parent WHERE a >= 10"));
    }

    // sqlite's failures carry the driver's SQLSTATE and native code, and sqlite's text.
    void errors_data()
    {
        // Each row holds a fragment that both descriptions must contain; the rest of the texts may
        // differ.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("text");
        QTest::newRow("missing table") << "SELECT * FROM no_such_table"
                                       << "no such table";
        QTest::newRow("syntax error") << "SELEC 1"
                                      << "syntax error";
        QTest::newRow("primary key violation") << "INSERT INTO kinds (id) VALUES (1)"
                                               << "UNIQUE constraint failed";
        QTest::newRow("not null violation") << "INSERT INTO child (id, pb) VALUES (1, 'x')"
                                            << "NOT NULL constraint failed";
        // The statement prepares cleanly and fails only while being stepped, so the worker's error
        // path is tested, not the preparation's.
        QTest::newRow("error while stepping") << "SELECT abs(-9223372036854775808)"
                                              << "integer overflow";
    }
    // Both paths must fail. They must agree on SQLSTATE, native code and kind, and the engine must
    // name a source.
    void errors()
    {
        QFETCH(QString, sql);
        QFETCH(QString, text);
        const std::shared_ptr<Database> db = openNative();
        QVERIFY(db);
        const Result odbc = runOdbc(m_odbc, sql);
        const QList<Result> native = runNative(db, sql);
        QVERIFY(odbc.error.isError());
        QCOMPARE(native.size(), 1);
        const DbError e = native[0].error;
        QVERIFY(e.isError());
        QVERIFY2(e.Description().contains(text), qPrintable(e.Description()));
        QVERIFY2(odbc.error.Description().contains(text), qPrintable(odbc.error.Description()));
        QCOMPARE(e.SQLState(), odbc.error.SQLState());
        QCOMPARE(e.NativeError(), odbc.error.NativeError());
        QCOMPARE(e.kind(), odbc.error.kind());
        QVERIFY(!e.Source().isEmpty());
    }

    void openFailures_data()
    {
        QTest::addColumn<QString>("connect");
        QTest::addColumn<QString>("state");
        QTest::newRow("folder that does not exist")
            << "DRIVER=SQLite3;Database=/nonexistent-dir/x.db"
            << "08001";
        QTest::newRow("no database named") << "DRIVER=SQLite3;Timeout=5"
                                           << "08001";
    }
    // The junk file is checked in each data row. Its 4096 bytes do not start with a database
    // header, so opening fails with sqlite's "not a database" text. Its connection string has no
    // DRIVER key.
    void openFailures()
    {
        QFETCH(QString, connect);
        QFETCH(QString, state);
        DbError error;
        QVERIFY(!Database::open(connect, &error));
        QCOMPARE(error.kind(), DbError::ConnectFailed);
        QCOMPARE(error.SQLState(), state);
        QVERIFY(error.Number() != 0);
        // A file that is no database fails at once, not at the first statement.
        const QString junk = m_dir.filePath(QStringLiteral("junk.db"));
        QFile file(junk);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'j'));
        file.close();
        QVERIFY(!Database::open(QLatin1String("Database=") + junk, &error));
        QVERIFY2(error.Description().contains(QLatin1String("not a database")),
                 qPrintable(error.Description()));
    }

    // The read-only forms of the connection string refuse writes with the code the mirror's
    // error handling looks for (SQLITE_READONLY, 8), as through the driver.
    void readOnly_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("ReadOnly key") << "key";
        QTest::newRow("mirror's URI") << "uri";
        QTest::newRow("data source with ReadOnly") << "dsn";
        QTest::newRow("bare data-source name") << "name";
    }
    // By default the string is the database's file URL with mode=ro. The key form adds ReadOnly=1.
    // The dsn and name forms go through the NativeTest entry written by initTestCase, whose
    // ReadOnly=1 must be honoured.
    void readOnly()
    {
        QFETCH(QString, form);
        QString connect = QLatin1String("DRIVER=SQLite3;Database=") +
                          QUrl::fromLocalFile(m_path).toString(QUrl::FullyEncoded) +
                          QLatin1String("?mode=ro;");
        if (form == QLatin1String("key"))
            connect = odbcString() + QLatin1String(";ReadOnly=1");
        else if (form == QLatin1String("dsn"))
            connect = QStringLiteral("DSN=NativeTest;UID=x");
        else if (form == QLatin1String("name"))
            connect = QStringLiteral("NativeTest");
        DbError error;
        const std::shared_ptr<Database> db = Database::open(connect, &error);
        QVERIFY2(db, qPrintable(error.Description()));
        QVERIFY(db->readOnly());
        const QList<QStringList> before =
            runNative(db, QStringLiteral("SELECT count(*) FROM parent")).value(0).rows;
        const QList<Result> native =
            runNative(db, QStringLiteral("INSERT INTO parent VALUES (5, 'five')"));
        // 8 is SQLITE_READONLY. The count before and after proves that nothing was written.
        QCOMPARE(native.value(0).error.NativeError(), 8);
        QCOMPARE(runNative(db, QStringLiteral("SELECT count(*) FROM parent")).value(0).rows,
                 before);
        // The driver ignores ReadOnly=1 and writes: only its URI form is read-only there.
        if (form == QLatin1String("uri")) {
            Connection odbc;
            QVERIFY(odbc.Open(connect));
            QCOMPARE(runOdbc(odbc, QStringLiteral("INSERT INTO parent VALUES (5, 'five')"))
                         .error.NativeError(),
                     8);
        }
    }

    // A long statement stops at once when cancelled, and after the command time-out when it
    // runs out, with the errors the layer gives for these on the ODBC path.
    void cancelAndTimeout()
    {
        // The timer is restarted just before the cancel, so the measured time runs from the
        // request to the worker's end, which must be under 500 ms.
        const std::shared_ptr<Database> db = openNative();
        QVERIFY(db);
        QElapsedTimer timer;
        qint64 cancelledAfter = 0;
        timer.start();
        QList<Result> native = runNative(db, QLatin1String(kLongStatement), 0, {}, [&](Run &run) {
            QThread::msleep(300);
            timer.restart();
            run.requestCancel();
        });
        cancelledAfter = timer.elapsed();
        QCOMPARE(native.size(), 1);
        QCOMPARE(native[0].error.kind(), DbError::Cancelled);
        QCOMPARE(native[0].error.SQLState(), QStringLiteral("HY008"));
        QVERIFY2(cancelledAfter < 500, qPrintable(QString::number(cancelledAfter)));

        timer.restart();
        // With a 1 s time-out the run must end between 0.9 and 2 s, and its kind, SQLSTATE and
        // number must match the driver's time-out for the same statement.
        native = runNative(db, QLatin1String(kLongStatement), 1);
        const qint64 elapsed = timer.elapsed();
        QCOMPARE(native.size(), 1);
        QVERIFY2(elapsed >= 900 && elapsed < 2000, qPrintable(QString::number(elapsed)));
        m_odbc.setCommandTimeout(1);
        const Result odbc = runOdbc(m_odbc, QLatin1String(kLongStatement));
        m_odbc.setCommandTimeout(0);
        QCOMPARE(native[0].error.kind(), odbc.error.kind());
        QCOMPARE(native[0].error.SQLState(), odbc.error.SQLState());
        QCOMPARE(native[0].error.Number(), odbc.error.Number());

        // The connection goes on working, and a cancel before the start stops it too.
        QCOMPARE(runNative(db, QStringLiteral("SELECT 5")).value(0).rows,
                 (QList<QStringList>{{QStringLiteral("T:5")}}));
        // A cancel made before work() is called also ends the run, here on this thread with no
        // worker.
        std::shared_ptr<Run> run = Run::create(db, QStringLiteral("SELECT 1"), {}, 0);
        run->requestCancel();
        run->work();
        QCOMPARE(run->error.kind(), DbError::Cancelled);
        QCOMPARE(run->error.SQLState(), QStringLiteral("HY008"));
    }

    // Commit with no open transaction fails with kind Transaction. Inside a transaction the engine
    // sees its own two rows next to the fixture's one (count 3). After rollback the driver sees 1,
    // and after a commit it sees 2.
    void transactions()
    {
        const std::shared_ptr<Database> db = openNative();
        QVERIFY(db);
        DbError error;
        QVERIFY(!db->commitTransaction(&error)); // none open
        QCOMPARE(error.kind(), DbError::Transaction);

        QVERIFY(db->beginTransaction(&error));
        QVERIFY(db->inTransaction());
        runNative(db, QStringLiteral("INSERT INTO parent VALUES (20, 'a'), (21, 'b')"));
        QCOMPARE(runNative(db, QStringLiteral("SELECT count(*) FROM parent")).value(0).rows,
                 (QList<QStringList>{{QStringLiteral("T:3")}}));
        QVERIFY2(db->rollbackTransaction(&error), qPrintable(error.Description()));
        QVERIFY(!db->inTransaction());
        QCOMPARE(runOdbc(m_odbc, QStringLiteral("SELECT count(*) FROM parent")).rows,
                 (QList<QStringList>{{QStringLiteral("T:1")}}));

        QVERIFY(db->beginTransaction(&error));
        runNative(db, QStringLiteral("INSERT INTO parent VALUES (22, 'c')"));
        QVERIFY(db->commitTransaction(&error));
        QCOMPARE(runOdbc(m_odbc, QStringLiteral("SELECT count(*) FROM parent")).rows,
                 (QList<QStringList>{{QStringLiteral("T:2")}}));
        runOdbc(m_odbc, QStringLiteral("DELETE FROM parent WHERE a = 22"));

        // A transaction the driver has open keeps the engine's writes waiting for the busy
        // time-out, then failing as SQLITE_BUSY.
        QVERIFY(m_odbc.BeginTrans());
        runOdbc(m_odbc, QStringLiteral("INSERT INTO parent VALUES (23, 'd')"));
        // Timeout=200 makes the engine wait about 200 ms and then fail with native code 5,
        // SQLITE_BUSY. The check allows 150 ms for timer slack.
        const std::shared_ptr<Database> quick = openNative(QStringLiteral(";Timeout=200"));
        QElapsedTimer timer;
        timer.start();
        const QList<Result> busy = runNative(quick, QStringLiteral("DELETE FROM parent"));
        QVERIFY(timer.elapsed() >= 150);
        QCOMPARE(busy.value(0).error.NativeError(), 5);
        // A cancel does not wait out the lock.
        const std::shared_ptr<Database> patient = openNative(); // the driver's 100 s
        timer.restart();
        const QList<Result> cancelled =
            runNative(patient, QStringLiteral("DELETE FROM parent"), 0, {}, [](Run &run) {
                QThread::msleep(200);
                run.requestCancel();
            });
        QCOMPARE(cancelled.value(0).error.kind(), DbError::Cancelled);
        QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
        // Undoes the driver's row 23 and frees the lock for later tests.
        QVERIFY(m_odbc.RollbackTrans());
    }

    // Several statements in one text give their results one after the other; the driver takes
    // one statement at a time, so each is compared with it alone.
    void severalResults()
    {
        // The trailing ";  -- done" after the last statement must not count as a fifth result. The
        // single parameter 7 binds to the one ? in the third statement, which the driver gets with
        // 7 written in.
        const std::shared_ptr<Database> db = openNative();
        QVERIFY(db);
        const QStringList statements{
            QStringLiteral("SELECT id AS a FROM kinds WHERE id < 4 ORDER BY id"),
            QStringLiteral("INSERT INTO parent VALUES (30, 'p'), (31, 'q')"),
            QStringLiteral("SELECT 'x' AS b, ? AS c"),
            QStringLiteral("DELETE FROM parent WHERE a >= 30"),
        };
        const QList<Result> native = runNative(
            db, statements.join(QLatin1String("; ")) + QLatin1String(";  -- done\n"), 0, {7});
        QCOMPARE(native.size(), statements.size());
        const QList<Result> expected{
            runOdbc(m_odbc, statements[0]),
            runOdbc(m_odbc, statements[1]),
            runOdbc(m_odbc, QStringLiteral("SELECT 'x' AS b, 7 AS c")),
            runOdbc(m_odbc, statements[3]),
        };
        for (int i = 0; i < statements.size(); ++i) {
            QVERIFY2(!native[i].error.isError(), qPrintable(native[i].error.Description()));
            QCOMPARE(native[i].columns, expected[i].columns);
            QCOMPARE(dump(native[i].rows), dump(expected[i].rows));
            QCOMPARE(native[i].rowCount, expected[i].rowCount);
        }
        // A failing statement ends the text with its error; the ones before it gave theirs.
        const QList<Result> failing =
            runNative(db, QStringLiteral("SELECT 1; SELECT * FROM no_such_table; SELECT 2"));
        // The third statement never runs: the results stop at the failing one, which carries the
        // error.
        QCOMPARE(failing.size(), 2);
        QCOMPARE(failing[0].rows, (QList<QStringList>{{QStringLiteral("T:1")}}));
        QVERIFY(failing[1].error.Description().contains(QLatin1String("no_such_table")));
    }

    // The schema lists give the driver's columns and rows.
    void schemaLists_data()
    {
        // Restrictions go by position: catalogue, schema, table name, then table type. Empty texts
        // fill the places before the one that restricts.
        QTest::addColumn<int>("schema");
        QTest::addColumn<QStringList>("restrictions");
        const QString any;
        QTest::newRow("tables") << int(Connection::SchemaTables)
                                << QStringList{any, any, any, QStringLiteral("TABLE")};
        QTest::newRow("views") << int(Connection::SchemaTables)
                               << QStringList{any, any, any, QStringLiteral("VIEW")};
        QTest::newRow("tables and views") << int(Connection::SchemaTables) << QStringList{};
        QTest::newRow("one table by name")
            << int(Connection::SchemaTables) << QStringList{any, any, QStringLiteral("child")};
        QTest::newRow("procedures") << int(Connection::SchemaProcedures) << QStringList{};
        // Twelve rows: columns, primary key, indexes and foreign keys for each of the three
        // tables.
        for (const char *table : {"kinds", "parent", "child"}) {
            const QStringList r{any, any, QString::fromLatin1(table)};
            QTest::addRow("columns of %s", table) << int(Connection::SchemaColumns) << r;
            QTest::addRow("primary key of %s", table) << int(Connection::SchemaPrimaryKeys) << r;
            QTest::addRow("indexes of %s", table) << int(Connection::SchemaIndexes) << r;
            QTest::addRow("foreign keys of %s", table) << int(Connection::SchemaForeignKeys) << r;
        }
    }
    // The engine runs the SQL that schemaStatement builds for the same schema and restrictions.
    // Names are compared after the driver's are renamed to the layer's ADO names. Cells are
    // compared as text, with the kind prefix dropped ("I:3" becomes "3") and NULL written as
    // "<null>".
    void schemaLists()
    {
        QFETCH(int, schema);
        QFETCH(QStringList, restrictions);
        const std::shared_ptr<Database> db = openNative();
        QVERIFY(db);
        QStringList odbcNames;
        const QList<QStringList> odbc =
            schemaTexts(m_odbc.OpenSchema(schema, restrictions), &odbcNames);
        QVERIFY2(!odbcNames.isEmpty(), qPrintable(m_odbc.lastError().Description()));
        DbError error;
        const QString sql = SqliteNative::schemaStatement(schema, restrictions, &error);
        QVERIFY2(!sql.isEmpty(), qPrintable(error.Description()));
        const QList<Result> native = runNative(db, sql);
        QCOMPARE(native.size(), 1);
        QVERIFY2(!native[0].error.isError(), qPrintable(native[0].error.Description()));
        QStringList nativeNames;
        for (const QString &column : native[0].columns)
            nativeNames << column.section(QLatin1Char(' '), 0, 0);
        // The layer renames some of the driver's columns to their ADO names.
        const QHash<QString, QString> renames{
            {QStringLiteral("TABLE_CATALOG"), QStringLiteral("TABLE_CAT")},
            {QStringLiteral("TABLE_SCHEMA"), QStringLiteral("TABLE_SCHEM")},
            {QStringLiteral("PROCEDURE_CATALOG"), QStringLiteral("PROCEDURE_CAT")},
            {QStringLiteral("PROCEDURE_SCHEMA"), QStringLiteral("PROCEDURE_SCHEM")},
            {QStringLiteral("DESCRIPTION"), QStringLiteral("REMARKS")}};
        for (QString &name : odbcNames)
            name = renames.value(name, name);
        QCOMPARE(nativeNames, odbcNames);
        QList<QStringList> nativeRows;
        for (const QStringList &row : native[0].rows) {
            QStringList texts;
            for (const QString &cell : row)
                texts << (cell == QLatin1String("NULL") ? QStringLiteral("<null>") : cell.mid(2));
            nativeRows << texts;
        }
        QCOMPARE(dump(nativeRows), dump(odbc));
    }
};

// The tests need only a core application, with no window system.
QTEST_GUILESS_MAIN(tst_SqliteNative)
#include "tst_sqlitenative.moc"
