// Loads a many-row × 8-column result into a query sheet the way the user does it, from
// FrmMain::EjecutaQuery() to the run's end on the offscreen platform, and sets it beside a bare
// ODBC loop over the same SELECT. Prints the load time, the bare loop's time and their ratio, the
// peak memory beside the CSV size of the result, the longest time the event loop was kept waiting
// during the load, the same rows loaded as the last statement of a script beside F5, and the time
// from Stop to the end of a load stopped after a fifth of the rows, each with PASS or FAIL; also
// the time from F5 to the first rows painted in the grid, and the sheet load beside
// `sqlite3 -csv` writing the same rows to /dev/null.
//
// With --access FILE it loads instead the biggest table of that Access file (through its SQLite
// mirror, as the program reads it) and sets each load beside `sqlite3 -csv` reading the same
// table from the mirror.
//
// Usage: bench_tavolo_load [rows] [folder] [--runs N]
//        bench_tavolo_load --access FILE [--runs N]
// The database (the sample shop from samples/make-sample-db.sh plus a table of the given rows)
// is made with the sqlite3 shell on first use, in tavolo-bench-load-<rows>/ under the folder
// (the temporary folder by default). Exit code 0 even when a target is missed: this is a report.
#include "datasourcetable.h"
#include "frmmain.h"
#include "frmquery.h"
#include "grid.h"
#include "mconexiones.h"
#include "tavolosettings.h"

#include "kvnprompt.h"
#include "mdbmirror.h"

#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <sql.h>
#include <sqlext.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

using namespace tavolo;

namespace {

constexpr double kRatioTarget = 1.3;
// A script whose last statement gives the rows loads them as fast as F5 does.
constexpr double kScriptTarget = 1.05;
constexpr double kBlockTargetMs = 20;
constexpr double kStopTargetMs = 100;
constexpr double kFirstRowsMs = 100;
constexpr double kSqliteCsvTarget = 1.2;
constexpr double kMemoryCsvFactor = 1.5;
constexpr double kMemoryOverheadMb = 100;

const char kSelect[] = "SELECT row_id, customer, city, product, amount, ordered, note, quantity "
                       "FROM load_rows";

// CPU seconds used so far by the calling thread (RUSAGE_THREAD) or the whole process.
double cpuSeconds(int who)
{
    rusage usage = {};
    getrusage(who, &usage);
    const auto seconds = [](const timeval &t) {
        return double(t.tv_sec) + double(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

const char *verdict(bool pass)
{
    return pass ? "PASS" : "FAIL";
}

double mebibytes(qint64 bytes)
{
    return double(bytes) / (1024.0 * 1024.0);
}

// A field of /proc/self/status in bytes ("VmHWM", "VmRSS"); 0 when it cannot be read.
qint64 procStatusBytes(const char *key)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

bool runSqlite(const QString &db, const QByteArray &script)
{
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"),
                 {QStringLiteral("-batch"), QStringLiteral("-bail"), db});
    if (!sqlite.waitForStarted())
        return false;
    sqlite.write(script);
    sqlite.closeWriteChannel();
    sqlite.waitForFinished(-1);
    return sqlite.exitStatus() == QProcess::NormalExit && sqlite.exitCode() == 0;
}

// Mixed cells: an integer key, texts of 10 to 40 characters, a real, a date, a column a quarter
// NULL and a small integer. The folder is made under another name and renamed when complete, so
// an interrupted run never leaves a half-made database that looks ready.
QString prepareDatabase(const QString &folder, qint64 rows)
{
    const QString dir = QDir(folder).filePath(QStringLiteral("tavolo-bench-load-%1").arg(rows));
    QString db = QDir(dir).filePath(QStringLiteral("halvera-sample.db"));
    if (QFile::exists(db))
        return db;
    const QString part = dir + QStringLiteral(".part");
    QDir(part).removeRecursively();
    std::printf("making %s ...\n", qPrintable(db));
    std::fflush(stdout);
    QProcess make;
    make.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    make.start(QStringLiteral("bash"),
               {QStringLiteral(KVN_SAMPLES_DIR "/make-sample-db.sh"), part});
    const bool made = make.waitForFinished(-1) && make.exitStatus() == QProcess::NormalExit &&
                      make.exitCode() == 0;
    const QByteArray table =
        QStringLiteral(
            "BEGIN;\n"
            "CREATE TABLE load_rows (row_id INTEGER PRIMARY KEY, customer VARCHAR(40), "
            "city VARCHAR(40), product VARCHAR(40), amount REAL, ordered DATE, "
            "note VARCHAR(40), quantity INTEGER);\n"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1)\n"
            "INSERT INTO load_rows SELECT i, "
            "'Customer ' || i || ' ' || substr('Lorem ipsum dolor sit amet, elit', 1, i % 23), "
            "'Town ' || (i % 499) || ' district ' || (i % 13), "
            "'Product ' || (i % 6000) || ' ' || "
            "substr('espresso beans moka pot grinder', 1, 2 + i % 21), "
            "(i % 100000) * 0.25 + 0.5, date('2020-01-01', '+' || (i % 3000) || ' days'), "
            "CASE WHEN i % 4 = 0 THEN NULL ELSE 'note ' || (i * 7 % 1000) END, i % 50 FROM n;\n"
            "COMMIT;\n")
            .arg(rows)
            .toUtf8();
    if (!made || !runSqlite(QDir(part).filePath(QStringLiteral("halvera-sample.db")), table) ||
        !QDir().rename(part, dir)) {
        QDir(part).removeRecursively();
        return QString();
    }
    return db;
}

void printDiagnostics(SQLSMALLINT type, SQLHANDLE handle)
{
    SQLCHAR state[6] = {}, text[1024] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    if (SQL_SUCCEEDED(SQLGetDiagRec(type, handle, 1, state, &native, text, sizeof text, &length)))
        std::fprintf(stderr, "bare loop: %s %s\n", state, text);
}

struct BareResult
{
    double seconds = 0;
    double cpu = 0;
    qint64 rows = 0;
    qint64 csvBytes = 0;
};

// Bytes of one CSV field: quoted, with its quotes doubled, when it holds a separator.
qint64 csvFieldBytes(const char *text, qint64 size)
{
    qint64 quotes = 0;
    bool quoted = false;
    for (qint64 i = 0; i < size; ++i) {
        const char c = text[i];
        if (c == '"')
            ++quotes;
        quoted = quoted || c == ',' || c == '"' || c == '\n' || c == '\r';
    }
    return quoted ? size + quotes + 2 : size;
}

// The plain loop: one SQLFetch per row, every column read with SQLGetData as text. The CSV size
// of the result (header line included, NULL as an empty field) is counted on the way.
BareResult bareLoop(const QByteArray &connect)
{
    BareResult result;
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
    if (!SQL_SUCCEEDED(SQLDriverConnect(
            dbc, nullptr, reinterpret_cast<SQLCHAR *>(const_cast<char *>(connect.data())), SQL_NTS,
            nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT))) {
        printDiagnostics(SQL_HANDLE_DBC, dbc);
        release();
        return result;
    }
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);

    QElapsedTimer timer;
    timer.start();
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    if (!SQL_SUCCEEDED(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR *>(const_cast<char *>(kSelect)),
                                     SQL_NTS))) {
        printDiagnostics(SQL_HANDLE_STMT, stmt);
        release();
        return result;
    }
    SQLSMALLINT columns = 0;
    SQLNumResultCols(stmt, &columns);
    qint64 csv = 0;
    for (SQLUSMALLINT c = 1; c <= columns; ++c) {
        SQLCHAR name[256] = {};
        SQLSMALLINT length = 0;
        SQLColAttribute(stmt, c, SQL_DESC_LABEL, name, sizeof name, &length, nullptr);
        csv += csvFieldBytes(reinterpret_cast<const char *>(name), length) + 1; // ',' or '\n'
    }
    char buffer[8192];
    qint64 rows = 0;
    SQLRETURN rc;
    while (SQL_SUCCEEDED(rc = SQLFetch(stmt))) {
        for (SQLUSMALLINT c = 1; c <= columns; ++c) {
            // A value longer than the buffer comes in pieces, each read by another call.
            SQLLEN indicator = 0;
            SQLRETURN got;
            while (SQL_SUCCEEDED(
                got = SQLGetData(stmt, c, SQL_C_CHAR, buffer, sizeof buffer, &indicator))) {
                if (indicator == SQL_NULL_DATA)
                    break;
                const qint64 piece = indicator == SQL_NO_TOTAL || indicator >= SQLLEN(sizeof buffer)
                                         ? qint64(sizeof buffer) - 1
                                         : qint64(indicator);
                csv += csvFieldBytes(buffer, piece);
                if (got == SQL_SUCCESS)
                    break;
            }
            csv += 1; // ',' or '\n'
        }
        ++rows;
    }
    result.seconds = double(timer.nsecsElapsed()) / 1e9;
    result.cpu = cpuSeconds(RUSAGE_SELF) - cpuBefore;
    if (rc != SQL_NO_DATA)
        printDiagnostics(SQL_HANDLE_STMT, stmt);
    result.rows = rows;
    result.csvBytes = csv;
    release();
    return result;
}

struct SheetResult
{
    bool returned = false;
    double seconds = 0;
    double longestBlockMs = 0;
    double longestBlockEndMs = 0;   // when the longest block ended, from the start of the load
    qint64 rowsAtLongestBlock = -1; // the stop window's count then; -1: no rows loading yet
    int dataRows = 0;
    QString status;
    QString lastId;          // column 1 of the last row, to see the rows are the right ones
    double mainCpu = 0;      // CPU seconds of the window's thread during the load
    double otherCpu = 0;     // CPU seconds of the other threads (the fetching worker)
    double stopMs = -1;      // from the Stop trigger to the run's end; -1: never stopped
    double firstRowsMs = -1; // from F5 to the first paint of the grid with rows in it
    int paints = 0;          // of the grid with rows in it
    qint64 rowsAtStop = 0;   // the count the stop window showed when Stop was pressed
};

// Notes the first paint of a grid's viewport while its model holds rows.
class PaintWatch : public QObject
{
public:
    PaintWatch(Grid *grid, const QElapsedTimer *clock) : m_grid(grid), m_clock(clock)
    {
        grid->viewport()->installEventFilter(this);
    }
    ~PaintWatch() override
    {
        if (m_grid)
            m_grid->viewport()->removeEventFilter(this);
    }
    double firstMs() const { return m_firstMs; }
    int paints() const { return m_paints; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // A cleared grid keeps an empty row: the first rows are there when the first cell holds
        // a value.
        if (event->type() == QEvent::Paint && m_grid->model()->rowCount() > 0 &&
            !m_grid->model()->index(0, 0).data().toString().isEmpty()) {
            if (m_firstMs < 0)
                m_firstMs = double(m_clock->nsecsElapsed()) / 1e6;
            ++m_paints;
        }
        return false;
    }

private:
    QPointer<Grid> m_grid;
    const QElapsedTimer *m_clock;
    double m_firstMs = -1;
    int m_paints = 0;
};

// The SELECT run by the sqlite3 shell in CSV, its output thrown away: the reference for what the
// rows cost SQLite itself. @return seconds, or -1 when the shell failed.
double sqliteCsvSeconds(const QString &db, const QString &sql = QString::fromLatin1(kSelect))
{
    QProcess sqlite;
    sqlite.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    sqlite.start(QStringLiteral("sqlite3"), {QStringLiteral("-csv"), db, sql});
    if (!sqlite.waitForFinished(-1) || sqlite.exitStatus() != QProcess::NormalExit ||
        sqlite.exitCode() != 0)
        return -1;
    return double(timer.nsecsElapsed()) / 1e9;
}

// A main window with one sheet connected to the database, set up as the program does it, with
// its settings in a folder of its own and prompts answered by script so none can wait for a user.
class SheetBench
{
public:
    // @p kind, @p file and @p name as the connect dialog gives them (2 and the path for an
    // Access file).
    explicit SheetBench(const QString &connect, int kind = 1, const QString &file = {},
                        const QString &name = {})
    {
        qputenv("TAVOLO_HOME", m_home.path().toLocal8Bit());
        settings() = Settings();
        kvn::Prompt::useScripted();
        readStartupSettings(settings());
        m_main = std::make_unique<FrmMain>();
        m_main->resize(1200, 800);
        m_main->show();
        m_main->load();
        QEventLoop untilOpen; // the connection opens on a thread of its own
        NewConection(m_main.get(), connect, kind, {}, {}, file, name, [&](bool ok) {
            m_ready = ok;
            untilOpen.quit();
        });
        untilOpen.exec();
        RefreshSheetChoosers(m_main.get());
    }

    ~SheetBench()
    {
        for (int n = 1; n <= dataSources().count(); ++n) {
            if (!dataSources().entry(n).Free)
                dataSources().release(n);
        }
        m_main->setQuitting();
        m_main.reset();
    }

    bool ready() const { return m_ready && m_main->activeSheet(); }
    void setSelect(const QString &select) { m_select = select; }

    // Runs the SELECT once with F5, or with @p script as the last statement of a script that
    // first makes a table (so the rows still go to the first result). With @p stopAfterRows > 0,
    // presses Stop once the stop window shows at least that many rows loaded.
    SheetResult run(qint64 stopAfterRows, bool script = false)
    {
        SheetResult result;
        FrmQuery *sheet = m_main->activeSheet();
        sheet->setSqlText(
            script ? QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS bench_mark (a INTEGER);\n") +
                         m_select
                   : m_select);

        // A 1 ms timer only fires when the event loop runs: the longest gap between its firings
        // is the longest the window could not answer.
        QElapsedTimer clock;
        qint64 lastBeat = 0;
        qint64 longestGap = 0;
        qint64 longestGapEnd = 0;
        qint64 rowsAtLongestGap = -1;
        qint64 stopTriggeredAt = -1;
        QTimer beat;
        beat.setTimerType(Qt::PreciseTimer);
        beat.setInterval(1);
        // The stop window's count is looked up once it shows, not at every beat: a search of the
        // window tree a thousand times a second would be the probe's cost, not the load's.
        QPointer<QLabel> count;
        QObject::connect(&beat, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            if (!count) {
                if (const auto *stop = m_main->findChild<QDialog *>(QStringLiteral("frmStop"),
                                                                    Qt::FindDirectChildrenOnly))
                    count = stop->findChild<QLabel *>(QStringLiteral("lblRegistros"));
            }
            if (now - lastBeat > longestGap) {
                longestGap = now - lastBeat;
                longestGapEnd = now;
                rowsAtLongestGap = count ? count->text().toLongLong() : -1;
            }
            lastBeat = now;
            if (stopAfterRows <= 0 || stopTriggeredAt >= 0)
                return;
            if (count && count->text().toLongLong() >= stopAfterRows) {
                result.rowsAtStop = count->text().toLongLong();
                stopTriggeredAt = clock.nsecsElapsed();
                m_main->button(QStringLiteral("cmdDetener"))->trigger(); // as the user does
            }
        });
        // The first rows are on screen when the grid's viewport paints with rows in its model.
        PaintWatch firstPaint(sheet->grid(), &clock);
        const double mainBefore = cpuSeconds(RUSAGE_THREAD);
        const double allBefore = cpuSeconds(RUSAGE_SELF);
        beat.start();
        clock.start();
        // The run goes on in the event loop, as in the program; the window says when it ends.
        QEventLoop untilEnded;
        QObject::connect(m_main.get(), &FrmMain::runEnded, &untilEnded, [&](bool done) {
            result.returned = done;
            untilEnded.quit();
        });
        if (script ? m_main->RunScript() : m_main->EjecutaQuery())
            untilEnded.exec();
        const qint64 end = clock.nsecsElapsed();
        beat.stop();
        result.mainCpu = cpuSeconds(RUSAGE_THREAD) - mainBefore;
        result.otherCpu = cpuSeconds(RUSAGE_SELF) - allBefore - result.mainCpu;

        result.seconds = double(end) / 1e9;
        result.firstRowsMs = firstPaint.firstMs();
        result.paints = firstPaint.paints();
        if (stopTriggeredAt >= 0)
            result.stopMs = double(end - stopTriggeredAt) / 1e6;
        result.status = sheet->findChild<QLabel *>(QStringLiteral("staQuery_2"))->text();
        result.dataRows = sheet->grid()->DataRowCnt();
        result.lastId = sheet->grid()->GetText(1, result.dataRows);
        if (end - lastBeat > longestGap) { // the last stretch, up to the return
            longestGap = end - lastBeat;
            longestGapEnd = end;
            rowsAtLongestGap = result.dataRows;
        }
        result.longestBlockMs = double(longestGap) / 1e6;
        result.longestBlockEndMs = double(longestGapEnd) / 1e6;
        result.rowsAtLongestBlock = rowsAtLongestGap;
        return result;
    }

private:
    QTemporaryDir m_home;
    std::unique_ptr<FrmMain> m_main;
    bool m_ready = false;
    QString m_select = QString::fromLatin1(kSelect);
};

QString blockPlace(qint64 rowsShown)
{
    return rowsShown < 0 ? QStringLiteral("before the rows")
                         : QStringLiteral("stop window showing %1 rows").arg(rowsShown);
}

// The user table of the SQLite database @p db with the most rows, and that count.
QString biggestTable(const QString &db, qint64 *rows)
{
    const auto ask = [&db](const QString &sql) {
        QProcess sqlite;
        sqlite.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), db, sql});
        sqlite.waitForFinished(-1);
        return QString::fromUtf8(sqlite.readAllStandardOutput()).trimmed();
    };
    QString biggest;
    *rows = -1;
    const QStringList tables =
        ask(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT "
                           "LIKE 'MSys%' AND name NOT LIKE 'sqlite_%'"))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &table : tables) {
        QString quoted = table;
        quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
        const qint64 count =
            ask(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(quoted)).toLongLong();
        if (count > *rows) {
            *rows = count;
            biggest = table;
        }
    }
    return biggest;
}

// Loads the biggest table of an Access file into a sheet, run by run beside sqlite3 -csv on the
// file's mirror.
int accessBench(const QString &file, int runs)
{
    if (!QFileInfo::exists(file)) {
        std::fprintf(stderr, "no such file: %s\n", qPrintable(file));
        return 2;
    }
    SheetBench bench(accessConnectionString(false, file), 2, file, QFileInfo(file).fileName());
    if (!bench.ready()) {
        std::fprintf(stderr, "could not connect a sheet to %s\n", qPrintable(file));
        return 2;
    }
    const QString mirror = DbAccess::MdbMirror::mirrorPath(file);
    qint64 rows = 0;
    const QString table = biggestTable(mirror, &rows);
    if (table.isEmpty()) {
        std::fprintf(stderr, "no table in the mirror %s\n", qPrintable(mirror));
        return 2;
    }
    QString bracketed = table;
    bracketed.replace(QLatin1Char(']'), QLatin1String("]]"));
    QString quoted = table;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    bench.setSelect(QStringLiteral("SELECT * FROM [%1]").arg(bracketed));
    const QString csvSelect = QStringLiteral("SELECT * FROM \"%1\"").arg(quoted);
    std::printf("Access file %s, table \"%s\": %lld rows (mirror %s)\n", qPrintable(file),
                qPrintable(table), rows, qPrintable(mirror));
    bench.run(0); // the first load warms the caches on both sides
    sqliteCsvSeconds(mirror, csvSelect);
    std::vector<double> ratios;
    bool allRows = true;
    for (int run = 0; run < runs; ++run) {
        const SheetResult r = bench.run(0);
        const double csv = sqliteCsvSeconds(mirror, csvSelect);
        allRows = allRows && r.dataRows == rows;
        std::printf("  run %d: sheet %.2f ms (%d rows, first rows painted %.1f ms, %d paints, "
                    "longest block %.1f ms), sqlite3 -csv %.2f ms\n",
                    run + 1, r.seconds * 1e3, r.dataRows, r.firstRowsMs, r.paints, r.longestBlockMs,
                    csv * 1e3);
        if (csv > 0)
            ratios.push_back(r.seconds / csv);
    }
    std::sort(ratios.begin(), ratios.end());
    const double mid = ratios.empty() ? 0 : ratios[ratios.size() / 2];
    std::printf("every load gave the table's %lld rows: %s\n", rows, allRows ? "ok" : "NO");
    std::printf("ratio sheet / sqlite3 -csv > /dev/null on the mirror: min %.3f / median %.3f  %s "
                "(target at most %.2f)\n",
                ratios.empty() ? 0 : ratios.front(), mid, verdict(mid <= kSqliteCsvTarget),
                kSqliteCsvTarget);
    return allRows ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Times loading a large result into a query sheet against a bare ODBC loop."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("rows"), QStringLiteral("Rows (1000000)."));
    parser.addPositionalArgument(QStringLiteral("folder"),
                                 QStringLiteral("Folder for the database (temporary folder)."));
    const QCommandLineOption runsOption(
        QStringLiteral("runs"), QStringLiteral("Loads of each kind; the best time counts (1)."),
        QStringLiteral("n"), QStringLiteral("1"));
    parser.addOption(runsOption);
    const QCommandLineOption accessOption(
        QStringLiteral("access"),
        QStringLiteral("Load the biggest table of this Access file instead."),
        QStringLiteral("file"));
    parser.addOption(accessOption);
    parser.process(app);
    if (parser.isSet(accessOption))
        return accessBench(parser.value(accessOption),
                           std::max(1, parser.value(runsOption).toInt()));
    const QStringList args = parser.positionalArguments();
    bool ok = true;
    const qint64 rows = !args.isEmpty() ? args.at(0).toLongLong(&ok) : 1000000;
    if (!ok || rows <= 0 || rows > std::numeric_limits<int>::max())
        parser.showHelp(2);
    const int runs = std::max(1, parser.value(runsOption).toInt());
    const QString folder = args.size() > 1 ? args.at(1) : QDir::tempPath();

    // The database is made by child processes, so it leaves this process's peak untouched.
    const QString db = prepareDatabase(folder, rows);
    if (db.isEmpty()) {
        std::fprintf(stderr, "could not make the database with make-sample-db.sh and sqlite3\n");
        return 2;
    }
    const QString connect = QStringLiteral("DRIVER=SQLite3;Database=") + db;

    // The first full load is the first large thing this process does, and the peak is read right
    // after it: the window, the driver and the grid are all in it, nothing else is. The stopped
    // load and the bare loop (which streams, a few MB) come afterwards.
    const qint64 rssBefore = procStatusBytes("VmRSS");
    auto bench = std::make_unique<SheetBench>(connect);
    if (!bench->ready()) {
        std::fprintf(stderr, "could not connect a sheet to %s\n", qPrintable(db));
        return 2;
    }
    const qint64 rssReady = procStatusBytes("VmRSS");
    SheetResult full;
    SheetResult scripted;
    std::vector<double> scriptRatios; // script / F5, run by run
    std::vector<double> csvRatios;    // sheet / sqlite3 -csv, run by run
    std::vector<double> firstRows;    // ms from F5 to the first rows painted
    qint64 peak = 0;
    double longestBlockMs = 0;
    for (int run = 0; run < runs; ++run) {
        const SheetResult r = bench->run(0);
        if (run == 0)
            peak = procStatusBytes("VmHWM");
        std::printf("  sheet run %d: %.3f s, %d rows; CPU %.3f s in the window's thread, %.3f s in "
                    "the others; longest block %.1f ms, ending %.0f ms into the load (%s)\n",
                    run + 1, r.seconds, r.dataRows, r.mainCpu, r.otherCpu, r.longestBlockMs,
                    r.longestBlockEndMs, qPrintable(blockPlace(r.rowsAtLongestBlock)));
        longestBlockMs = std::max(longestBlockMs, r.longestBlockMs);
        firstRows.push_back(r.firstRowsMs);
        // SQLite's own time for the same rows, right after, so both see the same machine.
        const double csv = sqliteCsvSeconds(db);
        std::printf("  sqlite3 -csv run %d: %.3f s\n", run + 1, csv);
        if (csv > 0)
            csvRatios.push_back(r.seconds / csv);
        if (run == 0 || r.seconds < full.seconds)
            full = r;
        // The same rows as the last statement of a script, right after: the two in one run.
        const SheetResult s = bench->run(0, true);
        std::printf("  script run %d: %.3f s, %d rows; longest block %.1f ms\n", run + 1, s.seconds,
                    s.dataRows, s.longestBlockMs);
        scriptRatios.push_back(s.seconds / r.seconds);
        if (run == 0 || s.seconds < scripted.seconds)
            scripted = s;
    }
    const SheetResult stopped = bench->run(rows / 5);
    bench.reset();

    BareResult bare;
    bare.seconds = std::numeric_limits<double>::max();
    for (int run = 0; run < runs; ++run) {
        const BareResult r = bareLoop((connect + QStringLiteral(";StepAPI=1")).toUtf8());
        std::printf("  bare  run %d: %.3f s, %lld rows; CPU %.3f s\n", run + 1, r.seconds, r.rows,
                    r.cpu);
        if (r.seconds < bare.seconds)
            bare = r;
    }
    std::fflush(stdout);

    const QString expected = QStringLiteral("%1 records loaded.").arg(rows);
    const bool fullOk = full.returned && full.dataRows == rows && full.status == expected &&
                        full.lastId == QString::number(rows);
    std::printf("\nsheet load (EjecutaQuery): %.3f s, %d rows, status \"%s\", last id %s  %s\n",
                full.seconds, full.dataRows, qPrintable(full.status), qPrintable(full.lastId),
                fullOk ? "ok" : "WRONG RESULT");
    std::sort(scriptRatios.begin(), scriptRatios.end());
    const bool scriptOk = scripted.returned && scripted.dataRows == rows &&
                          scripted.status == QStringLiteral("2 statements run.");
    std::printf("script load (Run Script, a CREATE then the SELECT): %.3f s, %d rows, status "
                "\"%s\"  %s\n",
                scripted.seconds, scripted.dataRows, qPrintable(scripted.status),
                scriptOk ? "ok" : "WRONG RESULT");
    std::printf("ratio script / sheet load: best %.3f, run by run min %.3f / median %.3f  %s "
                "(target at most %.2f)\n",
                scripted.seconds / full.seconds, scriptRatios.front(),
                scriptRatios[scriptRatios.size() / 2],
                verdict(scripted.seconds / full.seconds <= kScriptTarget), kScriptTarget);
    const bool bareOk = bare.rows == rows;
    std::printf("bare ODBC loop (SQLFetch + SQLGetData as text): %.3f s, %lld rows  %s\n",
                bare.seconds, bare.rows, bareOk ? "ok" : "WRONG RESULT");
    const double ratio = full.seconds / bare.seconds;
    std::printf("ratio sheet / bare: %.3f  %s (target at most %.2f)\n", ratio,
                verdict(ratio <= kRatioTarget), kRatioTarget);

    std::printf("  CPU of the sheet load, all threads / CPU of the bare loop: %.3f (information: "
                "the rows are fetched on a second thread, so the wall-clock ratio is lower when a "
                "second core is free and higher when the machine is busy)\n",
                (full.mainCpu + full.otherCpu) / bare.cpu);

    const double memoryLimit = kMemoryCsvFactor * mebibytes(bare.csvBytes) + kMemoryOverheadMb;
    std::printf("peak memory (VmHWM after the first load): %.1f MiB  %s (target at most %.1f MiB = "
                "%.1f × CSV %.1f MiB + %.0f MiB; RSS %.1f MiB at start, %.1f MiB connected)\n",
                mebibytes(peak), verdict(mebibytes(peak) <= memoryLimit), memoryLimit,
                kMemoryCsvFactor, mebibytes(bare.csvBytes), kMemoryOverheadMb, mebibytes(rssBefore),
                mebibytes(rssReady));
    std::sort(firstRows.begin(), firstRows.end());
    std::printf(
        "first rows painted after F5: min %.1f ms / median %.1f ms  %s (target at most %.0f "
        "ms)\n",
        firstRows.front(), firstRows[firstRows.size() / 2],
        verdict(firstRows.back() >= 0 && firstRows[firstRows.size() / 2] <= kFirstRowsMs),
        kFirstRowsMs);
    if (csvRatios.empty()) {
        std::printf("sqlite3 -csv: not run (the shell failed)\n");
    } else {
        std::sort(csvRatios.begin(), csvRatios.end());
        const double median = csvRatios[csvRatios.size() / 2];
        std::printf("ratio sheet / sqlite3 -csv > /dev/null: min %.3f / median %.3f  %s (target at "
                    "most %.2f)\n",
                    csvRatios.front(), median, verdict(median <= kSqliteCsvTarget),
                    kSqliteCsvTarget);
    }
    std::printf("longest event-loop block during the load: %.1f ms  %s (target at most %.0f ms)\n",
                longestBlockMs, verdict(longestBlockMs <= kBlockTargetMs), kBlockTargetMs);

    if (stopped.stopMs < 0) {
        std::printf("Stop: never pressed, the load ended first (%d rows)  FAIL\n",
                    stopped.dataRows);
    } else {
        const bool kept =
            stopped.returned && stopped.dataRows > 0 && stopped.dataRows < rows &&
            stopped.status == QStringLiteral("%1 records loaded.").arg(stopped.dataRows);
        std::printf("Stop to the end of the load: %.1f ms  %s (target at most %.0f ms); pressed at "
                    "%lld rows, %d kept, status \"%s\"  %s\n",
                    stopped.stopMs, verdict(stopped.stopMs <= kStopTargetMs), kStopTargetMs,
                    stopped.rowsAtStop, stopped.dataRows, qPrintable(stopped.status),
                    kept ? "ok" : "WRONG RESULT");
        std::printf("  longest block during the stopped load: %.1f ms\n", stopped.longestBlockMs);
    }
    return 0;
}
