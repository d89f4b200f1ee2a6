#pragma once

#include <QHash>
#include <QPointer>
#include <QVariant>
#include <QWidget>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QSplitter;
class QStackedLayout;
class QStatusBar;
class QTabBar;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace kvn {
class CodeEditor;
}

namespace tavolo {

struct PlanNode;
class SchemaCatalog;

class FrmMain;
class Grid;
class GridModel;
class QueryRun;
class ScriptRun;
struct StatementReport;
enum class ExportFormat;

/**
 * A query sheet: the data-source chooser with the quick view, tables and views on the left,
 * the SQL editor, result grid, field information and history on the right, a splitter
 * between them and the sheet's own status bar.
 */
class FrmQuery : public QWidget
{
    Q_OBJECT
public:
    /** Pages of TabQuery, numbered as its tabs. */
    enum Page : int { PageQuery = 1, PageResult = 2, PageFields = 3, PageHistory = 4 };
    /** Lists of tabInfo, numbered as its tabs. */
    enum InfoList : int { InfoQuickView = 1, InfoTables = 2, InfoViews = 3, InfoProcedures = 4 };

    FrmQuery(FrmMain *main, int number);
    ~FrmQuery() override;

    /** The sheet's designed size. */
    QSize sizeHint() const override;

    int sheetNumber() const { return m_number; }
    /** "q" and the sheet number. */
    QString tag() const { return QStringLiteral("q%1").arg(m_number); }

    QString sqlText() const;
    void setSqlText(const QString &text);
    /** Selects the chooser's first data source; nothing when it is empty. */
    void selectFirstDataSource();
    /** Empties the chooser (and the lists that depend on it). */
    void clearDataSources();
    /** Puts a data source at the top of the chooser. */
    void insertDataSource(const QString &key, const QString &text);
    int dataSourceCount() const;
    /** The chosen data source's text; empty when none. */
    QString chosenDataSource() const;
    /** Reloads the tables and views lists for the chosen data source. */
    void CargaInfoProveedor();
    /** Writes panel @p panel (1-based) of the status bar. */
    void setStatusText(int panel, const QString &text);
    /** Closes the sheet for good: frees its number. */
    void unload();

    /** Fills the history page's list from the history file (left alone when history is off). */
    void reloadHistory();
    /** Filters the tables or views list, whichever tabInfo shows, by txtBuscar's pattern. */
    void searchLists();
    /** Brings page @p page (Page) to the front, as a click on its tab does. */
    void showPage(int page);
    /** Selects the tab of page @p page (Page) and brings the page to the front. */
    void selectTab(int page);
    /** Brings list @p list (InfoList) to the front, as a click on its tab does. */
    void showInfoList(int list);
    /** Keeps the splitter in range for the window's width and puts it there. */
    void arrangeControls();
    /** The splitter's left edge in twips (where it was put; the sides' minimum widths may
     *  hold it back). */
    int splitterLeft() const { return m_splitterLeft; }
    /** Moves the splitter (twips) and lays the sheet out again, as the end of a drag does. */
    void moveSplitter(int leftTwips);
    /** The history list's share of the history page's height, in thousandths. */
    int historySplit() const;
    void setHistorySplit(int perMille);

    // The sheet's commands, which the main window's menus and toolbar route here; the frame's
    // busy phase covers them and their questions belong to the main window.
    // Result grid (gridcommands.cpp).
    void selectAllRows();
    void cancelSelection();
    /** Copies the header row and the selected rows (all rows when none is selected). */
    void copyRows();
    void deleteRows();
    /** Copies the column headers, joined by " , ". */
    void copyHeader();
    /** Copies the selected cells (every cell when none is selected) of the rows the filter
     *  shows, as @p format (a CopyFormat); the clipboard changes only when the text is whole. */
    void copyCells(int format);
    /** Ctrl+F and F3 on a result grid: asks the text (Ctrl+F, or F3 before any) and selects
     *  the next cell holding it; @p again repeats the last search. */
    void findInGrid(bool again, bool forward = true);
    /** The filter bar over the result grids (fraFiltro) and its text box. */
    QLineEdit *rowFilterBox() const { return m_filter; }
    /** Shows every row of @p grid again, and empties the filter bar if it is in front. */
    void clearRowFilter(Grid *grid);
    void sortColumns(bool ascending);
    // SQL text (sqltextcommands.cpp).
    void openSqlFile();
    void saveSqlFile();
    void printSqlText();
    void clearQuery();
    /** One of FrmMain::EditorCommandCode, on the editor that has the focus. */
    void editorCommand(int command);
    // Export (exportcommands.cpp) and printing (printcommands.cpp).
    /** One command of the Export menu: checks, asks for the file name, writes, reports. */
    void exportGrid(ExportFormat format);
    bool checkExportable();
    /** The identifier quote of the chosen data source (blank when it has none). */
    QString identifierQuote() const;
    /** Asks the table INSERT statements go to, in a box titled @p caption, and quotes it for
     *  the data source; says why when the answer names none. @return empty when there is no
     *  table to write for (Cancel included). */
    QString askInsertTable(const QString &caption);
    /** Start writing the grid as separated text; see FrmMain::CSVExport(). */
    bool csvExport(const QString &path, bool byteOrderMark);
    bool tabExport(const QString &path, bool byteOrderMark);
    /** The print preview of the grid. */
    void printGrid();

    kvn::CodeEditor *editor() const { return m_editor; }
    kvn::CodeEditor *historyView() const { return m_historyView; }
    Grid *grid() const { return m_grid; }
    /** The sheet's query run: one statement at a time, loading into grid(). */
    QueryRun *queryRun() const { return m_run; }
    /** The sheet's script run: a script's statements in turn, its first result into grid(). */
    ScriptRun *scriptRun() const { return m_script; }
    /** The result grid in front: a script's further result when its page shows, else grid(). */
    Grid *activeGrid() const;
    /** A page for a further result @p result (1 and up) of a script or of a statement giving
     *  several, "Result N+1" after the sheet's own pages; @return its grid's model. */
    GridModel *addResultPage(int result);
    /** The grid of griQuery or of a further result page showing @p model; nullptr if none. */
    Grid *resultGrid(const GridModel *model) const;
    /** Fills the Messages page (made when missing) with one line per statement of a script. */
    void showMessages(const QList<StatementReport> &reports);
    /** A new, empty model for the rows of an explain statement (the one before goes). */
    GridModel *newPlanResult();
    GridModel *planResult() const { return m_planResult; }
    /** Shows @p plan as a tree on the Plan page (made when missing) and brings it to front. */
    void showPlan(const QList<PlanNode> &plan);
    /** Removes the pages of the last script's further results and messages. */
    void clearScriptPages();
    /** The number of the page of a script's messages; 0 when there is none. */
    int messagesPage() const;
    /** The values last given to parameters on this sheet, by name (NULL as a null QVariant). */
    QHash<QString, QVariant> &parameterValues() { return m_parameterValues; }
    /** Ctrl+Space: the names and keywords that may go at the caret, in a list that narrows as
     *  one types; columns after "alias." (read first, when not known yet). */
    void complete();
    /** Shows the elapsed time of the last run in the status bar's own panel. */
    void setElapsed(qint64 ms);
    QTreeWidget *quickView() const { return m_quickView; }
    QTreeWidget *fieldList() const { return m_fields; }
    QTreeWidget *historyList() const { return m_history; }
    QTreeWidget *tableList() const { return m_tables; }
    QTreeWidget *viewList() const { return m_views; }
    QTreeWidget *procedureList() const { return m_procedures; }
    /** Reads again the details of the tables and views opened in the lists, as after the
     *  connection was made again; the others are read when they are opened. */
    void readDetailsAgain();

Q_SIGNALS:
    /** F5 (any modifiers) or a double-click on a table or view: the main window runs the text. */
    void runRequested();
    /** Ctrl+Enter: the main window runs the statement under the cursor (or the selection). */
    void runStatementRequested();
    /** Another data source is chosen in the sheet's list. */
    void dataSourceChosen();

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    QTreeWidget *createList(const QString &name, const QStringList &columns);
    void fillList(QTreeWidget *list, bool tables, bool withKeys, const QString &pattern);
    void runObject(QTreeWidget *list);
    /** A table or view opened in a list: its details are asked for, shown when they come. */
    void objectExpanded(QTreeWidgetItem *item);
    /** Puts the details the catalog has for @p table under its items in the lists. */
    void showDetails(const QString &table);
    /** Double-click in a list: a table or view runs, a column's name goes into the text. */
    void listDoubleClicked(QTreeWidget *list, QTreeWidgetItem *item);
    /** The catalog of the chosen data source, connected to this sheet; nullptr when none. */
    SchemaCatalog *chosenCatalog();
    /** Offers to connect the chosen data source again after a read of the lists failed with
     *  @p error because the connection was lost. */
    void offerReconnect(const QString &error, const QString &sqlState);
    void gridClicked(int col, int row);
    void gridDoubleClicked(int col, int row);
    void quickViewDoubleClicked();
    void highlightCurrentLine();
    /** Narrows the grid in front to the rows holding the filter bar's text. */
    void applyRowFilter();
    void collapseFrame(QWidget *frame);
    void createLayout();
    /** Keeps the sheet's frame at least as large as the sheet's controls need. */
    void holdFrameMinimum(bool remeasure);
    int toTwips(int pixels) const;
    /** The splitter's left edge in the sheet, in pixels. */
    int handleLeft() const;

    FrmMain *m_main;
    int m_number;
    QueryRun *m_run = nullptr;
    ScriptRun *m_script = nullptr;
    QList<QWidget *> m_scriptPages; // after the Part's four: further results, then messages
    QTreeWidget *m_messages = nullptr;
    QTreeWidget *m_procedures = nullptr;
    QPointer<SchemaCatalog> m_catalog;     // the one this sheet listens to
    QPointer<SchemaCatalog> m_lostOffered; // the catalog whose lost connection was said
    QString m_completionWaits;             // the table whose columns a completion waits for
    int m_completionCaret = -1;
    QTreeWidget *m_plan = nullptr;
    GridModel *m_planResult = nullptr;
    QHash<QString, QVariant> m_parameterValues;
    bool m_unloading = false;
    bool m_firstActivation = true;
    bool m_dragging = false;
    bool m_dragMoved = false;
    int m_splitterLeft = 0; // twips

    QLabel *m_lblOrigenes = nullptr;
    QComboBox *m_chooser = nullptr;
    QLabel *m_lblInfoCon = nullptr;
    QTabBar *m_tabInfo = nullptr;
    QFrame *m_fraBus = nullptr;
    QLineEdit *m_search = nullptr;
    QTreeWidget *m_quickView = nullptr;
    QTreeWidget *m_tables = nullptr;
    QTreeWidget *m_views = nullptr;
    QSplitter *m_sheetSplitter = nullptr;
    QSplitter *m_historySplitter = nullptr;
    QStackedLayout *m_infoStack = nullptr;
    QStackedLayout *m_pageStack = nullptr;
    QTabBar *m_tabQuery = nullptr;
    kvn::CodeEditor *m_editor = nullptr;
    Grid *m_grid = nullptr;
    QTreeWidget *m_fields = nullptr;
    QTreeWidget *m_history = nullptr;
    kvn::CodeEditor *m_historyView = nullptr;
    QStatusBar *m_status = nullptr;
    QLabel *m_panels[3] = {};
    QLabel *m_elapsed = nullptr;
    QProgressBar *m_progress = nullptr;
    QFrame *m_fraFiltro = nullptr;
    QLineEdit *m_filter = nullptr;
    QTimer *m_filterTimer = nullptr;
    QString m_gridFind; // the last text looked for in a result grid
};

} // namespace tavolo
