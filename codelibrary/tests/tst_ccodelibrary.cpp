/*
 * Tests cCodeLibrary against a temporary library that init builds afresh before each test: Java
 * with categories Io and Net, empty C++ and awk folders, and two files the catalogue must leave
 * out. The tests check that paths are shared by every instance, how languages fill a combo box and
 * how categories and snippets fill a tree, with the key, image and tag roles of each item. They
 * also check that names climbing out of the library give nothing, and that a host can reach the
 * members and the DataPath property through the meta-object. cleanup drops the fixture, whose
 * temporary folder goes with it.
 */
#include "libraryfixture.h"

#include "ccodelibrary.h"

#include "kvnitemroles.h"

#include <QComboBox>
#include <QTest>
#include <QTreeWidget>

using namespace codelibrary;
using namespace Qt::StringLiterals;

namespace {

// "depth|key|text|image|tag" of each item in display order, expanded or not.
QStringList dump(const QTreeWidget &tree)
{
    QStringList lines;
    // The walk is held in a std::function so the lambda can call itself for each child; top-level
    // items get depth 1.
    const std::function<void(QTreeWidgetItem *, int)> walk = [&](QTreeWidgetItem *item, int depth) {
        // A snippet row reads, for example, "3|JavaIoRead.java|Read.java|3|File".
        lines << u"%1|%2|%3|%4|%5"_s.arg(depth).arg(item->data(0, kvn::ItemKeyRole).toString(),
                                                    item->text(0),
                                                    item->data(0, kvn::ItemImageRole).toString(),
                                                    item->data(0, kvn::ItemTagRole).toString());
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i), depth + 1);
    };
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        walk(tree.topLevelItem(i), 1);
    return lines;
}

} // namespace

class TestCodeLibrary : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup() { m_library.reset(); }

    void pathsAreLibraryWide();
    void languagesFillHostCombo();
    void categoriesBuildTree();
    void categoriesOfMissingLanguage_data();
    void categoriesOfMissingLanguage();
    void getFilesAddsBelowCategory();
    void listsForHostsWithoutControls();
    void membersReachableByName();

private:
    std::unique_ptr<LibraryFixture> m_library;
};

void TestCodeLibrary::init()
{
    m_library = std::make_unique<LibraryFixture>();
    m_library->addFile(u"Java/Net/get.java"_s);
    m_library->addFile(u"Java/Io/write.java"_s);
    m_library->addFile(u"Java/Io/Read.java"_s);
    // The expected tree of categoriesBuildTree has no row for this file or for loose.txt.
    m_library->addFile(u"Java/Io/deeper/skipped.txt"_s); // below a category: not catalogued
    m_library->addFile(u"Java/loose.txt"_s);             // in a language folder: not catalogued
    m_library->addFolder(u"C++"_s);
    m_library->addFolder(u"awk"_s);
}

void TestCodeLibrary::pathsAreLibraryWide()
{
    cCodeLibrary first;
    cCodeLibrary second;
    // A path set on one instance is read back through the other, and DataPath has "DATA/" added:
    // "/srv/one/" reads as "/srv/one/DATA/".
    first.setDataPath(u"/srv/one/"_s);
    second.setLanguagePath(u"/srv/languages/"_s);
    QCOMPARE(second.DataPath(), u"/srv/one/DATA/"_s);
    QCOMPARE(first.LanguagePath(), u"/srv/languages/"_s);
    // Pointing the library back at the fixture shows that the last setting wins for both
    // instances.
    second.setDataPath(m_library->folder());
    QCOMPARE(first.DataPath(), m_library->root());
}

void TestCodeLibrary::languagesFillHostCombo()
{
    cCodeLibrary library;
    QComboBox combo;
    // The stale item must be gone afterwards, so GetLanguages replaces the box's contents rather
    // than adding to them.
    combo.addItem(u"stale"_s);
    QTreeWidget tree;
    auto *top = new QTreeWidgetItem(&tree, {u"top"_s});
    new QTreeWidgetItem(top, {u"child"_s});

    library.GetLanguages(&combo, &tree);
    QStringList items;
    for (int i = 0; i < combo.count(); ++i)
        items << combo.itemText(i) + u'|' + combo.itemData(i, kvn::ItemKeyRole).toString() + u'|' +
                     combo.itemData(i, kvn::ItemImageRole).toString();
    // Every language item carries its name in the key role and "1" in the image role; "awk" before
    // "C++" shows the list is not in plain code-point order.
    QCOMPARE(items, QStringList({u"awk|awk|1"_s, u"C++|C++|1"_s, u"Java|Java|1"_s}));
    QVERIFY(top->isExpanded());
}

void TestCodeLibrary::categoriesBuildTree()
{
    cCodeLibrary library;
    QTreeWidget tree;
    new QTreeWidgetItem(&tree, {u"left over"_s});
    library.GetCategories(u"Java"_s, &tree);
    // The left-over item is gone; the root is keyed "root", a category's key joins language and
    // category, and a snippet's key adds its file name, with no separators.
    QCOMPARE(dump(tree), QStringList({
                             u"1|root|Console Root|1|"_s,
                             u"2|JavaIo|Io|2|Category"_s,
                             u"3|JavaIoRead.java|Read.java|3|File"_s,
                             u"3|JavaIowrite.java|write.java|3|File"_s,
                             u"2|JavaNet|Net|2|Category"_s,
                             u"3|JavaNetget.java|get.java|3|File"_s,
                         }));
    QVERIFY(tree.topLevelItem(0)->isExpanded());
}

void TestCodeLibrary::categoriesOfMissingLanguage_data()
{
    QTest::addColumn<QString>("language");
    // Each row must leave only the root item in the tree and give no categories: a missing folder,
    // an empty one, and two names that would point outside the library folder.
    QTest::newRow("no folder") << u"Go"_s;
    QTest::newRow("language without categories") << u"C++"_s;
    QTest::newRow("climbing out of the library") << u".."_s;
    QTest::newRow("path in the name") << u"Java/../.."_s;
}

void TestCodeLibrary::categoriesOfMissingLanguage()
{
    QFETCH(QString, language);
    cCodeLibrary library;
    QTreeWidget tree;
    library.GetCategories(language, &tree);
    QCOMPARE(dump(tree), QStringList{u"1|root|Console Root|1|"_s});
    QCOMPARE(library.Categories(language), QStringList());
}

void TestCodeLibrary::getFilesAddsBelowCategory()
{
    cCodeLibrary library;
    QTreeWidget tree;
    library.GetCategories(u"C++"_s, &tree);
    m_library->addFile(u"C++/Strings/trim.cpp"_s);
    auto *category = new QTreeWidgetItem(tree.topLevelItem(0), {u"Strings"_s});
    category->setData(0, kvn::ItemKeyRole, u"C++Strings"_s);

    library.GetFiles(u"C++"_s, u"Strings"_s, &tree);
    QCOMPARE(category->childCount(), 1);
    // The key joins "C++", "Strings" and "trim.cpp" with nothing between them.
    QCOMPARE(category->child(0)->data(0, kvn::ItemKeyRole).toString(), u"C++Stringstrim.cpp"_s);
    // A category without its item, or outside the library, adds nothing.
    library.GetFiles(u"Java"_s, u"Io"_s, &tree);
    library.GetFiles(u"C++"_s, u"../../Java/Io"_s, &tree);
    // Still three rows (root, Strings, trim.cpp): neither call added anything.
    QCOMPARE(dump(tree).size(), 3);
}

void TestCodeLibrary::listsForHostsWithoutControls()
{
    cCodeLibrary library;
    QCOMPARE(library.Languages(), QStringList({u"awk"_s, u"C++"_s, u"Java"_s}));
    QCOMPARE(library.Categories(u"Java"_s), QStringList({u"Io"_s, u"Net"_s}));
    QCOMPARE(library.Snippets(u"Java"_s, u"Io"_s), QStringList({u"Read.java"_s, u"write.java"_s}));
    // A ".." category gives an empty list rather than the contents of the language's parent
    // folder.
    QCOMPARE(library.Snippets(u"Java"_s, u".."_s), QStringList());
}

void TestCodeLibrary::membersReachableByName()
{
    // A host drives the class through its meta-object only, handing its controls as objects.
    cCodeLibrary library;
    const QMetaObject *meta = library.metaObject();
    QStringList members;
    // Starting at methodOffset skips the methods inherited from QObject, so only the class's own
    // members are listed, in declaration order.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i)
        members << QString::fromLatin1(meta->method(i).name());
    QCOMPARE(members, QStringList({u"GetLanguages"_s, u"BrowseLibrary"_s, u"CategoryWizard"_s,
                                   u"LanguageWizard"_s, u"GetCategories"_s, u"GetFiles"_s,
                                   u"SaveCode"_s, u"Languages"_s, u"Categories"_s, u"Snippets"_s}));

    QTreeWidget tree;
    QObject *asObject = &tree;
    // The tree is handed over as a plain QObject pointer, as a host would, and GetCategories fills
    // it with Java's two categories.
    QVERIFY(QMetaObject::invokeMethod(&library, "GetCategories", Q_ARG(QString, u"Java"_s),
                                      Q_ARG(QObject *, asObject)));
    QCOMPARE(tree.topLevelItem(0)->childCount(), 2);
    // setProperty returns true only for a declared property; the value reads back with "DATA/"
    // added.
    QVERIFY(library.setProperty("DataPath", u"/nowhere/"_s));
    QCOMPARE(library.property("DataPath").toString(), u"/nowhere/DATA/"_s);
}

QTEST_MAIN(TestCodeLibrary)
#include "tst_ccodelibrary.moc"
