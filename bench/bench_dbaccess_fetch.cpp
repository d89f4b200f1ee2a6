// Reads a many-row × 8-column SQLite table (integers, reals, texts, dates, NULLs) through the
// data-access layer and through a bare ODBC block-fetch loop on the same driver with the same
// streaming option, and prints the best time of each over several runs, their ratio and whether
// the layer stays within 1.15 times the bare loop. Both loops read every cell of every row.
//
// Usage: bench_dbaccess_fetch [rows] [folder] [--runs N] [--only bare|layer]
// The database (halvera-bench-<rows>.db in the folder, the temporary folder by default) is made
// with the sqlite3 shell on first use. Exit code 0 when the target is met.
#include "connection.h"
#include "recordset.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

namespace {

constexpr double kTarget = 1.15;
const char kSelect[] = "SELECT id, qty, price, ratio, name, city, day, note FROM big";

struct Result
{
    double seconds = 0;
    qint64 rows = 0;
    double checksum = 0; // over every cell, so both loops must have read the same data
};

bool makeDatabase(const QString &path, qint64 rows)
{
    std::printf("making %s ...\n", qPrintable(path));
    QProcess make;
    make.start(QStringLiteral("sqlite3"), {path});
    if (!make.waitForStarted())
        return false;
    make.write(QStringLiteral(
                   "CREATE TABLE big (id INTEGER, qty INTEGER, price REAL, ratio DOUBLE, "
                   "name VARCHAR(40), city VARCHAR(40), day DATE, note TEXT);\n"
                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1)\n"
                   "INSERT INTO big SELECT i, CASE WHEN i % 11 = 0 THEN NULL ELSE i % 97 END, "
                   "i * 0.25, 1.0 / i, 'name ' || i, 'city ' || (i % 500), "
                   "date('2020-01-01', '+' || (i % 3000) || ' days'), "
                   "CASE WHEN i % 3 = 0 THEN NULL ELSE 'note ' || i END FROM n;\n")
                   .arg(rows)
                   .toUtf8());
    make.closeWriteChannel();
    make.waitForFinished(-1);
    return make.exitStatus() == QProcess::NormalExit && make.exitCode() == 0;
}

void printDiagnostics(SQLSMALLINT type, SQLHANDLE handle)
{
    SQLCHAR state[6] = {}, text[1024] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    if (SQL_SUCCEEDED(SQLGetDiagRec(type, handle, 1, state, &native, text, sizeof text, &length)))
        std::fprintf(stderr, "bare loop: %s %s\n", state, text);
}

// What a careful program written straight against ODBC does: column-wise bound row arrays of
// 1,024 rows, each text column bound with room for its longest value, one SQLFetch per block.
// Texts come as SQL_C_CHAR, which this driver fills with UTF-8 without converting, as the layer
// asks it to.
Result bareLoop(const QByteArray &connect)
{
    Result result;
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    if (!SQL_SUCCEEDED(SQLDriverConnect(
            dbc, nullptr, reinterpret_cast<SQLCHAR *>(const_cast<char *>(connect.data())), SQL_NTS,
            nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT))) {
        printDiagnostics(SQL_HANDLE_DBC, dbc);
        return result;
    }
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
    constexpr SQLULEN kRows = 1024;
    constexpr SQLLEN kText = 64; // bytes, NUL included; the longest value has 13
    std::vector<qint64> ints[2];
    std::vector<double> reals[2];
    std::vector<char> texts[4];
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
    SQLBindCol(stmt, 1, SQL_C_SBIGINT, ints[0].data(), 8, ind[0].data());
    SQLBindCol(stmt, 2, SQL_C_SBIGINT, ints[1].data(), 8, ind[1].data());
    SQLBindCol(stmt, 3, SQL_C_DOUBLE, reals[0].data(), 8, ind[2].data());
    SQLBindCol(stmt, 4, SQL_C_DOUBLE, reals[1].data(), 8, ind[3].data());
    for (int c = 0; c < 4; ++c)
        SQLBindCol(stmt, SQLUSMALLINT(5 + c), SQL_C_CHAR, texts[c].data(), kText,
                   ind[4 + c].data());

    QElapsedTimer timer;
    timer.start();
    if (!SQL_SUCCEEDED(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR *>(const_cast<char *>(kSelect)),
                                     SQL_NTS))) {
        printDiagnostics(SQL_HANDLE_STMT, stmt);
        return result;
    }
    double checksum = 0;
    qint64 count = 0;
    SQLRETURN rc;
    while (SQL_SUCCEEDED(rc = SQLFetch(stmt))) {
        for (SQLULEN r = 0; r < fetched; ++r) {
            for (int c = 0; c < 2; ++c)
                checksum += ind[c][r] == SQL_NULL_DATA ? -1.0 : double(ints[c][r]);
            for (int c = 0; c < 2; ++c)
                checksum += ind[2 + c][r] == SQL_NULL_DATA ? -1.0 : reals[c][r];
            for (int c = 0; c < 4; ++c) {
                const SQLLEN length = ind[4 + c][r];
                checksum += length == SQL_NULL_DATA ? -1.0 : double(length); // all ASCII
            }
        }
        count += qint64(fetched);
    }
    result.seconds = double(timer.nsecsElapsed()) / 1e9;
    if (rc != SQL_NO_DATA)
        printDiagnostics(SQL_HANDLE_STMT, stmt);
    result.rows = count;
    result.checksum = checksum;
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return result;
}

// The layer: every cell of every row read, either as the grid loader reads it (the cells as the
// driver gave them, through Field::view(), as the bare loop reads them) or as QVariant values.
Result layerLoop(const QString &connect, bool values)
{
    Result result;
    DbAccess::Connection connection;
    if (!connection.Open(connect)) {
        std::fprintf(stderr, "layer: %s\n", qPrintable(connection.lastError().Description()));
        return result;
    }
    connection.setCommandTimeout(0);
    QElapsedTimer timer;
    timer.start();
    DbAccess::Recordset rs;
    rs.Open(QString::fromLatin1(kSelect), &connection);
    while (rs.State() == DbAccess::Recordset::StateExecuting)
        QThread::usleep(200);
    if (rs.lastError().isError()) {
        std::fprintf(stderr, "layer: %s\n", qPrintable(rs.lastError().Description()));
        return result;
    }
    std::vector<DbAccess::Field> fields;
    for (int c = 0; c < rs.fieldCount(); ++c)
        fields.push_back(rs.Fields(c));
    double checksum = 0;
    qint64 count = 0;
    for (; !rs.Eof(); rs.MoveNext()) {
        if (!values) {
            for (const DbAccess::Field &field : fields) {
                const DbAccess::Field::View cell = field.view();
                switch (cell.kind) {
                case DbAccess::Field::View::Null:
                    checksum += -1.0;
                    break;
                case DbAccess::Field::View::Integer:
                    checksum += double(cell.integer);
                    break;
                case DbAccess::Field::View::Real:
                    checksum += cell.real;
                    break;
                default: // texts, all ASCII here: their length
                    checksum += double(cell.kind == DbAccess::Field::View::Utf16 ? cell.size / 2
                                                                                 : cell.size);
                    break;
                }
            }
            ++count;
            continue;
        }
        for (const DbAccess::Field &field : fields) {
            const QVariant value = field.Value();
            switch (value.typeId()) { // read in place: the loop should cost the layer only
            case QMetaType::UnknownType:
                checksum += -1.0;
                break;
            case QMetaType::Int:
                checksum += double(*static_cast<const int *>(value.constData()));
                break;
            case QMetaType::Double:
                checksum += *static_cast<const double *>(value.constData());
                break;
            case QMetaType::QString:
                checksum += double(static_cast<const QString *>(value.constData())->size());
                break;
            case QMetaType::QDate:
                checksum += static_cast<const QDate *>(value.constData())->isValid() ? 10.0 : 0.0;
                break;
            default:
                checksum += value.toDouble();
                break;
            }
        }
        ++count;
    }
    result.seconds = double(timer.nsecsElapsed()) / 1e9;
    if (rs.lastError().isError())
        std::fprintf(stderr, "layer: %s\n", qPrintable(rs.lastError().Description()));
    result.rows = count;
    result.checksum = checksum;
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Compares fetching through the data-access layer with a bare ODBC block-fetch loop."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("rows"), QStringLiteral("Rows (1000000)."));
    parser.addPositionalArgument(QStringLiteral("folder"),
                                 QStringLiteral("Folder for the database (temporary folder)."));
    const QCommandLineOption runsOption(QStringLiteral("runs"),
                                        QStringLiteral("Runs of each loop; the best counts (3)."),
                                        QStringLiteral("n"), QStringLiteral("3"));
    const QCommandLineOption onlyOption(QStringLiteral("only"),
                                        QStringLiteral("Run one loop only: bare or layer."),
                                        QStringLiteral("loop"));
    parser.addOption(runsOption);
    parser.addOption(onlyOption);
    parser.process(app);
    const QStringList args = parser.positionalArguments();

    bool ok = true;
    const qint64 rows = args.size() > 0 ? args.at(0).toLongLong(&ok) : 1000000;
    const int runs = std::max(1, parser.value(runsOption).toInt());
    const QString only = parser.value(onlyOption);
    if (!ok || rows <= 0 ||
        (!only.isEmpty() && only != QLatin1String("bare") && only != QLatin1String("layer"))) {
        parser.showHelp(2);
    }
    const QString folder = args.size() > 1 ? args.at(1) : QDir::tempPath();
    const QString db = QDir(folder).filePath(QStringLiteral("halvera-bench-%1.db").arg(rows));
    if (!QFile::exists(db) && !makeDatabase(db, rows)) {
        QFile::remove(db);
        std::fprintf(stderr, "could not make %s with the sqlite3 shell\n", qPrintable(db));
        return 2;
    }

    // Both sides stream: the layer adds StepAPI=1 itself, the bare loop is given it.
    const QString connect = QStringLiteral("DRIVER=SQLite3;Database=") + db;
    const bool doBare = only != QLatin1String("layer");
    const bool doLayer = only != QLatin1String("bare");
    Result bare, layer, values;
    bare.seconds = layer.seconds = values.seconds = std::numeric_limits<double>::max();
    // Alternating runs, so that a busy spell of the machine hurts both loops alike.
    for (int run = 0; run < runs; ++run) {
        if (doBare) {
            const Result r = bareLoop((connect + QLatin1String(";StepAPI=1")).toUtf8());
            if (r.rows == 0)
                return 2;
            std::printf("  bare  run %d: %.3f s\n", run + 1, r.seconds);
            if (r.seconds < bare.seconds)
                bare = r;
        }
        if (doLayer) {
            const Result r = layerLoop(connect, false);
            if (r.rows == 0)
                return 2;
            std::printf("  layer run %d: %.3f s\n", run + 1, r.seconds);
            if (r.seconds < layer.seconds)
                layer = r;
            const Result v = layerLoop(connect, true);
            std::printf("  layer with QVariant values, run %d: %.3f s\n", run + 1, v.seconds);
            if (v.seconds < values.seconds)
                values = v;
        }
    }
    if (doBare)
        std::printf("bare ODBC block fetch: %lld rows in %.3f s (best of %d)\n", bare.rows,
                    bare.seconds, runs);
    if (doLayer) {
        std::printf("data-access layer:     %lld rows in %.3f s (best of %d)\n", layer.rows,
                    layer.seconds, runs);
        std::printf("  with QVariant values: %.3f s (information)\n", values.seconds);
    }
    if (!doBare || !doLayer)
        return 0;
    if (bare.rows != layer.rows || bare.checksum != layer.checksum) {
        std::printf("FAIL: the loops read different data (rows %lld / %lld, checksums %.17g / "
                    "%.17g)\n",
                    bare.rows, layer.rows, bare.checksum, layer.checksum);
        return 1;
    }
    const double ratio = layer.seconds / bare.seconds;
    const bool pass = ratio <= kTarget;
    std::printf("ratio layer / bare:    %.3f  %s (target at most %.2f)\n", ratio,
                pass ? "PASS" : "FAIL", kTarget);
    return pass ? 0 : 1;
}
