#include "xmlexport_p.h"

#include "cellvalues_p.h"
#include "exportlog_p.h"
#include "griddata.h"
#include "markupwriter_p.h"

#include <QCoreApplication>
#include <QSaveFile>

#include <vector>

namespace tavolo {

namespace {

struct ColumnTags
{
    QByteArray open;
    QByteArray close;
    QByteArray null;
};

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

bool XmlExport::write(const GridData &grid, const QString &path, const QString &rootElement,
                      const QString &collectionElement, ExportLog &log, QString *error)
{
    auto fail = [&](const QString &message) {
        if (error)
            *error = message;
        log.note(message);
        return false;
    };
    for (const QString &name : {rootElement, collectionElement}) {
        if (!cellvalues::isXmlElementName(name))
            return fail(
                QCoreApplication::translate("GridExport", "\"%1\" is not a valid XML element name")
                    .arg(name));
    }

    const int columns = grid.columnCount();
    std::vector<ColumnTags> tags;
    tags.reserve(std::size_t(std::max(0, columns)));
    for (int c = 1; c <= columns; ++c)
        tags.push_back(columnTags(grid.headerText(c)));
    const QByteArray root = rootElement.toUtf8();
    const QByteArray rowOpen = "  <" + collectionElement.toUtf8() + ">\n";
    const QByteArray rowClose = "  </" + collectionElement.toUtf8() + ">\n";

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(QCoreApplication::translate("GridExport", "Cannot write %1: %2")
                        .arg(path, file.errorString()));
    MarkupWriter out(&file, log);
    out.raw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + root + ">\n");
    const int rows = grid.dataRowCount();
    for (int r = 1; r <= rows; ++r) {
        out.raw(rowOpen);
        for (int c = 1; c <= columns; ++c) {
            const ColumnTags &tag = tags[std::size_t(c - 1)];
            out.raw("    ");
            if (grid.isNull(r, c)) {
                out.raw(tag.null);
            } else {
                out.raw(tag.open);
                out.text(grid.cellText(r, c), r, c);
                out.raw(tag.close);
            }
            out.raw("\n");
        }
        out.raw(rowClose);
    }
    out.raw("</" + root + ">\n");
    if (!out.flush() || !file.commit())
        return fail(
            QCoreApplication::translate("GridExport", "Cannot write %1: %2")
                .arg(path, out.errorString().isEmpty() ? file.errorString() : out.errorString()));
    return true;
}

} // namespace tavolo
