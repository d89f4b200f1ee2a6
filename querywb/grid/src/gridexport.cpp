/*
 * Writes the grid's contents to a file in time-limited slices, so a caller can keep a window live,
 * show progress and cancel between rows. Each factory builds a GridExportPrivate whose ExportLog
 * is made first and handed to the chosen GridFileWriter. writeSlice calls the writer's begin()
 * once, then writeRow() for rows 1 to rowCount() in order, then finish(). Its end step records the
 * outcome, drops the writer and writes the log. writeAll loops over writeSlice, and the free
 * export functions wrap writeAll for callers that want one blocking call.
 */
#include "gridexport.h"

#include "exportlog_p.h"
#include "htmlexport_p.h"
#include "xlswriter_p.h"
#include "xlsxexport_p.h"
#include "xmlexport_p.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>

namespace tavolo {

// Holds one export's state between slices; writeSlice resumes from it on each call.
class GridExportPrivate
{
public:
    GridExportPrivate(const QString &operation, const QString &path, const QString &logFile)
        : log(operation, path, logFile)
    {
    }

    // Declared before writer, so it is built first and destroyed after it; the writer holds a
    // reference to this log.
    ExportLog log;
    std::unique_ptr<GridFileWriter> writer;
    // Stays More until end() or cancel() sets a final value. After that the writer is null and
    // every call returns this value.
    GridExport::Step step = GridExport::Step::More;
    // Ensures begin() runs only in the first slice, even when that slice ends early.
    bool begun = false;
    // The next slice resumes with row + 1.
    int row = 0; // the last data row written
    QString error;
};

GridExport::GridExport(std::unique_ptr<GridExportPrivate> dd) : d(std::move(dd)) {}

GridExport::~GridExport() = default;

std::unique_ptr<GridExport> GridExport::excel(const GridData &grid, const QString &path,
                                              const QString &sheetName, const QString &logFile)
{
    auto d = std::make_unique<GridExportPrivate>(QStringLiteral("ExportToExcel"), path, logFile);
    // For example, "Report.XLSX" gets the Office Open XML writer, while "report.xls" or any other
    // name gets the BIFF8 writer.
    if (path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        d->writer = std::make_unique<XlsxExport>(grid, path, sheetName, d->log);
    else
        d->writer = std::make_unique<XlsWriter>(grid, path, sheetName, d->log);
    // The constructor is private, so make_unique cannot reach it; the object is made with new
    // inside the class's own static member.
    return std::unique_ptr<GridExport>(new GridExport(std::move(d)));
}

std::unique_ptr<GridExport> GridExport::html(const GridData &grid, const QString &path, bool append,
                                             const QString &logFile)
{
    auto d = std::make_unique<GridExportPrivate>(QStringLiteral("ExportToHTML"), path, logFile);
    d->writer = std::make_unique<HtmlExport>(grid, path, append, d->log);
    return std::unique_ptr<GridExport>(new GridExport(std::move(d)));
}

std::unique_ptr<GridExport> GridExport::xml(const GridData &grid, const QString &path,
                                            const QString &rootElement,
                                            const QString &collectionElement,
                                            const QString &logFile)
{
    auto d = std::make_unique<GridExportPrivate>(QStringLiteral("ExportToXML"), path, logFile);
    d->writer = std::make_unique<XmlExport>(grid, path, rootElement, collectionElement, d->log);
    return std::unique_ptr<GridExport>(new GridExport(std::move(d)));
}

GridExport::Step GridExport::writeSlice(int sliceMs)
{
    // Once the export has ended or been cancelled, the writer is gone, so nothing further may
    // touch it.
    if (d->step != Step::More)
        return d->step;
    // The clock is read every so many rows only: a row is short, a clock read is not free.
    constexpr int RowsBetweenChecks = 256;
    QElapsedTimer clock;
    clock.start();
    GridFileWriter &writer = *d->writer;
    // Copies the error before reset() because the writer owns its message. Resetting destroys the
    // writer once it has finished or failed, and the log is written last so it holds every note
    // the writer made.
    const auto end = [this](bool ok) {
        d->error = d->writer->errorString();
        d->step = ok ? Step::Done : Step::Failed;
        d->writer.reset();
        d->log.write();
        return d->step;
    };
    if (!d->begun) {
        d->begun = true;
        if (!writer.begin())
            return end(false);
    }
    // Rows go out in batches of 256 with one clock check after each batch. For 1,000 rows and a
    // slice that runs out after the first batch, this returns More at row 256, and the next call
    // starts at 257.
    const int rows = writer.rowCount();
    while (d->row < rows) {
        const int last = std::min(rows, d->row + RowsBetweenChecks);
        while (d->row < last)
            writer.writeRow(++d->row);
        // The row check keeps a slice that reached the last row from returning More with nothing
        // left; it goes straight on to finish().
        if (clock.elapsed() >= sliceMs && d->row < rows)
            return d->step;
    }
    // finish() runs in this slice even when time is up, since closing the file cannot be split.
    return end(writer.finish());
}

GridExport::Step GridExport::writeAll(const ExportProgress &progress)
{
    // Without a callback, the slice length is effectively unlimited, so the loop runs once. With
    // one, the callback is told after every slice of about 16 ms; a false answer cancels, and the
    // next writeSlice returns Cancelled, ending the loop.
    while (writeSlice(progress ? 16 : 1'000'000) == Step::More) {
        if (progress && !progress(percent()))
            cancel();
    }
    // 100 is reported only on success, because percent() stays at or below 99 until the file is
    // complete.
    if (progress && d->step == Step::Done)
        progress(100);
    return d->step;
}

void GridExport::cancel()
{
    // Cancelling after Done, Failed or an earlier cancel does nothing, so a completed file stays
    // in place.
    if (d->step != Step::More)
        return;
    // The writer drops its temporary file as it goes.
    d->writer.reset();
    d->step = Step::Cancelled;
    // Sets the message that run() passes to the caller, because a cancel counts as a failure
    // there.
    d->error = QCoreApplication::translate("GridExport", "The export was cancelled");
}

GridExport::Step GridExport::step() const
{
    return d->step;
}

int GridExport::percent() const
{
    if (d->step == Step::Done)
        return 100;
    // The writer is null after Failed or Cancelled, which gives 0. For example, 500 of 1,000 rows
    // gives 49 and all 1,000 rows give 99; qint64 keeps row times 99 from overflowing int on very
    // large grids.
    const int rows = d->writer ? d->writer->rowCount() : 0;
    // The last percent is the closing of the file, which for a workbook is real work.
    return rows > 0 ? int(qint64(d->row) * 99 / rows) : 0;
}

QString GridExport::errorString() const
{
    return d->error;
}

namespace {

// Any step other than Done, a cancel included, returns false and copies errorString() into error
// when a pointer is given.
bool run(GridExport &job, QString *error, const ExportProgress &progress)
{
    const bool ok = job.writeAll(progress) == GridExport::Step::Done;
    if (!ok && error)
        *error = job.errorString();
    return ok;
}

} // namespace

bool exportToExcel(const GridData &grid, const QString &path, const QString &sheetName,
                   const QString &logFile, QString *error, const ExportProgress &progress)
{
    // The temporary GridExport lives until this full expression ends, so run() works on a live
    // object.
    return run(*GridExport::excel(grid, path, sheetName, logFile), error, progress);
}

bool exportToHTML(const GridData &grid, const QString &path, bool append, const QString &logFile,
                  QString *error, const ExportProgress &progress)
{
    return run(*GridExport::html(grid, path, append, logFile), error, progress);
}

bool exportToXML(const GridData &grid, const QString &path, const QString &rootElement,
                 const QString &collectionElement, int flags, const QString &logFile,
                 QString *error, const ExportProgress &progress)
{
    // Accepted for the signature but has no effect on the output.
    Q_UNUSED(flags) // reserved
    return run(*GridExport::xml(grid, path, rootElement, collectionElement, logFile), error,
               progress);
}

} // namespace tavolo
