/*
 * Writes a grid as an HTML table through a buffered MarkupWriter into a kvn::SafeFile, either as a
 * new document or added to an existing one. begin() opens the output and emits either a document
 * head or a copy of the old document up to its closing body tag, then the table head. writeRow()
 * emits one body row per call, and finish() closes the table and the document, flushes and
 * commits. Header and cell texts go through MarkupWriter::text(), which escapes them and logs any
 * characters it drops.
 */
#include "htmlexport_p.h"

#include "exportlog_p.h"
#include "griddata.h"
#include "markupwriter_p.h"

#include "kvnsafefile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <memory>

namespace tavolo {

namespace {

// finish() writes this in both modes, so when appending it replaces whatever followed the old
// closing body tag.
const char DocumentEnd[] = "</body>\n</html>\n";

void writeDocumentStart(MarkupWriter &out, const QString &path)
{
    bool changed = false;
    out.raw("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>");
    // The title is the file name without its directory, escaped as an attribute value so that tabs
    // and line feeds become character references.
    out.raw(MarkupWriter::attribute(QFileInfo(path).fileName(), &changed));
    out.raw("</title>\n<style>\n"
            "table { border-collapse: collapse; margin-bottom: 1em; }\n"
            "th, td { border: 1px solid #a0a0a0; padding: 2px 6px; white-space: pre-wrap; }\n"
            "th { background: #e8e8e8; }\n"
            ".num { text-align: right; }\n"
            "</style>\n</head>\n<body>\n");
}

void writeTableStart(MarkupWriter &out, const GridData &grid)
{
    const int columns = grid.columnCount();
    out.raw("<table>\n<thead>\n<tr>");
    for (int c = 1; c <= columns; ++c) {
        // Numeric columns get the num class, which the style sheet from writeDocumentStart()
        // aligns right.
        out.raw(grid.isNumeric(c) ? "<th class=\"num\">" : "<th>");
        // Header changes are logged with row 0 and the header's 1-based column.
        out.text(grid.headerText(c), 0, c);
        out.raw("</th>");
    }
    out.raw("</tr>\n</thead>\n<tbody>\n");
}

// Where a new table goes in an existing document: before its closing body tag, or at the
// end of a file that has none.
qint64 insertionPoint(QFile &file)
{
    // Only the last 64 KiB are searched. Example: for a 102400-byte file, tailStart is 102400 -
    // 65536 = 36864, and a tag found at offset 500 of the tail gives 37364.
    constexpr qint64 TailSize = 64 * 1024;
    const qint64 size = file.size();
    const qint64 tailStart = std::max<qint64>(0, size - TailSize);
    if (!file.seek(tailStart))
        return -1;
    // Lowercased so that </BODY> matches too. The match starts at the '<', so the old closing tag
    // and everything after it are left out of the copy.
    const QByteArray tail = file.read(size - tailStart).toLower();
    const qsizetype at = tail.lastIndexOf("</body");
    return at < 0 ? size : tailStart + at;
}

} // namespace

class HtmlExportPrivate
{
public:
    HtmlExportPrivate(const GridData &data, const QString &target, bool addTable)
        : grid(data), path(target), append(addTable), file(target)
    {
    }

    const GridData &grid;
    const QString path;
    const bool append;
    kvn::SafeFile file;
    std::unique_ptr<MarkupWriter> out;
};

HtmlExport::HtmlExport(const GridData &grid, const QString &path, bool append, ExportLog &log)
    : GridFileWriter(log), d(std::make_unique<HtmlExportPrivate>(grid, path, append))
{
}

HtmlExport::~HtmlExport() = default;

int HtmlExport::rowCount() const
{
    // Clamped so that a negative count from the grid gives no rows.
    return std::max(0, d->grid.dataRowCount());
}

bool HtmlExport::begin()
{
    auto cannotWrite = [this](const QString &reason) {
        return fail(
            QCoreApplication::translate("GridExport", "Cannot write %1: %2").arg(d->path, reason));
    };
    // A table added to an existing document goes to a new copy of it, which replaces the
    // document once complete, so an export that fails or is cancelled leaves it as it was.
    QFile previous(d->path);
    // A missing or empty file has size 0, so append mode falls back to writing a fresh document.
    const bool appending = d->append && previous.size() > 0;
    if (appending && !previous.open(QIODevice::ReadOnly))
        return cannotWrite(previous.errorString());
    if (!d->file.open())
        return cannotWrite(d->file.errorString());
    d->out = std::make_unique<MarkupWriter>(d->file.device(), m_log);
    if (appending) {
        // A -1 means the seek in insertionPoint() failed. The seek back to 0 is needed because
        // insertionPoint() leaves the position in the tail.
        const qint64 at = insertionPoint(previous);
        if (at < 0 || !previous.seek(0))
            return cannotWrite(previous.errorString());
        // Copies exactly at bytes in blocks of at most 1 MiB. An empty read before that count is
        // reached means a read error or a file that shrank, and the export fails.
        for (qint64 left = at; left > 0;) {
            const QByteArray block = previous.read(std::min<qint64>(left, 1 << 20));
            if (block.isEmpty())
                return cannotWrite(previous.errorString());
            d->out->raw(block);
            left -= block.size();
        }
    } else {
        writeDocumentStart(*d->out, d->path);
    }
    writeTableStart(*d->out, d->grid);
    return true;
}

void HtmlExport::writeRow(int r)
{
    MarkupWriter &out = *d->out;
    const int columns = d->grid.columnCount();
    out.raw("<tr>");
    for (int c = 1; c <= columns; ++c) {
        out.raw(d->grid.isNumeric(c) ? "<td class=\"num\">" : "<td>");
        // A null cell gives an empty td, as does an empty string.
        if (!d->grid.isNull(r, c))
            out.text(d->grid.cellText(r, c), r, c);
        out.raw("</td>");
    }
    out.raw("</tr>\n");
}

bool HtmlExport::finish()
{
    d->out->raw("</tbody>\n</table>\n");
    d->out->raw(DocumentEnd);
    // The buffer has to reach the file before commit(). If flush() fails, commit() is not reached.
    if (!d->out->flush() || !d->file.commit())
        return fail(QCoreApplication::translate("GridExport", "Cannot write %1: %2")
                        .arg(d->path, d->file.errorString()));
    return true;
}

} // namespace tavolo
