/*
 * Streams a grid model into a file in time-boxed slices. The first writeSlice opens the safe file,
 * wraps it in an ExportBuffer and lets the RowFormat write its opening. Later slices hand rows to
 * the format in batches until the time is up, and the last slice writes the closing, flushes and
 * commits. All state sits in TextExportPrivate behind the d pointer, where step records the
 * outcome.
 */
#include "textexport.h"

#include "exportbuffer.h"
#include "gridmodel.h"
#include "rowformat.h"
#include "separatedformat.h"

#include "kvnsafefile.h"

#include <QElapsedTimer>
#include <QFileDevice>

#include <algorithm>
#include <climits>

namespace tavolo {

namespace {

// Rows written between two looks at the clock.
constexpr int RowsPerCheck = 64;

} // namespace

class TextExportPrivate
{
public:
    TextExportPrivate(const GridModel &model, const QString &path,
                      std::unique_ptr<RowFormat> rowFormat, bool bom)
        : grid(model), file(path), format(std::move(rowFormat)), byteOrderMark(bom)
    {
    }

    bool start();
    void fail(QFileDevice::FileError number = QFileDevice::WriteError);
    void discard();

    // Held by reference, so the grid must outlive the export.
    const GridModel &grid;
    kvn::SafeFile file;
    const std::unique_ptr<RowFormat> format;
    const bool byteOrderMark;
    // Null before the first slice, and null again once the export finishes, fails or is cancelled.
    std::unique_ptr<ExportBuffer> out;
    TextExport::Step step = TextExport::Step::More;
    bool started = false;
    int rows = 0;
    // The 1-based number of the next data row to write; rowsWritten() is this value minus one.
    int nextRow = 1;
    int errorNumber = 0;
    QString errorString;
};

bool TextExportPrivate::start()
{
    // Set first so that a failed open is not tried again; step is Failed by then, and writeSlice
    // returns early.
    started = true;
    // The row count is taken once, here; rows added to the grid later are not written.
    rows = grid.DataRowCnt();
    if (!file.open()) {
        fail(QFileDevice::OpenError);
        return false;
    }
    out = std::make_unique<ExportBuffer>(file.device());
    if (byteOrderMark)
        out->append(QByteArrayView("\xEF\xBB\xBF"));
    format->begin(*out, grid);
    return true;
}

void TextExportPrivate::fail(QFileDevice::FileError number)
{
    // The error number and text are copied before discard() cancels the file.
    errorNumber = int(number);
    errorString = file.errorString();
    discard();
    step = TextExport::Step::Failed;
}

void TextExportPrivate::discard()
{
    out.reset();
    file.cancel();
}

TextExport::TextExport(const GridModel &grid, const QString &path,
                       std::unique_ptr<RowFormat> format, bool byteOrderMark)
    : d(std::make_unique<TextExportPrivate>(grid, path, std::move(format), byteOrderMark))
{
}

TextExport::TextExport(const GridModel &grid, const QString &path, char separator,
                       bool byteOrderMark)
    : TextExport(grid, path, std::make_unique<SeparatedFormat>(QLatin1Char(separator)),
                 byteOrderMark)
{
}

TextExport::~TextExport() = default;

TextExport::Step TextExport::writeSlice(int sliceMs)
{
    // Done, Cancelled and Failed are final, so later calls only report them.
    if (d->step != Step::More)
        return d->step;
    if (!d->started && !d->start())
        return d->step;
    QElapsedTimer clock;
    clock.start();
    RowFormat &format = *d->format;
    ExportBuffer &out = *d->out;
    do {
        // Rows go in batches of RowsPerCheck: with 150 rows the batches end at 64, 128 and 150.
        // The do-while writes at least one batch even when sliceMs is 0, and zero rows goes
        // straight to the closing.
        const int last = std::min(d->rows, d->nextRow + RowsPerCheck - 1);
        for (; d->nextRow <= last; ++d->nextRow)
            format.row(out, d->grid, d->nextRow);
        if (out.failed()) {
            d->fail();
            return d->step;
        }
    } while (d->nextRow <= d->rows && clock.elapsed() < sliceMs);
    if (d->nextRow <= d->rows)
        return d->step;

    format.end(out);
    // Flush must succeed before commit; if either fails, fail() cancels the temporary file.
    if (!out.flush() || !d->file.commit()) {
        d->fail();
        return d->step;
    }
    d->out.reset();
    d->step = Step::Done;
    return d->step;
}

TextExport::Step TextExport::writeAll()
{
    // With INT_MAX as the limit, the first slice normally runs to the end; the loop repeats only
    // while More comes back.
    while (writeSlice(INT_MAX) == Step::More) {
    }
    return d->step;
}

void TextExport::cancel()
{
    if (d->step != Step::More)
        return;
    d->discard();
    d->step = Step::Cancelled;
}

TextExport::Step TextExport::step() const
{
    return d->step;
}

int TextExport::rowsWritten() const
{
    return d->nextRow - 1;
}

int TextExport::rowCount() const
{
    return d->rows;
}

int TextExport::percent() const
{
    if (d->step == Step::Done)
        return 100;
    // qint64 keeps rowsWritten*100 from overflowing: 64 of 150 rows gives 6400/150 = 42. With no
    // rows the result stays 0 until Done.
    return d->rows > 0 ? int(qint64(rowsWritten()) * 100 / d->rows) : 0;
}

int TextExport::errorNumber() const
{
    return d->errorNumber;
}

QString TextExport::errorString() const
{
    return d->errorString;
}

} // namespace tavolo
