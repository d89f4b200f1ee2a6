#pragma once

#include "sheetfiles.h"
#include "sheetwriter.h"
#include "workbenchframe.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QThreadPool>
#include <QVariant>

#include <memory>

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTimer;
class QToolBar;

namespace DbAccess {
class Connection;
class DbError;
} // namespace DbAccess

namespace tavolo {

class FrmQuery;
class Grid;
class QueryRun;
struct ScriptStatement;

/** The formats of the Export menu. */
enum class ExportFormat { Xls, Html, Xml, Csv, Tab, Json, Sql };

/**
 * The workbench's main window: a frame of query sheets with the menus, the toolbar, the busy
 * phase that locks the commands while one works, and the numbering of the sheets.
 */
class FrmMain : public QMainWindow, public WorkbenchFrame
{
    Q_OBJECT
public:
    explicit FrmMain(QWidget *parent = nullptr);
    ~FrmMain() override;

    /** Runs the window's load: the first sheet and the settings file at once; the saved sheets
     *  are read on a worker and fill their sheets one by one while the window shows, the commands
     *  locked until workspaceLoaded(). Without saved sheets the load is done on return. */
    void load();
    /** Whether the load has ended (also before any load). */
    bool isWorkspaceLoaded() const { return m_workspaceLoaded; }

    QWidget *frameWindow() override { return this; }
    void HabilitaMenues(bool estado) override;
    void HabilitaBotones(bool estado) override;
    void HabiBotones2() override;
    /** Wait cursor on or off. */
    void SetBusy(bool on) override;
    /** Locks the commands for a piece of work; phases nest, only the outermost one counts. */
    void beginBusyPhase();
    void endBusyPhase();

    int ClaimSheetSlot();
    void NewSheet();
    void SheetTemplate();
    void EliminarHojaConsulta();
    void LoadWorkspace();
    /** Saves the open sheets and the settings lists and closes every sheet. */
    void GrabaQuerys();

    // Running SQL (queryexecution.cpp).
    /** Runs the active sheet's selection, or its whole text, on its data source. The checks
     *  and questions come first; the statement then runs in the sheet's query run while the
     *  window stays live, and runEnded() tells its end.
     *  @return true when the statement was sent; false when a check, a question or the
     *  sending stopped it (then everything is said and done, and runEnded() does not come). */
    bool EjecutaQuery();
    /** Run Script: the sheet's selection, or its whole text, split into statements and run
     *  one after the other; each result gets a page, and the Messages page says what each
     *  statement did. A failing statement ends the script unless the settings say to go on.
     *  @return true when the script was started; runEnded() then tells its end. */
    bool RunScript();
    /** Ctrl+Enter: runs the statement under the cursor as Run Script runs a script (the
     *  selection, when there is one). */
    bool RunStatementAtCursor();
    /** Explain: shows as a tree how the database means to run the statement under the cursor
     *  (or the selection's first). Only where the plan's form is known: PostgreSQL and SQLite
     *  (Access files too); elsewhere the command is disabled and its tip says why.
     *  @return true when the plan was asked for; runEnded() then tells its end. */
    bool Explain();
    /** Enables Explain's button for the active sheet's data source, with a tip saying why
     *  not. */
    void updateExplainCommand();
    /** Whether a statement is running (the commands are locked meanwhile). */
    bool isRunning() const { return !m_runSheet.isNull(); }
    /** Stop Query: cancels the statement that is executing. */
    void CancelQuery();
    /** After a run or a read of the schema that failed because the connection to data source
     *  @p source is gone: says so and offers to open it again (in the background); the sheets'
     *  schema lists on it are read again then. Nothing is run again. */
    void offerReconnect(FrmQuery *sheet, int source, const DbAccess::DbError &error);
    void BeginTransaction();
    void CommitTransaction();
    void RollbackTransaction();
    /** Empties the active sheet's grid and its field lists. */
    void ClearResult(FrmQuery *sheet);

    // The commands below go to the active sheet, which does them (gridcommands.cpp,
    // sqltextcommands.cpp, exportcommands.cpp, printcommands.cpp); without a sheet they do
    // nothing.

    // Grid row commands, on the result grid.
    void SelectAllRows();
    void CancelSelection();
    /** Copies the header row and the selected rows (all rows when none is selected). */
    void CopyRows();
    void DeleteRows();
    /** Copies the column headers, joined by " , ". */
    void CopyHeader();
    /** Copies the selected cells of the grid in front as a CopyFormat. */
    void CopyCells(int format);
    void SortColumns(bool ascending);

    // SQL text commands, on the editor.
    /** Codes of EditorCommand(): the editor's own command numbers, and three of ours. */
    enum EditorCommandCode : int {
        EditorUndo = 129,
        EditorSelectAll = 137,
        EditorGoToLine = 168,
        EditorReplace = 169,
        EditorFindPrevious = 174,
        EditorFindNext = 176,
        EditorFind = 178,
        EditorDelete = 195,
        EditorCut = -1,
        EditorCopy = -2,
        EditorPaste = -3,
    };
    void OpenSqlFile();
    void SaveSqlFile();
    void PrintSqlText();
    void ClearQuery();
    /** Cut, copy, paste and undo, each only when the editor can; the other editor commands
     *  (delete, select all, find, replace, go to line) are passed straight on. */
    void EditorCommand(int command);

    // Export.
    using ExportFormat = tavolo::ExportFormat;
    /** One command of the Export menu: checks, asks for the file name, writes, reports. */
    void ExportGrid(ExportFormat format);
    bool CheckExportable();
    /** Start writing the grid as separated text (the export options' separator, ";" unless
     *  set, or tab), in slices while the window stays live; @p byteOrderMark, or the export
     *  options, start the file with the UTF-8 byte order mark, and the options say how NULL is
     *  written. exportEnded() tells the end. @return false when no export could start (no
     *  sheet, one is running). */
    bool CSVExport(const QString &path, bool byteOrderMark = false);
    bool TABExport(const QString &path, bool byteOrderMark = false);
    /** Whether a text export is being written. */
    bool isExporting() const;
    /** "Export Options ...": the export options' window; what it sets is used from then on and
     *  kept in the settings file. */
    void ExportOptionsDialog();

    // Printing.
    /** "&Print" of the Query menu: the print preview of the active sheet's grid. */
    void PrintGrid();

    /** The toolbar button (action) with key @p key, or nullptr. */
    QAction *button(const QString &key) const override;
    QMenu *queryMenu() const override { return m_queryMenu; }
    QMdiArea *mdiArea() const { return m_area; }

    FrmQuery *activeSheet() const;
    /** Sheet @p number, or nullptr when that number is free. */
    FrmQuery *sheet(int number) const override;
    /** Upper bound of the sheet table (the largest number of sheets open at one time). */
    int sheetSlotCount() const override { return int(m_sheetFree.size()); }
    /** Called by a sheet as it unloads: frees its number and tiles the others. */
    void sheetUnloaded(FrmQuery *sheet);

    /** The stop window's Stop: the load ends after the rows it has. */
    void requestStop();

    /** Whether the program is on its way out (or the window closes without the exit question):
     *  sheets then go without their animation and nothing is tiled or saved for them. */
    bool isQuitting() const { return m_quitting; }
    /** Closes from now on without the exit question and without the sheets' animations. */
    void setQuitting() { m_quitting = true; }

Q_SIGNALS:
    /** A run that EjecutaQuery() started has ended and given the window back; @p done is
     *  true when it went through to its end (rows loaded or stopped, no row set, a command
     *  done, or cancelled), false when it failed. */
    void runEnded(bool done);
    /** An export of the Export menu, or one CSVExport() or TABExport() started, has ended;
     *  @p written is true when the file was written whole. */
    void exportEnded(bool written);
    /** The saved sheets are all in and the commands are free. */
    void workspaceLoaded();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    /** What the saves know of a sheet: its edits, and which query file holds which of them. */
    struct SheetSaveState
    {
        quint64 revision = 0;     // of the last edit
        quint64 emptyKnownAt = 0; // the revision at which "empty" was last looked at
        bool empty = true;
        int file = 0; // the query file that holds the text of savedRevision; 0 for none
        quint64 savedRevision = 0;
    };
    /** Whose text at which revision a query file is being given. */
    struct SheetVersion
    {
        QPointer<FrmQuery> sheet;
        quint64 revision = 0;
    };
    /** The query files of the sheets with text, in sheet order, numbered from 1 past the files
     *  left alone: the jobs for those whose file does not hold their text yet. @p count gets the
     *  count to record, @p owners whose text each job writes. */
    QList<SheetWriter::Job> planSheetSave(int *count, QHash<int, SheetVersion> *owners);
    /** Takes the results of writing the jobs of @p owners in. */
    void applyWritten(const QList<SheetWriter::Result> &results,
                      const QHash<int, SheetVersion> &owners);
    /** Writes every sheet with text that its query file does not hold yet, in sheet order, on
     *  this thread; @p reportErrors says what failed, with the system's reason, and
     *  @p allWritten tells whether all went.
     *  @return the count of query files (the caller records it). */
    int saveSheetTexts(bool reportErrors, bool *allWritten = nullptr);
    /** The autosave: the changed sheets are written on a worker; the window goes on. */
    void autosaveSheets();
    void sheetsWritten(const QList<SheetWriter::Result> &results);
    /** Records the query file count, when it is not recorded yet. */
    void recordQueryCount(int count);
    /** Takes in the sheets that a workbench which ran beside this one left behind; @p leftAlone
     *  gets its files that are not text. */
    void adoptOrphanedSheets(QStringList *leftAlone);
    /** NewSheet(), giving the new sheet. */
    FrmQuery *addSheet();
    /** Fills the sheets from the query files read so far: one, or with @p all every one still to
     *  come (waiting for the reading). The last one ends the load. */
    void takeReadSheets(bool all);
    /** Puts the text of query file @p n in its sheet. */
    void fillSheet(int n, const QueryFileText &file);
    /** The end of the load: the sheets of ended workbenches, what is to be said, the commands. */
    void finishWorkspace();
    /** Says once which query files were left alone and whether sheets can be saved at all. */
    void reportSheetFileProblems(const QStringList &leftAlone);
    /** Saves the sheets within 2 seconds of an edit, so a crash loses at most that much. */
    void scheduleSheetSave();
    /** The checks before a run; @p sql gets the statement (the selection or the whole text). */
    bool CheckRunnable(FrmQuery *sheet, QString *sql);
    // The run's signals, for the running sheet.
    void runColumnsReady();
    void runRowsReady(qint64 rows);
    /** Sizes the loading grid's columns to its first rows, once per result. */
    bool fitLoadingColumns();
    void paintLoadingGrid();
    /** The result page in front, with the field lists of @p run's result. */
    void showResultFields(FrmQuery *sheet, const QueryRun *run);
    /** Rows begin to load into @p grid. */
    void startLoading(Grid *grid);
    void runFinished();
    void runFailed(const DbAccess::DbError &error);
    // The script run's signals, for the running sheet.
    bool runScript(bool atCursor);
    /** Locks the window for a run on @p sheet's data source @p source, reads the time-out and
     *  records the text in the history. @return false when the time-out setting is no number
     *  (said in the status bar); the caller then gives the window back. */
    bool beginRun(FrmQuery *sheet, int source, bool script, int *timeout, bool history = true);
    /** The statements of @p sql; with @p atCursor and no selection, the one the cursor is in
     *  (the one before it when it sits after a semicolon). Says so when there is none. */
    QList<ScriptStatement> statementsToRun(FrmQuery *sheet, const QString &sql, bool atCursor);
    /** Asks the values of @p sql's parameters, if it has any, in one window. @p sent gets the
     *  text for the driver, @p values the value of each marker. @return false when cancelled. */
    bool askParameters(FrmQuery *sheet, const QString &sql, QString *sent, QList<QVariant> *values);
    void explainFinished(int kind);
    void scriptResultStarted(int result);
    void scriptFinished();
    /** Gives the window back after a run or a refused one; @p sheet may be gone. runEnded()
     *  comes when the run had @p started. @return @p done. */
    bool endRun(FrmQuery *sheet, bool done, bool started = false);
    void executeComplete(qint64 recordsAffected, const DbAccess::DbError &error);
    void createActions();
    /** The last session's size, place and splitters; the first start's size. */
    void restoreWindowLayout();
    void saveWindowLayout();
    void createMenus();
    void runButton(const QString &key);
    void newQuery();
    void removeQuery();
    void arrange(void (QMdiArea::*how)(), bool busy);
    void tileHorizontally();
    void tileVertically();
    QList<QMdiSubWindow *> visibleSheets() const;
    void about();
    QAction *addButton(const QString &key, const QString &tip, const QString &icon, int fallback);

    QMdiArea *m_area = nullptr;
    QToolBar *m_toolBar = nullptr;
    QMenu *m_queryMenu = nullptr;
    QAction *m_explainItem = nullptr; // in the Run menu, beside the toolbar's button
    QList<QAction *> m_buttons;
    QHash<QString, QAction *> m_buttonByKey;
    QList<QPointer<FrmQuery>> m_sheets; // index 0 is sheet 1
    QList<bool> m_sheetFree;
    int m_busyDepth = 0;
    bool m_offeringReconnect = false; // offerReconnect()'s question is open
    int m_savedSplitter = -1;         // twips; -1 when none was kept
    int m_savedHistorySplit = -1;     // thousandths; -1 when none was kept
    QTimer *m_sheetSaveTimer = nullptr;
    SheetWriter *m_sheetWriter = nullptr;
    QHash<const FrmQuery *, SheetSaveState> m_saveStates;
    quint64 m_editCount = 0;
    QList<int> m_keptFiles; // query files that are not text: no sheet, never written over
    // The batch being written: whose text goes to each number, and the count it makes.
    QHash<int, SheetVersion> m_inFlight;
    int m_inFlightCount = 0;
    bool m_saveAgain = false; // an edit's save came while a batch was being written
    int m_recordedCount = -1;
    // The saved sheets being read: the worker's results wait in m_reading until taken.
    struct SheetReading;
    std::shared_ptr<SheetReading> m_reading;
    std::unique_ptr<QThreadPool> m_readPool;
    QStringList m_leftAlone;
    bool m_workspaceLoaded = true;
    bool m_quitting = false;
    // The run in progress: its sheet, the connection it uses (the data source's own), whether
    // the statement was sent as one that returns records and whether it was asked to be so.
    QPointer<FrmQuery> m_runSheet;
    QPointer<DbAccess::Connection> m_runConnection;
    bool m_runAsked = false;
    bool m_runIsScript = false;
    int m_runSource = 0; // the data source's entry
    bool m_cancelling = false;
    QPointer<Grid> m_loadingGrid; // the grid rows load into, painted a few times a second
    bool m_fitPending = false;    // its columns are sized once its first rows are in
    QElapsedTimer m_sinceRepaint;
    bool m_firstRowsShown = false; // the loading grid has been painted with rows
};

/** The text up to, not including, its first NUL character (file dialogs' answers). */
QString CutAtNul(const QString &text);

} // namespace tavolo
