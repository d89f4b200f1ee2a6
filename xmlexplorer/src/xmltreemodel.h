#pragma once

#include <QAbstractItemModel>
#include <QIcon>
#include <QList>

#include <memory>

namespace xmlexplorer {

class XmlDocument;
class XmlTreeModelPrivate;

/**
 * A parsed XML document as tree items, made only when a view asks for them: the document
 * element at the top; below an element its attributes (namespace declarations first), then its
 * child nodes. Each item has a key ("k0", "k1", ... in document order), a text, a tag ("root",
 * "Folder", "Node" or "Attribute") and an image number (1 closed folder, 2 open folder, 3 leaf,
 * 4 attribute), given through kvn::ItemKeyRole, Qt::DisplayRole, kvn::ItemTagRole and
 * kvn::ItemImageRole; Qt::DecorationRole gives the matching picture of images().
 */
class XmlTreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Image : int { ClosedFolder = 1, OpenFolder = 2, Leaf = 3, Attribute = 4 };

    explicit XmlTreeModel(std::shared_ptr<XmlDocument> document, QObject *parent = nullptr);
    ~XmlTreeModel() override;

    /** Pictures 1 to 4 of the image list. */
    void setImages(const QList<QIcon> &images);
    QList<QIcon> images() const;

    /** True for an item with child nodes (attributes alone do not make a folder). */
    bool isFolder(const QModelIndex &index) const;
    /** Shows a folder's image as open (2) or closed (1). */
    void setFolderOpen(const QModelIndex &index, bool open);
    /** Every item of the document, shown or not. */
    qint64 itemCount() const;

    QModelIndex index(int row, int column,
                      const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    std::unique_ptr<XmlTreeModelPrivate> d;
    Q_DISABLE_COPY(XmlTreeModel)
};

} // namespace xmlexplorer
