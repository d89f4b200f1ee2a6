/*
 * Tests the save-code dialog, which shows the library's languages and categories as a tree and
 * copies a code file into the chosen category under a typed name. init writes a library (Java with
 * Io, Net and a loose file, and an empty C++) and a host.tmp code file with one CRLF line, then
 * opens the dialog on that file with no queued answers. Tests click tree items by key through
 * clickKeys, type a name, press Save, and then check the prompts, the dialog's result and the
 * bytes on disk. The last two tests go through cCodeLibrary::SaveCode, which shows its own dialog
 * modally, so they act on that dialog from a zero-delay timer that runs inside its event loop.
 */
#include "libraryfixture.h"
#include "promptlog.h"

#include "ccodelibrary.h"
#include "frmsavecode.h"

#include "kvnitemroles.h"
#include "kvnsmallfs.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

using namespace codelibrary;
using namespace Qt::StringLiterals;

namespace {

// Walks every item in tree order and returns the first one whose key role matches, or null when
// none does.
QTreeWidgetItem *itemByKey(QTreeWidget *tree, const QString &key)
{
    QTreeWidgetItemIterator it(tree);
    for (; *it; ++it) {
        if ((*it)->data(0, kvn::ItemKeyRole).toString() == key)
            return *it;
    }
    return nullptr;
}

// Tree keys as the dialog should show them, "root" for the root.
void clickKeys(FrmSaveCode *dialog, const QStringList &keys)
{
    // Clicks are sent as itemClicked signals rather than mouse events, so items need not be
    // visible; a missing key records a failure naming that key.
    for (const QString &key : keys) {
        QTreeWidgetItem *item = itemByKey(dialog->tree(), key);
        QVERIFY2(item, qPrintable(key));
        Q_EMIT dialog->tree()->itemClicked(item, 0);
    }
}

} // namespace

class TestFrmSaveCode : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { kvn::Prompt::useScripted(); }
    void init();
    void cleanup();

    void treeOfLanguagesAndCategories();
    void clickingShowsPlaceAndFiles();
    void refusals_data();
    void refusals();
    void savesIntoCategory_data();
    void savesIntoCategory();
    void failedCopyShowsErrorAndKeepsSnippet();
    void saveCodeDeletesTemporaryFile_data();
    void saveCodeDeletesTemporaryFile();
    void fullDiskKeepsSnippetAndCallersFile();

private:
    std::unique_ptr<LibraryFixture> m_library;
    std::unique_ptr<FrmSaveCode> m_dialog;
    // The file the dialog saves from, written with a CRLF line so that a byte-exact copy can be
    // checked after saving.
    QString m_codeFile;
};

void TestFrmSaveCode::init()
{
    m_library = std::make_unique<LibraryFixture>();
    m_library->addFile(u"Java/Io/read.java"_s, "old read");
    m_library->addFile(u"Java/Net/get.java"_s);
    m_library->addFile(u"Java/loose.txt"_s);
    m_library->addFolder(u"C++"_s);
    m_codeFile = m_library->folder() + u"host.tmp"_s;
    QFile code(m_codeFile);
    QVERIFY(code.open(QIODevice::WriteOnly));
    code.write("int main() {}\r\n");
    code.close();
    m_dialog = std::make_unique<FrmSaveCode>();
    m_dialog->setCodeFile(m_codeFile);
    // Each test starts with no queued replies; tests that expect a question queue their own.
    answerWith({});
}

void TestFrmSaveCode::cleanup()
{
    m_dialog.reset();
    m_library.reset();
}

void TestFrmSaveCode::treeOfLanguagesAndCategories()
{
    QCOMPARE(m_dialog->windowTitle(), u"Save Code File As..."_s);
    QStringList items;
    QTreeWidgetItemIterator it(m_dialog->tree());
    for (; *it; ++it)
        items << (*it)->data(0, kvn::ItemKeyRole).toString() + u'|' + (*it)->text(0) + u'|' +
                     (*it)->data(0, kvn::ItemImageRole).toString();
    // The image index differs by level, 2 for the root, 1 for languages and 3 for categories;
    // loose.txt is a file and gets no tree item.
    QCOMPARE(items, QStringList({u"root|Console Root|2"_s, u"C++|C++|1"_s, u"Java|Java|1"_s,
                                 u"JavaIo|Io|3"_s, u"JavaNet|Net|3"_s}));
    // The root starts expanded, so the languages are visible at once.
    QVERIFY(m_dialog->tree()->topLevelItem(0)->isExpanded());
}

void TestFrmSaveCode::clickingShowsPlaceAndFiles()
{
    clickKeys(m_dialog.get(), {u"JavaIo"_s});
    // The location reads /language/category for a clicked category.
    QCOMPARE(m_dialog->location(), u"/Java/Io"_s);
    QCOMPARE(m_dialog->fileList()->topLevelItemCount(), 1);
    QTreeWidgetItem *file = m_dialog->fileList()->topLevelItem(0);
    QCOMPARE(file->text(0), u"read.java"_s);
    // Snippet files in the file list carry image index 4.
    QCOMPARE(file->data(0, kvn::ItemImageRole).toInt(), 4);
    // Clicking a file copies its name into the name field, which is how an existing snippet is
    // chosen for overwriting.
    Q_EMIT m_dialog->fileList()->itemClicked(file, 0);
    QCOMPARE(m_dialog->nameField()->text(), u"read.java"_s);

    // Clicking a language lists the files lying directly in it, here loose.txt, even though saving
    // there is refused.
    clickKeys(m_dialog.get(), {u"Java"_s});
    QCOMPARE(m_dialog->location(), u"/Java"_s);
    QCOMPARE(m_dialog->fileList()->topLevelItem(0)->text(0), u"loose.txt"_s);
}

void TestFrmSaveCode::refusals_data()
{
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("prompt");

    const QString invalid = u"critical|No Filename Found.|Invalid FileName."_s;
    const QString noLocation =
        u"information|Unable to Save|Please select a Location wherein the new code file will be "
        "saved."_s;
    // Every row ends with exactly one refusal prompt and the dialog still open; an empty name gets
    // its own message, separate from the NameCheck rejection.
    QTest::newRow("no name") << QStringList{u"JavaIo"_s} << QString()
                             << u"critical|No Filename Found.|Please Type a Valid Name."_s;
    QTest::newRow("question mark") << QStringList{u"JavaIo"_s} << u"what?.java"_s << invalid;
    QTest::newRow("slash") << QStringList{u"JavaIo"_s} << u"../../x.java"_s << invalid;
    QTest::newRow("dot dot") << QStringList{u"JavaIo"_s} << u".."_s << invalid;
    // Only a category counts as a location, and the last click decides: with nothing clicked or
    // the root clicked last there is no location, while a language clicked last gets a message
    // asking for a folder.
    QTest::newRow("nothing clicked") << QStringList() << u"a.java"_s << noLocation;
    QTest::newRow("root clicked last")
        << QStringList{u"JavaIo"_s, u"root"_s} << u"a.java"_s << noLocation;
    QTest::newRow("language clicked last")
        << QStringList{u"JavaIo"_s, u"Java"_s} << u"a.java"_s
        << u"information|Unable to Save|Please select a Folder Location wherein the new code "
           "file will be saved."_s;
}

void TestFrmSaveCode::refusals()
{
    QFETCH(QStringList, clicks);
    QFETCH(QString, name);
    QFETCH(QString, prompt);

    clickKeys(m_dialog.get(), clicks);
    m_dialog->nameField()->setText(name);
    m_dialog->findChild<QPushButton *>(u"lvSave"_s)->click();
    QCOMPARE(promptLog(), QStringList{prompt});
    // 0 is QDialog::Rejected, the result value before any accept, so the dialog has not closed.
    QCOMPARE(m_dialog->result(), 0); // still open
    // read.java is still the only file in Io, and the ../../x.java row wrote no x.java into the
    // fixture's folder.
    QCOMPARE(LibraryStore::GetFiles(m_library->root() + u"Java/Io"_s), QStringList{u"read.java"_s});
    QVERIFY(!QFileInfo::exists(m_library->folder() + u"x.java"_s));
}

void TestFrmSaveCode::savesIntoCategory_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("prompts");
    QTest::addColumn<QByteArray>("content");

    // The overwrite question names the file, and its full text ends with Replace Existing file?,
    // which is checked below.
    const QString found = u"question|File Found|The File 'read.java' Already Exists in the "
                          "library."_s;
    // A new name adds a file with no question; Yes replaces read.java with the code file's bytes,
    // and No keeps "old read" while the dialog still closes Accepted.
    QTest::newRow("new name") << u"main.cpp.txt"_s << QString() << QStringList()
                              << QByteArray("int main() {}\r\n");
    QTest::newRow("existing, replaced")
        << u"read.java"_s << u"Yes"_s << QStringList{found} << QByteArray("int main() {}\r\n");
    QTest::newRow("existing, kept")
        << u"read.java"_s << u"No"_s << QStringList{found} << QByteArray("old read");
}

void TestFrmSaveCode::savesIntoCategory()
{
    QFETCH(QString, name);
    QFETCH(QString, answer);
    QFETCH(QStringList, prompts);
    QFETCH(QByteArray, content);

    clickKeys(m_dialog.get(), {u"JavaIo"_s});
    m_dialog->nameField()->setText(name);
    // A reply is queued only for rows that expect the overwrite question.
    answerWith(answer.isEmpty() ? QStringList() : QStringList{answer});
    // Enter in the name field saves as the button does: Save is the shown dialog's default.
    m_dialog->show();
    QTest::keyClick(m_dialog->nameField(), Qt::Key_Return);
    QCOMPARE(promptLog(), prompts);
    if (!prompts.isEmpty())
        QVERIFY(kvn::Prompt::history().first().text.endsWith(u"\nReplace Existing file?"_s));
    QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
    QCOMPARE(m_library->read(u"Java/Io/"_s + name), content);
    // Nothing but the snippets is left in the category: no temporary copy.
    QCOMPARE(LibraryStore::GetFiles(m_library->root() + u"Java/Io"_s).size(),
             name == u"read.java"_s ? 1 : 2);
}

void TestFrmSaveCode::failedCopyShowsErrorAndKeepsSnippet()
{
    // Deleting the code file first makes the copy fail after the overwrite has been confirmed.
    QVERIFY(QFile::remove(m_codeFile));
    clickKeys(m_dialog.get(), {u"JavaIo"_s});
    m_dialog->nameField()->setText(u"read.java"_s);
    answerWith({u"Yes"_s});
    m_dialog->findChild<QPushButton *>(u"lvSave"_s)->click();
    const QList<kvn::PromptRecord> prompts = kvn::Prompt::history();
    // There are two prompts: the overwrite question, then the error with a single OK button.
    QCOMPARE(prompts.size(), 2);
    QCOMPARE(prompts.last().icon, u"critical"_s);
    QCOMPARE(prompts.last().buttons, u"OK"_s);
    // The error names the target path and gives the system's reason, which comes from the missing
    // source.
    QCOMPARE(prompts.last().text,
             u"Cannot save the code file as %1: No such file or directory"_s.arg(
                 m_library->root() + u"Java/Io/read.java"_s));
    // The dialog still closes Accepted, so saveFailed is what tells a failed save from a good one.
    QVERIFY(m_dialog->saveFailed());
    // The existing snippet keeps its old bytes.
    QCOMPARE(m_library->read(u"Java/Io/read.java"_s), QByteArray("old read"));
    QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
}

void TestFrmSaveCode::saveCodeDeletesTemporaryFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<bool>("saved");

    // Whatever the outcome, SaveCode deletes the code file it was given; only the saved row leaves
    // new.cpp in Net.
    QTest::newRow("saved") << u"new.cpp"_s << false << true;
    QTest::newRow("cancelled") << u"new.cpp"_s << true << false;
    QTest::newRow("refused, then cancelled") << u"bad?.cpp"_s << true << false;
}

void TestFrmSaveCode::saveCodeDeletesTemporaryFile()
{
    QFETCH(QString, name);
    QFETCH(bool, cancel);
    QFETCH(bool, saved);

    // The fixture's dialog is dropped, so the only save dialog left is the one SaveCode opens.
    m_dialog.reset();
    cCodeLibrary library;
    bool acted = false;
    // SaveCode shows the dialog modally; act on it from inside its event loop.
    QTimer::singleShot(0, this, [&] {
        // Finds the visible top-level widget named frmSaveCode; if none is up yet, the lambda
        // returns early, acted stays false and the test fails.
        FrmSaveCode *dialog = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() == u"frmSaveCode"_s && w->isVisible())
                dialog = qobject_cast<FrmSaveCode *>(w);
        }
        if (!dialog)
            return;
        acted = true;
        clickKeys(dialog, {u"JavaNet"_s});
        dialog->nameField()->setText(name);
        // Save is pressed on the saved row and on the bad-name row; on the bad-name row it is
        // refused, the dialog stays open, and Cancel then closes it.
        if (!cancel || name.contains(u'?'))
            dialog->findChild<QPushButton *>(u"lvSave"_s)->click();
        if (cancel)
            dialog->findChild<QPushButton *>(u"lvCancel"_s)->click();
    });
    // Returns only when the modal dialog closes, by which time the timer's lambda has run inside
    // the dialog's loop.
    library.SaveCode(m_codeFile);
    QVERIFY(acted);
    // The code file is gone in every row, including the cancelled ones.
    QVERIFY(!QFileInfo::exists(m_codeFile));
    QCOMPARE(m_library->exists(u"Java/Net/"_s + name), saved);
    if (saved)
        QCOMPARE(m_library->read(u"Java/Net/"_s + name), QByteArray("int main() {}\r\n"));
}

// SaveCode over a snippet on a disk with no room left: the snippet stays as it was with nothing
// beside it, the user is told why, and the caller's file, the only copy of the code, is kept.
void TestFrmSaveCode::fullDiskKeepsSnippetAndCallersFile()
{
    // fs is a small filesystem whose free space fill() uses up, so that writing the new copy over
    // get.java runs out of room.
    KVN_REQUIRE_SMALL_FS(fs);
    m_dialog.reset();
    // The library is moved into that filesystem; the root is DATA below the stored path, which is
    // where the category is made.
    LibraryStore::setDataPath(fs.path(u"library"_s) + u"/"_s);
    const QString category = fs.path(u"library/DATA/Java/Net"_s);
    QVERIFY(QDir().mkpath(category));
    const QString snippet = category + u"/get.java"_s;
    {
        QFile file(snippet);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The old 7-byte snippet is written before the disk is filled.
        QCOMPARE(file.write("old get"), 7);
    }
    // Uses up the remaining space, so the copy over the snippet cannot be written.
    QVERIFY(fs.fill());

    cCodeLibrary library;
    bool acted = false;
    QTimer::singleShot(0, this, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            // Any visible FrmSaveCode counts here, found by type rather than by object name.
            auto *dialog = qobject_cast<FrmSaveCode *>(w);
            if (!dialog || !dialog->isVisible())
                continue;
            acted = true;
            clickKeys(dialog, {u"JavaNet"_s});
            dialog->nameField()->setText(u"get.java"_s);
            // Yes answers the question about overwriting the existing get.java.
            answerWith({u"Yes"_s});
            dialog->findChild<QPushButton *>(u"lvSave"_s)->click();
        }
    });
    // The warning that the caller's file is kept is declared as expected; QTest fails the test if
    // the warning never arrives.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"caller's file .*host.tmp is kept"_s));
    library.SaveCode(m_codeFile);
    QVERIFY(acted);
    const kvn::PromptRecord said = kvn::Prompt::history().constLast();
    QCOMPARE(said.icon, u"critical"_s);
    // The error carries the system's text for ENOSPC.
    QCOMPARE(said.text,
             u"Cannot save the code file as %1: %2"_s.arg(snippet, qt_error_string(ENOSPC)));
    QFile file(snippet);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("old get"));
    // Hidden entries are listed too, so any partial copy left beside the snippet would show up
    // here.
    QCOMPARE(QDir(category).entryList(QDir::Files | QDir::Hidden), QStringList{u"get.java"_s});
    QFile code(m_codeFile);
    QVERIFY(code.open(QIODevice::ReadOnly));
    // The caller's file survives with its CRLF bytes, unlike the other SaveCode runs, where it is
    // deleted.
    QCOMPARE(code.readAll(), QByteArray("int main() {}\r\n"));
}

QTEST_MAIN(TestFrmSaveCode)
#include "tst_frmsavecode.moc"
