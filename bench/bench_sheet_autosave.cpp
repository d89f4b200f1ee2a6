// Measures the workbench's saved sheets at their heaviest: 100 query files of 1 MB each.
// Prints the time from the start to the window's first paint and to the last sheet filled, and
// the longest time the window's thread was kept from its events by one autosave in which one
// sheet of the 100 changed, beside the time the former autosave (every sheet written on the
// window's thread) takes for the same sheets.
//
// Usage: bench_sheet_autosave [sheets] [kilobytes]
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise; works in a temporary
// folder of its own. This is a report: the exit code is 0 whatever it measures.
#include "frmmain.h"
#include "frmquery.h"
#include "settingsload.h"
#include "tavolosettings.h"

#include "kvnprompt.h"
#include "kvnsafefile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace tavolo;

namespace {

// The first paint of a window.
class FirstPaint : public QObject
{
public:
    explicit FirstPaint(const QElapsedTimer &clock) : m_clock(clock) {}
    qint64 at = -1;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && at < 0)
            at = m_clock.elapsed();
        return QObject::eventFilter(watched, event);
    }

private:
    const QElapsedTimer &m_clock;
};

QByteArray sheetText(int n, int kilobytes)
{
    QByteArray text;
    text.reserve(kilobytes * 1024 + 80);
    while (text.size() < kilobytes * 1024)
        text +=
            "SELECT customer_id, name, city FROM customers WHERE sheet = " + QByteArray::number(n) +
            ";\r\n";
    return text;
}

// Runs the event loop until @p done or @p timeoutMs; @return the longest time between two ticks
// of a 1 ms timer meanwhile: how long the window's thread was kept from its events.
double longestWait(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    QElapsedTimer sinceTick;
    sinceTick.start();
    qint64 longest = 0;
    QEventLoop loop;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, &loop, [&] {
        longest = std::max(longest, sinceTick.nsecsElapsed());
        sinceTick.restart();
        if (done() || clock.elapsed() > timeoutMs)
            loop.quit();
    });
    ticker.start();
    loop.exec();
    return double(longest) / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    const int sheets = args.size() > 1 ? args.at(1).toInt() : 100;
    const int kilobytes = args.size() > 2 ? args.at(2).toInt() : 1024;

    QTemporaryDir home;
    qputenv("TAVOLO_HOME", QFile::encodeName(home.path()));
    kvn::Prompt::useScripted();
    {
        QFile ini(home.filePath(QStringLiteral("TAVOLO.INI")));
        if (!ini.open(QIODevice::WriteOnly) ||
            ini.write("[Querys]\r\nnquerys=" + QByteArray::number(sheets) + "\r\n") <= 0)
            return std::fprintf(stderr, "cannot write the settings\n"), 1;
    }
    for (int n = 1; n <= sheets; ++n) {
        if (!kvn::writeFileSafely(home.filePath(QStringLiteral("query%1.sql").arg(n)),
                                  sheetText(n, kilobytes)))
            return std::fprintf(stderr, "cannot write the sheets\n"), 1;
    }
    std::printf("%d sheets of %d KB\n", sheets, kilobytes);

    // The start, as main() makes it.
    QElapsedTimer clock;
    clock.start();
    FirstPaint painted(clock);
    auto main = std::make_unique<FrmMain>();
    {
        SettingsLoad load(settingsFileName());
        readStartupSettings(settings());
        main->installEventFilter(&painted);
        main->show();
        main->load();
    }
    const qint64 loadReturned = clock.elapsed();
    const auto allIn = [&main, sheets] {
        return main->isWorkspaceLoaded() && main->sheet(sheets) != nullptr;
    };
    longestWait(allIn, 600000);
    const qint64 filled = clock.elapsed();
    longestWait([] { return false; }, 200); // the first paint, if the load kept it back
    std::printf("start: window painted after %lld ms, load() returned after %lld ms, "
                "%d sheets filled after %lld ms\n",
                painted.at, loadReturned, sheets, filled);

    // Quiet first: what waiting looks like with nothing to save.
    const double quiet = longestWait([] { return false; }, 3000);
    // One sheet changes; its autosave comes within about 2 seconds.
    const int changed = std::max(1, sheets / 2);
    main->sheet(changed)->setSqlText(QString::fromUtf8(sheetText(-1, kilobytes)));
    const QString changedFile = home.filePath(QStringLiteral("query%1.sql").arg(changed));
    const auto written = [&changedFile] {
        QFile f(changedFile);
        return f.open(QIODevice::ReadOnly) && f.read(80).contains("sheet = -1;");
    };
    QElapsedTimer saveClock;
    saveClock.start();
    const double blocked = longestWait(written, 10000);
    const bool saved = written();
    std::printf("autosave of 1 changed sheet of %d: %s after %lld ms; longest wait of the "
                "window's thread %.1f ms (%.1f ms with nothing to save)\n",
                sheets, saved ? "written" : "NOT written", saveClock.elapsed(), blocked, quiet);

    // The former autosave: every sheet's text taken and written on the window's thread.
    QTemporaryDir scratch;
    QElapsedTimer former;
    former.start();
    for (int n = 1; n <= sheets; ++n) {
        if (FrmQuery *sheet = main->sheet(n)) {
            if (!kvn::writeFileSafely(scratch.filePath(QStringLiteral("query%1.sql").arg(n)),
                                      sheet->sqlText().toUtf8()))
                std::printf("scratch write failed\n");
        }
    }
    std::printf("former autosave (every sheet, on the window's thread): %lld ms\n",
                former.elapsed());
    main->setQuitting();
    main.reset();
    return 0;
}
