#include "htmlexport_p.h"

#include "exportlog_p.h"
#include "griddata.h"
#include "markupwriter_p.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace tavolo {

namespace {

const char DocumentEnd[] = "</body>\n</html>\n";

void writeDocumentStart(MarkupWriter &out, const QString &path)
{
    bool changed = false;
    out.raw("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>");
    out.raw(MarkupWriter::attribute(QFileInfo(path).fileName(), &changed));
    out.raw("</title>\n<style>\n"
            "table { border-collapse: collapse; margin-bottom: 1em; }\n"
            "th, td { border: 1px solid #a0a0a0; padding: 2px 6px; white-space: pre-wrap; }\n"
            "th { background: #e8e8e8; }\n"
            ".num { text-align: right; }\n"
            "</style>\n</head>\n<body>\n");
}

void writeTable(MarkupWriter &out, const GridData &grid)
{
    const int columns = grid.columnCount();
    out.raw("<table>\n<thead>\n<tr>");
    for (int c = 1; c <= columns; ++c) {
        out.raw(grid.isNumeric(c) ? "<th class=\"num\">" : "<th>");
        out.text(grid.headerText(c), 0, c);
        out.raw("</th>");
    }
    out.raw("</tr>\n</thead>\n<tbody>\n");
    const int rows = grid.dataRowCount();
    for (int r = 1; r <= rows; ++r) {
        out.raw("<tr>");
        for (int c = 1; c <= columns; ++c) {
            out.raw(grid.isNumeric(c) ? "<td class=\"num\">" : "<td>");
            if (!grid.isNull(r, c))
                out.text(grid.cellText(r, c), r, c);
            out.raw("</td>");
        }
        out.raw("</tr>\n");
    }
    out.raw("</tbody>\n</table>\n");
}

// Where a new table goes in an existing document: before its closing body tag, or at the
// end of a file that has none.
qint64 insertionPoint(QFile &file)
{
    constexpr qint64 TailSize = 64 * 1024;
    const qint64 size = file.size();
    const qint64 tailStart = std::max<qint64>(0, size - TailSize);
    if (!file.seek(tailStart))
        return -1;
    const QByteArray tail = file.read(size - tailStart).toLower();
    const qsizetype at = tail.lastIndexOf("</body");
    return at < 0 ? size : tailStart + at;
}

} // namespace

bool HtmlExport::write(const GridData &grid, const QString &path, bool append, ExportLog &log,
                       QString *error)
{
    auto fail = [&](const QString &reason) {
        const QString message =
            QCoreApplication::translate("GridExport", "Cannot write %1: %2").arg(path, reason);
        if (error)
            *error = message;
        log.note(message);
        return false;
    };

    if (append && QFileInfo(path).size() > 0) {
        QFile file(path);
        if (!file.open(QIODevice::ReadWrite))
            return fail(file.errorString());
        const qint64 at = insertionPoint(file);
        if (at < 0 || !file.seek(at))
            return fail(file.errorString());
        MarkupWriter out(&file, log);
        writeTable(out, grid);
        out.raw(DocumentEnd);
        if (!out.flush())
            return fail(out.errorString());
        if (!file.resize(file.pos()))
            return fail(file.errorString());
        return true;
    }

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    MarkupWriter out(&file, log);
    writeDocumentStart(out, path);
    writeTable(out, grid);
    out.raw(DocumentEnd);
    if (!out.flush())
        return fail(out.errorString());
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

} // namespace tavolo
