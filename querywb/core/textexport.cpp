#include "textexport.h"

#include "gridmodel.h"

#include <QElapsedTimer>
#include <QSaveFile>
#include <QStringEncoder>

#include <algorithm>
#include <climits>

namespace tavolo {

namespace {

// Bytes gathered before each write: few system calls, and a fixed footprint.
constexpr qsizetype BufferBytes = qsizetype(1) << 20;
// Rows written between two looks at the clock.
constexpr int RowsPerCheck = 64;

} // namespace

class TextExportPrivate
{
public:
    TextExportPrivate(const GridModel &model, const QString &path, char sep, bool bom)
        : grid(model), file(path), separator(sep), byteOrderMark(bom)
    {
    }

    bool start();
    void writeLine(int row);
    void writeValue(QStringView value);
    /** Makes room for @p bytes more in the buffer, writing it out first when full. */
    char *room(qsizetype bytes);
    bool flush();
    void fail();
    void discard();

    const GridModel &grid;
    QSaveFile file;
    const char separator;
    const bool byteOrderMark;
    TextExport::Step step = TextExport::Step::More;
    bool started = false;
    bool writeFailed = false;
    int columns = 0;
    int rows = 0;
    int nextRow = 0; // 0: the header line comes next
    std::unique_ptr<char[]> buffer;
    qsizetype capacity = 0;
    qsizetype used = 0;
    // Stateless: each value is whole, so nothing is carried from one to the next.
    QStringEncoder encoder{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
    int errorNumber = 0;
    QString errorString;
};

bool TextExportPrivate::start()
{
    started = true;
    columns = grid.maxCols();
    rows = grid.DataRowCnt();
    // Our own buffer gathers the bytes; the file's would only copy them once more.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        fail();
        return false;
    }
    capacity = BufferBytes;
    buffer = std::make_unique<char[]>(size_t(capacity));
    if (byteOrderMark) {
        char *out = room(3);
        *out++ = '\xEF';
        *out++ = '\xBB';
        *out++ = '\xBF';
        used += 3;
    }
    return true;
}

char *TextExportPrivate::room(qsizetype bytes)
{
    if (used + bytes > capacity) {
        flush();
        if (bytes > capacity) {
            // One value larger than the buffer: the buffer grows for it.
            capacity = bytes;
            buffer = std::make_unique<char[]>(size_t(capacity));
        }
    }
    return buffer.get() + used;
}

bool TextExportPrivate::flush()
{
    // A short write is tried again for the rest: the second try fails with the reason (a full
    // disk, a size limit) where the first one only stopped early.
    for (qsizetype done = 0; done < used && !writeFailed;) {
        const qint64 written = file.write(buffer.get() + done, used - done);
        if (written <= 0)
            writeFailed = true;
        else
            done += qsizetype(written);
    }
    used = 0;
    return !writeFailed;
}

void TextExportPrivate::writeValue(QStringView value)
{
    const char16_t *chars = value.utf16();
    const qsizetype size = value.size();
    bool quoted = false;
    for (qsizetype i = 0; i < size && !quoted; ++i) {
        const char16_t c = chars[i];
        quoted = c == char16_t(separator) || c == u'"' || c == u'\r' || c == u'\n';
    }
    if (!quoted) {
        char *out = room(encoder.requiredSpace(size));
        used = encoder.appendToBuffer(out, value) - buffer.get();
        return;
    }
    // At worst every character is a quote, written twice, plus the two around the value.
    char *out = room(2 * encoder.requiredSpace(size) + 2);
    *out++ = '"';
    qsizetype from = 0;
    for (qsizetype i = 0; i < size; ++i) {
        if (chars[i] == u'"') {
            out = encoder.appendToBuffer(out, value.sliced(from, i + 1 - from));
            *out++ = '"';
            from = i + 1;
        }
    }
    out = encoder.appendToBuffer(out, value.sliced(from));
    *out++ = '"';
    used = out - buffer.get();
}

void TextExportPrivate::writeLine(int row)
{
    for (int col = 1; col <= columns; ++col) {
        if (col > 1) {
            *room(1) = separator;
            ++used;
        }
        writeValue(row == 0 ? grid.headerText(col) : grid.text(col, row));
    }
    char *out = room(2);
    out[0] = '\r';
    out[1] = '\n';
    used += 2;
}

void TextExportPrivate::fail()
{
    errorNumber = int(file.error());
    errorString = file.errorString();
    if (errorNumber == 0) {
        errorNumber = int(QFileDevice::WriteError);
        errorString = QSaveFile::tr("Unknown error");
    }
    discard();
    step = TextExport::Step::Failed;
}

void TextExportPrivate::discard()
{
    // A commit after cancelWriting() removes the temporary file at once.
    if (file.isOpen()) {
        file.cancelWriting();
        file.commit();
    }
    buffer.reset();
    capacity = used = 0;
}

TextExport::TextExport(const GridModel &grid, const QString &path, char separator,
                       bool byteOrderMark)
    : d(std::make_unique<TextExportPrivate>(grid, path, separator, byteOrderMark))
{
}

TextExport::~TextExport() = default;

TextExport::Step TextExport::writeSlice(int sliceMs)
{
    if (d->step != Step::More)
        return d->step;
    if (!d->started && !d->start())
        return d->step;
    QElapsedTimer clock;
    clock.start();
    do {
        const int last = std::min(d->rows, d->nextRow + RowsPerCheck - 1);
        for (; d->nextRow <= last; ++d->nextRow)
            d->writeLine(d->nextRow);
        if (d->writeFailed) {
            d->fail();
            return d->step;
        }
    } while (d->nextRow <= d->rows && clock.elapsed() < sliceMs);
    if (d->nextRow <= d->rows)
        return d->step;

    if (!d->flush() || !d->file.commit()) {
        d->fail();
        return d->step;
    }
    d->buffer.reset();
    d->step = Step::Done;
    return d->step;
}

TextExport::Step TextExport::writeAll()
{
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
    return std::max(0, d->nextRow - 1);
}

int TextExport::rowCount() const
{
    return d->rows;
}

int TextExport::percent() const
{
    if (d->step == Step::Done)
        return 100;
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
