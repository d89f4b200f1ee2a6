// Measures how fast a kvn::CodeEditor coloured as "SQL" shows large texts:
//  - the first frame of a 1 MB text: from setText() to the first painted frame (best of runs),
//    target under 100 ms; the 20 MB text's first frame is printed for information;
//  - scrolling the 20 MB text: the scroll bar is moved in even steps from the top to the end,
//    each step painted; then, in a fresh editor, a single jump from the top to the end. Target:
//    no frame over 100 ms.
// A frame is a grab() of the whole editor, which paints (and so colours) what is visible.
//
// Usage: bench_editor_paint [--runs N] [--steps N]   (QT_QPA_PLATFORM=offscreen by default)
// Exit code 0 when both targets are met.
#include "kvncodeeditor.h"
#include "kvnlanguageregistry.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>

namespace {

constexpr double kFirstPaintTargetMs = 100.0;
constexpr double kFrameTargetMs = 100.0;

// About @p bytes of SQL: statements, line and block comments, strings, numbers, scopes.
QString sqlText(qsizetype bytes)
{
    QString text;
    text.reserve(bytes + 1024);
    for (int n = 0; text.size() < bytes; ++n) {
        const QString id = QString::number(n);
        text += QStringLiteral("-- order batch ") + id + QLatin1Char('\n');
        text += QStringLiteral("SELECT o.id, o.customer_id, c.name, SUM(l.qty * l.price) AS total\n"
                               "  FROM orders o INNER JOIN customers c ON c.id = o.customer_id\n"
                               "  LEFT JOIN lines l ON l.order_id = o.id\n");
        text += QStringLiteral(" WHERE o.created >= '2024-01-") + QString::number(n % 28 + 1) +
                QStringLiteral("' AND o.status <> 'cancelled' AND o.id > ") + id +
                QLatin1Char('\n');
        text += QStringLiteral(" GROUP BY o.id, o.customer_id, c.name HAVING SUM(l.qty) > 3.5\n"
                               " ORDER BY total DESC;\n");
        text += QStringLiteral("/* totals are recomputed nightly;\n   see the audit table */\n");
        text += QStringLiteral("BEGIN\n  UPDATE stock SET qty = qty - ") + QString::number(n % 97) +
                QStringLiteral(" WHERE item = 'it''s ") + id + QStringLiteral("';\nEND;\n\n");
    }
    return text;
}

std::unique_ptr<kvn::CodeEditor> newEditor()
{
    auto editor = std::make_unique<kvn::CodeEditor>();
    editor->resize(1000, 700);
    editor->setLanguage(QStringLiteral("SQL"));
    editor->show();
    QApplication::processEvents();
    return editor;
}

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// setText() until the first frame is painted.
double firstPaint(kvn::CodeEditor *editor, const QString &text)
{
    QElapsedTimer timer;
    timer.start();
    editor->setText(text);
    const QPixmap frame = editor->grab();
    const double ms = msSince(timer);
    QApplication::processEvents();
    return frame.isNull() ? std::numeric_limits<double>::max() : ms;
}

QScrollBar *verticalBar(kvn::CodeEditor *editor)
{
    const auto areas = editor->findChildren<QAbstractScrollArea *>();
    return areas.isEmpty() ? nullptr : areas.first()->verticalScrollBar();
}

// Moves the scroll bar to @p value and paints the frame.
double scrollFrame(kvn::CodeEditor *editor, QScrollBar *bar, int value)
{
    QElapsedTimer timer;
    timer.start();
    bar->setValue(value);
    const QPixmap frame = editor->grab();
    const double ms = msSince(timer);
    QApplication::processEvents();
    return frame.isNull() ? std::numeric_limits<double>::max() : ms;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Times the first paint and the scrolling of large SQL texts."));
    parser.addHelpOption();
    const QCommandLineOption runsOption(
        QStringLiteral("runs"), QStringLiteral("First paints of 1 MB; the best counts (3)."),
        QStringLiteral("n"), QStringLiteral("3"));
    const QCommandLineOption stepsOption(QStringLiteral("steps"),
                                         QStringLiteral("Scroll steps over the 20 MB text (200)."),
                                         QStringLiteral("n"), QStringLiteral("200"));
    parser.addOption(runsOption);
    parser.addOption(stepsOption);
    parser.process(app);
    const int runs = std::max(1, parser.value(runsOption).toInt());
    const int steps = std::max(2, parser.value(stepsOption).toInt());

    kvn::LanguageRegistry::prepare();
    const QString small = sqlText(1 << 20);
    const QString large = sqlText(20 << 20);

    // Fonts and the lexer's first set-up are paid once per process, not per document.
    firstPaint(newEditor().get(), QStringLiteral("SELECT 1;\n"));

    double best = std::numeric_limits<double>::max();
    for (int run = 0; run < runs; ++run) {
        const double ms = firstPaint(newEditor().get(), small);
        std::printf("  1 MB first paint, run %d: %.1f ms\n", run + 1, ms);
        best = std::min(best, ms);
    }
    const bool firstPass = best < kFirstPaintTargetMs;
    std::printf("1 MB (%lld lines): first paint %.1f ms (best of %d)  %s (target under %.0f ms)\n",
                static_cast<long long>(small.count(QLatin1Char('\n'))), best, runs,
                firstPass ? "PASS" : "FAIL", kFirstPaintTargetMs);

    auto editor = newEditor();
    const double largeFirst = firstPaint(editor.get(), large);
    std::printf("20 MB (%lld lines): first paint %.1f ms (information)\n",
                static_cast<long long>(large.count(QLatin1Char('\n'))), largeFirst);

    QScrollBar *bar = verticalBar(editor.get());
    if (!bar || bar->maximum() <= 0) {
        std::printf("FAIL: the editor has no vertical scroll bar to move\n");
        return 1;
    }
    double worst = 0;
    double total = 0;
    int worstStep = 0;
    for (int step = 1; step <= steps; ++step) {
        const int value = int(qint64(bar->maximum()) * step / steps);
        const double ms = scrollFrame(editor.get(), bar, value);
        total += ms;
        if (ms > worst) {
            worst = ms;
            worstStep = step;
        }
    }
    std::printf("20 MB scrolled in %d steps of %d lines: worst frame %.1f ms (step %d), mean %.1f "
                "ms\n",
                steps, bar->maximum() / steps, worst, worstStep, total / steps);

    // Dragging the thumb straight to the end: nothing below the first page is coloured yet.
    editor = newEditor();
    firstPaint(editor.get(), large);
    bar = verticalBar(editor.get());
    const double jump = scrollFrame(editor.get(), bar, bar->maximum());
    std::printf("20 MB jump from the top to the end: frame %.1f ms\n", jump);

    const double worstFrame = std::max(worst, jump);
    const bool scrollPass = worstFrame <= kFrameTargetMs;
    std::printf("20 MB scrolling: worst frame %.1f ms  %s (target no frame over %.0f ms)\n",
                worstFrame, scrollPass ? "PASS" : "FAIL", kFrameTargetMs);
    return firstPass && scrollPass ? 0 : 1;
}
