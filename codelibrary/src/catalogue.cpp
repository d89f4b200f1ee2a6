/*
 * Turns the library's folders into plain lists and into combo and tree items. The list functions
 * ask LibraryStore for the folders below the root, one name per level, and report failure through
 * ok. fillLanguages, fillTree and addSnippets build their items through makeItem, so each item
 * carries a key and an image number in the kvn item roles. Keys join the names with no separator,
 * and categoryItem finds a category again by that key.
 */
#include "catalogue.h"

#include "librarystore.h"

#include "kvnitemroles.h"

#include <QComboBox>
#include <QTreeWidget>

namespace codelibrary {

namespace {

// Builds one unattached item per snippet file, with image 3 and tag "File". For language "C",
// category "Sort" and file "qsort.txt" the key is "CSortqsort.txt". A category that cannot be
// listed gives no items.
QList<QTreeWidgetItem *> snippetItems(const QString &language, const QString &category,
                                      const Catalogue::Images &images)
{
    const QString key = language + category;
    QList<QTreeWidgetItem *> items;
    const QStringList files = Catalogue::snippets(language, category);
    items.reserve(files.size());
    for (const QString &file : files)
        items.append(Catalogue::makeItem(key + file, file, 3, QStringLiteral("File"), images));
    return items;
}

} // namespace

QStringList Catalogue::languages(bool *ok)
{
    return LibraryStore::GetDirectories(LibraryStore::root(), ok);
}

QStringList Catalogue::categories(const QString &language, bool *ok)
{
    const QString folder = LibraryStore::pathBelowRoot({language});
    // An empty path means the language cannot be placed below the root. ok is cleared here, since
    // GetDirectories is never reached to set it.
    if (folder.isEmpty()) {
        if (ok)
            *ok = false;
        return {};
    }
    return LibraryStore::GetDirectories(folder, ok);
}

QStringList Catalogue::snippets(const QString &language, const QString &category, bool *ok)
{
    const QString folder = LibraryStore::pathBelowRoot({language, category});
    if (folder.isEmpty()) {
        if (ok)
            *ok = false;
        return {};
    }
    return LibraryStore::GetFiles(folder, ok);
}

QTreeWidgetItem *Catalogue::makeItem(const QString &key, const QString &text, int image,
                                     const QString &tag, const Images &images)
{
    auto *item = new QTreeWidgetItem;
    item->setText(0, text);
    item->setData(0, kvn::ItemKeyRole, key);
    item->setData(0, kvn::ItemImageRole, image);
    if (!tag.isEmpty())
        item->setData(0, kvn::ItemTagRole, tag);
    // Image numbers start at 1, so image 2 takes images[1]. A 0, or a number past the end of the
    // list, leaves the item without an icon, though the number is still stored.
    if (image >= 1 && image <= images.size())
        item->setIcon(0, images.at(image - 1));
    return item;
}

void Catalogue::fillLanguages(QComboBox *combo, const Images &images)
{
    if (!combo)
        return;
    // An editable combo keeps the text it shows; only its items change.
    const QString text = combo->isEditable() ? combo->currentText() : QString();
    // Signals are held while the items are replaced, so slots connected to the combo hear nothing
    // of the clear and refill.
    const QSignalBlocker blocker(combo);
    combo->clear();
    for (const QString &language : languages()) {
        if (images.isEmpty())
            combo->addItem(language);
        else
            combo->addItem(images.first(), language);
        combo->setItemData(combo->count() - 1, language, kvn::ItemKeyRole);
        combo->setItemData(combo->count() - 1, 1, kvn::ItemImageRole);
    }
    if (combo->isEditable()) {
        // Resetting the index first leaves no item shown as chosen. The earlier text is then put
        // back, so a placeholder such as a prompt survives the refill.
        combo->setCurrentIndex(-1);
        combo->setEditText(text);
    }
}

void Catalogue::fillTree(QTreeWidget *tree, const QString &language,
                         const QStringList &categoryNames, const Images &images)
{
    if (!tree)
        return;
    // The whole tree is built apart and handed over at once: with thousands of snippets,
    // inserting item by item into a shown tree costs far more.
    QTreeWidgetItem *root =
        makeItem(QStringLiteral("root"), QStringLiteral("Console Root"), 1, QString(), images);
    QList<QTreeWidgetItem *> categoryItems;
    categoryItems.reserve(categoryNames.size());
    for (const QString &category : categoryNames) {
        QTreeWidgetItem *item =
            makeItem(language + category, category, 2, QStringLiteral("Category"), images);
        item->addChildren(snippetItems(language, category, images));
        categoryItems.append(item);
    }
    root->addChildren(categoryItems);

    tree->setUpdatesEnabled(false);
    tree->clear();
    tree->addTopLevelItem(root);
    // The root is expanded only after it is in the tree; its category items stay collapsed.
    root->setExpanded(true);
    tree->setUpdatesEnabled(true);
}

QTreeWidgetItem *Catalogue::categoryItem(QTreeWidget *tree, const QString &key)
{
    if (!tree)
        return nullptr;
    // Only the direct children of top-level items are searched. The key must match exactly, case
    // included, and the first match wins.
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *top = tree->topLevelItem(i);
        for (int j = 0; j < top->childCount(); ++j) {
            if (top->child(j)->data(0, kvn::ItemKeyRole).toString() == key)
                return top->child(j);
        }
    }
    return nullptr;
}

void Catalogue::addSnippets(QTreeWidget *tree, const QString &language, const QString &category,
                            const Images &images)
{
    // Without the category's item there is nothing to add below; adding is passed over.
    QTreeWidgetItem *parent = categoryItem(tree, language + category);
    // Items are appended beside any the category already has, so each call adds the files again.
    if (parent)
        parent->addChildren(snippetItems(language, category, images));
}

} // namespace codelibrary
