// Feeds arbitrary bytes to the XML explorer as a file, and walks the tree model made of the
// parsed document: every item's parent leads back to it, and the items walked are the items the
// document counts.
#include "fuzzinput.h"
#include "xmldocument_p.h"
#include "xmltreemodel.h"

#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr size_t MaxInput = 16 * 1024;
constexpr qint64 MaxItems = 200000; // entities can make a small file a large tree

qint64 walk(const xmlexplorer::XmlTreeModel &model, const QModelIndex &parent, qint64 budget)
{
    qint64 items = 0;
    const int rows = model.rowCount(parent);
    for (int row = 0; row < rows && items < budget; ++row) {
        const QModelIndex child = model.index(row, 0, parent);
        if (!child.isValid() || child.row() != row || model.parent(child) != parent)
            std::abort();
        (void)model.data(child, Qt::DisplayRole);
        (void)model.flags(child);
        if (model.hasChildren(child) != (model.rowCount(child) > 0))
            std::abort();
        items += 1 + walk(model, child, budget - items - 1);
    }
    return items;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir *folder = new QTemporaryDir;
    if (size > MaxInput)
        return 0;
    const QString path = folder->filePath(QStringLiteral("fuzz.xml"));
    writeFuzzInput(path, QByteArrayView(data, qsizetype(size)));
    QString error;
    const std::shared_ptr<xmlexplorer::XmlDocument> document =
        xmlexplorer::XmlDocument::parse(path, &error);
    if (!document) {
        if (error.isEmpty())
            std::abort();
        return 0;
    }
    const xmlexplorer::XmlTreeModel model(document);
    const qint64 walked = walk(model, QModelIndex(), MaxItems);
    if (walked < MaxItems && walked != model.itemCount())
        std::abort();
    return 0;
}
