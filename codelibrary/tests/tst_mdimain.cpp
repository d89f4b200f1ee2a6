/*
 * Drives the library browser window MdiMain through its combo box, tree and code view against a
 * small on-disk library that LibraryFixture builds for each test. initTestCase sets the settings
 * directory and the language path once; init gives every test a fresh fixture and window, and
 * cleanup destroys the window before the library. Tree items are found by their kvn::ItemKeyRole
 * key, which joins language, category and file name without separators, and double clicks are
 * raised by emitting the tree's signal. Prompts run in scripted mode, and the tests check what was
 * prompted through kvn::Prompt::history().
 */
#include "libraryfixture.h"

#include "mdimain.h"

#include "kvncodeeditor.h"
#include "kvnitemroles.h"
#include "kvnprompt.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QTreeWidget>

using namespace codelibrary;
using namespace Qt::StringLiterals;

namespace {

// Walks every item of the tree, nested ones included, and returns the first whose key matches, or
// nullptr when none does.
QTreeWidgetItem *itemByKey(QTreeWidget *tree, const QString &key)
{
    QTreeWidgetItemIterator it(tree);
    for (; *it; ++it) {
        if ((*it)->data(0, kvn::ItemKeyRole).toString() == key)
            return *it;
    }
    return nullptr;
}

// The children of the first top-level item, which the tests treat as the language's root, in tree
// order; empty when the tree has no top-level item at all.
QStringList categoryTexts(QTreeWidget *tree)
{
    QStringList texts;
    if (tree->topLevelItemCount() == 0)
        return texts;
    for (int i = 0; i < tree->topLevelItem(0)->childCount(); ++i)
        texts << tree->topLevelItem(0)->child(i)->text(0);
    return texts;
}

// Makes the item current and then emits itemDoubleClicked directly, so no mouse event or visible
// window is needed.
void doubleClick(QTreeWidget *tree, QTreeWidgetItem *item)
{
    tree->setCurrentItem(item);
    Q_EMIT tree->itemDoubleClicked(item, 0);
}

} // namespace

class TestMdiMain : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void opensWithLanguagesAndEmptyTree();
    void choosingLanguageBuildsTree();
    void typedNameRebuildsOnlyWhenItNamesALanguage();
    void opensSnippetColouredByExtension_data();
    void opensSnippetColouredByExtension();
    void nonSnippetItemsDoNothing();
    void vanishedSnippetSaysFileNotFound();
    void skippedLanguagesNoted();
    void codeViewAndPanelFollowWindowSize();
    void keysInCodeView_data();
    void keysInCodeView();

private:
    // Holds halvera.ini and lives for the whole run, because HALVERA_HOME points at it.
    QTemporaryDir m_settings;
    // Recreated by init and reset by cleanup for every test function.
    std::unique_ptr<LibraryFixture> m_library;
    // Built after the fixture so that it lists the fixture's folders; some tests replace it with a
    // window of their own.
    std::unique_ptr<MdiMain> m_window;
};

void TestMdiMain::initTestCase()
{
    // Files without an extension are dressed by [startup] default_ext of halvera.ini.
    qputenv("HALVERA_HOME", QFile::encodeName(m_settings.path()));
    QFile ini(m_settings.filePath(u"halvera.ini"_s));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[startup]\r\ndefault_ext=PY\r\n");
    ini.close();
    // Language definitions come from the sample directory; skippedLanguagesNoted swaps in its own
    // and restores this one.
    LibraryStore::setLanguagePath(QStringLiteral(KVN_SAMPLE_LANGUAGES "/"));
    // Prompts are scripted; each one is read back through kvn::Prompt::history().
    kvn::Prompt::useScripted();
}

void TestMdiMain::init()
{
    // A fresh library per test: Java with Io and Net, C++ with one Strings category of three
    // files, and an Empty folder with nothing in it.
    m_library = std::make_unique<LibraryFixture>();
    m_library->addFile(u"Java/Io/read.java"_s, "class Read {}\n");
    m_library->addFile(u"Java/Net/get.js"_s, "fetch(url);\n");
    m_library->addFile(u"C++/Strings/trim.cpp"_s, "std::string trim();\n");
    // Makefile has no extension and page.tmp an unusual one; each file's content suits the
    // language it is expected to be coloured as.
    m_library->addFile(u"C++/Strings/Makefile"_s, "print('no extension')\n");
    m_library->addFile(u"C++/Strings/page.tmp"_s, "<p>tmp</p>\n");
    m_library->addFolder(u"Empty"_s);
    // Cleared before the window is built, so a test's history holds only its own prompts.
    kvn::Prompt::clearHistory();
    m_window = std::make_unique<MdiMain>();
}

void TestMdiMain::cleanup()
{
    // The window goes first, while the library it was built from still exists.
    m_window.reset();
    m_library.reset();
}

void TestMdiMain::opensWithLanguagesAndEmptyTree()
{
    QComboBox *box = m_window->languageBox();
    QCOMPARE(m_window->objectName(), u"mdiMain"_s);
    QCOMPARE(m_window->windowTitle(), u"Browse Library"_s);
    // Three folders, Java, C++ and Empty, in sorted order, so C++ comes first.
    QCOMPARE(box->count(), 3);
    QCOMPARE(box->itemText(0), u"C++"_s);
    // Before any choice the edit text shows Language List and the tree is empty.
    QCOMPARE(box->currentText(), u"Language List"_s);
    QCOMPARE(m_window->tree()->topLevelItemCount(), 0);
    // openInstance reports the window built in init.
    QCOMPARE(MdiMain::openInstance(), m_window.get());
}

void TestMdiMain::choosingLanguageBuildsTree()
{
    QComboBox *box = m_window->languageBox();
    // setCurrentIndex alone does not emit activated, so the test emits it as a user's choice
    // would.
    box->setCurrentIndex(box->findText(u"Java"_s));
    Q_EMIT box->activated(box->currentIndex());
    QCOMPARE(categoryTexts(m_window->tree()), QStringList({u"Io"_s, u"Net"_s}));
    QVERIFY(m_window->tree()->topLevelItem(0)->isExpanded());

    box->setCurrentIndex(box->findText(u"Empty"_s));
    Q_EMIT box->activated(box->currentIndex());
    // A language folder without categories still gives the root item, only with no children.
    QCOMPARE(m_window->tree()->topLevelItemCount(), 1);
    QCOMPARE(categoryTexts(m_window->tree()), QStringList());
}

void TestMdiMain::typedNameRebuildsOnlyWhenItNamesALanguage()
{
    QComboBox *box = m_window->languageBox();
    box->setCurrentIndex(box->findText(u"Java"_s));
    Q_EMIT box->activated(box->currentIndex());

    // While a name is half typed the chosen language's tree stays.
    box->lineEdit()->clear();
    // C+ names no language, so the Java tree stays; the third + completes C++ and the tree is
    // rebuilt.
    QTest::keyClicks(box->lineEdit(), u"C+"_s);
    QCOMPARE(categoryTexts(m_window->tree()), QStringList({u"Io"_s, u"Net"_s}));
    QTest::keyClicks(box->lineEdit(), u"+"_s);
    QCOMPARE(categoryTexts(m_window->tree()), QStringList{u"Strings"_s});
    // A typed path never reaches outside the library.
    box->setEditText(u"../DATA/Java"_s);
    // The tree shows the library's own Java categories rather than staying on C++.
    QCOMPARE(categoryTexts(m_window->tree()), QStringList({u"Io"_s, u"Net"_s}));
}

void TestMdiMain::opensSnippetColouredByExtension_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("dressedAs");

    // C++ + Strings + trim.cpp gives the key C++Stringstrim.cpp; dressedAs is the language the
    // code view reports.
    QTest::newRow("by extension") << u"C++"_s << u"C++Stringstrim.cpp"_s
                                  << u"std::string trim();\n"_s << u"C/C++"_s;
    QTest::newRow("no extension: default_ext")
        << u"C++"_s << u"C++StringsMakefile"_s << u"print('no extension')\n"_s << u"Python"_s;
    QTest::newRow("tmp stands for htm")
        << u"C++"_s << u"C++Stringspage.tmp"_s << u"<p>tmp</p>\n"_s << u"HTML"_s;
    QTest::newRow("other language")
        << u"Java"_s << u"JavaNetget.js"_s << u"fetch(url);\n"_s << u"JavaScript"_s;
}

void TestMdiMain::opensSnippetColouredByExtension()
{
    QFETCH(QString, language);
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(QString, dressedAs);

    // Setting the edit text to a language's name builds its tree without an activated signal.
    m_window->languageBox()->setEditText(language);
    QTreeWidgetItem *item = itemByKey(m_window->tree(), key);
    QVERIFY(item);
    doubleClick(m_window->tree(), item);
    QCOMPARE(m_window->codeView()->Text(), text);
    QCOMPARE(m_window->codeView()->Language(), dressedAs);
    // A snippet that opens raises no prompt.
    QVERIFY(kvn::Prompt::history().isEmpty());
}

void TestMdiMain::nonSnippetItemsDoNothing()
{
    m_window->languageBox()->setEditText(u"Java"_s);
    m_window->codeView()->setText(u"unchanged"_s);
    // root is the tree's top item and JavaIo a category; neither is a snippet, so the code view
    // keeps its text and no prompt appears.
    doubleClick(m_window->tree(), itemByKey(m_window->tree(), u"root"_s));
    doubleClick(m_window->tree(), itemByKey(m_window->tree(), u"JavaIo"_s));
    QCOMPARE(m_window->codeView()->Text(), u"unchanged"_s);
    QVERIFY(kvn::Prompt::history().isEmpty());
}

void TestMdiMain::vanishedSnippetSaysFileNotFound()
{
    m_window->languageBox()->setEditText(u"Java"_s);
    doubleClick(m_window->tree(), itemByKey(m_window->tree(), u"JavaIoread.java"_s));
    QCOMPARE(m_window->codeView()->Text(), u"class Read {}\n"_s);

    // The file is removed after the tree was built, so its item is still there to double-click.
    QVERIFY(QFile::remove(m_library->root() + u"Java/Net/get.js"_s));
    doubleClick(m_window->tree(), itemByKey(m_window->tree(), u"JavaNetget.js"_s));
    const QList<kvn::PromptRecord> prompts = kvn::Prompt::history();
    QCOMPARE(prompts.size(), 1);
    // The message names the path relative to the library root.
    QCOMPARE(prompts.first().text, u"File Not Found : Java/Net/get.js"_s);
    QCOMPARE(prompts.first().icon, u"critical"_s);
    // No caption of its own: the box carries the program's name.
    QCOMPARE(prompts.first().caption, QGuiApplication::applicationDisplayName());
    // The failed open leaves the previously shown snippet in place.
    QCOMPARE(m_window->codeView()->Text(), u"class Read {}\n"_s);
}

void TestMdiMain::skippedLanguagesNoted()
{
    // With every definition sound there is no note.
    QVERIFY(m_window->findChild<QLabel *>(u"lblLanguages"_s)->isHidden());

    // A malformed definition sorted before cpp.def: C++ still colours its snippets.
    QTemporaryDir languages;
    // The temporary directory holds just these two definitions.
    QVERIFY(QFile::copy(QStringLiteral(KVN_SAMPLE_LANGUAGES "/cpp.def"),
                        languages.filePath(u"cpp.def"_s)));
    QFile broken(languages.filePath(u"broken.def"_s));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("[Name]\r\nele=Broken\r\n[CaseSensitive]\r\nele=perhaps\r\n");
    broken.close();
    LibraryStore::setLanguagePath(languages.path() + u'/');
    // The guard restores the sample path even when a check fails and returns early, so later tests
    // see the usual languages.
    const auto restore = qScopeGuard(
        [] { LibraryStore::setLanguagePath(QStringLiteral(KVN_SAMPLE_LANGUAGES "/")); });
    // The warning must be expected before the window that triggers it is constructed.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"broken.def, line 4"_s));
    // A second window replaces the one from init, so that it loads from the temporary directory.
    m_window = std::make_unique<MdiMain>();
    // Shown so that the note's visibility and its laid-out geometry are meaningful.
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));

    m_window->languageBox()->setEditText(u"C++"_s);
    doubleClick(m_window->tree(), itemByKey(m_window->tree(), u"C++Stringstrim.cpp"_s));
    QCOMPARE(m_window->codeView()->Language(), u"C/C++"_s);
    auto *note = m_window->findChild<QLabel *>(u"lblLanguages"_s);
    QVERIFY(note->isVisible());
    QCOMPARE(note->text(), u"Language definitions skipped: broken.def, line 4: CaseSensitive "
                           "\"perhaps\" is neither True, False nor a number"_s);
    // The note sits below the code view and the panel, not behind them.
    QVERIFY(note->height() > 0);
    // geometry().bottom() is inclusive, so the first row below a widget is bottom() + 1.
    QCOMPARE(m_window->codeView()->geometry().bottom() + 1, note->y());
    QCOMPARE(m_window->findChild<QWidget *>(u"Picture1"_s)->geometry().bottom() + 1, note->y());
    QVERIFY(kvn::Prompt::history().isEmpty());
}

void TestMdiMain::codeViewAndPanelFollowWindowSize()
{
    // Resized before it is shown, so the first layout already uses 1000 by 700.
    m_window->resize(1000, 700);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    auto *panel = m_window->findChild<QWidget *>(u"Picture1"_s);
    auto *middle = m_window->findChild<QGroupBox *>(u"fraMid"_s);
    // The panel width scales a fixed length by the logical DPI over 1440; at 96 DPI, 4080 * 96 /
    // 1440 = 272 pixels.
    const int panelWidth = qRound(4080 * m_window->logicalDpiX() / 1440.0);
    QCOMPARE(panel->width(), panelWidth);
    // The code view takes everything to the left of the panel, at full height, from the contents'
    // top-left corner.
    QCOMPARE(m_window->codeView()->geometry(),
             QRect(0, 0, m_window->contentsRect().width() - panelWidth,
                   m_window->contentsRect().height()));
    // At 96 DPI the middle group is 380 * 96 / 1440 = 25 pixels (rounded from 25.33) shorter than
    // the panel, and the tree 700 * 96 / 1440 = 47 pixels (46.67) shorter than the group.
    QCOMPARE(middle->height(), panel->height() - qRound(380 * m_window->logicalDpiY() / 1440.0));
    QCOMPARE(m_window->tree()->height(),
             middle->height() - qRound(700 * m_window->logicalDpiY() / 1440.0));
    // Too small for the panel: nothing goes negative.
    m_window->resize(100, 40);
    // QTRY_VERIFY retries while the shown window processes the resize.
    QTRY_VERIFY(m_window->tree()->height() >= 0 && m_window->codeView()->width() >= 0);
}

void TestMdiMain::keysInCodeView_data()
{
    QTest::addColumn<QKeySequence>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("open"); // the window after the key

    // Escape leaves the text as loaded and hides the window.
    QTest::newRow("Escape closes the browser")
        << QKeySequence(Qt::Key_Escape) << u"one\ntwo"_s << false;
    // The browser has no command on Ctrl+D, so the code view keeps its own.
    QTest::newRow("Ctrl+D duplicates the line")
        << QKeySequence(Qt::CTRL | Qt::Key_D) << u"one\none\ntwo"_s << true;
}

void TestMdiMain::keysInCodeView()
{
    QFETCH(QKeySequence, key);
    QFETCH(QString, text);
    QFETCH(bool, open);

    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    kvn::CodeEditor *code = m_window->codeView();
    code->loadText(u"one\ntwo"_s);
    code->setFocus();
    // The key goes to the widget that actually has the focus, which may be a child of the code
    // editor rather than the editor itself.
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus && code->isAncestorOf(focus));
    // key[0] is the first combination of the sequence, split into key and modifiers for keyClick.
    QTest::keyClick(focus, key[0].key(), key[0].keyboardModifiers());
    QCOMPARE(code->Text(), text);
    QCOMPARE(m_window->isVisible(), open);
}

// QTEST_MAIN supplies main; the moc include is needed because TestMdiMain is declared with
// Q_OBJECT in this .cpp.
QTEST_MAIN(TestMdiMain)
#include "tst_mdimain.moc"
