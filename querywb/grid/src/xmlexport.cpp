/*
 * Writes the grid as one XML document, streamed a row at a time. begin rejects root or row element
 * names that are not valid, before any file is opened. It then builds each column's opening,
 * closing and NULL tags once from its header, opens the target and writes the declaration and the
 * root's start tag. writeRow puts out one collection element per data row, with one child per
 * column, and finish closes the root, flushes the writer and commits the file. writeRow and finish
 * use the tags and `out` that begin sets, so they are only valid after begin succeeded.
 */
#include "xmlexport_p.h"

#include "cellvalues_p.h"
#include "exportlog_p.h"
#include "griddata.h"
#include "markupwriter_p.h"

#include "kvnsafefile.h"

#include <QCoreApplication>

#include <algorithm>
#include <memory>
#include <vector>

namespace tavolo {

namespace {

// The bytes written around one column's value. They are computed once per column so that writeRow
// only copies bytes for each cell.
struct ColumnTags
{
    QByteArray open;
    QByteArray close;
    QByteArray null;
};

// A header that is a valid element name becomes the element itself: "id" gives <id>, </id> and <id
// null="true"/>. Any other header, such as "unit price", goes escaped into the name attribute of a
// generic column element.
ColumnTags columnTags(const QString &header)
{
    if (cellvalues::isXmlElementName(header)) {
        const QByteArray name = header.toUtf8();
        return {"<" + name + ">", "</" + name + ">", "<" + name + " null=\"true\"/>"};
    }
    bool changed = false;
    const QByteArray start = "<column name=\"" + MarkupWriter::attribute(header, &changed) + "\"";
    return {start + ">", "</column>", start + " null=\"true\"/>"};
}

} // namespace

class XmlExportPrivate
{
public:
    XmlExportPrivate(const GridData &data, const QString &target, const QString &root,
                     const QString &collection)
        : grid(data), path(target), rootElement(root), collectionElement(collection), file(target)
    {
    }

    const GridData &grid;
    const QString path;
    const QString rootElement;
    const QString collectionElement;
    std::vector<ColumnTags> tags;
    QByteArray rowOpen;
    QByteArray rowClose;
    kvn::SafeFile file;
    std::unique_ptr<MarkupWriter> out;
};

XmlExport::XmlExport(const GridData &grid, const QString &path, const QString &rootElement,
                     const QString &collectionElement, ExportLog &log)
    : GridFileWriter(log),
      d(std::make_unique<XmlExportPrivate>(grid, path, rootElement, collectionElement))
{
}

XmlExport::~XmlExport() = default;

int XmlExport::rowCount() const
{
    return std::max(0, d->grid.dataRowCount());
}

bool XmlExport::begin()
{
    // Both names go into the markup unescaped. An invalid one therefore fails here, before the
    // file is opened, so nothing is created at the path.
    for (const QString &name : {d->rootElement, d->collectionElement}) {
        if (!cellvalues::isXmlElementName(name))
            return fail(
                QCoreApplication::translate("GridExport", "\"%1\" is not a valid XML element name")
                    .arg(name));
    }

    const int columns = d->grid.columnCount();
    // A negative column count is taken as zero, which gives rows with no cells.
    d->tags.reserve(std::size_t(std::max(0, columns)));
    for (int c = 1; c <= columns; ++c)
        d->tags.push_back(columnTags(d->grid.headerText(c)));
    // Rows are indented by two spaces and cells by four, one line each.
    d->rowOpen = "  <" + d->collectionElement.toUtf8() + ">\n";
    d->rowClose = "  </" + d->collectionElement.toUtf8() + ">\n";

    if (!d->file.open())
        return fail(QCoreApplication::translate("GridExport", "Cannot write %1: %2")
                        .arg(d->path, d->file.errorString()));
    d->out = std::make_unique<MarkupWriter>(d->file.device(), m_log);
    // The declared UTF-8 matches the toUtf8 of the element names. Cell text goes through
    // MarkupWriter::text, which gets the row and column so that it can log what it had to change.
    d->out->raw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + d->rootElement.toUtf8() + ">\n");
    return true;
}

void XmlExport::writeRow(int r)
{
    MarkupWriter &out = *d->out;
    out.raw(d->rowOpen);
    const int columns = int(d->tags.size());
    for (int c = 1; c <= columns; ++c) {
        const ColumnTags &tag = d->tags[std::size_t(c - 1)];
        out.raw("    ");
        // A NULL cell becomes a self-closing element marked null="true". An empty string gets an
        // open and a close tag with nothing between, so readers can tell the two apart.
        if (d->grid.isNull(r, c)) {
            out.raw(tag.null);
        } else {
            out.raw(tag.open);
            out.text(d->grid.cellText(r, c), r, c);
            out.raw(tag.close);
        }
        out.raw("\n");
    }
    out.raw(d->rowClose);
}

bool XmlExport::finish()
{
    MarkupWriter &out = *d->out;
    out.raw("</" + d->rootElement.toUtf8() + ">\n");
    // Write errors held by the writer only come out here. The flush comes before the commit so
    // that all bytes reach the file first, and a failure of either reports the file's errorString.
    if (!out.flush() || !d->file.commit())
        return fail(QCoreApplication::translate("GridExport", "Cannot write %1: %2")
                        .arg(d->path, d->file.errorString()));
    return true;
}

} // namespace tavolo
