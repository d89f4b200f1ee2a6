/*
 * Drives FrmCategory through its buttons with every prompt answered by a scripted backend:
 * answerWith queues the answers and clears the log, then promptLog lists each prompt as icon,
 * caption and first line. init builds a library with Java (Io and Net, each holding a file) and an
 * empty C++, opens a new window and clears the prompt history. The tests compare the prompts, the
 * category list and the folders on disk, so a change must keep the window and the disk in step.
 * Table rows share the question text and the list before the action.
 */
#include "libraryfixture.h"
#include "promptlog.h"

#include "frmcategory.h"
#include "mdimain.h"

#include "kvnitemroles.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace codelibrary;
using namespace Qt::StringLiterals;

namespace {

QStringList texts(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

} // namespace

class TestFrmCategory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Switched once for the whole run, so no prompt ever waits for a user.
    void initTestCase() { kvn::Prompt::useScripted(); }
    void init();
    void cleanup();

    void choosingLanguageListsCategories();
    void refusedWithoutLanguage_data();
    void refusedWithoutLanguage();
    void newCategory_data();
    void newCategory();
    void renameCategory_data();
    void renameCategory();
    void renameRebuildsOpenBrowser();
    void removeCategory_data();
    void removeCategory();

private:
    void click(const char *button)
    {
        m_window->findChild<QPushButton *>(QLatin1String(button))->click();
    }
    QString selectedLabel() const
    {
        return m_window->findChild<QLabel *>(u"lblSelected"_s)->text();
    }
    // chooseLanguage takes an index, so the box is searched for Java's.
    void chooseJava() { m_window->chooseLanguage(m_window->languageBox()->findText(u"Java"_s)); }

    std::unique_ptr<LibraryFixture> m_library;
    std::unique_ptr<FrmCategory> m_window;
};

void TestFrmCategory::init()
{
    m_library = std::make_unique<LibraryFixture>();
    m_library->addFile(u"Java/Io/read.java"_s);
    m_library->addFile(u"Java/Net/get.java"_s);
    m_library->addFolder(u"C++"_s);
    m_window = std::make_unique<FrmCategory>();
    kvn::Prompt::clearHistory();
}

void TestFrmCategory::cleanup()
{
    // The window is destroyed before the fixture removes its folder.
    m_window.reset();
    m_library.reset();
}

void TestFrmCategory::choosingLanguageListsCategories()
{
    QComboBox *box = m_window->languageBox();
    QCOMPARE(m_window->windowTitle(), u"Category Wizard"_s);
    // At opening the box reads "Language List" and holds two items.
    QCOMPARE(box->currentText(), u"Language List"_s);
    QCOMPARE(box->count(), 2);

    chooseJava();
    // Choosing a language puts its name into the window title.
    QCOMPARE(m_window->windowTitle(), u"Java"_s);
    QCOMPARE(texts(m_window->categoryList()), QStringList({u"Io"_s, u"Net"_s}));
    m_window->chooseLanguage(box->findText(u"C++"_s));
    QCOMPARE(m_window->windowTitle(), u"C++"_s);
    // C++ has no category folders, so its list is empty.
    QCOMPARE(texts(m_window->categoryList()), QStringList());

    chooseJava();
    // Emitting itemActivated acts as a double-click or Enter on row 1, Net, which the selection
    // label then shows.
    Q_EMIT m_window->categoryList()->itemActivated(m_window->categoryList()->item(1));
    QCOMPARE(selectedLabel(), u"Net"_s);

    click("lvRefresh");
    // After Refresh the box reads "Select Language", not the opening text, still with two items;
    // the selection and the list are cleared.
    QCOMPARE(box->currentText(), u"Select Language"_s);
    QCOMPARE(box->count(), 2);
    QCOMPARE(selectedLabel(), u"None"_s);
    QCOMPARE(m_window->categoryList()->count(), 0);
}

void TestFrmCategory::refusedWithoutLanguage_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("refreshFirst");
    // Each row leaves no language chosen: at opening, or after Refresh.
    QTest::newRow("New at opening") << u"cmdNew"_s << false;
    QTest::newRow("Rename at opening") << u"cmdRename"_s << false;
    QTest::newRow("New after Refresh") << u"cmdNew"_s << true;
}

void TestFrmCategory::refusedWithoutLanguage()
{
    QFETCH(QString, button);
    QFETCH(bool, refreshFirst);

    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    if (refreshFirst)
        click("lvRefresh");
    // Focus is moved away first, so the check below proves the refusal puts it back on the
    // language box.
    m_window->findChild<QPushButton *>(u"lvButtons_H4"_s)->setFocus();
    answerWith({});
    m_window->findChild<QPushButton *>(button)->click();
    QCOMPARE(promptLog(), QStringList{u"critical|No Selected Language|Please Select a Language "
                                      "category first."_s});
    QWidget *focus = QApplication::focusWidget();
    // The box may be editable, in which case focus lands on its line edit.
    QVERIFY(focus == m_window->languageBox() || focus == m_window->languageBox()->lineEdit());
}

void TestFrmCategory::newCategory_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("prompts");
    QTest::addColumn<QStringList>("categoriesAfter");

    const QString ask = u"input|Create NEW Category|Type a New Category Name."_s;
    const QStringList before = {u"Io"_s, u"Net"_s};
    // The success box takes its caption from the running program's name, here the test's.
    QTest::newRow("created") << u"Gui"_s
                             << QStringList{ask, u"information|tst_frmcategory|Category Created"_s}
                             << QStringList({u"Gui"_s, u"Io"_s, u"Net"_s});
    // A name that already exists fails, and both list and disk stay as they were.
    QTest::newRow("existing")
        << u"Net"_s
        << QStringList{ask,
                       u"critical|Category Creation Error.|Sorry Unable to Add New Category."_s}
        << before;
    // "?" is a forbidden piece of NameCheck; the box's first line is the "Category" rejection
    // text.
    QTest::newRow("question mark")
        << u"Gui?"_s << QStringList{ask, u"critical|No Filename Found.|Invalid Category Name."_s}
        << before;
    // Answering Cancel shows only the question and changes nothing.
    QTest::newRow("cancelled") << u"Cancel"_s << QStringList{ask} << before;
}

void TestFrmCategory::newCategory()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, prompts);
    QFETCH(QStringList, categoriesAfter);

    chooseJava();
    answerWith({answer});
    click("cmdNew");
    QCOMPARE(promptLog(), prompts);
    QCOMPARE(texts(m_window->categoryList()), categoriesAfter);
    // The disk is read through LibraryStore::GetDirectories and must match the list in content and
    // order.
    QCOMPARE(LibraryStore::GetDirectories(m_library->root() + u"Java"_s), categoriesAfter);
}

void TestFrmCategory::renameCategory_data()
{
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("prompts");
    QTest::addColumn<QStringList>("categoriesAfter");
    QTest::addColumn<QString>("selectedAfter");

    const QString ask = u"input|Rename: Net|Type a NEW Name for [ Net ]"_s;
    const QStringList before = {u"Io"_s, u"Net"_s};
    // Without a selection the window warns and asks for no name.
    QTest::newRow("no category")
        << QString() << QString()
        << QStringList{u"exclamation|No Selected Category|Please Select the Category you want to "
                       "rename."_s}
        << before << u"None"_s;
    QTest::newRow("renamed") << u"Net"_s << u"Web"_s
                             << QStringList{ask, u"none|tst_frmcategory|Done"_s}
                             << QStringList({u"Io"_s, u"Web"_s}) << u"None"_s;
    QTest::newRow("onto existing")
        << u"Net"_s << u"Io"_s
        << QStringList{ask, u"critical|Category Rename Error.|Sorry Unable to Rename Category."_s}
        << before << u"None"_s;
    // Only an invalid name keeps Net selected, so the user can try again; every other outcome
    // resets the label to "None".
    QTest::newRow("invalid keeps the selection")
        << u"Net"_s << u"N;t"_s
        << QStringList{ask, u"critical|No Filename Found.|Invalid Category Name."_s} << before
        << u"Net"_s;
    QTest::newRow("empty answer") << u"Net"_s << u"Cancel"_s << QStringList{ask} << before
                                  << u"None"_s;
}

void TestFrmCategory::renameCategory()
{
    QFETCH(QString, selected);
    QFETCH(QString, answer);
    QFETCH(QStringList, prompts);
    QFETCH(QStringList, categoriesAfter);
    QFETCH(QString, selectedAfter);

    chooseJava();
    if (!selected.isEmpty())
        m_window->selectCategory(selected);
    answerWith({answer});
    click("cmdRename");
    QCOMPARE(promptLog(), prompts);
    QCOMPARE(texts(m_window->categoryList()), categoriesAfter);
    QCOMPARE(selectedLabel(), selectedAfter);
}

void TestFrmCategory::renameRebuildsOpenBrowser()
{
    // An open browser whose language box reads Java must see the rename: its tree is rebuilt, so
    // the category and its snippet's key follow the new name.
    MdiMain browser;
    browser.languageBox()->setEditText(u"JAVA"_s); // the text of the box; case is ignored
    browser.languageBox()->setEditText(u"Java"_s);
    chooseJava();
    m_window->selectCategory(u"Net"_s);
    answerWith({u"Web"_s});
    click("cmdRename");
    // Row 1 is Web, after Io.
    QTreeWidgetItem *root = browser.tree()->topLevelItem(0);
    QCOMPARE(root->child(1)->text(0), u"Web"_s);
    QCOMPARE(root->child(1)->child(0)->data(0, kvn::ItemKeyRole).toString(), u"JavaWebget.java"_s);
}

void TestFrmCategory::removeCategory_data()
{
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("prompts");
    QTest::addColumn<QStringList>("categoriesAfter");

    // The question warns the whole folder goes, files included.
    const QString confirm = u"question|Confirm Delete|Deleting this Selected Category will "
                            "destroy all code files in it."_s;
    const QStringList before = {u"Io"_s, u"Net"_s};
    QTest::newRow("removed") << u"Net"_s << u"Yes"_s
                             << QStringList{confirm, u"information|Done|Category Deleted"_s}
                             << QStringList{u"Io"_s};
    QTest::newRow("answered No") << u"Net"_s << u"No"_s << QStringList{confirm} << before;
    // With nothing selected the label's "None" is taken as the name: the question still appears,
    // then the delete fails and both folders stay.
    QTest::newRow("nothing selected tries None")
        << QString() << u"Yes"_s
        << QStringList{confirm,
                       u"critical|Category Delete Error.|Sorry Unable to DELETE Category."_s}
        << before;
}

void TestFrmCategory::removeCategory()
{
    QFETCH(QString, selected);
    QFETCH(QString, answer);
    QFETCH(QStringList, prompts);
    QFETCH(QStringList, categoriesAfter);

    chooseJava();
    if (!selected.isEmpty())
        m_window->selectCategory(selected);
    answerWith({answer});
    click("cmdRemove");
    QCOMPARE(promptLog(), prompts);
    QCOMPARE(LibraryStore::GetDirectories(m_library->root() + u"Java"_s), categoriesAfter);
    QCOMPARE(texts(m_window->categoryList()), categoriesAfter);
    // Io's file survives in every row, so a removal touches only the chosen category.
    QVERIFY(m_library->exists(u"Java/Io/read.java"_s));
}

QTEST_MAIN(TestFrmCategory)
#include "tst_frmcategory.moc"
