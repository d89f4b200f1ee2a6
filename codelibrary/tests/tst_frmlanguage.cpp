/*
 * Drives the language wizard window against a throwaway library and checks its list, its labels,
 * the prompts it shows and the folders left on disk. QTest runs init before every test, which
 * builds a library with Java (categories Io and Net) and an empty C++ folder and only then creates
 * the window, so the window's first listing already shows both. Prompts are scripted: answerWith
 * queues the replies, while promptLog and kvn::Prompt::history record what the window asked, and
 * each test compares these with its expected lines. The data-driven tests name the reply given and
 * the languages expected afterwards, and compare these with both the window's list and the real
 * directories.
 */
#include "libraryfixture.h"
#include "promptlog.h"

#include "frmlanguage.h"
#include "mdimain.h"

#include "kvnitemroles.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace codelibrary;
using namespace Qt::StringLiterals;

namespace {

// Collects the item texts in display order, so a whole list can be checked with one QCOMPARE; an
// empty widget gives an empty list.
QStringList texts(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

} // namespace

class TestFrmLanguage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Switches prompts to scripted replies once for the whole run, so no dialog waits for a user.
    void initTestCase() { kvn::Prompt::useScripted(); }
    void init();
    void cleanup();

    void listsLanguagesAndCountsCategories();
    void newLanguage_data();
    void newLanguage();
    void renameLanguage_data();
    void renameLanguage();
    void renameUpdatesOpenBrowser();
    void removeLanguage_data();
    void removeLanguage();

private:
    // Buttons and labels are found by object name, so these helpers depend on the names the window
    // gives its children.
    void click(const char *button)
    {
        m_window->findChild<QPushButton *>(QLatin1String(button))->click();
    }
    QString label(const char *name) const
    {
        return m_window->findChild<QLabel *>(QLatin1String(name))->text();
    }

    // Declared before the window, so by member destruction order the window is destroyed first;
    // cleanup resets them in that same order.
    std::unique_ptr<LibraryFixture> m_library;
    std::unique_ptr<FrmLanguage> m_window;
};

void TestFrmLanguage::init()
{
    m_library = std::make_unique<LibraryFixture>();
    m_library->addFile(u"Java/Io/read.java"_s);
    m_library->addFile(u"Java/Net/get.java"_s);
    m_library->addFolder(u"C++"_s);
    // The window is created after the folders exist, since the listing test expects C++ and Java
    // without pressing refresh.
    m_window = std::make_unique<FrmLanguage>();
    // Empties the prompt record, so promptLog in each test holds only the prompts that test
    // caused.
    kvn::Prompt::clearHistory();
}

void TestFrmLanguage::cleanup()
{
    // The window goes first, so it is gone before the library it lists is removed.
    m_window.reset();
    m_library.reset();
}

void TestFrmLanguage::listsLanguagesAndCountsCategories()
{
    QCOMPARE(m_window->windowTitle(), u"Language Wizard"_s);
    // Languages are listed sorted, C++ before Java, and with nothing selected both labels read
    // None.
    QCOMPARE(texts(m_window->languageList()), QStringList({u"C++"_s, u"Java"_s}));
    QCOMPARE(label("lblSelected"), u"None"_s);
    QCOMPARE(label("lblFound"), u"None"_s);

    m_window->selectLanguage(u"Java"_s);
    QCOMPARE(label("lblSelected"), u"Java"_s);
    // The found count is Java's two categories, Io and Net; C++ has none and shows None rather
    // than 0.
    QCOMPARE(label("lblFound"), u"2"_s);
    m_window->selectLanguage(u"C++"_s);
    QCOMPARE(label("lblFound"), u"None"_s);

    // A folder added behind the window's back appears only after the refresh button, and
    // refreshing also clears the selection.
    m_library->addFolder(u"Awk"_s);
    click("lvRefresh");
    QCOMPARE(texts(m_window->languageList()), QStringList({u"Awk"_s, u"C++"_s, u"Java"_s}));
    QCOMPARE(label("lblSelected"), u"None"_s);
}

void TestFrmLanguage::newLanguage_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("prompts");
    QTest::addColumn<QStringList>("languagesAfter");

    // Expected prompt lines are the icon, the title and the first line of the text, joined by '|';
    // the full text is checked separately below.
    const QString ask = u"input|Create NEW Language|Type a New Language Name."_s;
    const QString invalid = u"critical|No Filename Found.|Invalid Language Name."_s;
    const QStringList before = {u"C++"_s, u"Java"_s};
    QTest::newRow("created") << u"Python"_s
                             << QStringList{ask, u"information|tst_frmlanguage|Folder Created"_s}
                             << QStringList({u"C++"_s, u"Java"_s, u"Python"_s});
    // A period inside a name is allowed; only the forbidden pieces and the names '.' and '..' are
    // refused.
    QTest::newRow("period passes")
        << u"Python 3.12"_s << QStringList{ask, u"information|tst_frmlanguage|Folder Created"_s}
        << QStringList({u"C++"_s, u"Java"_s, u"Python 3.12"_s});
    QTest::newRow("existing name")
        << u"Java"_s
        << QStringList{ask,
                       u"critical|Language Creation Error.|Sorry Unable to Add New Language."_s}
        << before;
    // These rows follow NameCheck: ',/' is one forbidden piece, and '?', a slash and '..' are
    // refused, so the library gains no folder.
    QTest::newRow("comma slash") << u"C,/C++"_s << QStringList{ask, invalid} << before;
    QTest::newRow("question mark") << u"Why?"_s << QStringList{ask, invalid} << before;
    QTest::newRow("slash") << u"../outside"_s << QStringList{ask, invalid} << before;
    QTest::newRow("dot dot") << u".."_s << QStringList{ask, invalid} << before;
    // Replying Cancel ends the command after the question, with no further message.
    QTest::newRow("cancelled") << u"Cancel"_s << QStringList{ask} << before;
}

void TestFrmLanguage::newLanguage()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, prompts);
    QFETCH(QStringList, languagesAfter);

    // Java is selected first, which shows that creating a language clears the selection whatever
    // the outcome.
    m_window->selectLanguage(u"Java"_s);
    answerWith({answer});
    click("cmdNew");
    QCOMPARE(promptLog(), prompts);
    QCOMPARE(texts(m_window->languageList()), languagesAfter);
    // The window's list must match the directories really on disk, not only its own items.
    QCOMPARE(LibraryStore::GetDirectories(m_library->root()), languagesAfter);
    QCOMPARE(label("lblSelected"), u"None"_s);
    // Guards the ../outside row: nothing may be created next to the library folder.
    QVERIFY(!QFileInfo::exists(m_library->folder() + u"outside"_s));

    // The log keeps only the first line, so the full question text and its default answer are
    // checked here for every row.
    const kvn::PromptRecord input = kvn::Prompt::history().first();
    QCOMPARE(input.text, u"Type a New Language Name.\n\nMake sure that the new Language name is "
                         "not yet on the Library."_s);
    QCOMPARE(input.defaultAnswer, u"User Defined"_s);
    // For refused names, the message text from its fourth line onward is the list of forbidden
    // pieces, the same line that NameCheck::rejectionText ends with.
    if (prompts.size() > 1 && prompts.last().startsWith(u"critical|No Filename"_s))
        QCOMPARE(kvn::Prompt::history().last().text.section(u'\n', 3),
                 u". ,/ < > ? : ; ' [ ] { } = * ~ ` \""_s);
}

void TestFrmLanguage::renameLanguage_data()
{
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("prompts");
    QTest::addColumn<QStringList>("languagesAfter");

    // The rename question names the selected language in both its title and its text.
    const QString ask = u"input|Rename: Java|Type a NEW Name for [ Java ]"_s;
    const QStringList before = {u"C++"_s, u"Java"_s};
    // With no selection the window only warns and never asks for a name; the empty selected value
    // also skips the selectLanguage call.
    QTest::newRow("nothing selected")
        << QString() << QString()
        << QStringList{u"exclamation|No Selected Language|Please Select the Language you want "
                       "to rename."_s}
        << before;
    QTest::newRow("renamed") << u"Java"_s << u"Kotlin"_s
                             << QStringList{ask, u"information|Done|Rename Done"_s}
                             << QStringList({u"C++"_s, u"Kotlin"_s});
    QTest::newRow("onto existing")
        << u"Java"_s << u"C++"_s
        << QStringList{ask, u"critical|Language Rename Error.|Sorry Unable to Rename Language."_s}
        << before;
    QTest::newRow("invalid name")
        << u"Java"_s << u"J=va"_s
        << QStringList{ask, u"critical|No Filename Found.|Invalid Language Name."_s} << before;
    // Cancel as the reply renames nothing and shows no message after the question.
    QTest::newRow("empty answer") << u"Java"_s << u"Cancel"_s << QStringList{ask} << before;
}

void TestFrmLanguage::renameLanguage()
{
    QFETCH(QString, selected);
    QFETCH(QString, answer);
    QFETCH(QStringList, prompts);
    QFETCH(QStringList, languagesAfter);

    if (!selected.isEmpty())
        m_window->selectLanguage(selected);
    answerWith({answer});
    click("cmdRename");
    QCOMPARE(promptLog(), prompts);
    QCOMPARE(texts(m_window->languageList()), languagesAfter);
    // The cleared labels are checked only for rows that got past the name check and reached the
    // rename; the invalid-name row skips this check.
    if (prompts.size() > 1 && !prompts.last().contains(u"Invalid"_s)) {
        QCOMPARE(label("lblSelected"), u"None"_s);
        QCOMPARE(label("lblFound"), u"None"_s);
    }
}

void TestFrmLanguage::renameUpdatesOpenBrowser()
{
    // A browser window that is open while the rename happens must show the new name, so one is
    // created here before the rename.
    MdiMain browser;
    browser.languageBox()->setEditText(u"java"_s); // letter case is ignored
    m_window->selectLanguage(u"Java"_s);
    answerWith({u"Kotlin"_s});
    click("cmdRename");
    // The browser's box now shows Kotlin, and its tree is rebuilt: the first language's first
    // category has the key KotlinIo, which is the language name followed by the category name.
    QCOMPARE(browser.languageBox()->currentText(), u"Kotlin"_s);
    QCOMPARE(browser.tree()->topLevelItem(0)->child(0)->data(0, kvn::ItemKeyRole).toString(),
             u"KotlinIo"_s);
    // Kotlin sits at index 1 of the box, after C++.
    QCOMPARE(browser.languageBox()->findText(u"Kotlin"_s), 1);
}

void TestFrmLanguage::removeLanguage_data()
{
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("prompts");
    QTest::addColumn<QStringList>("languagesAfter");

    // The confirmation warns that the language's categories and code files go with it.
    const QString confirm = u"question|Confirm Delete|Deleting this Selected Language will "
                            "destroy all its category and code files."_s;
    const QStringList before = {u"C++"_s, u"Java"_s};
    QTest::newRow("removed with everything below")
        << u"Java"_s << u"Yes"_s << QStringList{confirm, u"information|Done|Language Deleted"_s}
        << QStringList{u"C++"_s};
    QTest::newRow("answered No") << u"Java"_s << u"No"_s << QStringList{confirm} << before;
    // With nothing selected the window still asks, then tries to remove a language named None;
    // this fails and both languages remain.
    QTest::newRow("nothing selected tries None")
        << QString() << u"Yes"_s
        << QStringList{confirm,
                       u"critical|Language Delete Error.|Sorry Unable to DELETE Language."_s}
        << before;
}

void TestFrmLanguage::removeLanguage()
{
    QFETCH(QString, selected);
    QFETCH(QString, answer);
    QFETCH(QStringList, prompts);
    QFETCH(QStringList, languagesAfter);

    if (!selected.isEmpty())
        m_window->selectLanguage(selected);
    answerWith({answer});
    click("cmdRemove");
    QCOMPARE(promptLog(), prompts);
    QCOMPARE(texts(m_window->languageList()), languagesAfter);
    QCOMPARE(LibraryStore::GetDirectories(m_library->root()), languagesAfter);
    // On every row the delete question's default answer is No.
    QCOMPARE(kvn::Prompt::history().first().defaultAnswer, u"No"_s);
}

// QTEST_MAIN creates a QApplication, which the widgets under test need.
QTEST_MAIN(TestFrmLanguage)
#include "tst_frmlanguage.moc"
