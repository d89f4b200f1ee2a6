/*
 * Serves a shared XmlDocument to Qt views as a one-column tree whose items are not stored objects
 * but small ids made when a view asks for them. Each index carries a node number and an attribute
 * flag in its internal id. index() and parent() turn rows into nodes through the document and a
 * per-element cache of child lists kept in XmlTreeModelPrivate. data() turns the same ids into
 * texts, keys, tags and image numbers; a folder's image depends on which folders setFolderOpen()
 * has marked open. Without a document the model reports no rows at all.
 */
#include "xmltreemodel.h"

#include "kvnitemroles.h"
#include "xmldocument_p.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace xmlexplorer {

namespace {

// Item ids: the node's index shifted left by one; the lowest bit marks an attribute item, whose
// node is its element and whose row says which attribute it is.
constexpr quintptr AttributeBit = 1;

// Texts longer than this are cut for display: a view draws one line per item.
constexpr qsizetype DisplayLimit = 4096;

} // namespace

// Holds the model's state behind its pointer: the shared document, the pictures, the node numbers
// of the folders shown open, and the child lists built so far, one per element.
class XmlTreeModelPrivate
{
public:
    std::shared_ptr<XmlDocument> document;
    QList<QIcon> images;
    // Node numbers of the folders shown open. A set, so marking a folder open twice changes
    // nothing.
    std::unordered_set<quint32> openFolders;
    // The child nodes of the elements a view has asked about, for rows by position.
    mutable std::unordered_map<quint32, std::vector<quint32>> children;

    // Drops the attribute bit. For an attribute item this gives the number of its element.
    static quint32 nodeOf(const QModelIndex &index) { return quint32(index.internalId() >> 1); }
    static bool isAttribute(const QModelIndex &index)
    {
        return (index.internalId() & AttributeBit) != 0;
    }
    // Example: node 5 as an element has id 10, and every attribute item of node 5 has id 11; the
    // row then says which attribute it is.
    static quintptr idOf(quint32 node, bool attribute = false)
    {
        return (quintptr(node) << 1) | (attribute ? AttributeBit : 0);
    }
    // A view asks for the rows of one parent after another: the last list answers at once.
    mutable quint32 lastParent = XmlDocument::None;
    mutable const std::vector<quint32> *lastList = nullptr;

    // Gives the child nodes of @p node in sibling order. It walks firstChildOf/nextSiblingOf only
    // the first time a node is asked about, and stores the list. lastList can point into the map
    // because an unordered_map keeps its elements where they are when it grows.
    const std::vector<quint32> &childrenOf(quint32 node) const
    {
        // Same parent as the last call: the stored pointer answers without a hash lookup.
        if (node == lastParent)
            return *lastList;
        lastParent = node;
        auto found = children.find(node);
        if (found != children.end()) {
            lastList = &found->second;
            return found->second;
        }
        std::vector<quint32> list;
        for (quint32 child = document->firstChildOf(node); child != XmlDocument::None;
             child = document->nextSiblingOf(child))
            list.push_back(child);
        // find() missed, so emplace always inserts here.
        lastList = &children.emplace(node, std::move(list)).first->second;
        return *lastList;
    }
    // Image number of an item: 4 for any attribute, 3 for a node without children to show, and
    // otherwise 2 or 1, depending on whether setFolderOpen() marked the node open.
    int imageOf(const QModelIndex &index) const
    {
        if (isAttribute(index))
            return XmlTreeModel::Attribute;
        const quint32 node = nodeOf(index);
        if (!document->showsChildren(node))
            return XmlTreeModel::Leaf;
        return openFolders.count(node) ? XmlTreeModel::OpenFolder : XmlTreeModel::ClosedFolder;
    }
};

XmlTreeModel::XmlTreeModel(std::shared_ptr<XmlDocument> document, QObject *parent)
    : QAbstractItemModel(parent), d(std::make_unique<XmlTreeModelPrivate>())
{
    d->document = std::move(document);
}

XmlTreeModel::~XmlTreeModel() = default;

void XmlTreeModel::setImages(const QList<QIcon> &images)
{
    d->images = images;
    if (d->document)
        Q_EMIT dataChanged(QModelIndex(), QModelIndex(), {Qt::DecorationRole});
}

QList<QIcon> XmlTreeModel::images() const
{
    return d->images;
}

// An element with attributes but no child nodes is not a folder, even though hasChildren() is true
// for it.
bool XmlTreeModel::isFolder(const QModelIndex &index) const
{
    return index.isValid() && !d->isAttribute(index) &&
           d->document->showsChildren(d->nodeOf(index));
}

void XmlTreeModel::setFolderOpen(const QModelIndex &index, bool open)
{
    if (!isFolder(index))
        return;
    const quint32 node = d->nodeOf(index);
    // changed is true only when the set really gained or lost the node, so repeated expand or
    // collapse notices emit nothing.
    const bool changed = open ? d->openFolders.insert(node).second : d->openFolders.erase(node) > 0;
    if (changed)
        Q_EMIT dataChanged(index, index, {Qt::DecorationRole, kvn::ItemImageRole});
}

qint64 XmlTreeModel::itemCount() const
{
    return d->document ? d->document->itemCount() : 0;
}

// The top level has a single row, the document element. Under an element, rows 0 to
// attributeCount-1 are its attributes and the later rows are its child nodes. Example from the
// test document: under books, row 0 is the attribute n, and row 1 is position 0 of the child list,
// book.
QModelIndex XmlTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column != 0 || !d->document)
        return QModelIndex();
    if (!parent.isValid())
        return row == 0 ? createIndex(0, 0, d->idOf(XmlDocument::root())) : QModelIndex();
    if (d->isAttribute(parent))
        return QModelIndex();
    const quint32 node = d->nodeOf(parent);
    const int attributes = d->document->attributeCount(node);
    if (row < attributes)
        return createIndex(row, 0, d->idOf(node, true));
    const std::vector<quint32> &list = d->childrenOf(node);
    const size_t position = size_t(row - attributes);
    if (position >= list.size())
        return QModelIndex();
    return createIndex(row, 0, d->idOf(list[position]));
}

// An attribute's parent is its own element, found from the same node number. An element's row
// comes from the document's rowOf().
QModelIndex XmlTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || !d->document)
        return QModelIndex();
    const quint32 node = d->nodeOf(child);
    if (d->isAttribute(child))
        return createIndex(int(d->document->rowOf(node)), 0, d->idOf(node));
    if (node == XmlDocument::root())
        return QModelIndex();
    const quint32 up = d->document->parentOf(node);
    return createIndex(int(d->document->rowOf(up)), 0, d->idOf(up));
}

// Attributes plus child nodes, the same split that index() uses. Building the child list here also
// fills the cache for the index() calls that follow for this parent.
int XmlTreeModel::rowCount(const QModelIndex &parent) const
{
    if (!d->document)
        return 0;
    if (!parent.isValid())
        return 1;
    if (d->isAttribute(parent))
        return 0;
    const quint32 node = d->nodeOf(parent);
    return d->document->attributeCount(node) + int(d->childrenOf(node).size());
}

int XmlTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

// Answered from showsChildren() and the attribute count, without building the child list.
bool XmlTreeModel::hasChildren(const QModelIndex &parent) const
{
    if (!d->document)
        return false;
    if (!parent.isValid())
        return true;
    if (d->isAttribute(parent))
        return false;
    const quint32 node = d->nodeOf(parent);
    return d->document->showsChildren(node) || d->document->attributeCount(node) > 0;
}

QVariant XmlTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !d->document)
        return QVariant();
    const quint32 node = d->nodeOf(index);
    const bool attribute = d->isAttribute(index);
    switch (role) {
    case Qt::DisplayRole: {
        QString text =
            attribute ? d->document->attributeText(node, index.row()) : d->document->nodeText(node);
        // A text longer than 4096 characters is cut to 4096 characters plus one ellipsis
        // character, 4097 in all.
        if (text.size() > DisplayLimit) {
            text.truncate(DisplayLimit);
            text += QChar(0x2026);
        }
        return text;
    }
    case kvn::ItemKeyRole: {
        // An attribute's key follows its element's key. In the test document books is k0, and its
        // attribute n is k0+1+0 = k1; the element book then comes as k2, as BookItems in the tests
        // shows.
        const quint32 key = attribute ? d->document->keyOf(node) + 1 + quint32(index.row())
                                      : d->document->keyOf(node);
        return QStringLiteral("k%1").arg(key);
    }
    case kvn::ItemTagRole:
        if (attribute)
            return QStringLiteral("Attribute");
        if (!d->document->showsChildren(node))
            return QStringLiteral("Node");
        return node == XmlDocument::root() ? QStringLiteral("root") : QStringLiteral("Folder");
    case kvn::ItemImageRole:
        return d->imageOf(index);
    case Qt::DecorationRole: {
        const int image = d->imageOf(index);
        // Image numbers start at 1, so picture n is images[n-1]. When there are fewer pictures
        // than the number, no decoration is given.
        return image <= d->images.size() ? QVariant(d->images.at(image - 1)) : QVariant();
    }
    default:
        return QVariant();
    }
}

Qt::ItemFlags XmlTreeModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Tells views that no expand mark is needed, for attributes and for leaf nodes without
    // attributes.
    if (!hasChildren(index))
        result |= Qt::ItemNeverHasChildren;
    return result;
}

} // namespace xmlexplorer
