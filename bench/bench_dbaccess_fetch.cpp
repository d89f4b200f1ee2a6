// Reads a many-row × 8-column table (integers, reals, texts, dates, NULLs) through the
// data-access layer and through a bare ODBC loop written by hand, on the SQLite3 driver and, when
// a server is given, on the PostgreSQL Unicode driver. On each driver the bare loop fetches the
// way the layer does there, with the same connection keys: one row per SQLFetch where the driver
// cannot re-read a cell of a fetched block (SQLite3), blocks of rows where it can (PostgreSQL).
// Both loops read every cell of every row and must agree on a checksum. For each driver the best
// time of each loop over several alternating runs is printed with their ratio and whether the
// layer stays within 1.15 times the bare loop.
//
// With --native the SQLite database is also read by the native SQLite engine, which must read
// the same rows, and its best time is printed beside the layer's.
//
// Usage: bench_dbaccess_fetch [rows] [folder] [--runs N] [--only bare|layer] [--pg CONNECT]
//                             [--driver sqlite3|postgresql] [--native]
// The SQLite database (halvera-bench-<rows>.db in the folder, the temporary folder by default) is
// made with the sqlite3 shell on first use, the PostgreSQL table (halvera_bench_<rows>) through
// the layer. The PostgreSQL connection string comes from --pg or HALVERA_TEST_PG_CONNECT; without
// one only SQLite3 is measured. Exit code 0 when every driver measured meets the target.
#include "connection.h"
#include "odbc_p.h"
#include "recordset.h"
#include "sqlitenative_p.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <thread>
#include <vector>

namespace {

constexpr double kTarget = 1.15;
const char kColumns[] = "id, qty, price, ratio, name, city, day, note";

struct Result
{
    double seconds = 0;
    double cpu = 0; // processor time of the whole process, every thread
    qint64 rows = 0;
    double checksum = 0; // over every cell, so both loops must have read the same data
    bool blocks = false; // bare loop: fetched in blocks rather than a row at a time
};

// On a busy machine the processor time shows what a loop costs apart from waiting for a core;
// the layer's is that of its fetching thread and of the reading one together.
class Stopwatch
{
public:
    Stopwatch() : m_cpu(cpuNow()) { m_timer.start(); }
    void stop(Result *result) const
    {
        result->seconds = double(m_timer.nsecsElapsed()) / 1e9;
        result->cpu = cpuNow() - m_cpu;
    }

private:
    static double cpuNow()
    {
        timespec t = {};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    }

    QElapsedTimer m_timer;
    double m_cpu;
};

struct Source
{
    QString label;
    QString connect; // as the user would give it to the layer
    QString select;
};

bool makeSqliteDatabase(const QString &path, qint64 rows)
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

// The same values as the SQLite table, made in one statement so that an interrupted run leaves
// no half-filled table behind.
bool makePostgresTable(const QString &connect, const QString &table, qint64 rows)
{
    DbAccess::Connection connection;
    if (!connection.Open(connect)) {
        std::fprintf(stderr, "PostgreSQL: %s\n", qPrintable(connection.lastError().Description()));
        return false;
    }
    connection.setCommandTimeout(0);
    std::unique_ptr<DbAccess::Recordset> count =
        connection.Execute(QStringLiteral("SELECT count(*) FROM %1").arg(table));
    if (count && !count->Eof() && count->Fields(0).Value().toLongLong() == rows)
        return true;
    count.reset();
    std::printf("making table %s ...\n", qPrintable(table));
    connection.Execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(table));
    connection.Execute(
        QStringLiteral("CREATE TABLE %1 AS SELECT i AS id, "
                       "CASE WHEN i % 11 = 0 THEN NULL ELSE i % 97 END AS qty, "
                       "i * 0.25::double precision AS price, 1.0::double precision / i AS ratio, "
                       "CAST('name ' || i AS varchar(40)) AS name, "
                       "CAST('city ' || (i % 500) AS varchar(40)) AS city, "
                       "date '2020-01-01' + (i % 3000) AS day, "
                       "CASE WHEN i % 3 = 0 THEN NULL ELSE 'note ' || i END AS note "
                       "FROM generate_series(1, %2) AS i")
            .arg(table)
            .arg(rows));
    if (connection.lastError().isError()) {
        std::fprintf(stderr, "PostgreSQL: %s\n", qPrintable(connection.lastError().Description()));
        return false;
    }
    // Sets the hint bits now, so that the first timed run does not write them.
    connection.Execute(QStringLiteral("VACUUM ANALYZE %1").arg(table));
    return true;
}

void printDiagnostics(SQLSMALLINT type, SQLHANDLE handle)
{
    SQLCHAR state[6] = {}, text[1024] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    if (SQL_SUCCEEDED(SQLGetDiagRec(type, handle, 1, state, &native, text, sizeof text, &length)))
        std::fprintf(stderr, "bare loop: %s %s\n", state, text);
}

// Adds a text cell's length in characters (all values are ASCII) and counts it when it did not
// fit its buffer: a cut value fails the run, the layer would have read it whole.
inline void addText(double *checksum, qint64 *cut, SQLLEN length, SQLLEN room, int charSize)
{
    if (length == SQL_NULL_DATA) {
        *checksum += -1.0;
        return;
    }
    if (length == SQL_NO_TOTAL || length > room)
        ++*cut;
    const auto characters = length / charSize; // whole characters, as the text has them
    *checksum += double(characters);
}

// One row per SQLFetch, as the layer fetches from a driver that does not report SQL_GD_BLOCK:
// each column bound once to a buffer of one value (no row array, no SQLGetData), every cell read
// from the buffers after each fetch. The layer binds the same way and calls SQLGetData only for
// a cell that overflowed its buffer, which no value here does.
SQLRETURN fetchRowAtATime(SQLHSTMT stmt, SQLSMALLINT textType, int charSize, SQLLEN textBytes,
                          Result *result, qint64 *cut)
{
    qint64 ints[2] = {};
    double reals[2] = {};
    std::vector<char> texts[4];
    SQLLEN ind[8] = {};
    SQLBindCol(stmt, 1, SQL_C_SBIGINT, &ints[0], 8, &ind[0]);
    SQLBindCol(stmt, 2, SQL_C_SBIGINT, &ints[1], 8, &ind[1]);
    SQLBindCol(stmt, 3, SQL_C_DOUBLE, &reals[0], 8, &ind[2]);
    SQLBindCol(stmt, 4, SQL_C_DOUBLE, &reals[1], 8, &ind[3]);
    for (int c = 0; c < 4; ++c) {
        texts[c].resize(size_t(textBytes));
        SQLBindCol(stmt, SQLUSMALLINT(5 + c), textType, texts[c].data(), textBytes, &ind[4 + c]);
    }
    const SQLLEN room = textBytes - charSize; // the terminator takes one character
    double checksum = 0;
    qint64 count = 0;
    SQLRETURN rc;
    while (SQL_SUCCEEDED(rc = SQLFetch(stmt))) {
        for (int c = 0; c < 2; ++c)
            checksum += ind[c] == SQL_NULL_DATA ? -1.0 : double(ints[c]);
        for (int c = 0; c < 2; ++c)
            checksum += ind[2 + c] == SQL_NULL_DATA ? -1.0 : reals[c];
        for (int c = 0; c < 4; ++c)
            addText(&checksum, cut, ind[4 + c], room, charSize);
        ++count;
    }
    SQLFreeStmt(stmt, SQL_UNBIND); // the buffers go with this frame
    result->rows = count;
    result->checksum = checksum;
    return rc;
}

// Column-wise bound row arrays of 1,024 rows, one SQLFetch per block, every cell of the block
// read from the arrays.
SQLRETURN fetchBlocks(SQLHSTMT stmt, SQLSMALLINT textType, int charSize, SQLLEN textBytes,
                      Result *result, qint64 *cut)
{
    constexpr SQLULEN kRows = 1024;
    std::vector<qint64> ints[2];
    std::vector<double> reals[2];
    std::vector<char> texts[4];
    std::vector<SQLLEN> ind[8];
    for (auto &v : ints)
        v.resize(kRows);
    for (auto &v : reals)
        v.resize(kRows);
    for (auto &v : texts)
        v.resize(kRows * size_t(textBytes));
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
        SQLBindCol(stmt, SQLUSMALLINT(5 + c), textType, texts[c].data(), textBytes,
                   ind[4 + c].data());
    const SQLLEN room = textBytes - charSize;
    double checksum = 0;
    qint64 count = 0;
    SQLRETURN rc;
    while (SQL_SUCCEEDED(rc = SQLFetch(stmt))) {
        for (SQLULEN r = 0; r < fetched; ++r) {
            for (int c = 0; c < 2; ++c)
                checksum += ind[c][r] == SQL_NULL_DATA ? -1.0 : double(ints[c][r]);
            for (int c = 0; c < 2; ++c)
                checksum += ind[2 + c][r] == SQL_NULL_DATA ? -1.0 : reals[c][r];
            for (int c = 0; c < 4; ++c)
                addText(&checksum, cut, ind[4 + c][r], room, charSize);
        }
        count += qint64(fetched);
    }
    SQLFreeStmt(stmt, SQL_UNBIND); // the buffers go with this frame
    SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
    result->rows = count;
    result->checksum = checksum;
    return rc;
}

// What a careful program written straight against ODBC does, fetching the way the layer fetches
// from the same driver: the connection string is the one the layer gives SQLDriverConnect (with
// its streaming keys), the fetch mode follows SQL_GETDATA_EXTENSIONS as in the layer, and texts
// come in the C type the layer asks for: SQL_C_CHAR from the SQLite3 driver, which hands out its
// UTF-8 unchanged, SQL_C_WCHAR from any other. Each text buffer has room for the longest value.
Result bareLoop(const QString &connect, const QString &select)
{
    Result result;
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    const auto release = [&] {
        if (stmt != SQL_NULL_HSTMT)
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        SQLDisconnect(dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
    };
    if (!SQL_SUCCEEDED(SQLDriverConnectW(dbc, nullptr,
                                         const_cast<SQLWCHAR *>(DbAccess::Odbc::wide(connect)),
                                         SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT))) {
        printDiagnostics(SQL_HANDLE_DBC, dbc);
        release();
        return result;
    }
    char driver[256] = {};
    SQLGetInfo(dbc, SQL_DRIVER_NAME, driver, sizeof driver, nullptr);
    const bool narrow =
        qstrncmp(driver, "sqlite3odbc", 11) == 0 || qstrncmp(driver, "libsqlite3odbc", 14) == 0;
    SQLUINTEGER getData = 0; // a 32-bit mask
    SQLGetInfo(dbc, SQL_GETDATA_EXTENSIONS, &getData, sizeof getData, nullptr);
    result.blocks = (getData & SQL_GD_BLOCK) != 0;
    const SQLSMALLINT textType = narrow ? SQL_C_CHAR : SQL_C_WCHAR;
    const int charSize = narrow ? 1 : int(sizeof(SQLWCHAR));
    const SQLLEN textBytes = 64 * charSize; // terminator included; the longest value has 13

    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
    const Stopwatch stopwatch;
    const QByteArray utf8 = select.toUtf8();
    const SQLRETURN executed =
        narrow
            ? SQLExecDirect(stmt, reinterpret_cast<SQLCHAR *>(const_cast<char *>(utf8.data())),
                            SQLINTEGER(utf8.size()))
            : SQLExecDirectW(stmt, const_cast<SQLWCHAR *>(DbAccess::Odbc::wide(select)), SQL_NTS);
    if (!SQL_SUCCEEDED(executed)) {
        printDiagnostics(SQL_HANDLE_STMT, stmt);
        release();
        return result;
    }
    qint64 cut = 0;
    const SQLRETURN rc = result.blocks
                             ? fetchBlocks(stmt, textType, charSize, textBytes, &result, &cut)
                             : fetchRowAtATime(stmt, textType, charSize, textBytes, &result, &cut);
    stopwatch.stop(&result);
    if (rc != SQL_NO_DATA) {
        printDiagnostics(SQL_HANDLE_STMT, stmt);
        result.rows = 0;
    }
    if (cut > 0) {
        std::fprintf(stderr, "bare loop: %lld values did not fit their buffers\n", cut);
        result.rows = 0;
    }
    release();
    return result;
}

// The layer: every cell of every row read, either as the grid loader reads it (the cells as the
// driver gave them, through Field::view(), as the bare loop reads them) or as QVariant values.
Result layerLoop(const QString &connect, const QString &select, bool values)
{
    Result result;
    DbAccess::Connection connection;
    if (!connection.Open(connect)) {
        std::fprintf(stderr, "layer: %s\n", qPrintable(connection.lastError().Description()));
        return result;
    }
    connection.setCommandTimeout(0);
    const Stopwatch stopwatch;
    DbAccess::Recordset rs;
    if (!rs.Open(select, &connection)) {
        std::fprintf(stderr, "layer: %s\n", qPrintable(rs.lastError().Description()));
        return result;
    }
    while (rs.State() == DbAccess::Recordset::StateExecuting)
        QThread::usleep(200);
    if (rs.lastError().isError()) {
        std::fprintf(stderr, "layer: %s\n", qPrintable(rs.lastError().Description()));
        return result;
    }
    std::vector<DbAccess::Field> fields;
    fields.reserve(std::size_t(rs.fieldCount()));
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
    stopwatch.stop(&result);
    if (rs.lastError().isError()) {
        std::fprintf(stderr, "layer: %s\n", qPrintable(rs.lastError().Description()));
        count = 0;
    }
    result.rows = count;
    result.checksum = checksum;
    return result;
}

// The native SQLite engine the layer is to read SQLite databases with: its worker steps and packs
// the rows into blocks, this thread reads every cell of each block as the layer's reader would.
Result nativeLoop(const QString &connect, const QString &select)
{
    using namespace DbAccess::SqliteNative;
    Result result;
    DbAccess::DbError error;
    const std::shared_ptr<Database> db = Database::open(connect, &error);
    if (!db) {
        std::fprintf(stderr, "native: %s\n", qPrintable(error.Description()));
        return result;
    }
    const Stopwatch stopwatch;
    const std::shared_ptr<Run> run = Run::create(db, select, {}, 0);
    std::thread worker([run] { run->work(); });
    double checksum = 0;
    qint64 count = 0;
    {
        std::unique_lock lock(run->mutex);
        for (;;) {
            run->changed.wait(lock, [&run] { return !run->ready.empty() || run->workerDone; });
            if (run->ready.empty())
                break;
            std::unique_ptr<DbAccess::RowBlock> block = std::move(run->ready.front());
            run->ready.pop_front();
            run->changed.notify_all();
            lock.unlock();
            const int columns = int(run->columns.size());
            for (int r = 0; r < block->rows; ++r) {
                for (int c = 0; c < columns; ++c) {
                    const DbAccess::RowBlock::Cell &cell = block->cell(r, c, columns);
                    if (cell.length < 0) {
                        checksum += -1.0;
                        continue;
                    }
                    switch (run->columns[size_t(c)].cType) {
                    case SQL_C_SBIGINT: {
                        qint64 v = 0;
                        std::memcpy(&v, block->value(cell), sizeof v);
                        checksum += double(v);
                        break;
                    }
                    case SQL_C_DOUBLE: {
                        double v = 0;
                        std::memcpy(&v, block->value(cell), sizeof v);
                        checksum += v;
                        break;
                    }
                    default:
                        checksum += double(cell.length);
                        break;
                    }
                }
            }
            count += block->rows;
            lock.lock();
            run->pool.push_back(std::move(block));
        }
        if (run->error.isError()) {
            std::fprintf(stderr, "native: %s\n", qPrintable(run->error.Description()));
            count = 0;
        }
    }
    worker.join();
    stopwatch.stop(&result);
    result.rows = count;
    result.checksum = checksum;
    return result;
}

struct Comparison
{
    QString label;
    Result bare, layer, values;       // each the run of the best time
    double bareCpu = 0, layerCpu = 0; // the least processor time of any run
    std::vector<double> ratios;       // layer / bare of each run, taken side by side
    bool measured = false;            // both loops ran and read the same data
};

// Runs the loops alternately, so that a busy spell of the machine hurts both alike; keeps the
// best time and the least processor time of each. Returns 0, 1 when the loops read different data,
// 2 when a loop failed.
int compare(const Source &source, int runs, bool doBare, bool doLayer, Comparison *out)
{
    out->label = source.label;
    Result &bare = out->bare, &layer = out->layer, &values = out->values;
    bare.seconds = layer.seconds = values.seconds = std::numeric_limits<double>::max();
    out->bareCpu = out->layerCpu = std::numeric_limits<double>::max();
    DbAccess::DbError error;
    const QString bareConnect =
        DbAccess::Odbc::resolveConnectionString(source.connect, QString(), QString(), &error);
    if (error.isError()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(source.label), qPrintable(error.Description()));
        return 2;
    }
    QString shown = bareConnect;
    shown.replace(QRegularExpression(QStringLiteral("(PWD=)(\\{[^}]*\\}|[^;]*)"),
                                     QRegularExpression::CaseInsensitiveOption),
                  QStringLiteral("\\1***"));
    std::printf("%s: %s\n", qPrintable(source.label), qPrintable(shown));
    for (int run = 0; run < runs; ++run) {
        double bareSeconds = 0;
        if (doBare) {
            const Result r = bareLoop(bareConnect, source.select);
            if (r.rows == 0)
                return 2;
            std::printf("  bare  run %d: %.3f s, processor %.3f s (%s)\n", run + 1, r.seconds,
                        r.cpu, r.blocks ? "blocks of 1,024 rows" : "one row per SQLFetch");
            bareSeconds = r.seconds;
            if (r.seconds < bare.seconds)
                bare = r;
            out->bareCpu = std::min(out->bareCpu, r.cpu);
        }
        if (doLayer) {
            const Result r = layerLoop(source.connect, source.select, false);
            if (r.rows == 0)
                return 2;
            std::printf("  layer run %d: %.3f s, processor %.3f s\n", run + 1, r.seconds, r.cpu);
            if (r.seconds < layer.seconds)
                layer = r;
            if (doBare)
                out->ratios.push_back(r.seconds / bareSeconds);
            out->layerCpu = std::min(out->layerCpu, r.cpu);
            const Result v = layerLoop(source.connect, source.select, true);
            std::printf("  layer with QVariant values, run %d: %.3f s\n", run + 1, v.seconds);
            if (v.seconds < values.seconds)
                values = v;
        }
    }
    if (doBare && doLayer && (bare.rows != layer.rows || bare.checksum != layer.checksum)) {
        std::printf("%s: FAIL: the loops read different data (rows %lld / %lld, checksums "
                    "%.17g / %.17g)\n",
                    qPrintable(source.label), bare.rows, layer.rows, bare.checksum, layer.checksum);
        return 1;
    }
    out->measured = doBare && doLayer;
    std::sort(out->ratios.begin(), out->ratios.end());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Compares fetching through the data-access layer with a bare ODBC loop that fetches the "
        "same way, on SQLite3 and on PostgreSQL."));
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
    const QCommandLineOption pgOption(
        QStringLiteral("pg"),
        QStringLiteral("ODBC connection string of a PostgreSQL database to measure too "
                       "(HALVERA_TEST_PG_CONNECT)."),
        QStringLiteral("connect"), qEnvironmentVariable("HALVERA_TEST_PG_CONNECT"));
    const QCommandLineOption nativeOption(
        QStringLiteral("native"),
        QStringLiteral("Also read the SQLite database with the native SQLite engine."));
    const QCommandLineOption driverOption(
        QStringLiteral("driver"), QStringLiteral("Measure one driver only: sqlite3 or postgresql."),
        QStringLiteral("name"));
    parser.addOption(runsOption);
    parser.addOption(onlyOption);
    parser.addOption(pgOption);
    parser.addOption(driverOption);
    parser.addOption(nativeOption);
    parser.process(app);
    const QStringList args = parser.positionalArguments();
    // The layer is measured over the ODBC driver, against the bare loop on that driver; the
    // native engine has its own figure.
    DbAccess::Connection::setNativeSqlite(false);

    bool ok = true;
    const qint64 rows = !args.isEmpty() ? args.at(0).toLongLong(&ok) : 1000000;
    const int runs = std::max(1, parser.value(runsOption).toInt());
    const QString only = parser.value(onlyOption);
    const QString driver = parser.value(driverOption).toLower();
    const QString pg = parser.value(pgOption);
    if (!ok || rows <= 0 ||
        (!only.isEmpty() && only != QLatin1String("bare") && only != QLatin1String("layer")) ||
        (!driver.isEmpty() && driver != QLatin1String("sqlite3") &&
         driver != QLatin1String("postgresql"))) {
        parser.showHelp(2);
    }
    if (driver == QLatin1String("postgresql") && pg.isEmpty()) {
        std::fprintf(stderr, "no PostgreSQL connection string: give --pg or set "
                             "HALVERA_TEST_PG_CONNECT\n");
        return 2;
    }

    std::vector<Source> sources;
    if (driver.isEmpty() || driver == QLatin1String("sqlite3")) {
        const QString folder = args.size() > 1 ? args.at(1) : QDir::tempPath();
        const QString db = QDir(folder).filePath(QStringLiteral("halvera-bench-%1.db").arg(rows));
        if (!QFile::exists(db) && !makeSqliteDatabase(db, rows)) {
            QFile::remove(db);
            std::fprintf(stderr, "could not make %s with the sqlite3 shell\n", qPrintable(db));
            return 2;
        }
        sources.push_back({QStringLiteral("SQLite3"),
                           QStringLiteral("DRIVER=SQLite3;Database=") + db,
                           QStringLiteral("SELECT %1 FROM big").arg(QLatin1String(kColumns))});
    }
    if (!pg.isEmpty() && (driver.isEmpty() || driver == QLatin1String("postgresql"))) {
        const QString table = QStringLiteral("halvera_bench_%1").arg(rows);
        if (!makePostgresTable(pg, table, rows))
            return 2;
        sources.push_back(
            {QStringLiteral("PostgreSQL"), pg,
             QStringLiteral("SELECT %1 FROM %2").arg(QLatin1String(kColumns), table)});
    }

    const bool doBare = only != QLatin1String("layer");
    const bool doLayer = only != QLatin1String("bare");
    std::vector<Comparison> comparisons;
    for (const Source &source : sources) {
        Comparison comparison;
        if (const int status = compare(source, runs, doBare, doLayer, &comparison))
            return status;
        comparisons.push_back(comparison);
    }

    if (parser.isSet(nativeOption) && !sources.empty() &&
        sources.front().label == QLatin1String("SQLite3")) {
        const Source &source = sources.front();
        const Comparison &layer = comparisons.front();
        Result best;
        best.seconds = std::numeric_limits<double>::max();
        for (int run = 0; run < runs; ++run) {
            const Result r = nativeLoop(source.connect, source.select);
            if (r.rows == 0)
                return 2;
            std::printf("  native run %d: %.3f s, processor %.3f s\n", run + 1, r.seconds, r.cpu);
            if (r.seconds < best.seconds)
                best = r;
        }
        // The driver rounds reals to 15 digits, the engine does not: checksums may differ in the
        // last digits.
        if (doLayer &&
            (best.rows != layer.layer.rows || std::fabs(best.checksum - layer.layer.checksum) >
                                                  1e-9 * std::fabs(layer.layer.checksum))) {
            std::printf("SQLite3: FAIL: native and layer read different data (rows %lld / %lld, "
                        "checksums %.17g / %.17g)\n",
                        best.rows, layer.layer.rows, best.checksum, layer.layer.checksum);
            return 1;
        }
        std::printf("SQLite3 native engine: best %.3f s for %lld rows%s\n", best.seconds, best.rows,
                    doLayer ? qPrintable(QStringLiteral(", %1 times the layer over ODBC")
                                             .arg(best.seconds / layer.layer.seconds, 0, 'f', 3))
                            : "");
    }

    bool pass = true;
    std::printf("\nbest of %d runs, %lld rows; in brackets the least processor time of this "
                "process, for information:\n",
                runs, rows);
    std::printf("%-11s %-20s %16s %16s %14s %10s %15s\n", "driver", "fetch", "bare s", "layer s",
                "layer / bare", "QVariant s", "runs min / med");
    for (const Comparison &c : comparisons) {
        const char *mode = !doBare ? "" : c.bare.blocks ? "blocks" : "one row per SQLFetch";
        const double ratio = c.measured ? c.layer.seconds / c.bare.seconds : 0;
        const double cpuRatio = c.measured ? c.layerCpu / c.bareCpu : 0;
        const bool met = ratio <= kTarget;
        pass = pass && met;
        const double least = c.ratios.empty() ? 0 : c.ratios.front();
        const double median =
            c.ratios.empty() ? 0
            : c.ratios.size() % 2 != 0
                ? c.ratios[c.ratios.size() / 2]
                : (c.ratios[c.ratios.size() / 2 - 1] + c.ratios[c.ratios.size() / 2]) / 2;
        std::printf(
            "%-11s %-20s %7.3f (%6.3f) %7.3f (%6.3f) %5.3f (%5.3f) %10.3f %6.3f / %5.3f  %s\n",
            qPrintable(c.label), mode, doBare ? c.bare.seconds : 0.0, doBare ? c.bareCpu : 0.0,
            doLayer ? c.layer.seconds : 0.0, doLayer ? c.layerCpu : 0.0, ratio, cpuRatio,
            doLayer ? c.values.seconds : 0.0, least, median,
            !c.measured ? ""
            : met       ? "PASS"
                        : "FAIL");
    }
    if (!doBare || !doLayer)
        return 0;
    std::printf("target: layer at most %.2f times the bare loop on every driver: %s\n", kTarget,
                pass ? "PASS" : "FAIL");
    return pass ? 0 : 1;
}
