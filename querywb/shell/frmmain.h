#pragma once

#include "workbenchframe.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>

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
class Recordset;
} // namespace DbAccess

namespace tavolo {

class FrmQuery;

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

    /** Runs the window's load: the first sheet, the settings file, the saved sheets. */
    void load();

    QWidget *frameWindow() override { return this; }
    void HabilitaMenues(bool estado) override;
    void HabilitaBotones(bool estado) override;
    void HabiBotones2() override;
    /** Wait cursor on or off; lets pending events run once. */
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
    /** Runs the active sheet's selection, or its whole text, on its data source.
     *  @return true when the run went through to the end. */
    bool EjecutaQuery();
    /** Stop Query: cancels the statement that is executing. */
    void CancelQuery();
    void BeginTransaction();
    void CommitTransaction();
    void RollbackTransaction();
    /** Empties the active sheet's grid and its field lists. */
    void ClearResult(FrmQuery *sheet);
    /** The statement of the current run. */
    QString SqlToRun;

    // Grid row commands (gridcommands.cpp). They work on the active sheet's result grid.
    void SelectAllRows();
    void CancelSelection();
    /** Copies the header row and the selected rows (all rows when none is selected). */
    void CopyRows();
    void DeleteRows();
    /** Copies the column headers, joined by " , ". */
    void CopyHeader();
    void SortColumns(bool ascending);

    // SQL text commands (sqltextcommands.cpp). They work on the active sheet's editor.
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

    // Export (exportcommands.cpp).
    enum class ExportFormat { Xls, Html, Xml, Csv, Tab };
    /** One command of the Export menu: checks, asks for the file name, writes, reports. */
    void ExportGrid(ExportFormat format);
    bool CheckExportable();
    /** Write the grid as semicolon- or tab-separated text; @p byteOrderMark starts the file
     *  with the UTF-8 byte order mark. */
    bool CSVExport(const QString &path, bool byteOrderMark = false);
    bool TABExport(const QString &path, bool byteOrderMark = false);

    // Printing (printcommands.cpp).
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
    void requestStop() { m_Detener = true; }

    bool m_Detener = false;
    bool m_Cancelar = false;
    bool m_Ejecutando = false;
    bool Quitting = false;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    /** Writes every sheet with text to its query file, in sheet order.
     *  @return how many files were written (the caller records the count). */
    int saveSheetTexts(bool reportErrors);
    /** Takes in the sheets that a workbench which ran beside this one left behind. */
    void adoptOrphanedSheets();
    /** Saves the sheets within 2 seconds of an edit, so a crash loses at most that much. */
    void scheduleSheetSave();
    bool CheckRunnable(FrmQuery *sheet);
    bool OpenResultSet(FrmQuery *sheet);
    bool ShowResult(FrmQuery *sheet);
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
    QList<QAction *> m_buttons;
    QHash<QString, QAction *> m_buttonByKey;
    QList<QPointer<FrmQuery>> m_sheets; // index 0 is sheet 1
    QList<bool> m_sheetFree;
    int m_busyDepth = 0;
    int m_savedSplitter = -1;     // twips; -1 when none was kept
    int m_savedHistorySplit = -1; // thousandths; -1 when none was kept
    QTimer *m_sheetSaveTimer = nullptr;
    DbAccess::Connection *m_xConnection = nullptr; // the data source's own; not owned
    std::unique_ptr<DbAccess::Recordset> m_xRecordset;
};

/** The text up to, not including, its first NUL character (file dialogs' answers). */
QString CutAtNul(const QString &text);

} // namespace tavolo
