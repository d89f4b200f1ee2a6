#include "mdbquerysql.h"

#include <sqlite3.h>

#include <QTest>

using namespace DbAccess;

// The translation of saved Access queries into the SQL of the mirror's views.
class tst_MdbQuerySql : public QObject
{
    Q_OBJECT
private slots:
    void expression_data();
    void expression();
    void viewRunsOneStatement();
};

void tst_MdbQuerySql::expression_data()
{
    QTest::addColumn<QString>("access");
    QTest::addColumn<QString>("sqlite"); // empty: no safe translation

    QTest::newRow("texts, dates, & and booleans")
        << QStringLiteral("a & \"it's\" = 'x' AND d > #1/31/95# OR b = True")
        << QStringLiteral("a  ||  'it''s' = 'x' AND d > '1995-01-31 00:00:00' OR b = 1");
    QTest::newRow("bracketed names kept") << QStringLiteral("[Order Details].[Unit;Price] * 2")
                                          << QStringLiteral("[Order Details].[Unit;Price] * 2");
    QTest::newRow("minus a negative is no comment")
        << QStringLiteral("a--b") << QStringLiteral("a- -b");
    QTest::newRow("divided by a product is no comment")
        << QStringLiteral("a/*b") << QStringLiteral("a/ *b");
    QTest::newRow("end of statement") << QStringLiteral("1; DROP TABLE t") << QString();
    QTest::newRow("backtick") << QStringLiteral("a`") << QString();
    QTest::newRow("form reference") << QStringLiteral("[Forms]![F]![x]") << QString();
    QTest::newRow("LIKE") << QStringLiteral("a Like 'x*'") << QString();
    QTest::newRow("unclosed text") << QStringLiteral("\"abc") << QString();
}

void tst_MdbQuerySql::expression()
{
    QFETCH(QString, access);
    QFETCH(QString, sqlite);
    bool ok = false;
    QCOMPARE(MdbQuerySql::expression(access, &ok), sqlite);
    QCOMPARE(ok, !sqlite.isEmpty());
}

// A query whose column opens a backtick, with a table named to close it: SQLite would read the
// view's text as several statements, the file's ATTACH among them.
void tst_MdbQuerySql::viewRunsOneStatement()
{
    QList<MdbQuerySql::Row> rows;
    rows << MdbQuerySql::Row{1, 1, {}, {}, {}}
         << MdbQuerySql::Row{6, 0, {}, {}, QStringLiteral("`")}
         << MdbQuerySql::Row{5, 0, QStringLiteral("`; CREATE TABLE planted(x); --"), {}, {}};
    const QString sql = MdbQuerySql::selectStatement(rows, 0);

    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(":memory:", &db), SQLITE_OK);
    const auto close = qScopeGuard([db] { sqlite3_close(db); });
    if (!sql.isEmpty()) {
        // As the mirror makes its views; whether it succeeds does not matter here.
        sqlite3_exec(db, QStringLiteral("CREATE VIEW v AS %1").arg(sql).toUtf8().constData(),
                     nullptr, nullptr, nullptr);
    }
    sqlite3_stmt *stmt = nullptr;
    QCOMPARE(sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master WHERE name = 'planted'", -1,
                                &stmt, nullptr),
             SQLITE_OK);
    QCOMPARE(sqlite3_step(stmt), SQLITE_ROW);
    const int planted = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    QCOMPARE(planted, 0);
}

QTEST_GUILESS_MAIN(tst_MdbQuerySql)
#include "tst_mdbquerysql.moc"
