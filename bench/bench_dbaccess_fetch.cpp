// Reads a 1,000,000-row × 8-column SQLite table through the data-access layer and through a bare
// ODBC block-fetch loop (same driver, same streaming option), and prints both times and their
// ratio. Usage: bench_dbaccess_fetch [folder for the database]
#include "connection.h"
#include "recordset.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <sql.h>
#include <sqlext.h>

#include <cstdio>
#include <vector>

namespace {

const char kSelect[] = "SELECT id, qty, price, ratio, name, city, day, note FROM big";

double bareLoop(const QByteArray &connect, qint64 *rows)
{
    SQLHENV env;
    SQLHDBC dbc;
    SQLHSTMT stmt;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR *>(const_cast<char *>(connect.data())),
                     SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
    constexpr SQLULEN kRows = 1024;
    constexpr SQLLEN kText = 130;
    std::vector<qint64> ints[2];
    std::vector<double> reals[2];
    std::vector<SQLWCHAR> texts[4];
    std::vector<SQLLEN> ind[8];
    for (auto &v : ints)
        v.resize(kRows);
    for (auto &v : reals)
        v.resize(kRows);
    for (auto &v : texts)
        v.resize(kRows * kText);
    for (auto &v : ind)
        v.resize(kRows);
    SQLULEN fetched = 0;
    SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(kRows), 0);
    SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
    QElapsedTimer timer;
    timer.start();
    SQLExecDirect(stmt, reinterpret_cast<SQLCHAR *>(const_cast<char *>(kSelect)), SQL_NTS);
    SQLBindCol(stmt, 1, SQL_C_SBIGINT, ints[0].data(), 8, ind[0].data());
    SQLBindCol(stmt, 2, SQL_C_SBIGINT, ints[1].data(), 8, ind[1].data());
    SQLBindCol(stmt, 3, SQL_C_DOUBLE, reals[0].data(), 8, ind[2].data());
    SQLBindCol(stmt, 4, SQL_C_DOUBLE, reals[1].data(), 8, ind[3].data());
    for (int c = 0; c < 4; ++c)
        SQLBindCol(stmt, SQLUSMALLINT(5 + c), SQL_C_WCHAR, texts[c].data(), kText * 2,
                   ind[4 + c].data());
    qint64 count = 0;
    double checksum = 0;
    while (SQL_SUCCEEDED(SQLFetch(stmt))) {
        for (SQLULEN r = 0; r < fetched; ++r)
            checksum += double(ints[0][r]) + (ind[4][r] > 0 ? 1 : 0);
        count += qint64(fetched);
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    std::printf("  (bare checksum %.0f)\n", checksum);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    *rows = count;
    return seconds;
}

double layerLoop(const QString &connect, qint64 *rows)
{
    DbAccess::Connection connection;
    if (!connection.Open(connect)) {
        std::fprintf(stderr, "%s\n", qPrintable(connection.lastError().Description()));
        return 0;
    }
    connection.setCommandTimeout(0);
    QElapsedTimer timer;
    timer.start();
    DbAccess::Recordset rs;
    rs.Open(QString::fromLatin1(kSelect), &connection);
    while (rs.State() == DbAccess::Recordset::StateExecuting)
        QThread::usleep(200);
    qint64 count = 0;
    double checksum = 0;
    const DbAccess::Field id = rs.Fields(0);
    const DbAccess::Field name = rs.Fields(4);
    for (; !rs.Eof(); rs.MoveNext()) {
        checksum += id.Value().toDouble() + (name.isNull() ? 0 : 1);
        ++count;
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    std::printf("  (layer checksum %.0f)\n", checksum);
    *rows = count;
    return seconds;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    const QString db = QDir(folder).filePath(QStringLiteral("halvera-bench.db"));
    if (!QFile::exists(db)) {
        std::printf("making %s ...\n", qPrintable(db));
        QProcess make;
        make.start(QStringLiteral("sqlite3"), {db});
        make.waitForStarted();
        make.write(
            "CREATE TABLE big (id INTEGER, qty INTEGER, price REAL, ratio DOUBLE, "
            "name VARCHAR(40), city VARCHAR(40), day DATE, note TEXT);\n"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000)\n"
            "INSERT INTO big SELECT i, i % 97, i * 0.25, 1.0 / i, 'name ' || i, "
            "'city ' || (i % 500), date('2020-01-01', '+' || (i % 3000) || ' days'), "
            "CASE WHEN i % 3 = 0 THEN NULL ELSE 'note ' || i END FROM n;\n");
        make.closeWriteChannel();
        make.waitForFinished(-1);
    }
    // Both sides stream: the layer adds StepAPI=1 itself, the bare loop is given it.
    const QString connect = QStringLiteral("DRIVER=SQLite3;Database=") + db;
    qint64 bareRows = 0, layerRows = 0;
    const double bare = bareLoop((connect + QLatin1String(";StepAPI=1")).toUtf8(), &bareRows);
    const double layer = layerLoop(connect, &layerRows);
    std::printf("bare ODBC block fetch: %lld rows in %.3f s\n", bareRows, bare);
    std::printf("data-access layer:     %lld rows in %.3f s\n", layerRows, layer);
    std::printf("ratio layer / bare:    %.3f (target at most 1.15)\n",
                bare > 0 ? layer / bare : 0.0);
    return bareRows == layerRows && bareRows > 0 ? 0 : 1;
}
