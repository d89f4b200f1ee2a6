// Measures how fast Quick Info (frmVisor) opens on large values, and how long the event loop
// waits while the rest of the value fills in:
//  - open: from creating the window to its first painted frame (best of runs); target under
//    500 ms for values up to 10 MB;
//  - filled: until the whole value is in the text box (for information);
//  - longest wait: the longest time the event loop went without a turn while filling; target
//    under 100 ms.
// Values: one line without blanks (the worst case for text layout), one line of words, and
// short lines, at 1 MB and 10 MB.
//
// Usage: bench_quickinfo [--runs N]   (QT_QPA_PLATFORM=offscreen by default)
// Exit code 0 when both targets are met.
#include "frmvisor.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPixmap>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

constexpr double kOpenTargetMs = 500.0;
constexpr double kWaitTargetMs = 100.0;

QString repeated(const QString &piece, qsizetype size)
{
    QString text;
    text.reserve(size + piece.size());
    while (text.size() < size)
        text += piece;
    text.truncate(size);
    return text;
}

struct Run
{
    double openMs = 0;
    double filledMs = 0;
    double longestWaitMs = 0;
};

Run measure(const QString &value)
{
    Run run;
    QElapsedTimer clock;
    clock.start();
    tavolo::FrmVisor visor(value, nullptr);
    visor.show();
    visor.grab();
    run.openMs = double(clock.nsecsElapsed()) / 1e6;

    QElapsedTimer sinceLastTurn;
    sinceLastTurn.start();
    QTimer turns;
    turns.setInterval(0);
    QObject::connect(&turns, &QTimer::timeout, [&] {
        run.longestWaitMs = std::max(run.longestWaitMs, double(sinceLastTurn.nsecsElapsed()) / 1e6);
        sinceLastTurn.restart();
    });
    QEventLoop loop;
    QObject::connect(&visor, &tavolo::FrmVisor::loaded, &loop, &QEventLoop::quit);
    if (visor.isLoading()) {
        turns.start();
        loop.exec();
        turns.stop();
    }
    run.filledMs = double(clock.nsecsElapsed()) / 1e6;
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("runs"), QStringLiteral("Runs per value."),
                      QStringLiteral("N"), QStringLiteral("3")});
    parser.process(app);
    const int runs = std::max(1, parser.value(QStringLiteral("runs")).toInt());

    const struct
    {
        const char *name;
        QString piece;
    } kinds[] = {
        {"one line, no blanks", QStringLiteral("0123456789ABCDEF")},
        {"one line of words", QStringLiteral("the quick brown fox jumps over the lazy dog ")},
        {"short lines", QStringLiteral("the quick brown fox jumps over the lazy dog\n")},
    };
    bool met = true;
    std::printf("%-22s %6s %10s %10s %14s\n", "value", "MB", "open ms", "filled ms",
                "longest wait");
    for (const qsizetype megabytes : {1, 10}) {
        for (const auto &kind : kinds) {
            const QString value = repeated(kind.piece, megabytes * 1024 * 1024);
            Run best{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                     std::numeric_limits<double>::max()};
            for (int i = 0; i < runs; ++i) {
                const Run run = measure(value);
                best.openMs = std::min(best.openMs, run.openMs);
                best.filledMs = std::min(best.filledMs, run.filledMs);
                best.longestWaitMs = std::min(best.longestWaitMs, run.longestWaitMs);
            }
            met = met && best.openMs < kOpenTargetMs && best.longestWaitMs < kWaitTargetMs;
            std::printf("%-22s %6lld %10.1f %10.1f %11.1f ms\n", kind.name,
                        static_cast<long long>(megabytes), best.openMs, best.filledMs,
                        best.longestWaitMs);
        }
    }
    std::printf("targets: open < %.0f ms, longest wait < %.0f ms: %s\n", kOpenTargetMs,
                kWaitTargetMs, met ? "met" : "NOT met");
    return met ? 0 : 1;
}
