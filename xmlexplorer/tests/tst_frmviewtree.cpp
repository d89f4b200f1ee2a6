/*
 * Drives the XML tree viewer window end to end through its widgets, which it finds by object name.
 * Message boxes go to a scripted prompt backend: its queued answers and recorded history stand in
 * for the user. Each test builds a Session, which writes a small document to a temporary folder,
 * loads it into a new window and shows it. The test then compares the tree's keys and texts, the
 * source editor, the preview pane and the bytes on disk. init() empties the answer queue and the
 * history before every test, so promptLog() sees only the boxes that test raised.
 */
#include "frmviewtree.h"
#include "kvncodeeditor.h"
#include "kvnitemroles.h"
#include "kvnlanguageset.h"
#include "kvnprompt.h"
#include "kvnsmallfs.h"
#include "kvnwindowkeys.h"
#include "previewpane.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <atomic>
#include <cerrno>
#include <functional>
#include <thread>

using namespace Qt::StringLiterals;
using xmlexplorer::FrmViewTree;
using xmlexplorer::PreviewPane;

namespace {

// Flattens the view's model depth-first into lines of "key text", each item followed by its
// descendants. Attributes appear among the rows like any child, which is why BookItems has k1 n=2
// between books and book. When there is no model the list is empty, and tests use this to see that
// no tree was built.
QStringList items(const QTreeView *view, const QModelIndex &parent = QModelIndex())
{
    QStringList lines;
    const QAbstractItemModel *model = view->model();
    if (!model)
        return lines;
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        lines << index.data(kvn::ItemKeyRole).toString() + u' ' + index.data().toString();
        lines += items(view, index);
    }
    return lines;
}

// Gives an empty array when the file cannot be opened.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each recorded box as icon|caption|first line of its text. Only the first line is kept, so
// expectations need not spell out the explanation below it.
QStringList promptLog()
{
    QStringList lines;
    for (const kvn::PromptRecord &record : kvn::Prompt::history())
        lines << record.icon + u'|' + record.caption + u'|' + record.text.section(u'\n', 0, 0);
    return lines;
}

// Queues the answers that the next boxes will get, in order. It also clears the history, so
// promptLog() then sees only the boxes raised after this call.
void answerWith(const QStringList &answers)
{
    kvn::ScriptedPromptBackend *backend = kvn::Prompt::scripted();
    backend->clearAnswers();
    for (const QString &answer : answers)
        backend->queueAnswer(answer);
    kvn::Prompt::clearHistory();
}

// A document that declares ISO-8859-15 and whose book text holds a byte above 0x7F. The expected
// tree and source texts therefore show whether the declared encoding was used to read it.
const QByteArray Books = "<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>\n"
                         "<books n=\"2\">\n  <book>\xA4 10</book>\n</books>\n"_ba;

/** A window on a copy of a small document, in a folder of its own unless @p at names the copy. */
struct Session
{
    // dir is declared first and so is constructed first, which means its folder exists when the
    // body writes into it. The widgets are then looked up by object name after the window has
    // loaded and shown the file.
    explicit Session(const QByteArray &xml = Books, const QString &at = QString())
        : window(languages())
    {
        path = at.isEmpty() ? dir.filePath(u"books.xml"_s) : at;
        write(path, xml);
        window.loadFile(path);
        window.show();
        tree = window.findChild<QTreeView *>(u"TreeView"_s);
        code = window.findChild<kvn::CodeEditor *>(u"txtCode"_s);
        web = window.findChild<PreviewPane *>(u"web1"_s);
        tabs = window.findChild<QTabBar *>(u"tabMain"_s);
        label = window.findChild<QLabel *>(u"lblFile"_s);
        views = window.findChild<QStackedWidget *>();
    }
    // Creates or truncates @p file with @p bytes. Tests also use it to write second files next to
    // the first.
    static void write(const QString &file, const QByteArray &bytes)
    {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    // One language set, loaded from the sample definitions on first use and shared by every window
    // in the run. The result of Load() is not checked here; skippedLanguagesNoted checks a failing
    // load with a set of its own.
    static kvn::LanguageSet *languages()
    {
        static kvn::LanguageSet set(kvn::LanguageSet::Variant::XmlExplorer);
        static const bool loaded = set.Load(QStringLiteral(KVN_SAMPLE_LANGUAGES "/"));
        Q_UNUSED(loaded);
        return &set;
    }

    // Declared before window, so it is destroyed after the window: the folder and its file outlive
    // the window that has them open.
    QTemporaryDir dir;
    QString path;
    FrmViewTree window;
    QTreeView *tree = nullptr;
    kvn::CodeEditor *code = nullptr;
    PreviewPane *web = nullptr;
    QTabBar *tabs = nullptr;
    QLabel *label = nullptr;
    QStackedWidget *views = nullptr;
};

// Keys run in document order, with the attribute n between its element and the child element. The
// last text is how the non-ASCII byte of Books must read once decoded as declared.
const QStringList BookItems{u"k0 books"_s, u"k1 n=2"_s, u"k2 book"_s, u"k3 \u20ac 10"_s};

} // namespace

class TestFrmViewTree : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void opensFileInThreeViews();
    void tabsBringTheirViewToFront_data();
    void tabsBringTheirViewToFront();
    void previewLoadsWhenShown();
    void largeFileWaitsForRenderAnyway();
    void unreadableFileOpensEmpty();
    void savesEditedSourceAndRebuildsTree();
    void savingBrokenXmlKeepsTree();
    void failedSaveKeepsText();
    void saveOnFullDiskKeepsFile();
    void largeSourceWaitsForItsTab();
    void largeSourceGoneBeforeItsTabIsSaid();
    void openFileShowsChosenFile();
    void cancelledOpenChangesNothing();
    void foldersSwapImages();
    void closesOnlyThroughExit();
    void parseMessageShownUntilNextParse();
    void skippedLanguagesNoted();
    void exitAsksToSaveEditedSource_data();
    void exitAsksToSaveEditedSource();
    void keysInSourceView_data();
    void keysInSourceView();
    void caretLineMovesWithoutRunningEvents();
    void sourceSurvivesEditsUnderLoad();
};

void TestFrmViewTree::initTestCase()
{
    // From here on every box goes to the scripted backend. Nothing waits for a person, and each
    // box is recorded.
    kvn::Prompt::useScripted();
}

void TestFrmViewTree::init()
{
    answerWith({});
}

void TestFrmViewTree::opensFileInThreeViews()
{
    Session s;
    QCOMPARE(s.window.windowTitle(), u"XML Tree Viewer"_s);
    // The window offers no close button in its title bar; closesOnlyThroughExit checks that
    // closing goes through cmd_0.
    QVERIFY(!(s.window.windowFlags() & Qt::WindowCloseButtonHint));
    QCOMPARE(s.window.fileName(), s.path);
    QCOMPARE(s.label->text(), s.path);
    QCOMPARE(items(s.tree), BookItems);
    QCOMPARE(s.tree->model()->index(0, 0).data(kvn::ItemTagRole).toString(), u"root"_s);
    QCOMPARE(s.code->Text(), u"<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>\n"
                             "<books n=\"2\">\n  <book>\u20ac 10</book>\n</books>\n"_s);
    QCOMPARE(s.code->Language(), u"XML"_s);
    QVERIFY(!s.code->CanUndo()); // undo right after opening never empties the view
    QCOMPARE(s.web->url(), QUrl::fromLocalFile(s.path));
    QVERIFY(s.web->loadedUrl().isEmpty()); // the browser waits for its tab
    QCOMPARE(s.views->currentWidget(), s.tree);

    const QStringList captions{u"TreeView"_s, u"Preview"_s, u"Source"_s};
    const QStringList tips{u"Graphical View"_s, u"Preview in Browser"_s, u"XML Source Code"_s};
    QCOMPARE(s.tabs->count(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(s.tabs->tabText(i), captions.at(i));
        QCOMPARE(s.tabs->tabToolTip(i), tips.at(i));
    }
    // cmd_0 is the button that ends the window, used again by the exit tests.
    QVERIFY(s.window.findChild<QPushButton *>(u"cmd_0"_s));

    // A host may name the file by its address.
    FrmViewTree byAddress(Session::languages());
    // A file address is turned back into the local path: fileName() reports the path, not the
    // address.
    byAddress.loadFile(QUrl::fromLocalFile(s.path).toString());
    QCOMPARE(byAddress.fileName(), s.path);
    QCOMPARE(items(byAddress.findChild<QTreeView *>(u"TreeView"_s)), BookItems);
}

void TestFrmViewTree::tabsBringTheirViewToFront_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("view");
    QTest::newRow("TreeView") << 0 << u"TreeView"_s;
    QTest::newRow("Preview") << 1 << u"web1"_s;
    QTest::newRow("Source") << 2 << u"txtCode"_s;
}

void TestFrmViewTree::tabsBringTheirViewToFront()
{
    QFETCH(int, tab);
    QFETCH(QString, view);

    Session s;
    // Another tab is chosen first so that choosing @p tab is a real change. For tab 0 the bar goes
    // to 1 and then back to 0, because setting the index it already has emits nothing.
    s.tabs->setCurrentIndex((tab + 1) % 3);
    s.tabs->setCurrentIndex(tab);
    QCOMPARE(s.views->currentWidget()->objectName(), view);
}

void TestFrmViewTree::previewLoadsWhenShown()
{
    // Where the engine cannot start there is nothing to observe, so the test is skipped rather
    // than failed.
    if (!PreviewPane::isAvailable())
        QSKIP("the browser engine cannot start here (root without QTWEBENGINE_DISABLE_SANDBOX)");
    Session s;
    QSignalSpy finished(s.web, &PreviewPane::loadFinished);
    // Showing the Preview tab is what starts the load; until then loadedUrl() stayed empty.
    s.tabs->setCurrentIndex(1);
    QCOMPARE(s.web->loadedUrl(), QUrl::fromLocalFile(s.path));
    QVERIFY(s.web->isLoading());
    QVERIFY(s.web->findChild<QWidget *>(u"prgPreview"_s)->isVisible());
    // A page that does not finish within 30 seconds skips the rest rather than failing it.
    if (!finished.wait(30000))
        QSKIP("the browser engine did not finish a page here");
    QCOMPARE(finished.first().first().toBool(), true);
    QVERIFY(!s.web->isLoading());
    QVERIFY(!s.web->findChild<QWidget *>(u"prgPreview"_s)->isVisible());
}

void TestFrmViewTree::largeFileWaitsForRenderAnyway()
{
    if (!PreviewPane::isAvailable())
        QSKIP("the browser engine cannot start here (root without QTWEBENGINE_DISABLE_SANDBOX)");
    QByteArray xml = "<r>\n";
    // Grows the document one line at a time until its size exceeds LargeFileSize by less than one
    // line.
    while (xml.size() <= PreviewPane::LargeFileSize)
        xml += "<i>some text</i>\n";
    xml += "</r>\n";
    Session s(xml);
    s.tabs->setCurrentIndex(1);
    auto *note = s.web->findChild<QLabel *>(u"lblLargeFile"_s);
    auto *render = s.web->findChild<QPushButton *>(u"cmdRenderAnyway"_s);
    auto *busy = s.web->findChild<QWidget *>(u"prgPreview"_s);
    QVERIFY(note && render && busy);
    QVERIFY(note->isVisible() && render->isVisible());
    // The note begins with the file name and its size.
    QVERIFY2(note->text().startsWith(u"books.xml is 2."_s), qPrintable(note->text()));
    QVERIFY(s.web->loadedUrl().isEmpty());
    QVERIFY(!busy->isVisible());

    // Render anyway loads the same file address the window gave the pane.
    render->click();
    QCOMPARE(s.web->loadedUrl(), QUrl::fromLocalFile(s.path));
    QVERIFY(!note->isVisible());
    // Loading shows until the page is there (previewLoadsWhenShown sees it go).
    QVERIFY(s.web->isLoading());
    QVERIFY(busy->isVisible());

    // Saving navigates to the same file again: it was chosen once, it loads at once.
    s.window.saveFileCommand();
    QVERIFY(!note->isVisible());
    QVERIFY(s.web->isLoading());
}

void TestFrmViewTree::unreadableFileOpensEmpty()
{
    QTemporaryDir dir;
    // A name in a new empty folder, so no such file exists.
    const QString missing = dir.filePath(u"missing.xml"_s);
    FrmViewTree window(Session::languages());
    window.loadFile(missing);
    window.show();
    auto *label = window.findChild<QLabel *>(u"lblFile"_s);
    QVERIFY2(label->text().startsWith(missing + u" cannot be read: "_s), qPrintable(label->text()));
    QVERIFY(items(window.findChild<QTreeView *>(u"TreeView"_s)).isEmpty());
    QVERIFY(window.findChild<kvn::CodeEditor *>(u"txtCode"_s)->Text().isEmpty());
    QVERIFY(window.findChild<PreviewPane *>(u"web1"_s)->url().isEmpty());
    // The failure shows in the file label only: there is no parse message and, below, no box.
    QVERIFY(window.findChild<QLabel *>(u"lblMessage"_s)->isHidden());
    QVERIFY(promptLog().isEmpty());
}

void TestFrmViewTree::savesEditedSourceAndRebuildsTree()
{
    Session s;
    const QByteArray original = readAll(s.path);
    s.window.saveFileCommand();
    QCOMPARE(readAll(s.path), original); // unedited: the same bytes, ISO-8859-15 kept

    // A new text under the same declaration. The é must be written as the single byte the expected
    // bytes show, and the tree is rebuilt from the saved text with new keys.
    s.code->setText(
        u"<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>\n<shelf><b>\u00e9</b></shelf>\n"_s);
    s.window.saveFileCommand();
    QCOMPARE(readAll(s.path),
             "<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>\n<shelf><b>\xE9</b></shelf>\n"_ba);
    QCOMPARE(items(s.tree), QStringList({u"k0 shelf"_s, u"k1 b"_s, u"k2 \u00e9"_s}));
    QVERIFY(promptLog().isEmpty());
}

void TestFrmViewTree::savingBrokenXmlKeepsTree()
{
    Session s;
    s.code->setText(u"<books><book></books>"_s);
    s.window.saveFileCommand();
    // Text that does not parse is still written as typed. Only the tree stays as it was, and no
    // box appears.
    QCOMPARE(readAll(s.path), "<books><book></books>"_ba);
    QCOMPARE(items(s.tree), BookItems);
    QCOMPARE(s.web->url(), QUrl::fromLocalFile(s.path));
    QVERIFY(promptLog().isEmpty());
}

void TestFrmViewTree::failedSaveKeepsText()
{
    Session s;
    const QString edited = u"<edited/>"_s;
    s.code->setText(edited);
    QVERIFY(QDir(s.dir.path()).removeRecursively()); // the folder is gone: nothing can be written
    s.window.saveFileCommand();
    // Exactly one critical box, whose first line names the file. The edited text and the old tree
    // both remain.
    QCOMPARE(promptLog().size(), 1);
    QVERIFY2(promptLog().first().startsWith(u"critical|XML Tree Viewer|"_s + s.path +
                                            u" could not be saved"_s),
             qPrintable(promptLog().first()));
    QCOMPARE(s.code->Text(), edited);
    QCOMPARE(items(s.tree), BookItems);
}

void TestFrmViewTree::saveOnFullDiskKeepsFile()
{
    // Provides fs, a small file system that the test can fill and release.
    KVN_REQUIRE_SMALL_FS(fs);
    // The copy lives on the small file system, not in Session's own folder.
    Session s(Books, fs.path(u"books.xml"_s));
    const QString edited = u"<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>\n<shelf/>\n"_s;
    s.code->setText(edited);
    // With the disk full, the save below fails for lack of space.
    QVERIFY(fs.fill());
    s.window.saveFileCommand();

    // The first line of the box carries the system's reason for a full disk.
    QCOMPARE(promptLog(), QStringList{u"critical|XML Tree Viewer|"_s + s.path +
                                      u" could not be saved: "_s + qt_error_string(ENOSPC)});
    QVERIFY(kvn::Prompt::history().first().text.endsWith(u"\nThe text stays in the editor."_s));
    QCOMPARE(readAll(s.path), Books);
    QStringList left = QDir(fs.path()).entryList(QDir::Files | QDir::Hidden);
    left.removeAll(u".filler"_s);
    QCOMPARE(left, QStringList{u"books.xml"_s}); // no temporary file stays behind
    QCOMPARE(s.code->Text(), edited);
    QCOMPARE(items(s.tree), BookItems);

    // With room again the same command succeeds: no box, and the file holds the edited text. That
    // text is plain ASCII, so its Latin-1 bytes equal its ISO-8859-15 bytes. The tree now shows
    // the empty shelf alone.
    fs.release();
    // Clears the history, so the next check sees only the boxes of the second save.
    answerWith({});
    s.window.saveFileCommand();
    QVERIFY(promptLog().isEmpty());
    QCOMPARE(readAll(s.path), edited.toLatin1());
    QCOMPARE(items(s.tree), QStringList{u"k0 shelf"_s});
}

namespace {

// A document whose source view is filled only when its tab is first shown.
QByteArray largeDocument()
{
    QByteArray xml = "<r>\n";
    // Stops just past DeferredSourceSize, so the window leaves the source view empty until its tab
    // is shown.
    while (xml.size() <= FrmViewTree::DeferredSourceSize)
        xml += "<i>some text</i>\n";
    return xml + "</r>\n";
}

} // namespace

void TestFrmViewTree::largeSourceWaitsForItsTab()
{
    const QByteArray xml = largeDocument();
    Session s(xml);
    QVERIFY(s.code->Text().isEmpty());
    // The tree is built at once even though the source waits.
    QCOMPARE(s.tree->model()->index(0, 0).data().toString(), u"r"_s);

    // Saving before the source was ever shown must not write the empty view over the file.
    s.window.saveFileCommand();
    QCOMPARE(readAll(s.path), xml);

    // Showing the Source tab fills the view. The text is ASCII, so its character count equals the
    // file's byte count.
    s.tabs->setCurrentIndex(2);
    QCOMPARE(s.code->Text().size(), xml.size());
    // Saving the shown but unedited text writes the same bytes again.
    s.window.saveFileCommand();
    QCOMPARE(readAll(s.path), xml);
}

void TestFrmViewTree::largeSourceGoneBeforeItsTabIsSaid()
{
    Session s(largeDocument());
    // Removed after loading, so the late read when the Source tab is first shown fails.
    QVERIFY(QFile::remove(s.path));
    // ignoreMessage expects this warning and keeps it out of the output; the warning must come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"source not shown"_s));
    s.tabs->setCurrentIndex(2);
    QVERIFY(s.code->Text().isEmpty());
    QVERIFY2(s.label->text().startsWith(s.path + u" cannot be read: "_s),
             qPrintable(s.label->text()));
}

void TestFrmViewTree::openFileShowsChosenFile()
{
    Session s;
    // Named .html on purpose: the source view keeps the colouring of the first file.
    const QString other = s.dir.filePath(u"other.html"_s);
    Session::write(other, "<list><x a=\"1\"/></list>"_ba);
    // The queued path is the answer to the open-file box.
    answerWith({other});
    s.window.openFileCommand();

    // The open box records its caption, filter description and pattern, and it is of the OpenFile
    // kind.
    QCOMPARE(promptLog(), QStringList{u"open|Open XML file|XML files (*.xml)|*.xml"_s});
    QCOMPARE(kvn::Prompt::history().first().kind, kvn::PromptRecord::Kind::OpenFile);
    QCOMPARE(s.window.fileName(), other);
    QCOMPARE(s.label->text(), other);
    // x is empty but has the attribute a, which appears as x's only child row with key k2.
    QCOMPARE(items(s.tree), QStringList({u"k0 list"_s, u"k1 x"_s, u"k2 a=1"_s}));
    QCOMPARE(s.code->Text(), u"<list><x a=\"1\"/></list>"_s);
    QCOMPARE(s.code->Language(), u"XML"_s);
    QCOMPARE(s.web->url(), QUrl::fromLocalFile(other));

    // A chosen file that does not parse: source and browser show it, the tree stays.
    const QString broken = s.dir.filePath(u"broken.xml"_s);
    // <a> never closes: reading succeeds but parsing fails.
    Session::write(broken, "<a>"_ba);
    answerWith({broken});
    s.window.openFileCommand();
    QCOMPARE(s.code->Text(), u"<a>"_s);
    QCOMPARE(items(s.tree), QStringList({u"k0 list"_s, u"k1 x"_s, u"k2 a=1"_s}));
    // fileName() follows the chosen file even though it did not parse.
    QCOMPARE(s.window.fileName(), broken);
}

void TestFrmViewTree::cancelledOpenChangesNothing()
{
    Session s;
    const QString text = s.code->Text();
    // With Cancel as the answer to the open box, the window keeps its file, text, tree and
    // preview.
    answerWith({u"Cancel"_s});
    s.window.openFileCommand();
    QCOMPARE(promptLog().size(), 1);
    QCOMPARE(s.window.fileName(), s.path);
    QCOMPARE(s.label->text(), s.path);
    QCOMPARE(s.code->Text(), text);
    QCOMPARE(items(s.tree), BookItems);
    QCOMPARE(s.web->url(), QUrl::fromLocalFile(s.path));
    // The tree still answers expand and collapse after its document was released.
    const QModelIndex root = s.tree->model()->index(0, 0);
    s.tree->collapse(root);
    // Image 1 is the closed folder. The model still reaches the document through its own shared
    // pointer.
    QCOMPARE(root.data(kvn::ItemImageRole).toInt(), 1);
}

void TestFrmViewTree::foldersSwapImages()
{
    Session s;
    const QModelIndex root = s.tree->model()->index(0, 0);
    // book is row 1 under the root because row 0 is the attribute n. It starts open, image 2,
    // because the window expanded it when building the tree.
    const QModelIndex book = s.tree->model()->index(1, 0, root);
    QCOMPARE(book.data(kvn::ItemImageRole).toInt(), 2);
    s.tree->collapse(book);
    QCOMPARE(book.data(kvn::ItemImageRole).toInt(), 1);
    // A non-null picture shows the window supplied images to the model.
    QVERIFY(!book.data(Qt::DecorationRole).value<QIcon>().isNull());
    s.tree->expand(book);
    QCOMPARE(book.data(kvn::ItemImageRole).toInt(), 2);
    // Row 0 of book is its text node, since book has no attributes.
    const QModelIndex text = s.tree->model()->index(0, 0, book);
    s.tree->expand(text);
    QCOMPARE(text.data(kvn::ItemImageRole).toInt(), 3); // a leaf keeps its image
}

void TestFrmViewTree::closesOnlyThroughExit()
{
    Session s;
    // close() and Escape are both refused, and the window stays visible.
    s.window.close();
    QVERIFY(s.window.isVisible());
    QTest::keyClick(&s.window, Qt::Key_Escape);
    QVERIFY(s.window.isVisible());

    // cmd_0 ends the window, with Accepted as its result.
    s.window.findChild<QPushButton *>(u"cmd_0"_s)->click();
    QVERIFY(!s.window.isVisible());
    QCOMPARE(s.window.result(), int(QDialog::Accepted));
    QVERIFY(!s.tree->model()); // the items go with the window
}

void TestFrmViewTree::parseMessageShownUntilNextParse()
{
    Session s("<a>\n  <b></a>\n"_ba);
    auto *message = s.window.findChild<QLabel *>(u"lblMessage"_s);
    QVERIFY(message);
    QVERIFY(message->isVisible());
    QCOMPARE(message->text(),
             u"Not shown as a tree: line 2, column 10: Opening and ending tag mismatch: b line 2 "
             "and a"_s);
    QCOMPARE(s.label->text(), s.path);
    // When the first file fails to parse, no tree is built at all.
    QVERIFY(items(s.tree).isEmpty());
    QVERIFY(promptLog().isEmpty()); // passive: no box

    // Saved broken again: the new message; the tree keeps what it had.
    s.code->setText(u"<a><b/></a>"_s);
    // Saving valid text parses it again: the message goes, and the tree shows a and b.
    s.window.saveFileCommand();
    QVERIFY(message->isHidden());
    s.code->setText(u"<a>&e;</a>"_s);
    // Saving text with an undefined entity replaces the message, and the tree keeps the a and b of
    // the last good parse.
    s.window.saveFileCommand();
    QVERIFY(message->isVisible());
    QVERIFY2(message->text().contains(u"line 1, column 7: Entity 'e' not defined"_s),
             qPrintable(message->text()));
    QCOMPARE(items(s.tree), QStringList({u"k0 a"_s, u"k1 b"_s}));

    // Nested deeper than the parser allows: the parser's message like any other.
    const QString deep = s.dir.filePath(u"deep.xml"_s);
    // 300 nested d elements, deep enough that the parser itself refuses the file.
    Session::write(deep, "<d>"_ba.repeated(300) + "</d>"_ba.repeated(300));
    answerWith({deep});
    s.window.openFileCommand();
    QVERIFY2(message->text().contains(u"Excessive depth"_s), qPrintable(message->text()));

    const QString good = s.dir.filePath(u"good.xml"_s);
    Session::write(good, "<g/>"_ba);
    answerWith({good});
    // A file that parses hides the message and rebuilds the tree.
    s.window.openFileCommand();
    QVERIFY(message->isHidden());
    QCOMPARE(items(s.tree), QStringList{u"k0 g"_s});
}

void TestFrmViewTree::skippedLanguagesNoted()
{
    // A malformed definition sorted before xml.def: XML still colours the source.
    QTemporaryDir dir;
    QVERIFY(
        QFile::copy(QStringLiteral(KVN_SAMPLE_LANGUAGES "/xml.def"), dir.filePath(u"xml.def"_s)));
    Session::write(dir.filePath(u"broken.def"_s),
                   "[Name]\r\nele=Broken\r\n[CaseSensitive]\r\nele=perhaps\r\n"_ba);
    kvn::LanguageSet languages(kvn::LanguageSet::Variant::XmlExplorer);
    // Load() reports false and warns with the file and line; the warning is expected here.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"broken.def, line 4"_s));
    QVERIFY(!languages.Load(dir.path() + u'/'));

    FrmViewTree window(&languages);
    Session::write(dir.filePath(u"a.xml"_s), "<a/>"_ba);
    window.loadFile(dir.filePath(u"a.xml"_s));
    window.show();
    QCOMPARE(window.findChild<kvn::CodeEditor *>(u"txtCode"_s)->Language(), u"XML"_s);
    auto *note = window.findChild<QLabel *>(u"lblLanguages"_s);
    // The problem is shown as a note in the window, not as a box.
    QVERIFY(note && note->isVisible());
    QCOMPARE(note->text(), u"Language definitions skipped: broken.def, line 4: CaseSensitive "
                           "\"perhaps\" is neither True, False nor a number"_s);
    QVERIFY(promptLog().isEmpty());

    // Without a problem there is no note.
    Session s;
    // A window on the shared, cleanly loaded set shows no note.
    QVERIFY(s.window.findChild<QLabel *>(u"lblLanguages"_s)->isHidden());
}

void TestFrmViewTree::exitAsksToSaveEditedSource_data()
{
    QTest::addColumn<QString>("edit"); // how the source is left; the file holds "<books/>"
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QByteArray>("file");

    QTest::newRow("unedited: no question")
        << u"none"_s << QString() << false << true << "<books/>"_ba;
    // A text changed and then changed back counts as unedited: the question depends on the text,
    // not on whether edits happened.
    QTest::newRow("edited back to the same text: no question")
        << u"same"_s << QString() << false << true << "<books/>"_ba;
    // Saving makes the saved text the new reference, so exit asks nothing.
    QTest::newRow("edited and saved: no question")
        << u"saved"_s << QString() << false << true << "<saved/>"_ba;
    QTest::newRow("Yes saves and closes")
        << u"edited"_s << u"Yes"_s << true << true << "<edited/>"_ba;
    QTest::newRow("No closes without saving")
        << u"edited"_s << u"No"_s << true << true << "<books/>"_ba;
    // Cancel keeps the window open and the edited text in place, and leaves the file as it was.
    QTest::newRow("Cancel keeps the window and the text")
        << u"edited"_s << u"Cancel"_s << true << false << "<books/>"_ba;
}

void TestFrmViewTree::exitAsksToSaveEditedSource()
{
    QFETCH(QString, edit);
    QFETCH(QString, answer);
    QFETCH(bool, asked);
    QFETCH(bool, closed);
    QFETCH(QByteArray, file);

    Session s("<books/>"_ba);
    if (edit == u"same"_s) {
        s.code->setText(u"<edited/>"_s);
        s.code->setText(u"<books/>"_s);
    } else if (edit == u"saved"_s) {
        s.code->setText(u"<saved/>"_s);
        s.window.saveFileCommand();
    } else if (edit == u"edited"_s) {
        s.code->setText(u"<edited/>"_s);
    }
    // Answers are queued, and the history cleared, after the setup edits and save, so promptLog()
    // shows only what exit asks.
    answerWith(answer.isEmpty() ? QStringList() : QStringList{answer});
    s.window.findChild<QPushButton *>(u"cmd_0"_s)->click();

    const QStringList expected{u"question|XML Tree Viewer|The source text of "_s + s.path +
                               u" has been edited."_s};
    QCOMPARE(promptLog(), asked ? expected : QStringList());
    if (asked) {
        // When asked, the box offers Yes, No and Cancel, and its text ends by asking to save.
        QCOMPARE(kvn::Prompt::history().first().buttons, u"Yes,No,Cancel"_s);
        QVERIFY(
            kvn::Prompt::history().first().text.endsWith(u"Save the changes before closing?"_s));
    }
    QCOMPARE(s.window.isVisible(), !closed);
    // The file holds what the row expects: written by Yes or by the setup save, untouched
    // otherwise.
    QCOMPARE(readAll(s.path), file);
    if (!closed)
        QCOMPARE(s.code->Text(), u"<edited/>"_s);
}

void TestFrmViewTree::keysInSourceView_data()
{
    QTest::addColumn<QKeySequence>("key");
    QTest::addColumn<int>("undone"); // edits undone by the key
    QTest::addColumn<QString>("effect");

    QTest::newRow("Alt+F opens the File menu")
        << QKeySequence(Qt::ALT | Qt::Key_F) << 0 << u"menu File"_s;
    // No command of the window is on Ctrl+Z: the source view's own undo, one step of it.
    QTest::newRow("Ctrl+Z undoes one edit") << QKeySequence(Qt::CTRL | Qt::Key_Z) << 1 << QString();
    QTest::newRow("Escape leaves the window open")
        << QKeySequence(Qt::Key_Escape) << 0 << QString();
    // Keys the window's menus gain need a row here.
    FrmViewTree window(Session::languages());
    // Every shortcut on the window's actions gets a row with undone -1. Such a row fails
    // keysInSourceView until it is given the key's real effects.
    for (const QString &key : kvn::testing::actionShortcuts(&window))
        QTest::newRow(qPrintable(key)) << QKeySequence(key) << -1 << QString();
}

void TestFrmViewTree::keysInSourceView()
{
    QFETCH(QKeySequence, key);
    QFETCH(int, undone);
    QFETCH(QString, effect);
    QVERIFY2(undone >= 0, "a shortcut of the window without its row of effects");

    Session s;
    // The window must be active for the key to reach the focused editor.
    QVERIFY(QTest::qWaitForWindowActive(&s.window));
    s.tabs->setCurrentIndex(2);
    const QString opened = s.code->Text();
    const QStringList texts{opened, u"<!-- one -->"_s + opened,
                            u"<!-- one --><!-- two -->"_s + opened};
    // Each comment goes in at the start of the <?xml declaration; texts[n] is the text after n of
    // the two edits.
    for (const QString &edit : {u"<!-- one -->"_s, u"<!-- two -->"_s}) {
        s.code->setSelStart(int(s.code->Text().indexOf(u"<?xml"_s)));
        s.code->replaceSelection(edit);
    }
    QCOMPARE(s.code->Text(), texts.at(2));
    s.code->setFocus();
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus && s.code->isAncestorOf(focus));
    // Only the first key of the sequence is sent, to the widget that has focus inside the editor.
    QTest::keyClick(focus, key[0].key(), key[0].keyboardModifiers());

    QStringList effects;
    // An open menu is recorded as "menu" plus its title without the mnemonic &, then closed so it
    // does not stay open.
    if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
        effects << u"menu "_s + menu->title().remove(u'&');
        menu->close();
    }
    if (!s.window.isVisible())
        effects << u"closed"_s;
    QCOMPARE(effects.join(u", "_s), effect);
    // undone 1 expects texts[1], one edit fewer; undone 0 expects both edits to remain.
    QCOMPARE(s.code->Text(), texts.at(2 - undone));
}

namespace {

// Counts the marker events it is sent.
class MarkerReceiver : public QObject
{
public:
    // The first event type free for applications.
    static constexpr QEvent::Type Marker = QEvent::User;
    int delivered = 0;

protected:
    // Counts marker events and hands every other event to QObject.
    bool event(QEvent *event) override
    {
        if (event->type() != Marker)
            return QObject::event(event);
        ++delivered;
        return true;
    }
};

} // namespace

void TestFrmViewTree::caretLineMovesWithoutRunningEvents()
{
    // An event waiting when the source view is edited must still wait when the edit returns:
    // the window runs no events from inside the view's notifications.
    Session s("<a>\n  <b/>\n  <c/>\n</a>\n"_ba);
    s.tabs->setCurrentIndex(2);
    // The focus proxy is the widget that takes the editor's key presses.
    QWidget *editor = s.code->focusProxy();
    // Four kinds of edit, each of which moves the caret to another line.
    const struct
    {
        const char *name;
        std::function<void()> edit;
    } edits[] = {
        {"caret moved", [&] { s.code->setSelStart(int(s.code->Text().indexOf(u"<c/>"_s))); }},
        {"key typed", [&] { QTest::keyClick(editor, Qt::Key_Return); }},
        {"selection replaced",
         [&] {
             s.code->setSelStart(int(s.code->Text().indexOf(u"<b/>"_s)));
             s.code->setSelLength(4);
             s.code->replaceSelection(u"<b>\n</b>"_s);
         }},
        {"text replaced", [&] { s.code->setText(u"<z/>"_s); }},
    };
    for (const auto &step : edits) {
        MarkerReceiver receiver;
        // Posted, not sent: it is delivered only when something runs the event loop.
        QCoreApplication::postEvent(&receiver, new QEvent(MarkerReceiver::Marker));
        const int before = s.code->HighlightedLine();
        step.edit();
        // Still undelivered, so the edit returned without running events.
        QVERIFY2(receiver.delivered == 0, step.name);
        // The edit moved the caret to another line, and the mark is there already.
        const int line = s.code->GetSel(true).startLine;
        QVERIFY2(line != before, step.name);
        QVERIFY2(s.code->HighlightedLine() == line, step.name);
        // Delivered now, exactly once, which shows it was waiting all along.
        QCoreApplication::sendPostedEvents(&receiver, MarkerReceiver::Marker);
        QVERIFY2(receiver.delivered == 1, step.name);
    }
}

void TestFrmViewTree::sourceSurvivesEditsUnderLoad()
{
    // Events run from inside the source view's own notifications crashed its painting now and
    // then, more often on a busy machine: replace and type a few hundred times, letting the
    // window paint in between, while a second thread keeps a core busy.
    QTest::failOnWarning(QRegularExpression(u"Recursive repaint"_s));
    Session s;
    s.tabs->setCurrentIndex(2);
    QVERIFY(QTest::qWaitForWindowExposed(&s.window));
    QWidget *editor = s.code->focusProxy();
    // Relaxed order is enough: the flag only has to be seen eventually, and join() orders
    // everything after it.
    std::atomic<bool> stop = false;
    std::atomic<quint64> spun = 0;
    std::thread busy([&stop, &spun] {
        quint64 spin = 1;
        while (!stop.load(std::memory_order_relaxed))
            spin = spin * 6364136223846793005ULL + 1442695040888963407ULL;
        spun = spin; // kept, so the loop is not optimised away
    });
    // Stops and joins the thread on every way out, including a failed QCOMPARE that returns early;
    // a std::thread destroyed while still joinable ends the program.
    const auto stopBusy = qScopeGuard([&] {
        stop = true;
        busy.join();
    });

    for (int round = 0; round < 300; ++round) {
        // The text of round 299 is the one the final comparison starts from.
        const QString text = u"<r n=\"%1\">\n  <a/>\n  <b/>\n</r>\n"_s.arg(round);
        s.code->setText(text);
        s.code->setSelStart(int(text.indexOf(u"<b/>"_s)));
        // Types <t/> just before <b/>.
        QTest::keyClicks(editor, u"<t/>"_s);
        s.code->setSelStart(int(s.code->Text().indexOf(u"<a/>"_s)));
        s.code->setSelLength(4);
        // Replaces <a/> with a three-line element, then the Down key moves the caret once more.
        s.code->replaceSelection(u"<a>\n    x\n  </a>"_s);
        QTest::keyClick(editor, Qt::Key_Down);
        // Every tenth round waits 5 ms so that timers and paints can run between edits.
        QTest::qWait(round % 10 == 0 ? 5 : 0); // paints, timers and the rest in between
    }
    // The last round's text, with <t/> typed before <b/> and <a/> grown to three lines.
    QCOMPARE(s.code->Text(), u"<r n=\"299\">\n  <a>\n    x\n  </a>\n  <t/><b/>\n</r>\n"_s);
    QCOMPARE(s.code->HighlightedLine(), s.code->GetSel(true).startLine);
    QVERIFY(s.window.isVisible());
}

int main(int argc, char **argv)
{
    // As a host that shows web pages must.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The shared-context attribute has to be set before the application object exists, which is
    // why it comes first.
    QApplication app(argc, argv);
    TestFrmViewTree test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_frmviewtree.moc"
