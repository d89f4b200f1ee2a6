/*
 * Drives a CodeEditor through its public interface under Qt Test and checks the results against
 * the QsciScintilla widget inside it, which it finds by object name. init() gives each test a
 * fresh, shown editor and switches prompts to a scripted backend with an empty history. Dialogs
 * then answer from queued answers and can be inspected afterwards. Data-driven pairs cover file
 * round trips of encodings and line ends, colouring of SQL and of a tag language, routing of keys
 * between window commands and the editor, and completion narrowing. windowKeysWin discards the
 * fixture's editor and builds its own window.
 */
#include "kvncodeeditor.h"
#include "kvnlanguageregistry.h"

#include "kvnprompt.h"
#include "kvnsmallfs.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QMainWindow>
#include <QMenuBar>
#include <QShortcut>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using kvn::CodeEditor;

class tst_CodeEditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void textAndSelection();
    void editingCommands();
    void gotoLineAndFind();
    void roundTrip_data();
    void roundTrip();
    void latin1TextThatNoLongerFits();
    void fullDiskKeepsFile();
    void colouring_data();
    void colouring();
    void coloursAndStylesApplied();
    void highlightedLine();
    void notifications();
    void windowKeysWin_data();
    void windowKeysWin();
    void completionNarrows_data();
    void completionNarrows();

private:
    // Returns null if the editor has no child with that object name.
    QsciScintilla *sci() const
    {
        return m_editor->findChild<QsciScintilla *>(QStringLiteral("scintilla"));
    }
    int styleAt(const QString &text, const QString &needle) const;
    std::unique_ptr<CodeEditor> m_editor;
    kvn::ScriptedPromptBackend *m_prompts = nullptr;
};

void tst_CodeEditor::init()
{
    m_prompts = kvn::Prompt::useScripted();
    kvn::Prompt::clearHistory();
    m_editor = std::make_unique<CodeEditor>();
    m_editor->resize(600, 400);
    m_editor->show();
}

// Returns the style at the first occurrence of needle. QString offsets count UTF-16 characters,
// while Scintilla positions count bytes. SCI_POSITIONRELATIVE moves the given number of characters
// from position 0 to get the byte position.
int tst_CodeEditor::styleAt(const QString &text, const QString &needle) const
{
    const int chars = int(text.indexOf(needle));
    const long pos = sci()->SendScintilla(QsciScintillaBase::SCI_POSITIONRELATIVE, 0L, long(chars));
    return int(sci()->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, pos));
}

void tst_CodeEditor::textAndSelection()
{
    // The non-ASCII letters are two bytes each in Scintilla, so correct offsets here show that the
    // editor counts characters.
    m_editor->setText(QStringLiteral("año ñandú\nsecond line"));
    QCOMPARE(m_editor->Text(), QStringLiteral("año ñandú\nsecond line"));
    QCOMPARE(m_editor->LineCount(), 2);
    // Offsets count characters, not bytes.
    m_editor->setSelStart(4);
    m_editor->setSelLength(5);
    QCOMPARE(m_editor->SelText(), QStringLiteral("ñandú"));
    QCOMPARE(m_editor->SelStart(), 4);
    QCOMPARE(m_editor->SelLength(), 5);
    const CodeEditor::Range range = m_editor->GetSel(true);
    QCOMPARE(range.startLine, 0);
    // "año ñandú\n" is 10 characters, so offset 12 lies in the second line. Setting the start
    // alone collapses the selection to length 0.
    m_editor->setSelStart(12);
    QCOMPARE(m_editor->GetSel(true).startLine, 1);
    QCOMPARE(m_editor->SelLength(), 0);
}

void tst_CodeEditor::editingCommands()
{
    m_editor->setText(QStringLiteral("SELECT 1"));
    // Nothing is selected after setText(), so copying is not possible yet.
    QVERIFY(!m_editor->CanCopy());
    QVERIFY(m_editor->ExecuteCmd(CodeEditor::CmdSelectAll));
    QVERIFY(m_editor->CanCopy() && m_editor->CanCut());
    m_editor->Copy();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("SELECT 1"));
    QVERIFY(m_editor->ExecuteCmd(CodeEditor::CmdDelete));
    QCOMPARE(m_editor->Text(), QString());
    QVERIFY(m_editor->CanUndo());
    QVERIFY(m_editor->ExecuteCmd(CodeEditor::CmdUndo));
    QCOMPARE(m_editor->Text(), QStringLiteral("SELECT 1"));
    m_editor->setSelStart(8);
    QVERIFY(m_editor->CanPaste());
    m_editor->Paste();
    QCOMPARE(m_editor->Text(), QStringLiteral("SELECT 1SELECT 1"));
    // An unknown command id is refused rather than ignored.
    QVERIFY(!m_editor->ExecuteCmd(4242));
}

void tst_CodeEditor::gotoLineAndFind()
{
    m_editor->setText(QStringLiteral("one\ntwo\nthree\ntwo again"));
    // Line numbers passed to the command count from 1, while GetSel() counts lines from 0.
    m_editor->ExecuteCmd(CodeEditor::CmdGotoLine, 3);
    QCOMPARE(m_editor->GetSel(true).startLine, 2);
    m_prompts->queueAnswer(QStringLiteral("2"));
    // An argument of -1 asks for the line through the prompt, which answers "2" here.
    m_editor->ExecuteCmd(CodeEditor::CmdGotoLine, -1);
    QCOMPARE(m_editor->GetSel(true).startLine, 1);
    QCOMPARE(kvn::Prompt::history().constLast().caption, QStringLiteral("Go To Line"));
    m_prompts->queueAnswer(QStringLiteral("Cancel"));
    m_editor->ExecuteCmd(CodeEditor::CmdGotoLine, -1);
    QCOMPARE(m_editor->GetSel(true).startLine, 1); // cancelled: stays

    m_editor->setSelStart(0);
    QVERIFY(m_editor->find(QStringLiteral("two"), true, false, false));
    // "one\n" is 4 characters, so the first "two" starts at offset 4.
    QCOMPARE(m_editor->SelStart(), 4);
    m_editor->ExecuteCmd(CodeEditor::CmdFindNext);
    // "one\ntwo\nthree\n" is 4 + 4 + 6 = 14 characters, so the second "two" starts at 14.
    QCOMPARE(m_editor->SelStart(), 14);
    m_editor->ExecuteCmd(CodeEditor::CmdFindPrevious);
    QCOMPARE(m_editor->SelStart(), 4);
    QVERIFY(!m_editor->find(QStringLiteral("four"), true, false, false));
    QCOMPARE(kvn::Prompt::history().constLast().text, QStringLiteral("Cannot find \"four\"."));

    // The call returns the number of replacements. A replacement that contains the search text
    // does not make it loop.
    QCOMPARE(m_editor->replaceAll(QStringLiteral("two"), QStringLiteral("two two"), true, true), 2);
    QCOMPARE(m_editor->Text(), QStringLiteral("one\ntwo two\nthree\ntwo two again"));
    m_editor->Undo();
    QCOMPARE(m_editor->Text(), QStringLiteral("one\ntwo\nthree\ntwo again")); // one undo step

    m_editor->ExecuteCmd(CodeEditor::CmdReplace);
    auto *dialog = m_editor->window()->findChild<QDialog *>(QStringLiteral("frmFind"));
    QVERIFY(dialog && dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Replace"));
}

void tst_CodeEditor::roundTrip_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("UTF-8, CR LF") << QByteArray("SELECT 'año'\r\nFROM t\r\n")
                                  << QStringLiteral("SELECT 'año'\r\nFROM t\r\n");
    QTest::newRow("UTF-8 with BOM, LF")
        << QByteArray("\xEF\xBB\xBFx = 'ü'\n") << QStringLiteral("x = 'ü'\n");
    // The explicit length keeps the embedded NUL bytes, which would otherwise end the literal.
    QTest::newRow("UTF-16LE") << QByteArray("\xFF\xFEh\0i\0\r\0\n\0", 10)
                              << QStringLiteral("hi\r\n");
    // 0x00E9 is 'é' in big-endian UTF-16.
    QTest::newRow("UTF-16BE") << QByteArray("\xFE\xFF\0h\0\xE9", 6) << QStringLiteral("hé");
    // The lone 0xE9 byte is not valid UTF-8, so the file decodes as Latin-1. The lone '\r' is kept
    // as it is.
    QTest::newRow("Latin-1 (not UTF-8)")
        << QByteArray("caf\xE9\rna\xEFve") << QStringLiteral("café\rnaïve");
    QTest::newRow("mixed line ends")
        << QByteArray("a\r\nb\nc\rd") << QStringLiteral("a\r\nb\nc\rd");
    // Empty input decodes as BOM-less UTF-8, so the saved file is empty too.
    QTest::newRow("empty") << QByteArray() << QString();
}

void tst_CodeEditor::roundTrip()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.txt"));
    const QString out = dir.filePath(QStringLiteral("out.txt"));
    QFile f(in);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    QVERIFY(m_editor->OpenFile(in));
    QCOMPARE(m_editor->Text(), text);
    // Opening a file leaves no undo step.
    QVERIFY(!m_editor->CanUndo());
    QVERIFY(m_editor->SaveFile(out, true));
    QFile g(out);
    QVERIFY(g.open(QIODevice::ReadOnly));
    // Byte-for-byte equality shows that the encoding, the mark and every line end were kept.
    QCOMPARE(g.readAll(), bytes);
}

void tst_CodeEditor::latin1TextThatNoLongerFits()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("l1.txt"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("caf\xE9");
    f.close();
    QVERIFY(m_editor->OpenFile(path));
    // '€' does not fit Latin-1, so the save switches the file to UTF-8 instead of losing the
    // character.
    m_editor->setText(m_editor->Text() + QStringLiteral(" 5€"));
    QVERIFY(m_editor->SaveFile(path));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(f.readAll()), QStringLiteral("café 5€")); // nothing lost
    // Opening a missing file fails and leaves an error message.
    QVERIFY(!m_editor->OpenFile(dir.filePath(QStringLiteral("missing.txt"))));
    QVERIFY(!m_editor->errorString().isEmpty());
}

void tst_CodeEditor::fullDiskKeepsFile()
{
    KVN_REQUIRE_SMALL_FS(fs);
    const QString path = fs.path(QStringLiteral("code.js"));
    const QByteArray before("var earlier = 1;\n");
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(before), before.size());
    }
    QVERIFY(m_editor->OpenFile(path));
    m_editor->setText(QStringLiteral("var later = 2;\n"));
    // Once fs.fill() succeeds, the save must fail with ENOSPC, the file must keep its earlier
    // bytes, and no other file may appear beside ".filler".
    QVERIFY(fs.fill());
    QVERIFY(!m_editor->SaveFile(path));
    QCOMPARE(m_editor->errorString(), qt_error_string(ENOSPC));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
    QCOMPARE(QDir(fs.path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{QStringLiteral(".filler"), QStringLiteral("code.js")}));
}

void tst_CodeEditor::colouring_data()
{
    QTest::addColumn<bool>("tags");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("needle");
    QTest::addColumn<int>("style");

    // The text covers a lower- and an upper-case keyword, a number, a line comment, a block
    // comment over two lines, a string with a doubled quote, an operator, the terminator, and the
    // scope keywords.
    const QString sql = QStringLiteral(
        "select a, 12 -- note\nFROM t /* a\nblock */ WHERE x = 'it''s' ;\nbegin end");
    QTest::newRow("keyword, any case")
        << false << sql << "select" << int(CodeEditor::StyleKeywords);
    QTest::newRow("upper-case keyword") << false << sql << "FROM" << int(CodeEditor::StyleKeywords);
    QTest::newRow("name") << false << sql << "a," << int(CodeEditor::StyleText);
    QTest::newRow("number") << false << sql << "12" << int(CodeEditor::StyleNumbers);
    QTest::newRow("line comment") << false << sql << "note" << int(CodeEditor::StyleComments);
    QTest::newRow("block comment over lines")
        << false << sql << "block" << int(CodeEditor::StyleComments);
    QTest::newRow("after the block comment")
        << false << sql << "WHERE" << int(CodeEditor::StyleKeywords);
    QTest::newRow("string") << false << sql << "it" << int(CodeEditor::StyleStrings);
    QTest::newRow("operator") << false << sql << "=" << int(CodeEditor::StyleOperators);
    // The terminator is styled as an operator.
    QTest::newRow("terminator") << false << sql << ";" << int(CodeEditor::StyleOperators);
    QTest::newRow("scope keyword") << false << sql << "end" << int(CodeEditor::StyleScopeKeywords);

    // The row checks the element and attribute names listed in the definition, a quoted value,
    // text, an entity, and a markup comment.
    const QString html = QStringLiteral("<p class=\"x\">Fish &amp; chips<!-- c --></p>");
    QTest::newRow("tag element") << true << html << "<p" << int(CodeEditor::StyleTagElementNames);
    QTest::newRow("tag attribute")
        << true << html << "class" << int(CodeEditor::StyleTagAttributeNames);
    QTest::newRow("attribute value") << true << html << "\"x\"" << int(CodeEditor::StyleStrings);
    QTest::newRow("tag text") << true << html << "Fish" << int(CodeEditor::StyleTagText);
    QTest::newRow("entity") << true << html << "&amp;" << int(CodeEditor::StyleTagEntities);
    QTest::newRow("comment in markup") << true << html << " c " << int(CodeEditor::StyleComments);
    QTest::newRow("closing tag") << true << html << "</p" << int(CodeEditor::StyleTagElementNames);
}

void tst_CodeEditor::colouring()
{
    QFETCH(bool, tags);
    QFETCH(QString, text);
    QFETCH(QString, needle);
    QFETCH(int, style);
    // Each tag row registers TestHTML again, which replaces the earlier definition.
    if (tags) {
        kvn::LanguageDefinition html;
        html.Style = kvn::LanguageDefinition::TagLanguage;
        html.MultiLineComments1 = QStringLiteral("<!--\n-->");
        html.StringDelims = QStringLiteral("\"\n'");
        html.TagElementNames = QStringLiteral("p\na");
        html.TagAttributeNames = QStringLiteral("class\nhref");
        kvn::LanguageRegistry::registerLanguage(QStringLiteral("TestHTML"), html);
        m_editor->setLanguage(QStringLiteral("TestHTML"));
    } else {
        m_editor->setLanguage(QStringLiteral("SQL"));
    }
    m_editor->setText(text);
    // Styling runs over the whole document now (0 to -1), so the style can be read without waiting
    // for a paint.
    sci()->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0L, -1L);
    QCOMPARE(styleAt(text, needle), style);
}

void tst_CodeEditor::coloursAndStylesApplied()
{
    m_editor->setLanguage(QStringLiteral("SQL"));
    QCOMPARE(m_editor->Language(), QStringLiteral("SQL"));
    m_editor->SetColor(CodeEditor::ColorKeywords, 255);    // red, in the family's byte order
    m_editor->SetColor(CodeEditor::ColorWindow, 0x00FFFF); // yellow
    m_editor->SetFontStyle(CodeEditor::StyleKeywords, CodeEditor::FontBold);
    QCOMPARE(m_editor->GetColor(CodeEditor::ColorKeywords), 255);
    // Scintilla keeps colours in the same byte order.
    QCOMPARE(
        sci()->SendScintilla(QsciScintillaBase::SCI_STYLEGETFORE, long(CodeEditor::StyleKeywords)),
        255L);
    // The window colour shows as the background of a text style, here the comment style.
    QCOMPARE(
        sci()->SendScintilla(QsciScintillaBase::SCI_STYLEGETBACK, long(CodeEditor::StyleComments)),
        0x00FFFFL);
    // QScintilla passes Qt's weight negated ("exactly this weight").
    const auto weight = [this](int style) {
        return std::abs(sci()->SendScintilla(QsciScintillaBase::SCI_STYLEGETWEIGHT, long(style)));
    };
    // 700 is Qt's bold weight and 400 its normal weight, so only the keyword style became bold.
    QCOMPARE(weight(CodeEditor::StyleKeywords), 700L);
    QCOMPARE(weight(CodeEditor::StyleText), 400L);

    m_editor->SetFont(QStringLiteral("DejaVu Sans Mono"), 12, false, true);
    m_editor->setTabSize(5);
    QCOMPARE(m_editor->TabSize(), 5);
    // SetFont() reaches every style, which the numbers style shows here.
    QCOMPARE(
        sci()->SendScintilla(QsciScintillaBase::SCI_STYLEGETITALIC, long(CodeEditor::StyleNumbers)),
        1L);
    QCOMPARE(
        sci()->SendScintilla(QsciScintillaBase::SCI_STYLEGETSIZE, long(CodeEditor::StyleNumbers)),
        12L);

    // Colours survive a change of language; an unknown language is plain text.
    m_editor->setLanguage(QStringLiteral("no such language"));
    QCOMPARE(m_editor->Language(), QString());
    QCOMPARE(m_editor->GetColor(CodeEditor::ColorKeywords), 255);
}

void tst_CodeEditor::highlightedLine()
{
    m_editor->setText(QStringLiteral("a\nb\nc"));
    // The highlighted line counts from 0, and moving it clears the marker from the old line.
    m_editor->setHighlightedLine(1);
    QCOMPARE(m_editor->HighlightedLine(), 1);
    QVERIFY(sci()->SendScintilla(QsciScintillaBase::SCI_MARKERGET, 1L) != 0);
    m_editor->setHighlightedLine(2);
    QCOMPARE(sci()->SendScintilla(QsciScintillaBase::SCI_MARKERGET, 1L), 0L);
    QVERIFY(sci()->SendScintilla(QsciScintillaBase::SCI_MARKERGET, 2L) != 0);
}

void tst_CodeEditor::notifications()
{
    m_editor->setText(QStringLiteral("one two"));
    QSignalSpy selection(m_editor.get(), &CodeEditor::SelChange);
    m_editor->setSelStart(3);
    QVERIFY(!selection.isEmpty());

    bool answer = true;
    // The handler's answer is read at each click. Setting handled to true keeps the editor's own
    // handling from running.
    connect(m_editor.get(), &CodeEditor::MouseDown, this,
            [&answer](CodeEditor *, int, int, int, int, bool &handled) { handled = answer; });
    m_editor->setSelStart(0);
    // The point (200, 5) lies right of the end of the only line, so an unhandled click puts the
    // caret at offset 7.
    QTest::mouseClick(sci()->viewport(), Qt::LeftButton, {}, QPoint(200, 5));
    QCOMPARE(m_editor->SelStart(), 0); // handled: the click did not move the caret
    answer = false;
    QTest::mouseClick(sci()->viewport(), Qt::LeftButton, {}, QPoint(200, 5));
    QCOMPARE(m_editor->SelStart(), 7);

    connect(m_editor.get(), &CodeEditor::FindFailed, this,
            [](CodeEditor *, const QString &, bool &handled) { handled = true; });
    QVERIFY(!m_editor->find(QStringLiteral("zzz"), true, false, false));
    // A handled failure shows no prompt, and init() cleared the history, so it stays empty.
    QVERIFY(kvn::Prompt::history().isEmpty());
}

void tst_CodeEditor::windowKeysWin_data()
{
    QTest::addColumn<QKeySequence>("key");
    QTest::addColumn<QString>("text"); // the text after the key, with "Two" selected before it
    QTest::addColumn<QString>("ran");  // the window's command that ran, if any

    const QString unchanged = QStringLiteral("One\nTwo");
    QTest::newRow("menu item's key runs it, not the editor's duplicate")
        << QKeySequence(Qt::CTRL | Qt::Key_D) << unchanged << QStringLiteral("menuItem");
    QTest::newRow("disabled menu item's key does nothing, not the editor's transpose")
        << QKeySequence(Qt::CTRL | Qt::Key_T) << unchanged << QString();
    QTest::newRow("shortcut of an enclosing panel runs, not the editor's line cut")
        << QKeySequence(Qt::CTRL | Qt::Key_L) << unchanged << QStringLiteral("panelShortcut");
    // The other widget's shortcut applies only while that widget has focus. The editor therefore
    // gets Ctrl+U and lower-cases the selected "Two".
    QTest::newRow("shortcut of another widget leaves the key to the editor")
        << QKeySequence(Qt::CTRL | Qt::Key_U) << QStringLiteral("One\ntwo") << QString();
    // Ctrl+Shift+U upper-cases the selection.
    QTest::newRow("key no command uses stays the editor's")
        << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_U) << QStringLiteral("One\nTWO")
        << QString();
    // Duplicating a selection inserts a copy right after it.
    QTest::newRow("duplicate on its second key") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D)
                                                 << QStringLiteral("One\nTwoTwo") << QString();
    QTest::newRow("line moves up on its second key")
        << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Up) << QStringLiteral("Two\nOne")
        << QString();
}

// The window's commands are added after the editor is shown: the editor reads them at the key.
void tst_CodeEditor::windowKeysWin()
{
    QFETCH(QKeySequence, key);
    QFETCH(QString, text);
    QFETCH(QString, ran);

    // The fixture's editor is dropped, so only the editor in this window takes keys.
    m_editor.reset();
    QMainWindow window;
    auto *central = new QWidget(&window);
    auto *panel = new QWidget(central);
    auto *other = new QWidget(central);
    auto *layout = new QVBoxLayout(central);
    layout->addWidget(panel);
    layout->addWidget(other);
    auto *editor = new CodeEditor(panel);
    (new QVBoxLayout(panel))->addWidget(editor);
    window.setCentralWidget(central);
    QMenuBar *bar = window.menuBar();
    window.show();
    // Shortcuts are delivered only to the active window.
    QVERIFY(QTest::qWaitForWindowActive(&window));

    QStringList runs;
    QMenu *menu = bar->addMenu(QStringLiteral("&Menu"));
    QAction *item = menu->addAction(QStringLiteral("Item"), [&runs] { runs << u"menuItem"_qs; });
    item->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    QAction *locked = menu->addAction(QStringLiteral("Locked"), [&runs] { runs << u"locked"_qs; });
    locked->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    locked->setEnabled(false);
    auto *panelShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), panel);
    // This context makes the shortcut active while focus is anywhere inside the panel, and the
    // editor is inside it.
    panelShortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(panelShortcut, &QShortcut::activated, [&runs] { runs << u"panelShortcut"_qs; });
    auto *otherShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_U), other);
    otherShortcut->setContext(Qt::WidgetShortcut);
    connect(otherShortcut, &QShortcut::activated, [&runs] { runs << u"otherShortcut"_qs; });

    editor->loadText(QStringLiteral("One\nTwo"));
    // Offsets 4 to 7 select "Two" on the second line.
    editor->setSelStart(4);
    editor->setSelLength(3);
    editor->setFocus();
    // Focus may land on a child of the editor, so only ancestry is checked, and the key goes to
    // the widget that has focus.
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus && editor->isAncestorOf(focus));
    QTest::keyClick(focus, key[0].key(), key[0].keyboardModifiers());
    QCOMPARE(editor->Text(), text);
    QCOMPARE(runs, ran.isEmpty() ? QStringList() : QStringList{ran});
}

void tst_CodeEditor::completionNarrows_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("chosen");

    QTest::newRow("nothing typed: the first name, non-ASCII before ASCII")
        << QString() << QStringLiteral("Ärger");
    QTest::newRow("a name before the longer ones it begins") << u"ord"_qs << u"order"_qs;
    QTest::newRow("letter case aside") << u"ORDERS"_qs << u"orders"_qs;
    QTest::newRow("underscore after the letters") << u"order_"_qs << u"Order_Lines"_qs;
    QTest::newRow("underscore after an upper-case letter") << u"a_"_qs << u"a_b"_qs;
    QTest::newRow("lower-case typed, upper-case listed") << u"ab"_qs << u"aB"_qs;
    QTest::newRow("digits before underscore") << u"t1_"_qs << u"t1_a"_qs;
    QTest::newRow("digits after digits") << u"t100"_qs << u"t100_x"_qs;
    QTest::newRow("non-ASCII typed (its case counts)") << u"Är"_qs << u"Ärger"_qs;
}

// The list goes to Scintilla sorted by the editor, in the order Scintilla searches as one types:
// in any other order the search misses names that are there.
void tst_CodeEditor::completionNarrows()
{
    QFETCH(QString, typed);
    QFETCH(QString, chosen);

    // The names mix letter case, underscores, digit runs and a non-ASCII name. The last name is
    // the longest.
    const QStringList names{u"orders"_qs,  u"Order_Lines"_qs,
                            u"ORDERS2"_qs, u"order"_qs,
                            u"zeta"_qs,    u"t10"_qs,
                            u"t1"_qs,      u"t100_x"_qs,
                            u"t1_a"_qs,    u"tB"_qs,
                            u"a_b"_qs,     u"aB"_qs,
                            u"Ärger"_qs,   u"v100_t00100_shipments_recent"_qs};
    m_editor->setText(QString());
    m_editor->showCompletions(0, names);
    QVERIFY(m_editor->isCompletionShown());
    // Rows as wide as the longest name: none is cut short.
    auto *list = sci()->findChild<QListView *>();
    QVERIFY(list);
    const QModelIndex longest =
        list->model()
            ->match(list->model()->index(0, 0), Qt::DisplayRole, names.last(), 1, Qt::MatchExactly)
            .value(0);
    QVERIFY(longest.isValid());
    QVERIFY(list->visualRect(longest).width() >=
            list->fontMetrics().horizontalAdvance(names.last()));

    // Each key event carries the upper-case key code but the character as typed, so lower-case
    // typing reaches the list unchanged.
    for (const QChar c : typed) // Qt's key codes are the upper-case letters' (keyClicks: ASCII)
        QTest::sendKeyEvent(QTest::Click, sci(), Qt::Key(c.toUpper().unicode()), QString(c),
                            Qt::NoModifier);
    QVERIFY(m_editor->isCompletionShown());
    // The current completion is the first listed name that the typed text narrows to.
    QCOMPARE(m_editor->currentCompletion(), chosen);
}

QTEST_MAIN(tst_CodeEditor)
#include "tst_codeeditor.moc"
