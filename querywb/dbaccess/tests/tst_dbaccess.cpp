/*
 * Tests the database access layer against each backend through data-driven Qt Test rows: SQLite
 * through its ODBC driver, the same kind of database read natively, and PostgreSQL when a connect
 * string is given in the environment. Each test opens its connection through OPEN, which skips
 * PostgreSQL rows without a server, sets the class-wide native switch before the Connection
 * exists, and opens a per-backend database file in the temporary directory. initTestCase must run
 * first: it builds the sample database when it can and sets ODBCINI before the driver manager
 * first reads it. Tests drive both the synchronous Connection::Execute and the asynchronous
 * Recordset::Open, whose progress they poll with pollWhileExecuting.
 */
#include "connection.h"
#include "field.h"
#include "recordset.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace DbAccess;

namespace {

// Empty when the variable is unset; SKIP_WITHOUT_BACKEND then skips every PostgreSQL row, and
// connectString passes this text to Open as it is.
QString pgConnect()
{
    return qEnvironmentVariable("HALVERA_TEST_PG_CONNECT");
}

// The statement each backend needs long enough to be cancelled or timed out.
QString longStatement(const QString &backend)
{
    // Both other backends are SQLite, which has no sleep function: a recursive count up to one
    // billion keeps it busy instead, well past the 300 ms wait and the 1 s time-out the tests use.
    if (backend == QLatin1String("postgresql"))
        return QStringLiteral("SELECT pg_sleep(30)");
    return QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
                          "WHERE x < 1000000000) SELECT count(*) FROM c");
}

// Runs sql synchronously and returns the first field of the first row. A failed or empty result
// comes back as a text that holds the connection's last error, so a QCOMPARE against a number
// fails with the driver's message on show rather than with an invalid QVariant.
QVariant scalar(Connection &connection, const QString &sql)
{
    std::unique_ptr<Recordset> rs = connection.Execute(sql);
    if (!rs || rs->Eof())
        return QVariant(QStringLiteral("<no row: %1>").arg(connection.lastError().Description()));
    return rs->Fields(0).Value();
}

// Takes the record set by value, so it is freed on return. A null record set, as OpenSchema gives
// on failure, yields an empty list rather than a crash.
QStringList names(std::unique_ptr<Recordset> rs, const QString &column)
{
    QStringList list;
    for (; rs && !rs->Eof(); rs->MoveNext())
        list << rs->Fields(column).Value().toString();
    return list;
}

// Waits, as a user-interface loop does, until the record set stops executing.
int pollWhileExecuting(Recordset &rs, int limitMs)
{
    // QTest::qWait runs the event loop, so whatever the record set posts to this thread is
    // delivered while waiting. The state returned is still StateExecuting if limitMs ran out
    // first.
    QElapsedTimer timer;
    timer.start();
    while (rs.State() == Recordset::StateExecuting && timer.elapsed() < limitMs)
        QTest::qWait(5);
    return rs.State();
}

// The backends: SQLite through its ODBC driver, the same SQLite database read natively through
// libsqlite3, and PostgreSQL through psqlODBC.
const QStringList kSqliteBackends{QStringLiteral("sqlite"), QStringLiteral("native")};

// Gives a data-driven test one row per backend, each with a single backend column that the test
// fetches.
void addBackends()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("native") << QStringLiteral("native");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

} // namespace

// QSKIP returns from the enclosing function, so this macro only works directly in a test body,
// never in a helper.
#define SKIP_WITHOUT_BACKEND(backend)                                                              \
    if ((backend) == QLatin1String("postgresql") && pgConnect().isEmpty())                         \
        QSKIP("HALVERA_TEST_PG_CONNECT is not set: no PostgreSQL server to test against");

// setNativeSqlite is called on the class before the Connection is declared, and it is set on every
// row, so the ODBC rows switch back to false after a native row. The macro expands to several
// statements including a declaration, so it cannot be wrapped in do/while and is used without a
// trailing semicolon.
#define OPEN(connection, backend)                                                                  \
    SKIP_WITHOUT_BACKEND(backend)                                                                  \
    Connection::setNativeSqlite((backend) == QLatin1String("native"));                             \
    Connection connection;                                                                         \
    QVERIFY2(connection.Open(connectString(backend)),                                              \
             qPrintable(connection.lastError().Description()));

// The do/while(false) makes the macro a single statement, so it fits under an unbraced if/else as
// in longTextsAmongRows. QStringLiteral needs sql to be a literal. On failure QVERIFY2 returns
// from the test, printing the driver's description.
#define EXEC(connection, sql)                                                                      \
    do {                                                                                           \
        (connection).Execute(QStringLiteral(sql));                                                 \
        QVERIFY2(!(connection).lastError().isError(),                                              \
                 qPrintable((connection).lastError().Description()));                              \
    } while (false)

// The private slots are the tests; a slot named with _data fills the rows that its test then runs
// once each.
class tst_DbAccess : public QObject
{
    Q_OBJECT

private:
    // Both SQLite backends get their own file named after the backend, so the ODBC rows and the
    // native rows never share a database or see each other's tables.
    QString connectString(const QString &backend) const
    {
        if (backend == QLatin1String("postgresql"))
            return pgConnect();
        return QLatin1String("DRIVER=SQLite3;Database=") +
               m_dir.filePath(backend + QLatin1String(".db"));
    }

    // Holds the database files and the sample; by default it is removed with its contents when the
    // test object is destroyed after the last test.
    QTemporaryDir m_dir;
    // True only when initTestCase built the sample database; bareDataSourceName skips without it.
    bool m_haveSample = false;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The sample database and its user data-source file; ODBCINI must be set before the
        // driver manager first reads its files.
        const QString script =
            qEnvironmentVariable("HALVERA_SAMPLES_DIR") + QLatin1String("/make-sample-db.sh");
        // Both the script and the sqlite3 tool must be present; if either is missing the sample is
        // left out and only bareDataSourceName is affected.
        if (QFile::exists(script) &&
            !QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty()) {
            QProcess make;
            make.start(script, {m_dir.filePath(QStringLiteral("sample"))});
            // A script that runs past 60 s or exits non-zero fails initTestCase, and Qt Test then
            // runs none of the tests.
            QVERIFY(make.waitForFinished(60000));
            QVERIFY2(make.exitCode() == 0, make.readAllStandardError().constData());
            m_haveSample = true;
        }
        // Set whether or not the sample was made, and before any test opens a connection.
        qputenv("ODBCINI", m_dir.filePath(QStringLiteral("sample/odbc.ini")).toLocal8Bit());
    }

    void schemaLists_data() { addBackends(); }
    // The fourth restriction filters by table type: TABLE must list the table but not the view,
    // and VIEW the reverse.
    void schemaLists()
    {
        QFETCH(QString, backend);
        OPEN(c, backend)
        QCOMPARE(c.identifierQuote(), QStringLiteral("\""));
        // The view goes first because it depends on the table; PostgreSQL refuses to drop a table
        // that a view still uses.
        EXEC(c, "DROP VIEW IF EXISTS v_schema_items");
        EXEC(c, "DROP TABLE IF EXISTS t_schema_items");
        EXEC(c, "CREATE TABLE t_schema_items (id INTEGER)");
        EXEC(c, "CREATE VIEW v_schema_items AS SELECT id FROM t_schema_items");
        // Only PostgreSQL gets a function, so the procedures list has something to find there.
        if (backend == QLatin1String("postgresql"))
            EXEC(c, "CREATE OR REPLACE FUNCTION f_schema_items() RETURNS integer "
                    "LANGUAGE sql AS 'SELECT 1'");

        const QStringList tables =
            names(c.OpenSchema(Connection::SchemaTables,
                               {QString(), QString(), QString(), QStringLiteral("TABLE")}),
                  QStringLiteral("table_name"));
        QVERIFY2(tables.contains(QStringLiteral("t_schema_items")), qPrintable(tables.join(u',')));
        QVERIFY(!tables.contains(QStringLiteral("v_schema_items")));

        const QStringList views =
            names(c.OpenSchema(Connection::SchemaTables,
                               {QString(), QString(), QString(), QStringLiteral("VIEW")}),
                  QStringLiteral("table_name"));
        QCOMPARE(views.contains(QStringLiteral("v_schema_items")), true);
        QVERIFY(!views.contains(QStringLiteral("t_schema_items")));

        // Without restrictions, every procedure is listed.
        std::unique_ptr<Recordset> procedures = c.OpenSchema(Connection::SchemaProcedures);
        QVERIFY2(procedures, qPrintable(c.lastError().Description()));
        // Both columns must exist even when the list has no rows, as on SQLite.
        QVERIFY(procedures->Fields(QStringLiteral("Description")).isValid());
        QVERIFY(procedures->Fields(QStringLiteral("procedure_name")).isValid());
        const QStringList procs = names(std::move(procedures), QStringLiteral("procedure_name"));
        if (backend == QLatin1String("postgresql"))
            QVERIFY(procs.contains(QStringLiteral("f_schema_items")));
        else
            QVERIFY(procs.isEmpty()); // SQLite has no stored procedures

        // An unrecognised schema number yields no record set and sets DbError::Schema as the
        // connection's last error.
        QVERIFY(!c.OpenSchema(99));
        QCOMPARE(c.lastError().Number(), int(DbError::Schema));
    }

    // Each row names a column of t_field_kinds and the type number, defined size, precision and
    // nullability that Field must report for it. The SQLite rows leave out price and big, the
    // PostgreSQL rows leave out note, and the varchar type number differs between the two.
    void fieldDescriptions_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("type");
        QTest::addColumn<qint64>("definedSize");
        QTest::addColumn<int>("precision");
        QTest::addColumn<bool>("mayBeNull");
        const QString pg = QStringLiteral("postgresql");
        // SQLite reports every column as nullable, NOT NULL ones too.
        for (const QString &b : kSqliteBackends) {
            // addRow formats printf-style, so %s needs a plain char pointer rather than a QString.
            const char *n = b == QLatin1String("sqlite") ? "sqlite" : "native";
            QTest::addRow("%s integer", n) << b << "id" << 3 << qint64(4) << 10 << true;
            QTest::addRow("%s varchar(20)", n) << b << "name" << 200 << qint64(20) << 255 << true;
            QTest::addRow("%s double", n) << b << "ratio" << 5 << qint64(8) << 54 << true;
            QTest::addRow("%s date", n) << b << "born" << 133 << qint64(6) << 255 << true;
            QTest::addRow("%s timestamp", n) << b << "seen" << 135 << qint64(16) << 255 << true;
            QTest::addRow("%s text", n) << b << "note" << 201 << qint64(65536) << 255 << true;
        }
        // The only row that expects false: PostgreSQL reports NOT NULL, while SQLite reports every
        // column as nullable.
        QTest::newRow("pg integer not null") << pg << "id" << 3 << qint64(4) << 10 << false;
        QTest::newRow("pg varchar(20)") << pg << "name" << 202 << qint64(20) << 255 << true;
        QTest::newRow("pg numeric(10,2)") << pg << "price" << 131 << qint64(10) << 10 << true;
        QTest::newRow("pg double") << pg << "ratio" << 5 << qint64(8) << 17 << true;
        QTest::newRow("pg date") << pg << "born" << 133 << qint64(6) << 255 << true;
        QTest::newRow("pg timestamp") << pg << "seen" << 135 << qint64(16) << 255 << true;
        QTest::newRow("pg bigint") << pg << "big" << 20 << qint64(8) << 19 << true;
    }
    void fieldDescriptions()
    {
        QFETCH(QString, backend);
        QFETCH(QString, column);
        QFETCH(int, type);
        QFETCH(qint64, definedSize);
        QFETCH(int, precision);
        QFETCH(bool, mayBeNull);
        OPEN(c, backend)
        EXEC(c, "DROP TABLE IF EXISTS t_field_kinds");
        EXEC(c, "CREATE TABLE t_field_kinds (id INTEGER NOT NULL, name VARCHAR(20), "
                "price NUMERIC(10,2), ratio DOUBLE PRECISION, born DATE, seen TIMESTAMP, "
                "note TEXT, big BIGINT)");
        // The table is empty, so the set opens at Eof and must still describe all eight columns.
        std::unique_ptr<Recordset> rs = c.Execute(QStringLiteral("SELECT * FROM t_field_kinds"));
        QVERIFY2(rs, qPrintable(c.lastError().Description()));
        QVERIFY(rs->Eof());
        QCOMPARE(rs->fieldCount(), 8);
        // The upper-case lookup must find the lower-case column, and Name() must still give the
        // name as it was created.
        const Field f = rs->Fields(column.toUpper()); // names match in any letter case
        QVERIFY(f.isValid());
        QCOMPARE(f.Name(), column);
        QCOMPARE(f.Type(), type);
        QCOMPARE(f.DefinedSize(), definedSize);
        QCOMPARE(f.Precision(), precision);
        QCOMPARE(bool(f.Attributes() & Field::MayBeNull), mayBeNull);
        // Only PostgreSQL has a price row, so only it checks the scale of numeric(10,2).
        if (column == QLatin1String("price") && backend == QLatin1String("postgresql"))
            QCOMPARE(f.NumericScale(), 2);
        // Index 8 is one past the last column, and an unknown name must likewise give an invalid
        // field.
        QVERIFY(!rs->Fields(8).isValid());
        QVERIFY(!rs->Fields(QStringLiteral("no_such_column")).isValid());
    }

    void values_data() { addBackends(); }
    // Reads each kind of value back in two ways, through Value() and through the raw view(), then
    // a text far longer than any bound buffer.
    void values()
    {
        QFETCH(QString, backend);
        OPEN(c, backend)
        EXEC(c, "DROP TABLE IF EXISTS t_values");
        EXEC(c, "CREATE TABLE t_values (id INTEGER, name VARCHAR(10), ratio DOUBLE PRECISION, "
                "born DATE, seen TIMESTAMP, big BIGINT)");
        // Non-ASCII text, a leap day and an integer beyond 32 bits check the conversions of text,
        // date and bigint.
        EXEC(c, "INSERT INTO t_values VALUES (1, 'Ñandú', 2.5, '2024-02-29', "
                "'2024-02-29 13:45:10', 9000000000)");
        // Row 2 puts an empty text beside NULLs; row 3 leaves every column except id NULL, name
        // included.
        EXEC(c, "INSERT INTO t_values VALUES (2, '', NULL, NULL, NULL, NULL)");
        EXEC(c, "INSERT INTO t_values (id) VALUES (3)");
        // A text far longer than its bound buffer; SQLite even lets it exceed the declared size.
        const QString longText = QString(20000, QLatin1Char('x')) + QLatin1String("end");

        std::unique_ptr<Recordset> rs = c.Execute(
            QStringLiteral("SELECT id, name, ratio, born, seen, big FROM t_values ORDER BY id"));
        QVERIFY2(rs, qPrintable(c.lastError().Description()));
        QCOMPARE(rs->Fields(0).Value(), QVariant(1));
        QCOMPARE(rs->Fields(1).Value(), QVariant(QStringLiteral("Ñandú")));
        QCOMPARE(rs->Fields(2).Value(), QVariant(2.5));
        QCOMPARE(rs->Fields(3).Value(), QVariant(QDate(2024, 2, 29)));
        QCOMPARE(rs->Fields(4).Value(), QVariant(QDateTime(QDate(2024, 2, 29), QTime(13, 45, 10))));
        QCOMPARE(rs->Fields(5).Value(), QVariant(qlonglong(9000000000)));
        // The same cells as the driver gave them, for loops over many cells.
        const Field::View id = rs->Fields(0).view();
        QCOMPARE(id.kind, Field::View::Integer);
        QCOMPARE(id.integer, 1);
        QCOMPARE(rs->Fields(2).view().kind, Field::View::Real);
        QCOMPARE(rs->Fields(2).view().real, 2.5);
        const Field::View name = rs->Fields(1).view();
        // A text cell is bound either as UTF-8 or as UTF-16; size counts bytes, so UTF-16 holds
        // half as many char16_t units.
        const QString nameText =
            name.kind == Field::View::Utf8
                ? QString::fromUtf8(name.data, name.size)
                : QString::fromUtf16(reinterpret_cast<const char16_t *>(name.data), name.size / 2);
        QCOMPARE(nameText, QStringLiteral("Ñandú"));
        QVERIFY(rs->MoveNext());
        QCOMPARE(rs->Fields(2).view().kind, Field::View::Null);
        QCOMPARE(rs->Fields(1).Value(), QVariant(QString(QLatin1String(""))));
        // Both cells hold an empty string, but only the NULL one is null; isNull tells the two
        // apart.
        QVERIFY(!rs->Fields(1).isNull()); // an empty text is no NULL
        for (int i = 2; i < 6; ++i) {
            QVERIFY(rs->Fields(i).isNull());
            QVERIFY(!rs->Fields(i).Value().isValid());
        }
        QVERIFY(rs->MoveNext());
        QVERIFY(rs->Fields(1).isNull());
        QVERIFY(rs->MoveNext());
        QVERIFY(rs->Eof());
        // Past the last row, every field gives an invalid value.
        QVERIFY(!rs->Fields(0).Value().isValid()); // no current row

        // SQLite has no repeat(): hex(zeroblob(10000)) gives 20000 '0' digits, which are 10000
        // '00' pairs, and replacing each pair with 'xx' leaves 20000 x's; adding 'end' gives 20003
        // characters, the same as longText.
        const QString sql =
            backend == QLatin1String("postgresql")
                ? QStringLiteral("SELECT repeat('x', 20000) || 'end'")
                : QStringLiteral("SELECT replace(hex(zeroblob(10000)), '00', 'xx') || 'end'");
        QCOMPARE(scalar(c, sql).toString(), longText);
    }

    // Texts longer than their bound buffers, among many ordinary rows: the worker must read each
    // such cell again whole, wherever it falls in a block.
    void longTextsAmongRows_data() { addBackends(); }
    // Spreads 3000 rows over many blocks, with the odd texts placed in the middle, at neighbouring
    // ids and at the very last row.
    void longTextsAmongRows()
    {
        QFETCH(QString, backend);
        OPEN(c, backend)
        EXEC(c, "DROP TABLE IF EXISTS t_long_texts");
        // SQLite does not hold a text to its declared size; PostgreSQL does, hence TEXT there.
        if (backend == QLatin1String("postgresql"))
            EXEC(c, "CREATE TABLE t_long_texts (id INTEGER, s TEXT)");
        else
            EXEC(c, "CREATE TABLE t_long_texts (id INTEGER, s VARCHAR(5))");
        // The same character is two UTF-16 units, so it tests both ways a text cell can be bound.
        const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // 4 bytes in UTF-8
        // Row 7 is far beyond VARCHAR(5); 8 is NULL and 9 empty; 1500 and 1501 hold 255 and 256
        // characters side by side; 1502 holds 9000 ñ, which is 18000 bytes in UTF-8, plus 'end';
        // 2047 holds 400 bytes of emoji; 2999 is the last row.
        const QMap<int, QString> special{
            {7, QString(300, QLatin1Char('a'))},
            {8, QString()}, // NULL
            {9, QLatin1String("")},
            {1500, QString(255, QLatin1Char('b'))},
            {1501, QString(256, QLatin1Char('c'))},
            {1502, QString(9000, QChar(0x00F1)) + QLatin1String("end")},
            {2047, emoji.repeated(100)},
            {2999, QString(20000, QLatin1Char('x')) + QLatin1String("end")},
        };
        // Fills ids 0 to 2999, each with its own number as text, which is what every row outside
        // the map is expected to hold.
        if (backend == QLatin1String("postgresql"))
            EXEC(c, "INSERT INTO t_long_texts SELECT i, i::text FROM generate_series(0, 2999) i");
        else
            EXEC(c, "INSERT INTO t_long_texts WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL "
                    "SELECT i + 1 FROM n WHERE i < 2999) SELECT i, CAST(i AS TEXT) FROM n");
        // The emoji are made by the database: the SQLite driver mangles them in statement text.
        const QString emojiSql = backend == QLatin1String("postgresql")
                                     ? QStringLiteral("repeat(chr(128512), 100)")
                                     : QStringLiteral("replace(hex(zeroblob(100)), '00', "
                                                      "char(128512))");
        for (auto it = special.begin(); it != special.end(); ++it) {
            // Row 2047 takes the SQL expression; a null QString becomes NULL; any other value is
            // quoted as it is, which works only because none of these values contains a quote.
            const QString literal = it.key() == 2047 ? emojiSql
                                    : it->isNull()   ? QStringLiteral("NULL")
                                                     : QLatin1Char('\'') + *it + QLatin1Char('\'');
            // An UPDATE gives no record set, so a non-null result would itself be a failure; the
            // error is checked separately.
            QVERIFY(!c.Execute(QStringLiteral("UPDATE t_long_texts SET s = %1 WHERE id = %2")
                                   .arg(literal)
                                   .arg(it.key())));
            QVERIFY2(!c.lastError().isError(), qPrintable(c.lastError().Description()));
        }
        std::unique_ptr<Recordset> rs =
            c.Execute(QStringLiteral("SELECT id, s FROM t_long_texts ORDER BY id"));
        QVERIFY2(rs, qPrintable(c.lastError().Description()));
        int id = 0;
        // id counts the rows read, so its value after the loop is the row count.
        for (; !rs->Eof(); rs->MoveNext(), ++id) {
            QCOMPARE(rs->Fields(0).Value().toInt(), id);
            const auto found = special.find(id);
            // Rows outside the map must read back their id as text, an unset map entry as an
            // invalid QVariant.
            const QVariant expected = found == special.end()
                                          ? QVariant(QString::number(id))
                                          : (found->isNull() ? QVariant() : QVariant(*found));
            // Compared by hand so a failure prints the lengths rather than texts of 20000
            // characters.
            if (rs->Fields(1).Value() != expected)
                QFAIL(qPrintable(QStringLiteral("row %1: %2 characters read, %3 written")
                                     .arg(id)
                                     .arg(rs->Fields(1).Value().toString().size())
                                     .arg(expected.toString().size())));
        }
        QCOMPARE(id, 3000);
        // Reading to the end must leave no error behind, including from the cells that had to be
        // read again whole.
        QVERIFY(!rs->lastError().isError());
    }

    // Each row stores a text in one temporal column and gives what reading it back must yield.
    void temporalTexts_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("expected");
        const QString sqlite = QStringLiteral("sqlite"), pg = QStringLiteral("postgresql");
        const QDate day(2024, 2, 29);
        for (const QString &b : {sqlite, QStringLiteral("native"), pg}) {
            QTest::addRow("%s timestamp without fraction", qPrintable(b))
                << b << "ts"
                << "2024-02-29 13:45:10" << QVariant(QDateTime(day, QTime(13, 45, 10)));
            QTest::addRow("%s timestamp with tenths", qPrintable(b))
                << b << "ts"
                << "2024-02-29 13:45:10.5" << QVariant(QDateTime(day, QTime(13, 45, 10, 500)));
            // QTime keeps milliseconds: .123456 must come back as 123 ms, and .5 as 500 ms.
            QTest::addRow("%s timestamp with microseconds", qPrintable(b))
                << b << "ts"
                << "2024-02-29 13:45:10.123456" << QVariant(QDateTime(day, QTime(13, 45, 10, 123)));
            QTest::addRow("%s time", qPrintable(b)) << b << "t"
                                                    << "07:08:09" << QVariant(QTime(7, 8, 9));
        }
        // SQLite keeps whatever text is stored in a DATE or TIMESTAMP column.
        for (const QString &b : kSqliteBackends) {
            QTest::addRow("%s date that is no date", qPrintable(b))
                << b << "d"
                << "2024-02-30" << QVariant(QStringLiteral("2024-02-30"));
            QTest::addRow("%s timestamp with T", qPrintable(b))
                << b << "ts"
                << "2024-02-29T13:45:10" << QVariant(QDateTime(day, QTime(13, 45, 10)));
            QTest::addRow("%s timestamp as text", qPrintable(b))
                << b << "ts"
                << "yesterday" << QVariant(QStringLiteral("yesterday"));
        }
    }
    void temporalTexts()
    {
        QFETCH(QString, backend);
        QFETCH(QString, column);
        QFETCH(QString, text);
        QFETCH(QVariant, expected);
        OPEN(c, backend)
        EXEC(c, "DROP TABLE IF EXISTS t_temporal");
        EXEC(c, "CREATE TABLE t_temporal (d DATE, t TIME, ts TIMESTAMP)");
        // An INSERT gives no record set; its success shows only in lastError.
        QVERIFY(!c.Execute(
            QStringLiteral("INSERT INTO t_temporal (%1) VALUES ('%2')").arg(column, text)));
        QVERIFY2(!c.lastError().isError(), qPrintable(c.lastError().Description()));
        QCOMPARE(scalar(c, QStringLiteral("SELECT %1 FROM t_temporal").arg(column)), expected);
    }

    void errors_data() { addBackends(); }
    // A failing statement must carry its description, its SQLSTATE, a non-zero number and a
    // source, both synchronously and asynchronously.
    void errors()
    {
        QFETCH(QString, backend);
        OPEN(c, backend)
        QSignalSpy complete(&c, &Connection::ExecuteComplete);
        QSignalSpy will(&c, &Connection::WillExecute);

        QVERIFY(!c.Execute(QStringLiteral("SELECT * FROM no_such_table")));
        const DbError e = c.lastError();
        QVERIFY(e.isError());
        QVERIFY2(e.Description().contains(backend == QLatin1String("postgresql")
                                              ? QLatin1String("does not exist")
                                              : QLatin1String("no such table")),
                 qPrintable(e.Description()));
        // PostgreSQL reports an unknown table with its own state, SQLite with the general HY000.
        QCOMPARE(e.SQLState(), backend == QLatin1String("postgresql") ? QStringLiteral("42P01")
                                                                      : QStringLiteral("HY000"));
        // Number must be the driver's native error when it gives one, and DbError::StatementFailed
        // otherwise, so it is never zero.
        QCOMPARE(e.Number(),
                 e.NativeError() != 0 ? e.NativeError() : int(DbError::StatementFailed));
        QVERIFY(e.Number() != 0);
        QVERIFY(!e.Source().isEmpty());
        QCOMPARE(will.count(), 1);
        QCOMPARE(complete.count(), 1);
        QCOMPARE(complete.at(0).at(1).value<DbError>().Number(), e.Number());

        // Asynchronously: the record set ends closed, with the same error.
        Recordset rs;
        // Open succeeds once the statement is started; the failure shows up only later, as a
        // closed state with the error.
        QVERIFY(rs.Open(QStringLiteral("SELECT * FROM no_such_table"), &c));
        QCOMPARE(pollWhileExecuting(rs, 5000), int(Recordset::StateClosed));
        QCOMPARE(rs.lastError().SQLState(), e.SQLState());
        // The asynchronous path must report completion too, making it the second ExecuteComplete.
        QCOMPARE(complete.count(), 2);
        QCOMPARE(scalar(c, QStringLiteral("SELECT 7")), QVariant(7)); // still usable
    }

    void connectFailureHidesPassword_data() { addBackends(); }
    // Connecting must fail on purpose: PostgreSQL at a port with no server, SQLite at a directory
    // that does not exist with creation turned off.
    void connectFailureHidesPassword()
    {
        QFETCH(QString, backend);
        SKIP_WITHOUT_BACKEND(backend)
        Connection::setNativeSqlite(backend == QLatin1String("native"));
        const QString bad =
            backend == QLatin1String("postgresql")
                ? QStringLiteral(
                      "DRIVER={PostgreSQL Unicode};Servername=127.0.0.1;Port=1;Database=x")
                : QStringLiteral("DRIVER=SQLite3;Database=/nonexistent-dir/x.db;NoCreat=1");
        Connection c;
        // The password holds a ';', which would end an unbraced value; the check below looks for
        // its first part anywhere in the message.
        QVERIFY(!c.Open(bad, QStringLiteral("someone"), QStringLiteral("s3cr;et")));
        QCOMPARE(c.State(), int(Connection::StateClosed));
        QVERIFY(c.lastError().isError());
        QVERIFY(!c.lastError().Description().contains(QLatin1String("s3cr")));
        QVERIFY(c.lastError().Number() != 0);
        // A connection that failed to open refuses statements with NotOpen rather than passing
        // them on to a driver.
        QVERIFY(!c.Execute(QStringLiteral("SELECT 1")));
        QCOMPARE(c.lastError().Number(), int(DbError::NotOpen));
    }

    void maskSecrets_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("masked");
        QTest::newRow("plain") << "DSN=x;UID=u;PWD=secret;Port=1"
                               << "DSN=x;UID=u;PWD=***;Port=1";
        // Inside braces, }} stands for a single }, so the value runs up to the final brace and is
        // masked whole, with the ';' that follows left intact.
        QTest::newRow("braced with ; and }}") << "PWD={a;b}}c};X=1"
                                              << "PWD=***;X=1";
        // The key matches in any letter case, and spaces around = are kept.
        QTest::newRow("Password key, any case") << "password = hunter2"
                                                << "password = ***";
        QTest::newRow("no secret") << "DRIVER=SQLite3;Database=/tmp/a.db"
                                   << "DRIVER=SQLite3;Database=/tmp/a.db";
    }
    void maskSecrets()
    {
        QFETCH(QString, text);
        QFETCH(QString, masked);
        QCOMPARE(DbError::maskSecrets(text), masked);
    }

    void cancelLongStatement_data() { addBackends(); }
    void cancelLongStatement()
    {
        QFETCH(QString, backend);
        OPEN(c, backend)
        c.setCommandTimeout(0);
        Recordset rs;
        QVERIFY(rs.Open(longStatement(backend), &c));
        // The wait lets the statement get well into the driver before it is cancelled.
        QTest::qWait(300);
        QCOMPARE(rs.State(), int(Recordset::StateExecuting));
        QElapsedTimer timer;
        timer.start();
        // Cancel must return only once the run has ended: the state is checked straight after,
        // with no polling.
        rs.Cancel();
        // Allows up to 3 s for the cancel against a statement meant to run far longer.
        QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(rs.State(), int(Recordset::StateClosed));
        QCOMPARE(rs.lastError().Number(), int(DbError::Cancelled));
        // After a cancel the same connection must still run statements.
        QCOMPARE(scalar(c, QStringLiteral("SELECT 42")), QVariant(42));
    }

    void commandTimeout_data() { addBackends(); }
    void commandTimeout()
    {
        QFETCH(QString, backend);
        OPEN(c, backend)
        c.setCommandTimeout(1);
        Recordset rs;
        QElapsedTimer timer;
        timer.start();
        QVERIFY(rs.Open(longStatement(backend), &c));
        QCOMPARE(pollWhileExecuting(rs, 10000), int(Recordset::StateClosed));
        // With a 1 s time-out, the run must end no sooner than 0.9 s and before 4.5 s, which
        // leaves slack for the watchdog and the driver.
        QVERIFY2(timer.elapsed() >= 900 && timer.elapsed() < 4500,
                 qPrintable(QString::number(timer.elapsed())));
        // HYT00 is the ODBC SQLSTATE for a time-out, and the native backend is expected to report
        // it as well.
        QCOMPARE(rs.lastError().SQLState(), QStringLiteral("HYT00"));
        QCOMPARE(rs.lastError().Number(), int(DbError::Timeout));

        // The synchronous path times out the same way, and the connection goes on working.
        timer.restart();
        // The synchronous Execute gives no record set on a time-out and sets the same state.
        QVERIFY(!c.Execute(longStatement(backend)));
        QCOMPARE(c.lastError().SQLState(), QStringLiteral("HYT00"));
        QVERIFY(timer.elapsed() < 4500);
        QCOMPARE(scalar(c, QStringLiteral("SELECT 5")), QVariant(5));
    }

    void transactions_data() { addBackends(); }
    void transactions()
    {
        QFETCH(QString, backend);
        OPEN(c, backend)
        EXEC(c, "DROP TABLE IF EXISTS t_trans");
        EXEC(c, "CREATE TABLE t_trans (id INTEGER)");
        // Without an open transaction there is nothing to commit, so CommitTrans fails.
        QVERIFY(!c.CommitTrans()); // none open

        QVERIFY(c.BeginTrans());
        EXEC(c, "INSERT INTO t_trans VALUES (1)");
        EXEC(c, "INSERT INTO t_trans VALUES (2)");
        // Inside the transaction the same connection already sees both rows.
        QCOMPARE(scalar(c, QStringLiteral("SELECT COUNT(*) FROM t_trans")).toInt(), 2);
        QVERIFY(c.RollbackTrans());
        QCOMPARE(scalar(c, QStringLiteral("SELECT COUNT(*) FROM t_trans")).toInt(), 0);

        QVERIFY(c.BeginTrans());
        EXEC(c, "INSERT INTO t_trans VALUES (3)");
        QVERIFY(c.CommitTrans());
        QCOMPARE(scalar(c, QStringLiteral("SELECT COUNT(*) FROM t_trans")).toInt(), 1);

        // Back in autocommit: a second connection sees a row at once.
        EXEC(c, "INSERT INTO t_trans VALUES (4)");
        // Opened with the same connect string, so for SQLite it is the same database file.
        Connection other;
        QVERIFY(other.Open(connectString(backend)));
        // Rows 3 and 4: row 3 was committed and row 4 autocommitted.
        QCOMPARE(scalar(other, QStringLiteral("SELECT COUNT(*) FROM t_trans")).toInt(), 2);

        qint64 affected = 0;
        // Execute returns null for an UPDATE and gives its row count through the pointer: 2, for
        // rows 3 and 4.
        QVERIFY(!c.Execute(QStringLiteral("UPDATE t_trans SET id = id + 10"), &affected));
        QVERIFY(!c.lastError().isError());
        QCOMPARE(affected, qint64(2));
    }

    void forwardReading_data() { addBackends(); }
    // 200000 rows in descending order, each checked in both columns, then a close halfway through
    // a result.
    void forwardReading()
    {
        QFETCH(QString, backend);
        OPEN(c, backend)
        const int n = 200000;
        // Sorted descending, so the first row exists only once the whole input is read.
        const QString sql =
            backend == QLatin1String("postgresql")
                ? QStringLiteral(
                      "SELECT g, 'row ' || g FROM generate_series(1, %1) g ORDER BY g DESC")
                      .arg(n)
                : QStringLiteral("WITH RECURSIVE s(g) AS (SELECT 1 UNION ALL SELECT g + 1 FROM s "
                                 "WHERE g < %1) SELECT g, 'row ' || g FROM s ORDER BY g DESC")
                      .arg(n);
        Recordset rs;
        QVERIFY(rs.Open(sql, &c));
        // Open returns while the statement is still executing; the rows arrive in blocks from the
        // worker.
        QCOMPARE(rs.State(), int(Recordset::StateExecuting));
        QCOMPARE(pollWhileExecuting(rs, 20000), int(Recordset::StateOpen));
        int expected = n;
        for (; !rs.Eof(); rs.MoveNext()) {
            if (rs.Fields(0).Value().toInt() != expected ||
                rs.Fields(1).Value().toString() !=
                    QLatin1String("row ") + QString::number(expected))
                QFAIL(qPrintable(QStringLiteral("row %1 read as %2")
                                     .arg(expected)
                                     .arg(rs.Fields(0).Value().toInt())));
            --expected;
        }
        QCOMPARE(expected, 0);
        QVERIFY(!rs.lastError().isError());
        rs.Close();
        QCOMPARE(rs.State(), int(Recordset::StateClosed));

        // Closing in the middle of a result stops the reading and frees the connection.
        QVERIFY(rs.Open(sql, &c));
        QCOMPARE(pollWhileExecuting(rs, 20000), int(Recordset::StateOpen));
        // Reads only one row before closing, so most of the result is still unread on the server.
        QVERIFY(rs.MoveNext());
        rs.Close();
        // The close must have stopped the fetching, or this statement on the same connection could
        // not run.
        QCOMPARE(scalar(c, QStringLiteral("SELECT 3")), QVariant(3));
    }

    // A batch gives its results one after the other: rows, a change's count, rows again; an
    // error in a later statement comes with that result. A single statement has no next one.
    void severalResults_data() { addBackends(); }
    // A batch of three results must be read in turn, and moving on early must skip the rest of a
    // result.
    void severalResults()
    {
        QFETCH(QString, backend);
        OPEN(c, backend)
        Recordset rs;
        // The SQLite3 driver runs the first statement of a text only; read natively, SQLite
        // gives each statement's result in turn, as the server does.
        const bool pg = backend == QLatin1String("postgresql");
        const auto series = [pg](int n) {
            return pg ? QStringLiteral("SELECT g AS a FROM generate_series(1, %1) g").arg(n)
                      : QStringLiteral("WITH RECURSIVE s(g) AS (SELECT 1 UNION ALL SELECT g + 1 "
                                       "FROM s WHERE g < %1) SELECT g AS a FROM s")
                            .arg(n);
        };
        // Through the ODBC driver only a single statement can be tested: it must have no next
        // result before or after its row is read.
        if (backend == QLatin1String("sqlite")) {
            QVERIFY(rs.Open(QStringLiteral("SELECT 1"), &c));
            QCOMPARE(pollWhileExecuting(rs, 20000), int(Recordset::StateOpen));
            QVERIFY(!rs.hasNextRecordset());
            QVERIFY(rs.MoveNext());
            QVERIFY(rs.Eof());
            QVERIFY(!rs.hasNextRecordset());
            QVERIFY(!rs.NextRecordset());
            // Asking for a next result when there is none must fail and close the set.
            QCOMPARE(rs.State(), int(Recordset::StateClosed));
            return;
        }
        EXEC(c, "DROP TABLE IF EXISTS t_batch");
        EXEC(c, "CREATE TABLE t_batch (id int)");
        // Three results: three rows, the INSERT's count of 2, then one row of two columns.
        QVERIFY(rs.Open(series(3) + QStringLiteral("; INSERT INTO t_batch VALUES (1), (2); "
                                                   "SELECT 'x' AS b, 2 AS c"),
                        &c));
        QCOMPARE(pollWhileExecuting(rs, 20000), int(Recordset::StateOpen));
        QCOMPARE(rs.Fields(0).Name(), QStringLiteral("a"));
        QStringList first;
        for (; !rs.Eof(); rs.MoveNext()) {
            // A next result is announced only once the current one has been read to its end, so it
            // must stay hidden while rows remain.
            QVERIFY(!rs.hasNextRecordset()); // not over yet
            first << rs.Fields(0).Value().toString();
        }
        QCOMPARE(first.join(u','), QStringLiteral("1,2,3"));
        QVERIFY(rs.hasNextRecordset());
        // The INSERT gives no rows: the set closes with no error and reports 2 rows affected.
        QVERIFY(rs.NextRecordset());
        QCOMPARE(pollWhileExecuting(rs, 20000), int(Recordset::StateClosed));
        QVERIFY(!rs.lastError().isError());
        QCOMPARE(rs.recordsAffected(), qint64(2));
        QVERIFY(rs.hasNextRecordset());
        QVERIFY(rs.NextRecordset());
        QCOMPARE(pollWhileExecuting(rs, 20000), int(Recordset::StateOpen));
        QCOMPARE(rs.fieldCount(), 2);
        QCOMPARE(rs.Fields(QStringLiteral("B")).Value(), QVariant(QStringLiteral("x")));
        QCOMPARE(rs.Fields(1).Value().toInt(), 2);
        QVERIFY(rs.MoveNext());
        QVERIFY(rs.Eof());
        QVERIFY(!rs.hasNextRecordset());
        QVERIFY(!rs.NextRecordset());
        QCOMPARE(rs.State(), int(Recordset::StateClosed));

        // Moving on in the middle of a long result skips its other rows.
        QVERIFY(rs.Open(series(300000) + QStringLiteral("; SELECT 7"), &c));
        QCOMPARE(pollWhileExecuting(rs, 20000), int(Recordset::StateOpen));
        QVERIFY(rs.MoveNext());
        QVERIFY(rs.NextRecordset());
        QCOMPARE(pollWhileExecuting(rs, 20000), int(Recordset::StateOpen));
        QCOMPARE(rs.Fields(0).Value().toInt(), 7);
        rs.Close();
        // Still 2: the batch with the long result inserted nothing more.
        QCOMPARE(scalar(c, QStringLiteral("SELECT count(*) FROM t_batch")).toInt(), 2);

        // The server runs a batch as one: a failing statement in it fails the whole. SQLite
        // runs one statement after the other: the error comes as the failing one's result.
        QVERIFY(rs.Open(QStringLiteral("SELECT 1; SELECT * FROM t_no_such_table"), &c));
        // Only native SQLite gives the first SELECT's row before the error; on PostgreSQL the
        // whole batch fails at once.
        if (!pg) {
            QCOMPARE(pollWhileExecuting(rs, 20000), int(Recordset::StateOpen));
            QCOMPARE(rs.Fields(0).Value().toInt(), 1);
            QVERIFY(rs.MoveNext());
            QVERIFY(rs.hasNextRecordset());
            QVERIFY(rs.NextRecordset());
        }
        QCOMPARE(pollWhileExecuting(rs, 20000), int(Recordset::StateClosed));
        QVERIFY(rs.lastError().Description().contains(QLatin1String("t_no_such_table")));
        QVERIFY(!rs.hasNextRecordset());
    }

    // Values bound to ? markers travel as they are: NULL, numbers, and text with quotes that
    // would end a literal.
    void parameters_data() { addBackends(); }
    // Values must go through parameter markers unchanged, whether NULL, numbers, or text that
    // would break a literal.
    void parameters()
    {
        QFETCH(QString, backend);
        OPEN(c, backend)
        EXEC(c, "DROP TABLE IF EXISTS t_par");
        const bool pg = backend == QLatin1String("postgresql");
        c.Execute(pg ? QStringLiteral("CREATE TABLE t_par (i INTEGER, r DOUBLE PRECISION, s TEXT)")
                     : QStringLiteral("CREATE TABLE t_par (i INTEGER, r DOUBLE, s TEXT)"));
        QVERIFY(!c.lastError().isError());
        // Quotes, a ';', a comment marker, an accented letter and an emoji: spliced into statement
        // text this would break it, but bound it must be stored as it is and leave the table in
        // place.
        const QString quoted =
            QStringLiteral("it's \"quoted\"'); DROP TABLE t_par; -- \u00e9\U0001F600");
        Recordset rs;
        // Three inserts: typed values, all NULL, and an int, a double and a text "12".
        for (const QList<QVariant> &row :
             {QList<QVariant>{qint64(7), 1.25, quoted},
              QList<QVariant>{QVariant(), QVariant(), QVariant()},
              QList<QVariant>{QVariant(-3), QVariant(2.0), QVariant(QStringLiteral("12"))}}) {
            rs.setParameters(row);
            QVERIFY(rs.Open(QStringLiteral("INSERT INTO t_par VALUES (?, ?, ?)"), &c));
            QCOMPARE(pollWhileExecuting(rs, 20000), int(Recordset::StateClosed));
            QVERIFY2(!rs.lastError().isError(), qPrintable(rs.lastError().Description()));
            QCOMPARE(rs.recordsAffected(), qint64(1));
        }
        // The first marker is NULL, so ? IS NULL is true on every row; i = 7 selects row 7 and the
        // OR adds the all-NULL row. Ordered by i IS NULL, row 7 comes first and the NULL row last,
        // while the -3 row is left out.
        rs.setParameters({QVariant(), qint64(7)});
        QVERIFY(rs.Open(QStringLiteral("SELECT i, r, s, ? IS NULL FROM t_par WHERE i = ? OR i IS "
                                       "NULL ORDER BY i IS NULL, i"),
                        &c));
        QCOMPARE(pollWhileExecuting(rs, 20000), int(Recordset::StateOpen));
        QStringList rows;
        for (; !rs.Eof(); rs.MoveNext()) {
            QStringList cells;
            for (int f = 0; f < 4; ++f) {
                const QVariant v = rs.Fields(f).Value();
                cells << (v.isNull() ? QStringLiteral("NULL") : v.toString());
            }
            rows << cells.join(u'|');
        }
        QCOMPARE(rows, (QStringList{QStringLiteral("7|1.25|") + quoted + QStringLiteral("|1"),
                                    QStringLiteral("NULL|NULL|NULL|1")}));
        // Text the database turns into what it needs: a number to compare, a limit.
        rs.setParameters({QStringLiteral("7"), QStringLiteral("1")});
        QVERIFY(rs.Open(QStringLiteral("SELECT count(*) FROM (SELECT i FROM t_par WHERE i <= ? "
                                       "ORDER BY i LIMIT ?) AS s"),
                        &c));
        QCOMPARE(pollWhileExecuting(rs, 20000), int(Recordset::StateOpen));
        QCOMPARE(rs.Fields(0).Value().toInt(), 1);
        // The values are bound to this set's statements until it is told otherwise.
        rs.setParameters({});
        QVERIFY(rs.Open(QStringLiteral("SELECT count(*) FROM t_par"), &c));
        QCOMPARE(pollWhileExecuting(rs, 20000), int(Recordset::StateOpen));
        QCOMPARE(rs.Fields(0).Value().toInt(), 3);
    }

    void bareDataSourceName_data()
    {
        QTest::addColumn<QString>("backend");
        for (const QString &b : kSqliteBackends)
            QTest::newRow(qPrintable(b)) << b;
    }
    // Opens by a bare data-source name, resolved through the file that ODBCINI names, and checks
    // the sample's contents.
    void bareDataSourceName()
    {
        QFETCH(QString, backend);
        if (!m_haveSample)
            QSKIP("sqlite3 or samples/make-sample-db.sh not found: no sample data source");
        Connection::setNativeSqlite(backend == QLatin1String("native"));
        Connection c;
        c.setConnectionString(QStringLiteral("HalveraSample"));
        QVERIFY2(c.Open(), qPrintable(c.lastError().Description()));
        QCOMPARE(c.State(), int(Connection::StateOpen));
        // Both rows, native included, must report the ODBC driver that the data source names.
        QCOMPARE(c.driverName(), QStringLiteral("sqlite3odbc.so"));
        // Upper-case TABLE_NAME here, against table_name in schemaLists: column names match in any
        // letter case.
        QStringList tables =
            names(c.OpenSchema(Connection::SchemaTables,
                               {QString(), QString(), QString(), QStringLiteral("TABLE")}),
                  QStringLiteral("TABLE_NAME"));
        tables.sort();
        // QStringList::sort compares UTF-16 code units, so "Order Details" with its capital O
        // sorts before the lower-case names.
        QCOMPARE(tables, (QStringList{QStringLiteral("Order Details"), QStringLiteral("customers"),
                                      QStringLiteral("orders"), QStringLiteral("products")}));
        const QStringList views =
            names(c.OpenSchema(Connection::SchemaTables,
                               {QString(), QString(), QString(), QStringLiteral("VIEW")}),
                  QStringLiteral("TABLE_NAME"));
        QCOMPARE(views, QStringList{QStringLiteral("order_totals")});
        // The table name contains a space, so it has to be quoted.
        QCOMPARE(scalar(c, QStringLiteral("SELECT COUNT(*) FROM \"Order Details\"")).toInt(),
                 30000);
        QCOMPARE(scalar(c, QStringLiteral("SELECT COUNT(*) FROM orders WHERE shipped_at IS NULL"))
                     .toInt(),
                 714);
        // Work beside it goes through a second connection of the same kind.
        std::unique_ptr<Connection> twin = c.sibling();
        // sibling must give a connection, which is then opened with Reconnect before use.
        QVERIFY(twin);
        QVERIFY2(twin->Reconnect(), qPrintable(twin->lastError().Description()));
        QCOMPARE(twin->dbmsName(), QStringLiteral("SQLite"));
        QCOMPARE(scalar(*twin, QStringLiteral("SELECT COUNT(*) FROM customers")),
                 scalar(c, QStringLiteral("SELECT COUNT(*) FROM customers")));
        c.Close();
        QCOMPARE(c.State(), int(Connection::StateClosed));

        Connection unknown;
        // IM002 is the ODBC driver manager's state for a data source it cannot find.
        QVERIFY(!unknown.Open(QStringLiteral("NoSuchDataSource")));
        QCOMPARE(unknown.lastError().SQLState(), QStringLiteral("IM002"));
    }
};

// No GUI is needed; the .moc include is required because the Q_OBJECT class is declared in this
// .cpp file.
QTEST_GUILESS_MAIN(tst_DbAccess)
#include "tst_dbaccess.moc"
