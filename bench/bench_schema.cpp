// Times the workbench on a data source with 10,000 tables, through the window's own code on the
// offscreen platform:
//  - the catalog: from NewConection() until the names of the tables, views and procedures are
//    read on their thread and taken in (for information; the longest wait of the event loop
//    meanwhile is shown beside it);
//  - the lists: CargaInfoProveedor() filling Tables, Views and Procedures once the names are
//    known (for information), and the search pattern applied to the Tables list as Enter in
//    txtBuscar does (FrmQuery::searchLists()); target under 100 ms per pattern;
//  - completion: Ctrl+Space in the query text until the list of keywords, tables and views is
//    shown (target under 50 ms), then each key typed while it narrows (same target).
// Each figure is the call alone and the call plus the event-loop turn that lays out and paints
// what it changed; the target applies to the latter. Min and median over the runs are shown.
//
// Usage: bench_schema [--tables N] [--runs N] [--folder DIR]
// The database is made with the sqlite3 shell in one transaction, in a temporary folder under
// DIR (the temporary folder by default), and removed at the end. Exit code 1 when a target is
// missed, 2 when the bench could not be set up.
#include "datasourcetable.h"
#include "frmmain.h"
#include "frmquery.h"
#include "mconexiones.h"
#include "tavolosettings.h"

#include "kvncodeeditor.h"
#include "kvnprompt.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QProcess>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace tavolo;

namespace {

constexpr double kFilterTargetMs = 100.0;
constexpr double kCompletionTargetMs = 50.0;
constexpr int kViews = 100;

// Table names cycle through these, so "*orders*" keeps one table in five.
const char *const kSuffixes[] = {"orders", "customers", "invoices", "products", "shipments"};
constexpr int kSuffixCount = int(std::size(kSuffixes));

QString tableName(int i)
{
    return QStringLiteral("t%1_%2")
        .arg(i, 5, 10, QLatin1Char('0'))
        .arg(QLatin1String(kSuffixes[(i - 1) % kSuffixCount]));
}

// Tables t00001_orders, t00002_customers, ... of four columns each, and views over the first
// ones, all in one transaction. @return the error text; empty when the database was made.
QString makeDatabase(const QString &path, int tables)
{
    QByteArray script = "BEGIN;\n";
    for (int i = 1; i <= tables; ++i) {
        script += "CREATE TABLE " + tableName(i).toUtf8() +
                  " (id INTEGER PRIMARY KEY, name VARCHAR(40) NOT NULL, amount NUMERIC(10,2), "
                  "created DATE);\n";
    }
    for (int i = 1; i <= kViews; ++i) {
        const QString table = tableName((i - 1) % tables + 1);
        script += QStringLiteral("CREATE VIEW v%1_%2_recent AS SELECT id, name FROM %2 "
                                 "WHERE created > '2024-01-01';\n")
                      .arg(i, 3, 10, QLatin1Char('0'))
                      .arg(table)
                      .toUtf8();
    }
    script += "COMMIT;\n";
    QProcess sqlite;
    sqlite.setProcessChannelMode(QProcess::MergedChannels);
    sqlite.start(QStringLiteral("sqlite3"),
                 {QStringLiteral("-batch"), QStringLiteral("-bail"), path});
    if (!sqlite.waitForStarted())
        return QStringLiteral("the sqlite3 shell does not start");
    sqlite.write(script);
    sqlite.closeWriteChannel();
    sqlite.waitForFinished(-1);
    if (sqlite.exitStatus() != QProcess::NormalExit || sqlite.exitCode() != 0)
        return QString::fromLocal8Bit(sqlite.readAll()).trimmed();
    return QString();
}

double elapsedMs(const QElapsedTimer &clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

// What the event loop does next after a call: posted events, the layout of changed views and the
// paint of what they show.
void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

struct Figure
{
    std::vector<double> call;    // the call alone
    std::vector<double> painted; // the call and the turn of the event loop after it

    static double min(std::vector<double> v)
    {
        return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
    }
    static double median(std::vector<double> v)
    {
        if (v.empty())
            return 0;
        std::sort(v.begin(), v.end());
        const size_t m = v.size() / 2;
        return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
    }
};

// Prints one line; with @p target > 0 the median of the painted times must stay under it.
bool report(const char *name, const Figure &f, double target)
{
    const bool pass = target <= 0 || Figure::median(f.painted) < target;
    std::printf("%-34s %9.2f %9.2f %10.2f %10.2f   ", name, Figure::min(f.call),
                Figure::median(f.call), Figure::min(f.painted), Figure::median(f.painted));
    if (target > 0)
        std::printf("< %.0f ms  %s\n", target, pass ? "PASS" : "FAIL");
    else
        std::printf("(information)\n");
    return pass;
}

// A main window with settings in a folder of its own and prompts answered by script, so none
// can wait for a user.
class Workbench
{
public:
    Workbench()
    {
        qputenv("TAVOLO_HOME", m_home.path().toLocal8Bit());
        settings() = Settings();
        kvn::Prompt::useScripted();
        readStartupSettings(settings());
        m_main = std::make_unique<FrmMain>();
        m_main->resize(1200, 800);
        m_main->show();
        m_main->load();
    }

    ~Workbench()
    {
        for (int n = 1; n <= dataSources().count(); ++n) {
            if (!dataSources().entry(n).Free)
                dataSources().release(n);
        }
        m_main->setQuitting();
        m_main.reset();
    }

    FrmMain *main() const { return m_main.get(); }
    FrmQuery *sheet() const { return m_main->activeSheet(); }

    // Opens the data source as the connect dialog does. @return the wall time in ms until it is
    // open and its names taken in, or -1 when it failed; @p longestWaitMs gets the longest time
    // the event loop went without a turn meanwhile.
    double connect(const QString &connectionString, double *longestWaitMs)
    {
        QElapsedTimer sinceTurn;
        double longest = 0;
        QTimer turns;
        turns.setInterval(0);
        QObject::connect(&turns, &QTimer::timeout, [&] {
            longest = std::max(longest, elapsedMs(sinceTurn));
            sinceTurn.restart();
        });
        bool ok = false;
        QEventLoop untilOpen;
        QElapsedTimer clock;
        clock.start();
        sinceTurn.start();
        turns.start();
        NewConection(m_main.get(), connectionString, 1, {}, {}, {}, {}, [&](bool opened) {
            ok = opened;
            untilOpen.quit();
        });
        untilOpen.exec();
        const double ms = elapsedMs(clock);
        turns.stop();
        *longestWaitMs = longest;
        return ok ? ms : -1;
    }

private:
    QTemporaryDir m_home;
    std::unique_ptr<FrmMain> m_main;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Times the table lists, their search and completion on a data source of many tables."));
    parser.addHelpOption();
    const QCommandLineOption tablesOption(QStringLiteral("tables"),
                                          QStringLiteral("Tables in the database (10000)."),
                                          QStringLiteral("n"), QStringLiteral("10000"));
    const QCommandLineOption runsOption(QStringLiteral("runs"),
                                        QStringLiteral("Repetitions of each figure (7)."),
                                        QStringLiteral("n"), QStringLiteral("7"));
    const QCommandLineOption folderOption(
        QStringLiteral("folder"), QStringLiteral("Folder for the database (temporary folder)."),
        QStringLiteral("dir"), QDir::tempPath());
    parser.addOptions({tablesOption, runsOption, folderOption});
    parser.process(app);
    const int tables = parser.value(tablesOption).toInt();
    const int runs = std::max(1, parser.value(runsOption).toInt());
    if (tables < kSuffixCount)
        parser.showHelp(2);

    QTemporaryDir folder(
        QDir(parser.value(folderOption)).filePath(QStringLiteral("tavolo-bench-schema-XXXXXX")));
    if (!folder.isValid()) {
        std::fprintf(stderr, "cannot make a folder under %s\n",
                     qPrintable(parser.value(folderOption)));
        return 2;
    }
    const QString db = folder.filePath(QStringLiteral("schema.db"));
    QElapsedTimer clock;
    clock.start();
    const QString made = makeDatabase(db, tables);
    if (!made.isEmpty()) {
        std::fprintf(stderr, "could not make the database: %s\n", qPrintable(made));
        return 2;
    }
    std::printf("database of %d tables and %d views made in %.0f ms: %s\n", tables, kViews,
                elapsedMs(clock), qPrintable(db));
    const QString connect = QStringLiteral("Driver=SQLite3;Database=") + db;

    Workbench bench;
    FrmMain *main = bench.main();

    // The catalog: each run opens the data source again; all but the last are closed again.
    Figure catalog;
    std::vector<double> catalogWaits;
    for (int run = 0; run < runs; ++run) {
        double longestWait = 0;
        const double ms = bench.connect(connect, &longestWait);
        if (ms < 0) {
            std::fprintf(stderr, "could not connect to %s\n", qPrintable(connect));
            return 2;
        }
        catalog.call.push_back(ms); // the wall time: the event loop turns all along
        catalog.painted.push_back(ms);
        catalogWaits.push_back(longestWait);
        const int n = dataSources().FindDataSource(connect);
        if (n <= 0 || dataSources().entry(n).Tables.size() != tables ||
            dataSources().entry(n).Views.size() != kViews) {
            std::fprintf(stderr, "the catalog lists %lld tables and %lld views\n",
                         n > 0 ? qlonglong(dataSources().entry(n).Tables.size()) : -1LL,
                         n > 0 ? qlonglong(dataSources().entry(n).Views.size()) : -1LL);
            return 2;
        }
        if (run + 1 < runs)
            dataSources().release(n);
    }
    RefreshSheetChoosers(main); // the sheet chooses the data source and fills its lists once
    FrmQuery *sheet = bench.sheet();
    auto *tabInfo = sheet ? sheet->findChild<QTabBar *>(QStringLiteral("tabInfo")) : nullptr;
    auto *search = sheet ? sheet->findChild<QLineEdit *>(QStringLiteral("txtBuscar")) : nullptr;
    if (!tabInfo || !search) {
        std::fprintf(stderr, "no sheet with tabInfo and txtBuscar\n");
        return 2;
    }
    tabInfo->setCurrentIndex(FrmQuery::InfoTables - 1);
    settle();

    // The lists filled once the names are known, then the Tables list searched.
    const auto timed = [](Figure &f, const std::function<void()> &call) {
        QElapsedTimer t;
        t.start();
        call();
        f.call.push_back(elapsedMs(t));
        settle();
        f.painted.push_back(elapsedMs(t));
    };
    Figure fill;
    for (int run = 0; run < runs; ++run)
        timed(fill, [sheet] { sheet->CargaInfoProveedor(); });
    if (sheet->tableList()->topLevelItemCount() != tables) {
        std::fprintf(stderr, "the Tables list shows %d names, not %d\n",
                     sheet->tableList()->topLevelItemCount(), tables);
        return 2;
    }

    struct Pattern
    {
        const char *text;
        int expected;
        Figure figure;
    };
    std::vector<Pattern> patterns = {
        {"t0999*", tables >= 9990 ? std::min(tables, 9999) - 9990 + 1 : 0, {}},
        {"*orders*", (tables + kSuffixCount - 1) / kSuffixCount, {}},
        {"*.*", tables, {}},
    };
    for (Pattern &p : patterns) {
        for (int run = 0; run < runs; ++run) {
            // Each search starts from the whole list, as after connecting.
            search->setText(QStringLiteral("*.*"));
            sheet->searchLists();
            settle();
            search->setText(QString::fromLatin1(p.text));
            timed(p.figure, [sheet] { sheet->searchLists(); });
            if (sheet->tableList()->topLevelItemCount() != p.expected) {
                std::fprintf(stderr, "\"%s\" keeps %d names, not %d\n", p.text,
                             sheet->tableList()->topLevelItemCount(), p.expected);
                return 2;
            }
        }
    }

    // Completion with the names known, by the key the user presses; then typing narrows it.
    kvn::CodeEditor *editor = sheet->editor();
    auto *text = editor->findChild<QAbstractScrollArea *>();
    if (!text) {
        std::fprintf(stderr, "the query text has no scroll area\n");
        return 2;
    }
    // The connect banner took the activation with it: the shortcut needs an active window.
    main->activateWindow();
    (void)QTest::qWaitForWindowActive(main);
    Figure open;
    Figure narrow;
    // "t0999" with 10,000 tables: the prefix of ten names near the end of the list.
    const QString typed = tableName(std::min(tables, 9990)).left(5);
    bool byKey = true;
    for (int run = 0; run < runs; ++run) {
        sheet->setSqlText(QStringLiteral("SELECT * FROM "));
        editor->setSelStart(14);
        text->setFocus();
        settle();
        timed(open, [&] { QTest::keyClick(text, Qt::Key_Space, Qt::ControlModifier); });
        if (!editor->isCompletionShown()) {
            // The shortcut did not reach the sheet (no active window): the call it makes.
            byKey = false;
            open.call.pop_back();
            open.painted.pop_back();
            timed(open, [sheet] { sheet->complete(); });
        }
        if (!editor->isCompletionShown()) {
            std::fprintf(stderr, "no completion list shows\n");
            return 2;
        }
        // The slowest key of the run counts.
        Figure keys;
        for (const QChar c : typed)
            timed(keys, [&] { QTest::keyClick(text, c.toLatin1()); });
        narrow.call.push_back(*std::max_element(keys.call.begin(), keys.call.end()));
        narrow.painted.push_back(*std::max_element(keys.painted.begin(), keys.painted.end()));
        const QString current = editor->currentCompletion();
        if (!current.startsWith(typed)) {
            std::fprintf(stderr, "after \"%s\" the completion shows \"%s\"\n", qPrintable(typed),
                         qPrintable(current));
            return 2;
        }
        QTest::keyClick(text, Qt::Key_Escape);
        settle();
    }
    sheet->setSqlText(QString());

    std::printf("\n%d tables, %d views; %d runs; times in ms\n", tables, kViews, runs);
    std::printf("%-34s %9s %9s %10s %10s   %s\n", "", "call min", "median", "+paint min", "median",
                "target (median +paint)");
    bool met = true;
    report("catalog loaded (NewConection)", catalog, 0);
    std::printf("  longest event-loop wait meanwhile: min %.1f ms, median %.1f ms\n",
                Figure::min(catalogWaits), Figure::median(catalogWaits));
    report("lists filled (CargaInfoProveedor)", fill, 0);
    for (const Pattern &p : patterns) {
        const QString name = QStringLiteral("filter \"%1\" (%2 kept)")
                                 .arg(QLatin1String(p.text), QString::number(p.expected));
        met = report(qPrintable(name), p.figure, kFilterTargetMs) && met;
    }
    met = report(byKey ? "completion shown (Ctrl+Space)" : "completion shown (complete())", open,
                 kCompletionTargetMs) &&
          met;
    met = report(qPrintable(QStringLiteral("narrowing key (slowest of \"%1\")").arg(typed)), narrow,
                 kCompletionTargetMs) &&
          met;
    std::printf("targets %s\n", met ? "met" : "NOT met");
    return met ? 0 : 1;
}
