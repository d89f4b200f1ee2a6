#pragma once

#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>

class QComboBox;
class QTreeWidget;
class QTreeWidgetItem;

namespace codelibrary {

/**
 * The catalogue of the library as lists and as items of combo boxes and trees. Items carry their
 * key, tag and image number as kvn::ItemKeyRole, kvn::ItemTagRole and kvn::ItemImageRole.
 */
class Catalogue
{
public:
    /** Pictures by image number (picture n is images[n - 1]); items get no icon without one. */
    using Images = QList<QIcon>;

    /** The languages of the library root, in listing order. */
    static QStringList languages(bool *ok = nullptr);
    /** The categories of @p language; @p ok is false when the language has no folder. */
    static QStringList categories(const QString &language, bool *ok = nullptr);
    /** The snippet file names of a category. */
    static QStringList snippets(const QString &language, const QString &category,
                                bool *ok = nullptr);

    /** Clears @p combo and adds one item per language: key and text the name, image 1. */
    static void fillLanguages(QComboBox *combo, const Images &images = {});
    /**
     * Clears @p tree and adds the root item ("root", "Console Root", image 1), then for each of
     * @p categoryNames its category item and its snippet items, and expands the root.
     */
    static void fillTree(QTreeWidget *tree, const QString &language,
                         const QStringList &categoryNames, const Images &images = {});
    /** Adds one snippet item per file of the category below the category's item, when the tree
     *  has one. */
    static void addSnippets(QTreeWidget *tree, const QString &language, const QString &category,
                            const Images &images = {});

    /** The category item of @p language and @p category below the root item, or nullptr. */
    static QTreeWidgetItem *categoryItem(QTreeWidget *tree, const QString &key);
    /** A tree item with its text, key, image and tag. */
    static QTreeWidgetItem *makeItem(const QString &key, const QString &text, int image,
                                     const QString &tag, const Images &images);
};

} // namespace codelibrary
