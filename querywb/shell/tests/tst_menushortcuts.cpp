// The menu shortcuts, typed with the focus in a sheet's SQL editor, run the menu commands and
// nothing of the editor's own.
#include "frmmain.h"
#include "frmquery.h"
#include "tavolosettings.h"

#include "kvncodeeditor.h"
#include "kvnprompt.h"
#include "kvnwindowkeys.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace tavolo;

namespace {

// The text the editor holds before each key: loaded, then two edits, so that one undo step is
// told apart from two.
const QString Loaded = QStringLiteral("SELECT a\nFROM t");
// Edited is Loaded with ", b" inserted after "SELECT a" and "\nWHERE b > 2" appended. It is 30
// characters long, so Ctrl+A gives "0+30", and start 12 with length 6 selects "FROM t".
const QString Edited = QStringLiteral("SELECT a, b\nFROM t\nWHERE b > 2");

// One table row per key: where the selection sits before the key, and the text, selection and side
// effects expected after it.
struct Row
{
    const char *name;
    QKeyCombination key;
    int selStart; // selection before the key
    int selLength;
    const char *text;      // the text after the key; nullptr: unchanged
    const char *selection; // "START+LENGTH" after the key; nullptr: not checked
    // Compared with the effects keyInEditor gathers, joined by ", " in its fixed order; an empty
    // string means nothing else happened.
    const char *effect;    // what else happened, as effects() tells it
};

// clang-format off
const Row Rows[] = {
    {"Ctrl+N adds a sheet", Qt::CTRL | Qt::Key_N, 0, 0, nullptr, nullptr, "sheets 3"},
    {"Ctrl+D removes the sheet, duplicates nothing", Qt::CTRL | Qt::Key_D, 12, 6, nullptr, nullptr,
     "sheets 1"},
    {"Ctrl+O asks for a file", Qt::CTRL | Qt::Key_O, 0, 0, nullptr, nullptr,
     "prompt open Open File ..."},
    {"Ctrl+G asks where to save", Qt::CTRL | Qt::Key_G, 0, 0, nullptr, nullptr,
     "prompt save Guardar como ..."},
    {"Ctrl+P asks for a printer", Qt::CTRL | Qt::Key_P, 0, 0, nullptr, nullptr,
     "prompt printer Print"},
    {"Ctrl+T asks for a line, transposes nothing", Qt::CTRL | Qt::Key_T, 12, 0, nullptr, nullptr,
     "prompt input Go To Line"},
    {"Ctrl+F opens Find", Qt::CTRL | Qt::Key_F, 0, 0, nullptr, nullptr, "dialog Find"},
    {"Ctrl+R opens Replace", Qt::CTRL | Qt::Key_R, 0, 0, nullptr, nullptr, "dialog Replace"},
    {"F3 finds the next match", QKeyCombination(Qt::Key_F3), 0, 0, nullptr, "10+1", ""},
    {"Shift+F3 finds the previous match", Qt::SHIFT | Qt::Key_F3, 30, 0, nullptr, "25+1", ""},
    {"F5 runs the query", QKeyCombination(Qt::Key_F5), 0, 0, nullptr, nullptr,
     "prompt critical You must connect a DataSource., run"},
    {"Alt+X runs the text as a script", Qt::ALT | Qt::Key_X, 0, 0, nullptr, nullptr,
     "prompt critical You must connect a DataSource."},
    {"Ctrl+Return runs the statement, breaks no line", Qt::CTRL | Qt::Key_Return, 12, 0, nullptr,
     nullptr, "prompt critical You must connect a DataSource."},
    {"Ctrl+Shift+E explains, and says what is missing", Qt::CTRL | Qt::SHIFT | Qt::Key_E, 12, 0,
     nullptr, nullptr, "prompt critical You must connect a DataSource."},
    // The sheet frame's own Close.
    {"Ctrl+W closes the sheet", Qt::CTRL | Qt::Key_W, 0, 0, nullptr, nullptr, "sheets 1"},
    {"Ctrl+F4 closes the sheet", Qt::CTRL | Qt::Key_F4, 0, 0, nullptr, nullptr, "sheets 1"},
    {"Ctrl+Z undoes one edit", Qt::CTRL | Qt::Key_Z, 0, 0, "SELECT a, b\nFROM t", nullptr, ""},
    {"Ctrl+X cuts once", Qt::CTRL | Qt::Key_X, 12, 6, "SELECT a, b\n\nWHERE b > 2", "12+0",
     "clipboard FROM t"},
    {"Ctrl+C copies", Qt::CTRL | Qt::Key_C, 12, 6, nullptr, "12+6", "clipboard FROM t"},
    {"Ctrl+V pastes once", Qt::CTRL | Qt::Key_V, 0, 0, "PastedSELECT a, b\nFROM t\nWHERE b > 2",
     "6+0", ""},
    {"Del deletes one character", QKeyCombination(Qt::Key_Delete), 0, 0,
     "ELECT a, b\nFROM t\nWHERE b > 2", "0+0", ""},
    {"Ctrl+A selects all", Qt::CTRL | Qt::Key_A, 12, 0, nullptr, "0+30", ""},
};
// clang-format on

QString keyName(QKeyCombination key)
{
    // The portable form is platform independent, so a row's key can be matched as text against the
    // list in everyShortcutHasARow.
    return QKeySequence(key).toString(QKeySequence::PortableText);
}

} // namespace

class tst_MenuShortcuts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void keyInEditor_data();
    void keyInEditor();
    void editKeysInHistoryView();
    void everyShortcutHasARow();

private:
    int openSheets() const;
    // A fresh temporary directory per test, made the home through TAVOLO_HOME so that no settings
    // carry over between tests.
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<FrmMain> m_main;
};

// Order matters: the home and the default settings come before readStartupSettings, and the window
// is built only after that; waiting until it is active lets the typed keys reach it.
void tst_MenuShortcuts::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    qputenv("TAVOLO_HOME", m_home->path().toLocal8Bit());
    settings() = Settings();
    kvn::Prompt::useScripted();
    // Each test starts from an empty prompt history, which keyInEditor reads back as effects.
    kvn::Prompt::clearHistory();
    readStartupSettings(settings());
    m_main = std::make_unique<FrmMain>();
    m_main->show();
    m_main->load();
    QVERIFY(QTest::qWaitForWindowActive(m_main.get()));
}

void tst_MenuShortcuts::cleanup()
{
    m_main->setQuitting(); // closing the fixture is no exit
    // Destroying the window lets each row start again from a single sheet.
    m_main.reset();
}

// Hidden subwindows are left out, so a sheet that was closed but is only hidden does not count.
int tst_MenuShortcuts::openSheets() const
{
    int count = 0;
    for (QMdiSubWindow *sub : m_main->mdiArea()->subWindowList())
        count += sub->isHidden() ? 0 : 1;
    return count;
}

void tst_MenuShortcuts::keyInEditor_data()
{
    QTest::addColumn<int>("row");
    for (int i = 0; i < int(std::size(Rows)); ++i)
        QTest::newRow(Rows[i].name) << i;
}

void tst_MenuShortcuts::keyInEditor()
{
    QFETCH(int, row);
    const Row &r = Rows[row];

    // A second sheet first, so that Ctrl+N (three), Ctrl+D, Ctrl+W and Ctrl+F4 (one) all differ
    // from two.
    m_main->button(QStringLiteral("cmdNuevo"))->trigger();
    QCOMPARE(openSheets(), 2);
    FrmQuery *sheet = m_main->activeSheet();
    QVERIFY(sheet);
    // QPointer becomes null when the key closes the sheet and destroys its editor; the checks
    // below test it before use.
    QPointer<kvn::CodeEditor> editor = sheet->editor();
    editor->loadText(Loaded);
    editor->setSelStart(8);
    // Two separate edits, so Ctrl+Z undoing only the last one leaves "SELECT a, b\nFROM t".
    editor->replaceSelection(QStringLiteral(", b"));
    // Edited's index of "\nWHERE" is 18, the end of the text after the first edit, so the second
    // edit appends.
    editor->setSelStart(int(Edited.indexOf(QLatin1String("\nWHERE"))));
    editor->replaceSelection(QStringLiteral("\nWHERE b > 2"));
    QCOMPARE(editor->Text(), Edited);
    // Searching "b" forward from 0 meets index 10, F3's "10+1"; backward from 30 it meets 25,
    // Shift+F3's "25+1".
    editor->find(QStringLiteral("b"), true, false, false); // what F3 looks for
    editor->setSelStart(r.selStart);
    editor->setSelLength(r.selLength);
    // A marker text, so a copy or a cut shows up as a change and Ctrl+V has known text to insert.
    QApplication::clipboard()->setText(QStringLiteral("Pasted"));
    QSignalSpy runs(sheet, &FrmQuery::runRequested);
    // Cleared again so that prompts raised during setup are not counted as effects of the key.
    kvn::Prompt::clearHistory();

    editor->setFocus();
    // The key goes to the widget that really has focus, which must be the editor or one of its
    // children.
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus && editor->isAncestorOf(focus));
    QTest::keyClick(focus, r.key.key(), r.key.keyboardModifiers());

    QStringList effects;
    // Effects are gathered in the same order as the table writes them: sheets, prompts, dialog,
    // clipboard, run.
    if (openSheets() != 2)
        effects << QStringLiteral("sheets %1").arg(openSheets());
    const QList<kvn::PromptRecord> prompts = kvn::Prompt::history();
    for (const kvn::PromptRecord &prompt : prompts) {
        // Message prompts are named by their text, the others by their caption.
        effects << QStringLiteral("prompt %1 %2")
                       .arg(prompt.icon, prompt.kind == kvn::PromptRecord::Kind::Message
                                             ? prompt.text
                                             : prompt.caption);
    }
    // The find dialog is searched for in the editor's window, so only while the editor still
    // exists.
    if (editor) {
        const auto *find = editor->window()->findChild<QDialog *>(QStringLiteral("frmFind"));
        if (find && find->isVisible())
            effects << QStringLiteral("dialog ") + find->windowTitle();
    }
    if (QApplication::clipboard()->text() != QLatin1String("Pasted"))
        effects << QStringLiteral("clipboard ") + QApplication::clipboard()->text();
    if (!runs.isEmpty())
        effects << QStringLiteral("run");
    QCOMPARE(effects.join(QLatin1String(", ")), QString::fromUtf8(r.effect));

    if (!editor)
        return; // its sheet is gone
    QCOMPARE(editor->Text(), r.text ? QString::fromUtf8(r.text) : Edited);
    if (r.selection) {
        QCOMPARE(QStringLiteral("%1+%2").arg(editor->SelStart()).arg(editor->SelLength()),
                 QString::fromUtf8(r.selection));
    }
}

// The history view is an editor of the sheet too: the Edit keys typed there act there, not on the
// SQL text hidden behind the page.
void tst_MenuShortcuts::editKeysInHistoryView()
{
    FrmQuery *sheet = m_main->activeSheet();
    sheet->editor()->loadText(Edited);
    sheet->showPage(FrmQuery::PageHistory);
    kvn::CodeEditor *history = sheet->historyView();
    history->loadText(QStringLiteral("SELECT 9"));
    history->setFocus();
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus && history->isAncestorOf(focus));
    QTest::keyClick(focus, Qt::Key_Delete);
    QCOMPARE(history->Text(), QStringLiteral("ELECT 9"));
    QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(focus, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("ELECT 9"));
    QTest::keyClick(focus, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(history->Text(), QStringLiteral("SELECT 9"));
    // The SQL text behind the page is untouched by the Delete and by the undo.
    QCOMPARE(sheet->editor()->Text(), Edited);
}

// A shortcut given to a menu item, button or sheet frame later needs a row here, or its key is
// untested.
void tst_MenuShortcuts::everyShortcutHasARow()
{
    // Every row's key is struck from the list; removeAll also drops repeats, so whatever is left
    // has no row.
    QStringList missing = kvn::testing::actionShortcuts(m_main.get());
    for (const Row &r : Rows)
        missing.removeAll(keyName(r.key));
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1String(", "))));
}

QTEST_MAIN(tst_MenuShortcuts)
#include "tst_menushortcuts.moc"
