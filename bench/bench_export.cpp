// The Export menu's writers on a result grid of 1,000,000 rows × 8 columns: time and peak
// memory growth of the semicolon- and tab-separated text, JSON, SQL INSERT statements and the
// .xlsx workbook, beside `sqlite3 -csv` writing the same rows from a SQLite database. JSON is
// set beside CSV: the ratio of their times shows what the row format costs over one writer.
// Then every row copied as the grid's Copy As items lay the cells out, each in under 2 s.
// Usage: bench_export [rows] [folder]   (the folder defaults to a temporary one)
#include "cellcopy.h"
#include "gridexport.h"
#include "gridmodel.h"
#include "jsonformat.h"
#include "sqlinsertformat.h"
#include "textexport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

// A field of /proc/self/status, in kB; -1 when it cannot be read.
long long statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Starts a new peak: the kernel sets the peak resident size back to the current one.
bool resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// The same rows as bench_grid: numbers, decimals, repeated and unique texts, dates, a column
// that is NULL two rows in three, a flag.
void fill(tavolo::GridModel *model, int rows)
{
    model->setMaxCols(8);
    model->setMaxRows(0);
    const char *const headers[] = {"id",   "amount",  "ratio", "name",
                                   "city", "created", "notes", "flag"};
    for (int c = 1; c <= 8; ++c)
        model->setText(c, 0, QString::fromLatin1(headers[c - 1]));
    for (int c : {1, 2, 3})
        model->setNumeric(c, true);
    static const char *const cities[] = {"Madrid", "Zaragoza", "Ávila", "Córdoba",
                                         "Bilbao", "León",     "Vigo"};
    QByteArray texts[8];
    QByteArrayView views[8];
    bool nulls[8] = {};
    for (int r = 1; r <= rows; ++r) {
        texts[0] = QByteArray::number(r);
        texts[1] = QByteArray::number((r * 7919) % 100000);
        texts[2] = QByteArray::number((r % 1000) / 7.0, 'g', 6);
        texts[3] = "Customer " + QByteArray::number(r % 50000);
        texts[4] = cities[r % 7];
        texts[5] = QStringLiteral("2024-%1-%2 10:%3:00")
                       .arg(1 + r % 12, 2, 10, QLatin1Char('0'))
                       .arg(1 + r % 28, 2, 10, QLatin1Char('0'))
                       .arg(r % 60, 2, 10, QLatin1Char('0'))
                       .toUtf8();
        texts[6] = r % 3 ? QByteArray() : "note " + QByteArray::number(r);
        nulls[6] = r % 3 != 0;
        texts[7] = r % 2 ? "1" : "0";
        for (int c = 0; c < 8; ++c)
            views[c] = texts[c];
        model->appendRowUtf8(views, nulls, 8);
    }
    model->flushAppended();
}

struct Result
{
    double seconds = 0;
    double growthMb = -1; // peak resident growth; -1 when it could not be measured
    bool ok = false;
};

Result measure(const std::function<bool()> &work)
{
    Result result;
    const bool peakReset = resetPeak();
    const long long before = statusKb("VmRSS");
    QElapsedTimer timer;
    timer.start();
    result.ok = work();
    result.seconds = timer.nsecsElapsed() / 1e9;
    const long long peak = statusKb("VmHWM");
    if (peakReset && before >= 0 && peak >= 0)
        result.growthMb = double(peak - before) / 1024.0;
    return result;
}

double fileMb(const QString &path)
{
    return double(QFileInfo(path).size()) / 1e6;
}

bool runSqlite(const QString &sqlite, const QStringList &arguments, const QString &input,
               const QString &output)
{
    QProcess p;
    if (!input.isEmpty())
        p.setStandardInputFile(input);
    if (!output.isEmpty())
        p.setStandardOutputFile(output);
    p.start(sqlite, arguments);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    QTemporaryDir temporary;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temporary.path();
    const auto file = [&folder](const char *name) {
        return folder + QLatin1Char('/') + QLatin1String(name);
    };

    tavolo::GridModel model;
    QElapsedTimer timer;
    timer.start();
    fill(&model, rows);
    std::printf("rows: %d x 8, filled in %.1f s, grid cells %.1f MB\n", rows,
                timer.nsecsElapsed() / 1e9, double(model.memoryBytes()) / 1e6);

    const Result csv = measure([&] {
        return tavolo::TextExport(model, file("out.csv"), ';').writeAll() ==
               tavolo::TextExport::Step::Done;
    });
    const Result tab = measure([&] {
        return tavolo::TextExport(model, file("out.tab"), '\t').writeAll() ==
               tavolo::TextExport::Step::Done;
    });
    const Result json = measure([&] {
        return tavolo::TextExport(model, file("out.json"), std::make_unique<tavolo::JsonFormat>())
                   .writeAll() == tavolo::TextExport::Step::Done;
    });
    const Result sql = measure([&] {
        return tavolo::TextExport(model, file("out.sql"),
                                  std::make_unique<tavolo::SqlInsertFormat>(
                                      QStringLiteral("\"rows\""), QStringLiteral("\"")))
                   .writeAll() == tavolo::TextExport::Step::Done;
    });
    const Result xlsx = measure([&] {
        return tavolo::exportToExcel(model.contents(), file("out.xlsx"), QStringLiteral("Sheet1"),
                                     file("LOGFILE.TXT"));
    });

    // The same rows in a SQLite database, loaded from the tab-separated file (its values hold
    // no tab, quote or line break, so sqlite3 takes them as they are).
    const QString sqlite = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    Result reference;
    if (!sqlite.isEmpty() && tab.ok) {
        QFile::remove(file("rows.db"));
        QFile script(file("import.sql"));
        if (script.open(QIODevice::WriteOnly)) {
            script.write(".mode tabs\n.import '" + file("out.tab").toUtf8() + "' t\n");
            script.close();
        }
        if (runSqlite(sqlite, {file("rows.db")}, file("import.sql"), QString())) {
            QElapsedTimer sqliteTimer;
            sqliteTimer.start();
            reference.ok = runSqlite(
                sqlite,
                {QStringLiteral("-csv"), file("rows.db"), QStringLiteral("SELECT * FROM t")},
                QString(), file("sqlite.csv"));
            reference.seconds = sqliteTimer.nsecsElapsed() / 1e9;
        }
    }

    const auto line = [](const char *name, const Result &r, double mb) {
        std::printf("%-6s %6.2f s  %7.1f MB written  memory growth %6.1f MB%s\n", name, r.seconds,
                    mb, r.growthMb, r.ok ? "" : "  (FAILED)");
    };
    line("csv", csv, fileMb(file("out.csv")));
    line("tab", tab, fileMb(file("out.tab")));
    line("json", json, fileMb(file("out.json")));
    line("sql", sql, fileMb(file("out.sql")));
    line("xlsx", xlsx, fileMb(file("out.xlsx")));
    if (reference.ok)
        std::printf("sqlite3 -csv %.2f s  %7.1f MB written\n", reference.seconds,
                    fileMb(file("sqlite.csv")));
    else
        std::printf("sqlite3 -csv: not run (sqlite3 missing or the import failed)\n");

    if (csv.ok && json.ok && csv.seconds > 0)
        std::printf("json / csv time: %.2f (json %.2f s, csv %.2f s)\n", json.seconds / csv.seconds,
                    json.seconds, csv.seconds);

    bool pass = csv.ok && tab.ok && json.ok && sql.ok && xlsx.ok;
    for (const auto &[name, r] : {std::pair{"csv", csv}, std::pair{"tab", tab}}) {
        if (!reference.ok)
            break;
        const bool fast = r.seconds <= reference.seconds;
        pass = pass && fast;
        std::printf("%s no slower than sqlite3 -csv (%.2f s vs %.2f s): %s\n", name, r.seconds,
                    reference.seconds, fast ? "PASS" : "FAIL");
    }
    for (const auto &[name, r] :
         {std::pair{"csv", csv}, std::pair{"tab", tab}, std::pair{"json", json},
          std::pair{"sql", sql}, std::pair{"xlsx", xlsx}}) {
        const bool flat = r.growthMb >= 0 && r.growthMb < 50;
        pass = pass && flat;
        std::printf("%s memory growth under 50 MB (%.1f MB): %s\n", name, r.growthMb,
                    r.growthMb < 0 ? "FAIL (not measured)"
                    : flat         ? "PASS"
                                   : "FAIL");
    }

    // Copy As: the text of every row, made whole before the clipboard is given it.
    std::vector<int> allRows(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r)
        allRows[size_t(r)] = r + 1;
    const std::vector<int> allCols{1, 2, 3, 4, 5, 6, 7, 8};
    tavolo::CopyOptions options;
    options.insertTable = QStringLiteral("\"rows\"");
    options.identifierQuote = QStringLiteral("\"");
    for (const auto &[name, format] : {std::pair{"tsv", tavolo::CopyFormat::TsvWithHeaders},
                                       std::pair{"csv", tavolo::CopyFormat::Csv},
                                       std::pair{"markdown", tavolo::CopyFormat::Markdown},
                                       std::pair{"insert", tavolo::CopyFormat::Insert}}) {
        qsizetype size = 0;
        const Result copy = measure([&] {
            size = tavolo::copyCellsText(model, allRows, allCols, format, options).size();
            return size > 0;
        });
        const bool fast = copy.ok && copy.seconds < 2.0;
        pass = pass && fast;
        std::printf("copy as %-8s %.2f s  %7.1f M characters (under 2 s: %s)\n", name, copy.seconds,
                    double(size) / 1e6, fast ? "PASS" : "FAIL");
    }
    return pass ? 0 : 1;
}
