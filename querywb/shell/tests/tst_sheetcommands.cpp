/*
 * A Qt Test suite that drives the workbench's sheet commands against a SQLite table `t` of 40
 * rows, which `initTestCase` builds once in a temporary folder. Each test gets a new main window
 * from `init`, with a scripted prompt backend that answers dialogs from a queue and keeps a
 * history of what was asked. `cleanup` closes the window and fails the test if any prompt reported
 * an error or if a queued answer was never used. The helpers `load`, `ids` and `selectRows` fill
 * the active sheet's grid and read or select its rows. Tests then check the grid, clipboard,
 * editor, files and prompt history.
 */
#include "frmmain.h"
#include "frmquery.h"
#include "grid.h"
#include "gridmodel.h"
#include "mconexiones.h"
#include "tavolosettings.h"
#include "workbenchfixture.h"

#include "connection.h"
#include "dberror.h"
#include "kvncodeeditor.h"
#include "kvnprompt.h"
#include "kvnsmallfs.h"
#include "recordset.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace tavolo;

// Each private slot is one test; `init` and `cleanup` run around every one, and `initTestCase`
// runs once before all.
class tst_SheetCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void selectAllAndCancel();
    void copyRowsAndHeader();
    void copyCellsAs();
    void findFilterAndFit();
    // Feeds `deleteRows` with the rows to select and the ids expected to remain.
    void deleteRows_data();
    void deleteRows();
    void sortColumns();
    void openReplacesTextAndShowsSqlPage();
    // Feeds `saveAddsOneLineEnd` with editor texts to save.
    void saveAddsOneLineEnd_data();
    void saveAddsOneLineEnd();
    void saveFailureIsSaid();
    void saveOnFullDiskKeepsFile();
    void printText();
    void clearQueryKeepsFieldInformation();
    void editorCommands();

private:
    // Reads the sheet's `staQuery_2` label, where `deleteRows` expects the record count after a
    // delete.
    QString status() const
    {
        return sheet()->findChild<QLabel *>(QStringLiteral("staQuery_2"))->text();
    }
    FrmQuery *sheet() const { return m_main->activeSheet(); }
    Grid *grid() const { return sheet()->grid(); }
    // Runs a SELECT of the first @p rows rows of t into the active sheet.
    void load(int rows);
    // The ids of the grid's rows, in order.
    QStringList ids() const;
    // Selects whole grid rows, counted from 1 like the grid's data rows, across every column, and
    // makes the first one current.
    void selectRows(int first, int last);
    // Holds `rows.db` and the files the tests write; it lives for the whole test case, so the
    // table is built only once.
    QTemporaryDir m_dir;
    // Replaced by a fresh workbench in each `init` and closed in each `cleanup`.
    std::unique_ptr<FrmMain> m_main;
    // Set in `init` from the scripted prompt backend; `cleanup` checks its errors and unused
    // answers.
    kvn::ScriptedPromptBackend *m_prompts = nullptr;
};

void tst_SheetCommands::initTestCase()
{
    QVERIFY(m_dir.isValid());
    testing::useFolder(m_dir.path());
    // Names run backwards against the ids, so a sort by name reverses the rows.
    const QString error = testing::runStatements(
        QStringLiteral("DRIVER=SQLite3;Database=%1").arg(m_dir.filePath(QStringLiteral("rows.db"))),
        {"CREATE TABLE t (id INTEGER, name VARCHAR(20), note TEXT)",
         "INSERT INTO t SELECT i, 'n' || (1000 - i), CASE WHEN i % 2 = 0 THEN NULL ELSE 'x' END "
         "FROM (WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40) "
         "SELECT i FROM n)"});
    // Both statements must run without error. The table then holds ids 1 to 40: id 1 has name n999
    // and id 40 has n960. Even ids have a NULL note and odd ids have 'x'. The copy, filter and
    // sort checks below rely on this.
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void tst_SheetCommands::init()
{
    // The scripted prompt backend is installed before the workbench opens, so every dialog in the
    // test is answered from the queue.
    m_prompts = kvn::Prompt::useScripted();
    const QString error =
        testing::openWorkbench(m_main, QStringLiteral("DRIVER=SQLite3;Database=%1")
                                           .arg(m_dir.filePath(QStringLiteral("rows.db"))));
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void tst_SheetCommands::cleanup()
{
    // The window is closed before the prompt checks, so prompts raised while closing are checked
    // too.
    testing::closeWorkbench(m_main);
    QVERIFY2(m_prompts->errors().isEmpty(), qPrintable(m_prompts->errors().join(u'\n')));
    // Zero pending answers means every queued answer was consumed; a test that queues an answer
    // for a dialog that never appears fails here.
    QCOMPARE(m_prompts->pendingAnswers(), 0);
}

void tst_SheetCommands::load(int rows)
{
    // Since ids run from 1 to 40 with no gaps, `id <= rows` gives exactly `rows` rows for 1 to 40;
    // a larger value would fail the count check below.
    sheet()->setSqlText(QStringLiteral("SELECT id, name, note FROM t WHERE id <= %1").arg(rows));
    QVERIFY(testing::runQuery(m_main.get()));
    QCOMPARE(grid()->DataRowCnt(), rows);
}

QStringList tst_SheetCommands::ids() const
{
    QStringList out;
    // Data rows start at 1 because grid row 0 holds the header, and grid column 1 is `id`.
    for (int r = 1; r <= grid()->DataRowCnt(); ++r)
        out.append(grid()->GetText(1, r));
    return out;
}

void tst_SheetCommands::selectRows(int first, int last)
{
    const QAbstractItemModel *model = grid()->model();
    // Model rows have no header, so grid row r is model row r-1; for example, `selectRows(2, 3)`
    // selects model rows 1 and 2, which hold ids 2 and 3.
    grid()->setCurrentIndex(model->index(first - 1, 0));
    grid()->selectionModel()->select(
        QItemSelection(model->index(first - 1, 0), model->index(last - 1, grid()->MaxCols() - 1)),
        QItemSelectionModel::ClearAndSelect);
}

void tst_SheetCommands::selectAllAndCancel()
{
    load(40);
    m_main->SelectAllRows();
    // 40 rows times 3 columns gives 120 selected indexes.
    QCOMPARE(grid()->selectionModel()->selectedIndexes().size(), 40 * 3);
    QCOMPARE(grid()->SelBlockRow(), -1);
    QVERIFY(m_main->button(QStringLiteral("cmdSalir"))->isEnabled()); // the busy phase ended
    m_main->CancelSelection();
    QVERIFY(!grid()->IsBlockSelected());
}

void tst_SheetCommands::copyRowsAndHeader()
{
    load(4);
    QClipboard *clipboard = QApplication::clipboard();
    // Nothing selected: every row, after the header row; a NULL reads as the grid shows it.
    grid()->selectionModel()->clearSelection();
    // With nothing selected, the copy takes every row. Id 2 has an even id, so its note is NULL
    // and is copied as the text NULL.
    m_main->CopyRows();
    QCOMPARE(clipboard->text(), QStringLiteral("id\tname\tnote\n1\tn999\tx\n2\tn998\tNULL\n"
                                               "3\tn997\tx\n4\tn996\tNULL\n"));
    selectRows(2, 3);
    m_main->CopyRows();
    // Only grid rows 2 and 3 follow the header line.
    QCOMPARE(clipboard->text(), QStringLiteral("id\tname\tnote\n2\tn998\tNULL\n3\tn997\tx\n"));
    m_main->CopyHeader();
    // The header copy is one line, with names joined by " , " and no line end.
    QCOMPARE(clipboard->text(), QStringLiteral("id , name , note"));
}

void tst_SheetCommands::copyCellsAs()
{
    load(5);
    QClipboard *clipboard = QApplication::clipboard();
    // Finds the menu item by its exact text, mnemonic ampersand included, and triggers it.
    const auto copyAs = [this](const QString &caption) {
        auto *menu = m_main->findChild<QMenu *>(QStringLiteral("mnuCopyAs"));
        QVERIFY(menu);
        for (QAction *action : menu->actions()) {
            if (action->text() == caption) {
                action->trigger();
                return;
            }
        }
        QFAIL(qPrintable(QStringLiteral("no item ") + caption));
    };
    // Rows 2 to 4 of the columns name and note; the filter hides row 3 (n997).
    const QAbstractItemModel *model = grid()->model();
    // Model rows 1 to 3 are grid rows 2 to 4 (ids 2, 3 and 4), and model columns 1 and 2 are name
    // and note.
    grid()->selectionModel()->select(QItemSelection(model->index(1, 1), model->index(3, 2)),
                                     QItemSelectionModel::ClearAndSelect);
    grid()->setRowFilter(QStringLiteral("NULL"));
    copyAs(QStringLiteral("Tab-Separated with &Headers"));
    // Only the visible selected cells are copied, so id 3, with note x, drops out.
    QCOMPARE(clipboard->text(), QStringLiteral("name\tnote\nn998\tNULL\nn996\tNULL\n"));
    copyAs(QStringLiteral("&Markdown Table"));
    QCOMPARE(clipboard->text(), QStringLiteral("| name | note |\n| --- | --- |\n"
                                               "| n998 | NULL |\n| n996 | NULL |\n"));
    grid()->setRowFilter(QString());
    copyAs(QStringLiteral("&CSV"));
    // With the filter cleared, id 3 (n997, x) is back between the other two rows.
    QCOMPARE(clipboard->text(), QStringLiteral("name,note\nn998,NULL\nn997,x\nn996,NULL\n"));

    // INSERT statements go to the table asked for; Cancel leaves the clipboard as it was.
    m_prompts->queueAnswer(QStringLiteral("main.copied"));
    copyAs(QStringLiteral("&INSERT Statements ..."));
    // The last prompt in the history is the one that asked for the table name.
    QCOMPARE(kvn::Prompt::history().constLast().caption,
             QStringLiteral("Copy as INSERT Statements"));
    QCOMPARE(clipboard->text(),
             QStringLiteral("INSERT INTO \"main\".\"copied\" (\"name\", \"note\") VALUES ('n998', "
                            "NULL);\nINSERT INTO \"main\".\"copied\" (\"name\", \"note\") VALUES "
                            "('n997', 'x');\nINSERT INTO \"main\".\"copied\" (\"name\", \"note\") "
                            "VALUES ('n996', NULL);\n"));
    m_prompts->queueAnswer(QStringLiteral("Cancel"));
    copyAs(QStringLiteral("&INSERT Statements ..."));
    // Still three INSERT lines, so the cancelled copy left the clipboard unchanged.
    QCOMPARE(clipboard->text().count(QStringLiteral("INSERT")), 3);
}

void tst_SheetCommands::findFilterAndFit()
{
    // One column of text far wider than its header, one wider than any column may be.
    sheet()->setSqlText(QStringLiteral("SELECT id, name || ' and a longer text' AS n, "
                                       "printf('%.400c', 'w') AS wide FROM t"));
    QVERIFY(testing::runQuery(m_main.get()));
    const QFontMetrics metrics(grid()->font());
    // The name column is fitted to its widest text, not to its header "n".
    QVERIFY(grid()->columnWidth(1) >
            metrics.horizontalAdvance(QStringLiteral("n999 and a longer text")));
    // The 400-character column stops at a width of 360.
    QCOMPARE(grid()->columnWidth(2), 360);

    // Ctrl+F on the grid looks in its cells, from the current one on; F3 goes on.
    m_main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_main.get())); // focus lives in the active window
    grid()->setFocus();
    grid()->setCurrentIndex(grid()->model()->index(0, 0));
    QTRY_VERIFY(grid()->hasFocus());
    // The search text "N99" matches n999 and n998, so case is not matched. Searching from cell
    // (0,0), the first hit is the name cell of model row 0. Find Next moves to row 1, and Find
    // Previous moves back.
    m_prompts->queueAnswer(QStringLiteral("N99"));
    m_main->EditorCommand(FrmMain::EditorFind);
    QCOMPARE(grid()->currentIndex(), grid()->model()->index(0, 1));
    m_main->EditorCommand(FrmMain::EditorFindNext);
    QCOMPARE(grid()->currentIndex(), grid()->model()->index(1, 1));
    m_main->EditorCommand(FrmMain::EditorFindPrevious);
    QCOMPARE(grid()->currentIndex(), grid()->model()->index(0, 1));

    // The filter bar narrows the rows as one types, without reloading; the search passes over
    // the hidden rows.
    QLineEdit *filter = sheet()->rowFilterBox();
    QVERIFY(filter->isVisible());
    filter->setText(QStringLiteral("N97"));
    const auto shown = [this] {
        int n = 0;
        for (int r = 0; r < grid()->DataRowCnt(); ++r)
            n += grid()->isRowHidden(r) ? 0 : 1;
        return n;
    };
    // "N97" matches names n979 down to n970, which are ids 21 to 30, so 10 rows stay visible.
    QTRY_COMPARE(shown(), 10); // n979 to n970
    // Filtered rows are hidden, not removed, so the data row count stays 40.
    QCOMPARE(grid()->DataRowCnt(), 40);
    m_prompts->queueAnswer(QStringLiteral("n995"));
    m_main->EditorCommand(FrmMain::EditorFind);
    // n995 belongs to id 5, which the filter hides, so the search reports it as not found.
    QCOMPARE(kvn::Prompt::history().constLast().text, QStringLiteral("\"n995\" was not found."));
    // A page without a grid has no filter bar; coming back shows the grid's own filter.
    sheet()->selectTab(FrmQuery::PageQuery);
    QVERIFY(!filter->isVisible());
    sheet()->selectTab(FrmQuery::PageResult);
    QCOMPARE(filter->text(), QStringLiteral("N97"));
    // A new run shows all its rows.
    load(12);
    QCOMPARE(shown(), 12);
    // A new run clears the filter text, so all 12 rows show.
    QCOMPARE(filter->text(), QString());
}

void tst_SheetCommands::deleteRows_data()
{
    QTest::addColumn<int>("first"); // 0: nothing selected; -1: every row
    QTest::addColumn<int>("last");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("rows 3 to 5 of 10")
        << 3 << 5 << QString::fromLatin1("1,2,6,7,8,9,10").split(u',');
    QTest::newRow("every row") << -1 << -1 << QStringList();
    QTest::newRow("no selection deletes nothing")
        << 0 << 0 << QString::fromLatin1("1,2,3,4,5,6,7,8,9,10").split(u',');
}

void tst_SheetCommands::deleteRows()
{
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(QStringList, left);
    load(10);
    // The status is set to a known value so that the no-selection case can show the status
    // untouched.
    sheet()->setStatusText(2, QStringLiteral("before"));
    if (first > 0)
        selectRows(first, last);
    else if (first < 0)
        m_main->SelectAllRows();
    else
        grid()->selectionModel()->clearSelection();
    m_main->button(QStringLiteral("cmdSalir"))->setEnabled(true);
    m_main->DeleteRows();
    QCOMPARE(ids(), left);
    // After a delete, the status gives the number of remaining rows; with no selection, it keeps
    // "before".
    QCOMPARE(status(), first == 0 ? QStringLiteral("before")
                                  : QStringLiteral("%1 records.").arg(left.size()));
    QCOMPARE(grid()->MaxRows(), first == 0 ? 10 : int(left.size()));
    // Once the command returns, no override cursor may be left.
    QVERIFY(!QApplication::overrideCursor());
}

void tst_SheetCommands::sortColumns()
{
    load(10);
    grid()->setCurrentIndex(grid()->model()->index(0, 1)); // the name column
    // Ascending sort by name reverses the ids, because id 10 has n990, the smallest name, and id 1
    // has n999, the largest.
    m_main->button(QStringLiteral("cmdAscendente"))->trigger();
    QCOMPARE(ids(), QString::fromLatin1("10,9,8,7,6,5,4,3,2,1").split(u','));
    m_main->button(QStringLiteral("cmdDescendente"))->trigger();
    QCOMPARE(ids(), QString::fromLatin1("1,2,3,4,5,6,7,8,9,10").split(u','));
    QCOMPARE(grid()->GetText(2, 0), QStringLiteral("name")); // the header row stays

    // A grid without rows is left alone.
    sheet()->setSqlText(QStringLiteral("SELECT id FROM t WHERE id < 0"));
    QVERIFY(testing::runQuery(m_main.get()));
    // Sorting an empty result must leave the grid with no data rows.
    m_main->SortColumns(false);
    QCOMPARE(grid()->DataRowCnt(), 0);
}

void tst_SheetCommands::openReplacesTextAndShowsSqlPage()
{
    load(3);
    // The result page hides the editor; opening a file must bring the SQL page back.
    sheet()->showPage(FrmQuery::PageResult);
    QVERIFY(!sheet()->editor()->isVisible());
    const QString path = m_dir.filePath(QStringLiteral("saved.sql"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file uses CRLF line ends, which must reach the editor unchanged.
    file.write("SELECT name\r\nFROM t\r\n");
    file.close();

    m_prompts->queueAnswer(path);
    m_main->button(QStringLiteral("cmdAbrir"))->trigger();
    const kvn::PromptRecord asked = kvn::Prompt::history().constLast();
    QCOMPARE(asked.caption, QStringLiteral("Open File ..."));
    // The file dialog receives its filter list as pipe-separated pairs of label and pattern.
    QCOMPARE(asked.text, QStringLiteral("Sql Files(*.SQL)|*.SQL|Text Files (*.TXT)|*.TXT|"
                                        "All Files (*.*)|*.*"));
    QCOMPARE(sheet()->editor()->Text(), QStringLiteral("SELECT name\r\nFROM t\r\n"));
    QVERIFY(sheet()->editor()->isVisible());

    // A cancelled dialog changes nothing.
    m_prompts->queueAnswer(QStringLiteral("Cancel"));
    m_main->OpenSqlFile();
    QCOMPARE(sheet()->editor()->Text(), QStringLiteral("SELECT name\r\nFROM t\r\n"));
}

void tst_SheetCommands::saveAddsOneLineEnd_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("no line end") << QStringLiteral("SELECT 1");
    QTest::newRow("ends with a line end") << QStringLiteral("SELECT 1\r\n");
    // A non-ASCII character checks that the file is written as UTF-8.
    QTest::newRow("accents") << QStringLiteral("SELECT 'año'");
}

void tst_SheetCommands::saveAddsOneLineEnd()
{
    QFETCH(QString, text);
    const QString path = m_dir.filePath(QStringLiteral("out.sql"));
    QFile::remove(path);
    sheet()->setSqlText(text);
    m_prompts->queueAnswer(path);
    m_main->button(QStringLiteral("cmdGuardar"))->trigger();
    QCOMPARE(kvn::Prompt::history().constLast().caption, QStringLiteral("Guardar como ..."));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Exactly one CRLF is appended even when the text already ends with one, so "SELECT 1\r\n" is
    // saved as "SELECT 1\r\n\r\n".
    QCOMPARE(QString::fromUtf8(file.readAll()), text + QStringLiteral("\r\n"));
}

void tst_SheetCommands::saveFailureIsSaid()
{
    sheet()->setSqlText(QStringLiteral("SELECT 1"));
    // The folder `missing` does not exist, so the save cannot create the file.
    m_prompts->queueAnswer(m_dir.filePath(QStringLiteral("missing/out.sql")));
    m_main->SaveSqlFile();
    const kvn::PromptRecord said = kvn::Prompt::history().constLast();
    QCOMPARE(said.icon, QStringLiteral("critical"));
    // The error box shows a critical icon, and its text starts with the command name.
    QVERIFY2(said.text.startsWith(QLatin1String("SaveSqlFile : ")), qPrintable(said.text));
}

// Save to File over an earlier file on a disk with no room left.
void tst_SheetCommands::saveOnFullDiskKeepsFile()
{
    KVN_REQUIRE_SMALL_FS(fs);
    const QString path = fs.path(QStringLiteral("saved.sql"));
    const QByteArray before("SELECT earlier\r\n");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(before), before.size());
    }
    // The earlier file is written before the disk is filled, so only the new save runs out of
    // room.
    QVERIFY(fs.fill());
    sheet()->setSqlText(QStringLiteral("SELECT later"));
    m_prompts->queueAnswer(path);
    m_main->SaveSqlFile();
    const kvn::PromptRecord said = kvn::Prompt::history().constLast();
    QCOMPARE(said.icon, QStringLiteral("critical"));
    QVERIFY2(said.text.startsWith(QLatin1String("SaveSqlFile : ")), qPrintable(said.text));
    QVERIFY2(said.text.endsWith(
                 QStringLiteral("Cannot write %1: %2").arg(path, qt_error_string(ENOSPC))),
             qPrintable(said.text));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    // The earlier content survives, and no extra file remains beside the filler and the saved
    // file.
    QCOMPARE(QDir(fs.path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{QStringLiteral(".filler"), QStringLiteral("saved.sql")}));
}

void tst_SheetCommands::printText()
{
    // An empty editor asks nothing.
    sheet()->setSqlText(QString());
    m_main->button(QStringLiteral("cmdImprimir"))->trigger();
    // The history is empty, so triggering print on an empty editor opened no dialog.
    QVERIFY(kvn::Prompt::history().isEmpty());

    const QString pdf = m_dir.filePath(QStringLiteral("text.pdf"));
    sheet()->setSqlText(QStringLiteral("SELECT id,\nname FROM t\nWHERE id = 1"));
    m_prompts->queueAnswer(pdf);
    m_main->PrintSqlText();
    // The printer dialog took the file; the box then says where the text went.
    const QList<kvn::PromptRecord> asked = kvn::Prompt::history();
    QVERIFY(asked.size() >= 2);
    // The printer dialog comes second to last, and the information box naming the PDF comes last.
    QCOMPARE(asked.at(asked.size() - 2).icon, QStringLiteral("printer"));
    QCOMPARE(asked.constLast().icon, QStringLiteral("information"));
    QCOMPARE(asked.constLast().text, QStringLiteral("Saved as the PDF file:\n") + pdf);
    QVERIFY(QFile::exists(pdf));
    // Reading the PDF back needs pdftotext; without it, the test is skipped after the file check.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext is not installed: the printed text is not read back");
    QProcess read;
    // `-layout` keeps the original line breaks, and `-` sends the text to standard output.
    read.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QVERIFY(read.waitForFinished(30000));
    const QStringList lines =
        QString::fromUtf8(read.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.value(0).trimmed(), QStringLiteral("SELECT id,"));
    QCOMPARE(lines.value(1).trimmed(), QStringLiteral("name FROM t"));
    QCOMPARE(lines.value(2).trimmed(), QStringLiteral("WHERE id = 1"));
}

void tst_SheetCommands::clearQueryKeepsFieldInformation()
{
    load(5);
    QCOMPARE(sheet()->fieldList()->topLevelItemCount(), 3);
    QVERIFY(sheet()->quickView()->topLevelItemCount() > 0);
    m_main->button(QStringLiteral("cmdLimpiar"))->trigger();
    // Clearing keeps all three field entries but empties the quick view, the editor, and the grid
    // down to one cell.
    QCOMPARE(sheet()->fieldList()->topLevelItemCount(), 3);
    QCOMPARE(sheet()->quickView()->topLevelItemCount(), 0);
    QCOMPARE(grid()->MaxRows(), 1);
    QCOMPARE(grid()->MaxCols(), 1);
    QCOMPARE(grid()->GetText(1, 0), QString());
    QCOMPARE(sheet()->editor()->Text(), QString());
}

void tst_SheetCommands::editorCommands()
{
    kvn::CodeEditor *editor = sheet()->editor();
    QClipboard *clipboard = QApplication::clipboard();
    // The clipboard starts with a known value, so any copy or cut that changes it is seen.
    clipboard->setText(QStringLiteral("kept"));
    sheet()->setSqlText(QStringLiteral("SELECT 1"));
    // Copy and cut with nothing selected leave the clipboard alone.
    m_main->button(QStringLiteral("cmdCopiar"))->trigger();
    m_main->button(QStringLiteral("cmdCortar"))->trigger();
    QCOMPARE(clipboard->text(), QStringLiteral("kept"));
    QCOMPARE(editor->Text(), QStringLiteral("SELECT 1"));

    m_main->EditorCommand(FrmMain::EditorSelectAll);
    m_main->button(QStringLiteral("cmdCortar"))->trigger();
    QCOMPARE(clipboard->text(), QStringLiteral("SELECT 1"));
    QCOMPARE(editor->Text(), QString());
    m_main->button(QStringLiteral("cmdPegar"))->trigger();
    m_main->button(QStringLiteral("cmdPegar"))->trigger();
    // The text was cut, then pasted twice, giving two copies; one undo removes only the last
    // paste.
    QCOMPARE(editor->Text(), QStringLiteral("SELECT 1SELECT 1"));
    m_main->button(QStringLiteral("cmdDeshacer"))->trigger();
    QCOMPARE(editor->Text(), QStringLiteral("SELECT 1"));

    // Go to line asks for the line number.
    editor->setText(QStringLiteral("a\nb\nc"));
    // The answer is a line number counted from 1, so "3" selects the third line.
    m_prompts->queueAnswer(QStringLiteral("3"));
    m_main->EditorCommand(FrmMain::EditorGoToLine);
    QCOMPARE(kvn::Prompt::history().constLast().icon, QStringLiteral("input"));
    QCOMPARE(editor->GetSel(true).startLine, 2); // counted from 0
}

// `QTEST_MAIN` creates the QApplication that the clipboard and widgets need. The moc include is
// needed because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(tst_SheetCommands)
#include "tst_sheetcommands.moc"
