// The result grid at 1,000,000 rows × 8 columns: memory beside the CSV size of the same data,
// bulk append time, sort time (a numeric and a text column), scrolling, and the filter bar and
// the search over every cell.
// Usage: bench_grid [rows]   (runs on the offscreen platform when there is no display)
#include "grid.h"
#include "gridmodel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;

    tavolo::Grid grid;
    grid.resize(1000, 700);
    grid.show();
    tavolo::GridModel *model = grid.gridModel();
    model->setMaxCols(8);
    model->setMaxRows(0);
    const QStringList headers{QStringLiteral("id"),    QStringLiteral("amount"),
                              QStringLiteral("ratio"), QStringLiteral("name"),
                              QStringLiteral("city"),  QStringLiteral("created"),
                              QStringLiteral("notes"), QStringLiteral("flag")};
    for (int c = 1; c <= 8; ++c)
        model->setText(c, 0, headers.at(c - 1));
    for (int c : {1, 2, 3})
        model->setNumeric(c, true);

    static const char *const cities[] = {"Madrid", "Zaragoza", "Ávila", "Córdoba",
                                         "Bilbao", "León",     "Vigo"};
    quint64 csvBytes = 0;
    QElapsedTimer timer;
    qint64 buildNs = 0;
    timer.start();
    QStringList cells;
    std::vector<bool> nulls(8);
    for (int r = 1; r <= rows; ++r) {
        QElapsedTimer make;
        make.start();
        cells = {QString::number(r),
                 QString::number((r * 7919) % 100000),
                 QString::number((r % 1000) / 7.0, 'g', 6),
                 QStringLiteral("Customer %1").arg(r % 50000),
                 QString::fromUtf8(cities[r % 7]),
                 QStringLiteral("2024-%1-%2 10:%3:00")
                     .arg(1 + r % 12, 2, 10, QLatin1Char('0'))
                     .arg(1 + r % 28, 2, 10, QLatin1Char('0'))
                     .arg(r % 60, 2, 10, QLatin1Char('0')),
                 r % 3 ? QString() : QStringLiteral("note %1").arg(r),
                 r % 2 ? QStringLiteral("1") : QStringLiteral("0")};
        for (int c = 0; c < 8; ++c) {
            nulls[size_t(c)] = c == 6 && r % 3 != 0;
            csvBytes += quint64(cells.at(c).toUtf8().size()) + 1; // the separator or line end
        }
        buildNs += make.nsecsElapsed();
        model->appendRow(cells, nulls);
    }
    model->flushAppended();
    const double appendMs = (timer.nsecsElapsed() - buildNs) / 1e6;
    QApplication::processEvents();

    const double memory = double(model->memoryBytes());
    std::printf("rows: %d x 8\n", rows);
    std::printf("csv size: %.1f MB; grid cells: %.1f MB; ratio %.2f (target <= 1.5): %s\n",
                csvBytes / 1e6, memory / 1e6, memory / double(csvBytes),
                memory <= 1.5 * double(csvBytes) ? "PASS" : "FAIL");
    std::printf("bulk append: %.0f ms (%.2f M rows/s)\n", appendMs, rows / appendMs / 1000.0);

    for (int col : {2, 4}) {
        timer.restart();
        model->sortRows(1, rows, col, col == 2);
        const double ms = timer.nsecsElapsed() / 1e6;
        std::printf("sort on %s column: %.0f ms (target < 2000): %s\n",
                    col == 2 ? "a numeric" : "a text", ms, ms < 2000 ? "PASS" : "FAIL");
    }

    // Scrolling: 200 jumps spread over the whole grid, each painted.
    QScrollBar *bar = grid.verticalScrollBar();
    double worst = 0;
    for (int i = 0; i <= 200; ++i) {
        timer.restart();
        bar->setValue(int(qint64(bar->maximum()) * i / 200));
        grid.viewport()->repaint();
        worst = std::max(worst, timer.nsecsElapsed() / 1e6);
    }
    std::printf("scrolling: worst frame %.1f ms (target < 50): %s\n", worst,
                worst < 50 ? "PASS" : "FAIL");

    // The filter bar: one row in seven kept, none kept, every row shown again; then a search
    // that looks at every cell and finds nothing.
    for (const char *text : {"zaragoza", "no such text", ""}) {
        timer.restart();
        const int shown = grid.setRowFilter(QString::fromUtf8(text));
        QApplication::processEvents();
        const double ms = timer.nsecsElapsed() / 1e6;
        std::printf("filter \"%s\": %d rows shown in %.0f ms (target < 2000): %s\n", text, shown,
                    ms, ms < 2000 ? "PASS" : "FAIL");
    }
    timer.restart();
    const bool found = grid.findText(QStringLiteral("no such text"));
    const double findMs = timer.nsecsElapsed() / 1e6;
    std::printf("search of every cell: %.0f ms (target < 2000): %s\n", findMs,
                !found && findMs < 2000 ? "PASS" : "FAIL");
    return 0;
}
