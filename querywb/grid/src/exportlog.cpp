/*
 * Collects what an export changed or left out and appends a summary to a log file, and plans how a
 * grid's rows and columns spread over spreadsheet sheets. One ExportLog serves one written file.
 * The caller feeds it notes and per-cell changes while writing, then calls write() once at the
 * end. planSheets() adds its notes to the same log, so it has to run before write() for them to
 * appear.
 */
#include "exportlog_p.h"

#include "griddata.h"

#include "kvnsafefile.h"

#include <QDateTime>
#include <QLoggingCategory>

namespace tavolo {

namespace {

Q_LOGGING_CATEGORY(lcExportLog, "halvera.tavolo", QtInfoMsg)

} // namespace

ExportLog::ExportLog(const QString &operation, const QString &path, const QString &logFile)
    : m_operation(operation), m_path(path), m_logFile(logFile)
{
}

void ExportLog::note(const QString &message)
{
    m_notes.append(message);
}

void ExportLog::cellChanged(CellChange change, int row, int col)
{
    // Only a count and the first cell are kept. The post-increment tests the old count, so the
    // position is recorded for the first change only and later ones just add to the count.
    Count &count = change == CellChange::Cut ? m_cut : m_dropped;
    if (count.cells++ == 0) {
        count.firstRow = row;
        count.firstCol = col;
    }
}

void ExportLog::write() const
{
    // Free notes come first, then one summary line per kind of cell change, and each summary
    // appears only when some cell changed.
    QStringList messages = m_notes;
    if (m_cut.cells > 0)
        messages.append(QStringLiteral("%1 cell(s) cut to %2 characters, the first at row %3, "
                                       "column %4")
                            .arg(m_cut.cells)
                            .arg(m_cutLength)
                            .arg(m_cut.firstRow)
                            .arg(m_cut.firstCol));
    if (m_dropped.cells > 0)
        messages.append(QStringLiteral("%1 cell(s) lost control characters the format cannot "
                                       "hold, the first at row %2, column %3")
                            .arg(m_dropped.cells)
                            .arg(m_dropped.firstRow)
                            .arg(m_dropped.firstCol));
    // The summaries are built even when nothing will be written; an empty log file name silently
    // turns logging off.
    if (messages.isEmpty() || m_logFile.isEmpty())
        return;

    // Every line of one write shares this local timestamp.
    const QString stamp =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QByteArray lines;
    for (const QString &message : messages)
        lines += QStringLiteral("%1 %2 %3: %4\n").arg(stamp, m_operation, m_path, message).toUtf8();
    // The export's own result stands: the log is a courtesy.
    QString error;
    if (!kvn::appendToFile(m_logFile, lines, &error))
        qCWarning(lcExportLog, "export log %s not written: %s", qUtf8Printable(m_logFile),
                  qUtf8Printable(error));
}

SheetPlan planSheets(const GridData &grid, int maxColumns, int maxSheetRows, ExportLog &log)
{
    SheetPlan plan;
    plan.columns = grid.columnCount();
    if (plan.columns > maxColumns) {
        log.note(QStringLiteral("%1 columns beyond the sheet's limit of %2 were left out")
                     .arg(plan.columns - maxColumns)
                     .arg(maxColumns));
        plan.columns = maxColumns;
    }
    // A negative data row count from the grid is treated as no rows.
    plan.rows = std::max(0, grid.dataRowCount());
    // One row of each sheet is kept for the header, so with maxSheetRows 65536 a sheet holds 65535
    // data rows.
    plan.dataRowsPerSheet = maxSheetRows - 1;
    // Ceiling division with at least one sheet. With 65535 rows per sheet, 70000 rows give (70000
    // + 65534) / 65535 = 2 sheets, and 0 rows still give 1.
    plan.sheets = std::max(1, (plan.rows + plan.dataRowsPerSheet - 1) / plan.dataRowsPerSheet);
    // The note names dataRowsPerSheet + 1 as the first row past the first sheet.
    if (plan.sheets > 1)
        log.note(QStringLiteral("%1 data rows do not fit one sheet of %2 rows: rows from %3 on "
                                "went to %4 further sheet(s)")
                     .arg(plan.rows)
                     .arg(maxSheetRows)
                     .arg(plan.dataRowsPerSheet + 1)
                     .arg(plan.sheets - 1));
    return plan;
}

} // namespace tavolo
