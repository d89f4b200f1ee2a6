#include "xmltree.h"

#include "xmldocument_p.h"
#include "xmltreemodel.h"

#include <QPointer>
#include <QTreeView>

#include <vector>

namespace xmlexplorer {

XMLTree::XMLTree(QObject *parent) : QObject(parent) {}

XMLTree::~XMLTree() = default;

void XMLTree::SetTreeView(QTreeView *tree)
{
    m_tree = tree;
}

void XMLTree::setImages(const QList<QIcon> &images)
{
    m_images = images;
}

bool XMLTree::OpenXMLFile(const QString &path)
{
    QString error;
    std::shared_ptr<XmlDocument> document = XmlDocument::parse(path, &error);
    if (!document) {
        m_error = error;
        return false;
    }
    m_error.clear();
    m_document = std::move(document);
    build();
    return true;
}

void XMLTree::CloseXMLFile()
{
    m_document.reset();
}

bool XMLTree::hasDocument() const
{
    return m_document != nullptr;
}

QString XMLTree::errorString() const
{
    return m_error;
}

void XMLTree::build()
{
    if (!m_tree)
        return;
    // The model shares the document, so the items outlive this instance and CloseXMLFile().
    auto *model = new XmlTreeModel(m_document, m_tree);
    model->setImages(m_images);
    QAbstractItemModel *previous = m_tree->model();
    m_tree->setModel(model);
    if (previous && previous->parent() == m_tree)
        previous->deleteLater();

    QTreeView *tree = m_tree;
    connect(tree, &QTreeView::expanded, model,
            [model](const QModelIndex &index) { model->setFolderOpen(index, true); });
    connect(tree, &QTreeView::collapsed, model,
            [model](const QModelIndex &index) { model->setFolderOpen(index, false); });

    // Right after setModel() the view only records what is expanded; it lays the rows out once,
    // later. Folders are opened in document order while the rows they show fit the budget.
    int budget = ExpandedRowBudget;
    std::vector<QModelIndex> pending{model->index(0, 0)};
    while (!pending.empty() && budget > 0) {
        const QModelIndex index = pending.back();
        pending.pop_back();
        if (!model->isFolder(index))
            continue;
        const int rows = model->rowCount(index);
        if (rows > budget)
            continue;
        budget -= rows;
        tree->expand(index);
        for (int row = rows - 1; row >= 0; --row) {
            const QModelIndex child = model->index(row, 0, index);
            if (model->isFolder(child))
                pending.push_back(child);
        }
    }
}

} // namespace xmlexplorer
