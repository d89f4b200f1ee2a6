#pragma once

#include <QIcon>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class QTreeView;

namespace xmlexplorer {

class XmlDocument;
class XmlTreeModel;

/**
 * Parses one XML file and shows it in a bound tree view (see XmlTreeModel for the items).
 * Folders start expanded, in document order, as far as a view can lay them out without
 * keeping the window waiting; the rest start closed and open when the user asks.
 */
class XMLTree : public QObject
{
    Q_OBJECT

public:
    explicit XMLTree(QObject *parent = nullptr);
    ~XMLTree() override;

    /** The view that later builds fill. */
    void SetTreeView(QTreeView *tree);
    /** Pictures 1 to 4 for the items (closed folder, open folder, leaf, attribute). */
    void setImages(const QList<QIcon> &images);
    /** Parses @p path (a file path or a "file:///" address) and, when it parses, rebuilds the
     *  tree. @return false (errorString()) when it does not; the tree keeps its items. */
    [[nodiscard]] bool OpenXMLFile(const QString &path);
    /** Releases the parsed document; the tree's items stay. */
    void CloseXMLFile();

    bool hasDocument() const;
    QString errorString() const;

    /** Rows laid out expanded at most when a tree is built. */
    static constexpr int ExpandedRowBudget = 50000;

private:
    void build();

    std::shared_ptr<XmlDocument> m_document;
    QTreeView *m_tree = nullptr;
    QList<QIcon> m_images;
    QString m_error;
};

} // namespace xmlexplorer
