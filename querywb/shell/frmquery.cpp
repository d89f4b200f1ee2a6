/*
 * A query sheet. On the left are a data source chooser and four info lists (Quick View, Tables,
 * Views, Procedures) switched by a tab bar; on the right a second tab bar switches numbered pages:
 * the SQL editor, the result grid, field information and history, plus pages a script run adds
 * (more result grids, messages, a plan). Tab index i always shows page or list i+1. A table's
 * columns and keys load lazily: expanding it adds a "Loading ..." child and asks the chosen
 * SchemaCatalog, whose detailsReady signal reaches showDetails, which also resumes a completion
 * waiting for those columns. The splitter's left edge is kept in twips and applied again on every
 * resize, and m_unloading makes closing run once whichever way it starts.
 */
#include "frmquery.h"

#include "completion.h"
#include "datasourcetable.h"
#include "explainplan.h"
#include "frmmain.h"
#include "frmvisor.h"
#include "grid.h"
#include "gridmodel.h"
#include "history.h"
#include "namepattern.h"
#include "queryrun.h"
#include "schemacatalog.h"
#include "scriptrun.h"
#include "sheetlayout.h"
#include "tablestatement.h"
#include "twips.h"
#include "visiblename.h"

#include "kvncodeeditor.h"
#include "kvnitemroles.h"
#include "kvnlanguageregistry.h"
#include "kvnprompt.h"

#include "connection.h"
#include "dberror.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QEventLoop>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QStackedLayout>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace tavolo {

namespace {

// toTwips counts 1440 twips per inch, so at 96 dpi this left edge is 3750 * 96 / 1440 = 250 pixels
// from the sheet's left.
constexpr int InitialSplitterLeft = 3750; // twips
// Results of up to this many rows are filtered after a pause in typing; larger ones are filtered
// only when Enter is pressed.
constexpr int FilterAsYouTypeRows = 200000;
// Image numbers kept under kvn::ItemImageRole; imageIcon maps them to style icons, and a number it
// has no case for, such as ImageQuickView, gets the plain file icon.
constexpr int ImageQuickView = 3;
constexpr int ImageHistory = 4;
constexpr int ImageTable = 5;
constexpr int ImageView = 8;

// The whole value of a quick-view item; its text is the value cut short.
constexpr int QuickValueRole = Qt::UserRole + 1;
// A list line shows no more of a value than this: laying out a text of megabytes to paint one
// line took the list minutes. Quick Info shows the whole value.
constexpr qsizetype QuickTextChars = 1024;

// The list line holds at most QuickTextChars characters plus an ellipsis, while the whole text
// goes under QuickValueRole for the viewer. A cut that would fall right after a high surrogate
// drops that surrogate too, so no pair is split: with a 2000-character value, 1024 characters are
// kept, or 1023 when the 1024th is a high surrogate.
void setQuickValue(QTreeWidgetItem *item, const QString &value)
{
    QString shown = value;
    if (shown.size() > QuickTextChars) {
        shown.truncate(shown.at(QuickTextChars - 1).isHighSurrogate() ? QuickTextChars - 1
                                                                      : QuickTextChars);
        shown += QChar(0x2026);
    }
    item->setText(1, shown);
    item->setData(1, QuickValueRole, value);
}

double dotsPerInch(const QWidget *widget)
{
    // Falls back to the primary screen while the widget has no screen yet, and to 96 dpi when
    // there is no screen at all.
    const QScreen *screen = widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInch() : 96.0;
}

QIcon imageIcon(const QWidget *widget, int image)
{
    // Image 1 marks a data source in the chooser. Every image without a case here shares the file
    // icon.
    QStyle::StandardPixmap pixmap = QStyle::SP_FileIcon;
    switch (image) {
    case 1:
        pixmap = QStyle::SP_DriveNetIcon;
        break;
    case ImageHistory:
        pixmap = QStyle::SP_FileDialogInfoView;
        break;
    case ImageTable:
        pixmap = QStyle::SP_FileDialogDetailedView;
        break;
    case ImageView:
        pixmap = QStyle::SP_FileDialogContentsView;
        break;
    default:
        break;
    }
    // The style reads its image files again on each call: the icons are kept per style.
    static QHash<std::pair<const QStyle *, int>, QIcon> made;
    // Keyed by style and pixmap, not by image number, so images that map to the same pixmap share
    // one entry. Entries are never removed.
    const std::pair<const QStyle *, int> key(widget->style(), int(pixmap));
    auto icon = made.constFind(key);
    if (icon == made.cend())
        icon = made.insert(key, widget->style()->standardIcon(pixmap));
    return *icon;
}

// @p icon is imageIcon(list, image), made once by the caller: the style reads its image files
// again on each call, which took a list of 10,000 tables seconds to fill.
QTreeWidgetItem *addItem(QTreeWidget *list, const QString &key, const QString &text, int image,
                         const QIcon &icon)
{
    // The item is appended at the top level of the list. A key is stored only when one is given,
    // so items without a key carry no kvn::ItemKeyRole data.
    auto *item = new QTreeWidgetItem(list);
    item->setText(0, text);
    if (!key.isEmpty())
        item->setData(0, kvn::ItemKeyRole, key);
    item->setData(0, kvn::ItemImageRole, image);
    item->setIcon(0, icon);
    return item;
}

// The data source's own identifier quote. Access files go through the mirror, which takes
// square brackets.
// The column name a schema browser item stands for; none on the other items.
constexpr int ColumnNameRole = Qt::UserRole + 40;
// The name of the table, view or procedure an item of the lists stands for: the text shows it
// with its direction controls written out (visibleName()).
constexpr int ObjectNameRole = Qt::UserRole + 41;
// On a "Not readable" item: the SQLSTATE of the failure, when the driver gave one.
constexpr int FailureStateRole = Qt::UserRole + 42;

QString objectNameOf(const QTreeWidgetItem *item)
{
    const QVariant name = item->data(0, ObjectNameRole);
    // Items without the role, such as quick-view or history entries, fall back to their shown
    // text.
    return name.isValid() ? name.toString() : item->text(0);
}

bool connectionLost(const QString &sqlState)
{
    // Builds a DbError with nothing but the SQLSTATE so that its own test for a lost connection
    // decides. Items without a failure pass an empty state.
    return DbAccess::DbError(DbAccess::DbError::StatementFailed, QString(), QString(), sqlState)
        .connectionLost();
}

QString typeText(const ColumnDetail &c)
{
    QString text = c.type;
    // Length and scale are added only for types whose name contains char, numeric or decimal, in
    // any case, and only when a size is known. For example, varchar size 50 gives "varchar(50)",
    // numeric 10 with 2 decimals gives "numeric(10,2)", and a not-nullable first key column adds "
    // NOT NULL, primary key".
    if (c.size > 0 && (c.type.contains(QLatin1String("char"), Qt::CaseInsensitive) ||
                       c.type.contains(QLatin1String("numeric"), Qt::CaseInsensitive) ||
                       c.type.contains(QLatin1String("decimal"), Qt::CaseInsensitive)))
        text += c.decimals > 0 ? QStringLiteral("(%1,%2)").arg(c.size).arg(c.decimals)
                               : QStringLiteral("(%1)").arg(c.size);
    if (!c.nullable)
        text += QStringLiteral(" NOT NULL");
    if (c.keyPosition > 0)
        text += QStringLiteral(", primary key");
    return text;
}

// A table's details as children of its item: its columns, then its keys and indexes in groups.
void fillDetails(QTreeWidgetItem *item, const TableDetails &details)
{
    // A failed read gives a single "Not readable" child holding the message and its SQLSTATE, and
    // no groups at all; listDoubleClicked reads the state back to offer a reconnect.
    if (!details.error.isEmpty()) {
        const QString text = visibleName(details.error);
        auto *error = new QTreeWidgetItem(item, {QStringLiteral("Not readable"), text});
        error->setToolTip(1, text);
        error->setData(0, FailureStateRole, details.sqlState);
        if (connectionLost(details.sqlState))
            error->setToolTip(0, QStringLiteral("Double-click to connect again"));
        return;
    }
    auto *columns =
        new QTreeWidgetItem(item, {QStringLiteral("Columns (%1)").arg(details.columns.size())});
    for (const ColumnDetail &c : details.columns) {
        auto *column = new QTreeWidgetItem(columns, {visibleName(c.name), typeText(c)});
        // The text is the visibleName form, so the raw name is stored here; a double-click inserts
        // that raw name, quoted, into the query.
        column->setData(0, ColumnNameRole, c.name);
        column->setToolTip(0, QStringLiteral("Double-click to put the name into the query"));
    }
    columns->setExpanded(true);
    if (!details.primaryKey.isEmpty())
        new QTreeWidgetItem(item, {QStringLiteral("Primary Key"),
                                   visibleName(details.primaryKey.join(QLatin1String(", ")))});
    if (!details.indexes.isEmpty()) {
        auto *indexes =
            new QTreeWidgetItem(item, {QStringLiteral("Indexes (%1)").arg(details.indexes.size())});
        for (const IndexDetail &i : details.indexes) {
            new QTreeWidgetItem(indexes,
                                {visibleName(i.name),
                                 visibleName((i.unique ? QStringLiteral("unique: ") : QString()) +
                                             i.columns.join(QLatin1String(", ")))});
        }
    }
    if (!details.foreignKeys.isEmpty()) {
        auto *keys = new QTreeWidgetItem(
            item, {QStringLiteral("Foreign Keys (%1)").arg(details.foreignKeys.size())});
        for (const ForeignKeyDetail &k : details.foreignKeys) {
            new QTreeWidgetItem(
                keys, {visibleName(k.name.isEmpty() ? k.columns.join(QLatin1String(", ")) : k.name),
                       visibleName(QStringLiteral("%1 \u2192 %2 (%3)")
                                       .arg(k.columns.join(QLatin1String(", ")), k.referencedTable,
                                            k.referencedColumns.join(QLatin1String(", "))))});
        }
    }
}

QString identifierQuoteOf(int entry)
{
    const DataSourceEntry &e = dataSources().entry(entry);
    // Access files always get a square bracket, whether or not a connection is open. For other
    // sources the quote comes from the open connection, or is empty while there is none.
    if (e.Kind == DataSourceEntry::AccessFile)
        return QStringLiteral("[");
    const DbAccess::Connection *connection = dataSources().connection(entry);
    return connection ? connection->identifierQuote() : QString();
}

} // namespace

FrmQuery::FrmQuery(FrmMain *main, int number) : m_main(main), m_number(number)
{
    setObjectName(QStringLiteral("frmQuery"));
    setWindowTitle(QStringLiteral("Query : %1").arg(number));
    setProperty("Tag", tag());
    // Set before the controls exist, because arrangeControls reads it. It returns early while the
    // splitter has no width yet, so the first real placement happens on the first resize.
    m_splitterLeft = InitialSplitterLeft;

    createControls();

    // Load: the history list, the layout and the current line.
    reloadHistory();
    arrangeControls();
    highlightCurrentLine();
}

FrmQuery::~FrmQuery() = default;

QTreeWidget *FrmQuery::createList(const QString &name, const QStringList &columns)
{
    // Automatic sorting stays off, so items keep the order they were added in until a header click
    // sorts them once.
    auto *list = new QTreeWidget(this);
    list->setObjectName(name);
    list->setRootIsDecorated(false);
    list->setHeaderLabels(columns);
    list->setSortingEnabled(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->header()->setSectionsClickable(true);
    list->header()->setSortIndicatorShown(false);
    // A header click flips the order; the list stays sorted by its first column.
    connect(list->header(), &QHeaderView::sectionClicked, list, [list] {
        // The order is kept in a dynamic property because the header shows no sort indicator. It
        // starts Descending, so the first click sorts ascending.
        const auto order = list->property("sortOrder").toInt() == Qt::AscendingOrder
                               ? Qt::DescendingOrder
                               : Qt::AscendingOrder;
        list->setProperty("sortOrder", int(order));
        list->sortItems(0, order);
    });
    list->setProperty("sortOrder", int(Qt::DescendingOrder));
    return list;
}

void FrmQuery::createControls()
{
    // Languages are prepared before the editors below ask for "SQL".
    kvn::LanguageRegistry::prepare();

    m_lblOrigenes = new QLabel(QStringLiteral("Select DataSource"), this);
    m_lblOrigenes->setObjectName(QStringLiteral("lblOrigenes"));

    m_chooser = new QComboBox(this);
    m_chooser->setObjectName(QStringLiteral("imgConexiones"));
    // The filter swallows key presses so arrow keys cannot step through data sources.
    m_chooser->installEventFilter(this);
    m_lblOrigenes->setBuddy(m_chooser);
    // activated fires on every pick, even of the item already chosen, and reloads the lists; a
    // change of text also goes to dataSourceChosen.
    connect(m_chooser, &QComboBox::activated, this, [this] { CargaInfoProveedor(); });
    connect(m_chooser, &QComboBox::currentTextChanged, this, &FrmQuery::dataSourceChosen);

    m_lblInfoCon = new QLabel(QStringLiteral("DataSource Information"), this);
    m_lblInfoCon->setObjectName(QStringLiteral("lblInfoCon"));

    m_tabInfo = new QTabBar(this);
    m_tabInfo->setObjectName(QStringLiteral("tabInfo"));
    m_tabInfo->setExpanding(false);
    // Every tab stays whole and in view: the bar asks for its full width as its minimum.
    m_tabInfo->setUsesScrollButtons(false);
    m_tabInfo->setElideMode(Qt::ElideNone);
    m_tabInfo->addTab(QStringLiteral("&Quick View"));
    m_tabInfo->addTab(QStringLiteral("&Tables"));
    m_tabInfo->addTab(QStringLiteral("&Views"));
    m_tabInfo->addTab(QStringLiteral("&Procedures"));
    m_tabInfo->setTabToolTip(0, QStringLiteral("Show quick information about selected row"));
    m_tabInfo->setTabToolTip(1, QStringLiteral("Show Available Tables"));
    m_tabInfo->setTabToolTip(2, QStringLiteral("Show Available Views"));
    m_tabInfo->setTabToolTip(3, QStringLiteral("Show Available Procedures"));
    // tabBarClicked also catches a click on the tab already current, which emits no
    // currentChanged; -1 means a click beside the tabs.
    connect(m_tabInfo, &QTabBar::currentChanged, this, [this](int i) { showInfoList(i + 1); });
    connect(m_tabInfo, &QTabBar::tabBarClicked, this, [this](int i) {
        if (i >= 0)
            showInfoList(i + 1);
    });

    m_fraBus = new QFrame(this);
    m_fraBus->setObjectName(QStringLiteral("fraBus"));
    m_fraBus->setFrameShape(QFrame::NoFrame);
    auto *lblBuscar = new QLabel(QStringLiteral("Search:"), m_fraBus);
    lblBuscar->setObjectName(QStringLiteral("lblBuscar"));
    m_search = new QLineEdit(QStringLiteral("*.*"), m_fraBus);
    m_search->setObjectName(QStringLiteral("txtBuscar"));
    m_search->setToolTip(QStringLiteral("Search using selected criteria"));
    // The lists are searched only on Enter, not while typing.
    connect(m_search, &QLineEdit::returnPressed, this, &FrmQuery::searchLists);

    m_quickView = createList(QStringLiteral("lviewCampos"),
                             {QStringLiteral("Name"), QStringLiteral("Value")});
    m_quickView->setAccessibleName(QStringLiteral("Quick View"));
    connect(m_quickView, &QTreeWidget::itemDoubleClicked, this,
            [this] { quickViewDoubleClicked(); });
    const QStringList nameDescription{QStringLiteral("Name"), QStringLiteral("Description")};
    m_tables = createList(QStringLiteral("lvwTablas"), nameDescription);
    m_tables->setToolTip(QStringLiteral("Doble clic para ejecutar tabla seleccionada"));
    m_tables->setAccessibleName(QStringLiteral("Tables"));
    m_tables->hide();
    m_views = createList(QStringLiteral("lvwVistas"), nameDescription);
    m_views->setToolTip(QStringLiteral("Doble clic para ejecutar vista seleccionada"));
    m_views->setAccessibleName(QStringLiteral("Views"));
    m_views->hide();
    // A table or view opens to its columns, keys and indexes; a double-click still runs it.
    for (QTreeWidget *list : {m_tables, m_views}) {
        list->setRootIsDecorated(true);
        // A double-click must run the object rather than expand it, so expanding is left to the
        // arrow and the keyboard.
        list->setExpandsOnDoubleClick(false);
        connect(list, &QTreeWidget::itemDoubleClicked, this,
                [this, list](QTreeWidgetItem *item) { listDoubleClicked(list, item); });
        connect(list, &QTreeWidget::itemExpanded, this, &FrmQuery::objectExpanded);
    }
    m_procedures = createList(QStringLiteral("lvwProcedimientos"), nameDescription);
    m_procedures->setAccessibleName(QStringLiteral("Procedures"));
    m_procedures->hide();

    m_tabQuery = new QTabBar(this);
    m_tabQuery->setObjectName(QStringLiteral("TabQuery"));
    m_tabQuery->setExpanding(false);
    m_tabQuery->setUsesScrollButtons(false);
    m_tabQuery->setElideMode(Qt::ElideNone);
    m_tabQuery->addTab(QStringLiteral("&SQL Query"));
    m_tabQuery->addTab(QStringLiteral("&Query Result"));
    m_tabQuery->addTab(QStringLiteral("&Field Information"));
    m_tabQuery->addTab(QStringLiteral("&SQL History"));
    m_tabQuery->setTabToolTip(0, QStringLiteral("Inputs the sql query to run"));
    m_tabQuery->setTabToolTip(1, QStringLiteral("Shows the query result for current sql query"));
    m_tabQuery->setTabToolTip(2, QStringLiteral("Shows the information about the fields"));
    m_tabQuery->setTabToolTip(3, QStringLiteral("Shows history about the executed sql query"));
    connect(m_tabQuery, &QTabBar::currentChanged, this, [this](int i) { showPage(i + 1); });
    // As with the info tabs, a click on the current page tab shows its page again; page numbers
    // are the tab index plus one.
    connect(m_tabQuery, &QTabBar::tabBarClicked, this, [this](int i) {
        if (i >= 0)
            showPage(i + 1);
    });

    // The query editor and the read-only-looking history view share one set-up: SQL highlighting
    // in 10-point Courier New.
    auto makeEditor = [this](const QString &name) {
        auto *editor = new kvn::CodeEditor(this);
        editor->setObjectName(name);
        editor->setLanguage(QStringLiteral("SQL"));
        editor->SetFont(QStringLiteral("Courier New"), 10, false, false);
        return editor;
    };
    m_editor = makeEditor(QStringLiteral("txtQuery"));
    m_editor->focusProxy()->setAccessibleName(QStringLiteral("SQL Query"));
    connect(m_editor, &kvn::CodeEditor::SelChange, this, [this] { highlightCurrentLine(); });
    connect(m_editor, &kvn::CodeEditor::MouseDown, this,
            [this](kvn::CodeEditor *, int button, int, int, int, bool &handled) {
                // The press is left unhandled, so the editor still moves the caret. Only the right
                // button (2) also pops up the main window's Edit menu at the mouse.
                handled = false;
                if (button != 2 || !m_main)
                    return;
                if (auto *edit = m_main->findChild<QMenu *>(QStringLiteral("mnuEdit")))
                    edit->popup(QCursor::pos());
            });
    // The Edit menu stands in for the editor's own context menu.
    connect(m_editor, &kvn::CodeEditor::ContextMenu, this,
            [](kvn::CodeEditor *, int, int, bool &handled) { handled = true; });

    m_grid = new Grid(this);
    m_run = new QueryRun(this);
    m_script = new ScriptRun(this);
    m_grid->setObjectName(QStringLiteral("griQuery"));
    connect(m_grid, &Grid::Click, this, &FrmQuery::gridClicked);
    connect(m_grid, &Grid::DblClick, this, &FrmQuery::gridDoubleClicked);
    connect(m_grid, &Grid::MouseDown, this, [this](int button, int, int, int) {
        // The query menu pops up only on a right-click over a grid holding rows, and only while
        // the main window has that menu enabled.
        if (button != 2 || !m_main || m_grid->DataRowCnt() <= 0)
            return;
        QMenu *menu = m_main->queryMenu();
        if (menu && menu->isEnabled())
            menu->popup(QCursor::pos());
    });

    m_fields = createList(QStringLiteral("lviewDetalle"),
                          {QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("Length"),
                           QStringLiteral("Decimals"), QStringLiteral("Nulls ?")});
    m_fields->setAccessibleName(QStringLiteral("Field Information"));
    m_history = createList(QStringLiteral("lvwHistorial"),
                           {QStringLiteral("N") + QChar(0x00BA), QStringLiteral("Sql")});
    m_history->setAccessibleName(QStringLiteral("SQL History"));
    connect(m_history, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        // A click shows the whole statement in the pane under the list; a click that leaves the
        // item unselected shows nothing.
        if (item && item->isSelected())
            m_historyView->setText(item->text(1));
    });
    connect(m_history, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        if (!item || !item->isSelected())
            return;
        // A double-click copies the statement into the query editor and brings its page to the
        // front, ready to run.
        setSqlText(item->text(1));
        selectTab(PageQuery);
    });
    m_historyView = makeEditor(QStringLiteral("txtHist"));

    m_status = new QStatusBar(this);
    m_status->setObjectName(QStringLiteral("staQuery"));
    m_status->setSizeGripEnabled(false);
    // Three panels: the middle one stretches, the first and third keep at least 1800 twips (1.25
    // inches). The first later holds the progress bar.
    for (int i = 0; i < 3; ++i) {
        m_panels[i] = new QLabel(m_status);
        m_panels[i]->setObjectName(QStringLiteral("staQuery_%1").arg(i + 1));
        if (i != 1)
            m_panels[i]->setMinimumWidth(twipsToPixels(1800, this));
        m_status->addWidget(m_panels[i], i == 1 ? 1 : 0);
    }
    // The elapsed time of the last run, in a panel of its own after the Part's three.
    m_elapsed = new QLabel(m_status);
    m_elapsed->setObjectName(QStringLiteral("staQuery_4"));
    m_elapsed->setToolTip(QStringLiteral("Time the last run took"));
    m_status->addWidget(m_elapsed);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("pgbQuery"));
    m_progress->setTextVisible(false);
    m_progress->setValue(0);

    // The sheet previews F5 whatever modifiers are held.
    const Qt::KeyboardModifier modifiers[] = {Qt::ShiftModifier, Qt::ControlModifier,
                                              Qt::AltModifier, Qt::MetaModifier};
    // The 16 masks cover every subset of the four modifiers: mask 5 sets bits 0 and 2, giving
    // Shift+Alt+F5. Each shortcut works only while focus is inside this sheet, so open sheets do
    // not compete.
    for (int mask = 0; mask < 16; ++mask) {
        int combination = Qt::Key_F5;
        for (int bit = 0; bit < 4; ++bit) {
            if (mask & (1 << bit))
                combination |= int(modifiers[bit]);
        }
        auto *shortcut = new QShortcut(QKeySequence(combination), this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, &FrmQuery::runRequested);
    }
    // Return and the keypad's Enter both run the single statement, again only inside this sheet.
    for (const QKeyCombination key : {Qt::CTRL | Qt::Key_Return, Qt::CTRL | Qt::Key_Enter}) {
        auto *shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, &FrmQuery::runStatementRequested);
    }
    // Completion of names and keywords in the query text.
    auto *complete = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Space), m_editor);
    complete->setContext(Qt::WidgetWithChildrenShortcut);
    connect(complete, &QShortcut::activated, this, &FrmQuery::complete);

    // The filter bar over a result grid: rows without the text are hidden as one types.
    m_fraFiltro = new QFrame(this);
    m_fraFiltro->setObjectName(QStringLiteral("fraFiltro"));
    m_filter = new QLineEdit(m_fraFiltro);
    m_filter->setObjectName(QStringLiteral("txtFiltro"));
    m_filter->setClearButtonEnabled(true);
    m_filter->setPlaceholderText(QStringLiteral("Text in any column (Enter on large results)"));
    m_filter->setToolTip(
        QStringLiteral("Shows only the rows with a cell holding this text; nothing is reloaded"));
    auto *lblFiltro = new QLabel(QStringLiteral("Fil&ter:"), m_fraFiltro);
    lblFiltro->setObjectName(QStringLiteral("lblFiltro"));
    lblFiltro->setBuddy(m_filter);
    auto *filterBox = new QHBoxLayout(m_fraFiltro);
    filterBox->setContentsMargins(0, 2, 0, 2);
    filterBox->addWidget(lblFiltro);
    filterBox->addWidget(m_filter, 1);
    m_filterTimer = new QTimer(this);
    m_filterTimer->setSingleShot(true);
    m_filterTimer->setInterval(200);
    // A pass over a million rows takes about a second: on results that large the filter waits
    // for Enter rather than for a pause in the typing.
    connect(m_filter, &QLineEdit::textChanged, this, [this] {
        // The row count is that of the grid in front, or of the main result grid on other pages.
        if (activeGrid()->DataRowCnt() <= FilterAsYouTypeRows)
            m_filterTimer->start();
    });
    connect(m_filterTimer, &QTimer::timeout, this, [this] { applyRowFilter(); });
    connect(m_filter, &QLineEdit::returnPressed, this, [this] { applyRowFilter(); });

    createLayout();
    showPage(PageQuery);
    showInfoList(InfoQuickView);
}

void FrmQuery::applyRowFilter()
{
    // The timer is stopped so that Enter pressed during the pause does not filter a second time.
    // An unchanged filter, or a page that is no grid, does nothing.
    m_filterTimer->stop();
    auto *grid = qobject_cast<Grid *>(m_pageStack->currentWidget());
    if (!grid || grid->rowFilter() == m_filter->text())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The wait cursor covers the pass; the count it returns feeds the tip, for example "12 of 500
    // rows shown".
    const int shown = grid->setRowFilter(m_filter->text());
    QApplication::restoreOverrideCursor();
    m_filter->setToolTip(
        m_filter->text().isEmpty()
            ? QStringLiteral("Shows only the rows with a cell holding this text; "
                             "nothing is reloaded")
            : QStringLiteral("%1 of %2 rows shown").arg(shown).arg(grid->DataRowCnt()));
}

void FrmQuery::clearRowFilter(Grid *grid)
{
    // The grid's filter is dropped even when it is not in front; the box is emptied only when it
    // shows this grid's filter, with signals blocked so that clearing it starts no timer.
    if (!grid->rowFilter().isEmpty())
        grid->setRowFilter(QString());
    if (m_pageStack->currentWidget() == grid) {
        m_filterTimer->stop();
        const QSignalBlocker quiet(m_filter);
        m_filter->clear();
    }
}

// A repeated find reuses the remembered text without asking; a first find, or a repeat with
// nothing remembered, prompts with the last text filled in, and an empty answer cancels. Focus
// ends on the grid either way.
void FrmQuery::findInGrid(bool again, bool forward)
{
    Grid *grid = activeGrid();
    if (grid->DataRowCnt() <= 0)
        return;
    if (!again || m_gridFind.isEmpty()) {
        const QString text = kvn::Prompt::input(m_main, QStringLiteral("Find in the result:"),
                                                QStringLiteral("Find"), m_gridFind);
        if (text.isEmpty())
            return;
        m_gridFind = text;
    }
    if (!grid->findText(m_gridFind, forward))
        kvn::Prompt::message(m_main, QStringLiteral("\"%1\" was not found.").arg(m_gridFind),
                             kvn::MsgButtons::OK, kvn::MsgIcon::Information,
                             QStringLiteral("Find"));
    grid->setFocus();
}

void FrmQuery::createLayout()
{
    // Margins and gaps of the designed sheet: 90 twips round the edges, the splitter 90 wide.
    const int margin = twipsToPixels(90, this);
    // 60 twips is the gap between stacked controls.
    const int gap = twipsToPixels(60, this);

    auto *left = new QWidget;
    left->setObjectName(QStringLiteral("fraOrigenes"));
    auto *leftBox = new QVBoxLayout(left);
    leftBox->setContentsMargins(0, 0, 0, 0);
    leftBox->setSpacing(gap);
    leftBox->addWidget(m_lblOrigenes);
    leftBox->addWidget(m_chooser);
    leftBox->addSpacing(gap);
    leftBox->addWidget(m_lblInfoCon);
    auto *lists = new QVBoxLayout;
    lists->setSpacing(gap);
    lists->addWidget(m_tabInfo);
    auto *searchBox = new QHBoxLayout(m_fraBus);
    searchBox->setContentsMargins(0, 0, 0, 0);
    // The label was created only as a child of the search frame, so it is found here by its object
    // name.
    auto *lblBuscar = m_fraBus->findChild<QLabel *>(QStringLiteral("lblBuscar"));
    lblBuscar->setBuddy(m_search);
    searchBox->addWidget(lblBuscar);
    searchBox->addWidget(m_search, 1);
    lists->addWidget(m_fraBus);
    // The order of the stack is the order of the info numbers minus one: quick view 0, tables 1,
    // views 2, procedures 3, as showInfoList expects.
    m_infoStack = new QStackedLayout;
    for (QTreeWidget *list : {m_quickView, m_tables, m_views, m_procedures})
        m_infoStack->addWidget(list);
    lists->addLayout(m_infoStack, 1);
    leftBox->addLayout(lists, 1);

    auto *right = new QWidget;
    right->setObjectName(QStringLiteral("fraPaginas"));
    auto *rightBox = new QVBoxLayout(right);
    rightBox->setContentsMargins(0, 0, 0, 0);
    rightBox->setSpacing(0);
    rightBox->addWidget(m_tabQuery);
    rightBox->addWidget(m_fraFiltro);
    m_historySplitter = new QSplitter(Qt::Vertical);
    m_historySplitter->setObjectName(QStringLiteral("HistorySplitter"));
    m_historySplitter->setChildrenCollapsible(false);
    m_historySplitter->addWidget(m_history);
    m_historySplitter->addWidget(m_historyView);
    // The page order matches the page numbers minus one: editor, result grid, field information,
    // history. Script pages are inserted after these.
    m_pageStack = new QStackedLayout;
    for (QWidget *page :
         {static_cast<QWidget *>(m_editor), static_cast<QWidget *>(m_grid),
          static_cast<QWidget *>(m_fields), static_cast<QWidget *>(m_historySplitter)})
        m_pageStack->addWidget(page);
    rightBox->addLayout(m_pageStack, 1);

    m_sheetSplitter = new QSplitter(Qt::Horizontal);
    m_sheetSplitter->setObjectName(QStringLiteral("SheetSplitter"));
    m_sheetSplitter->setChildrenCollapsible(false);
    m_sheetSplitter->setHandleWidth(twipsToPixels(90, this));
    m_sheetSplitter->addWidget(left);
    m_sheetSplitter->addWidget(right);
    // A wider sheet widens the pages; the left side keeps the width the splitter gives it.
    m_sheetSplitter->setStretchFactor(0, 0);
    m_sheetSplitter->setStretchFactor(1, 1);
    // Handle 1 is the one between the two sides; the sheet filters its mouse events to grey it
    // while it is dragged.
    QSplitterHandle *handle = m_sheetSplitter->handle(1);
    handle->setObjectName(QStringLiteral("Splitter"));
    handle->setAutoFillBackground(true);
    handle->installEventFilter(this);
    connect(m_sheetSplitter, &QSplitter::splitterMoved, this,
            [this] { m_splitterLeft = toTwips(handleLeft()); });

    // The progress bar lies over the first status panel.
    auto *panelBox = new QHBoxLayout(m_panels[0]);
    panelBox->setContentsMargins(1, 1, 0, 1);
    // Reparented into the first panel, whose layout fills it with the bar apart from a 1-pixel
    // inset.
    m_progress->setParent(m_panels[0]);
    panelBox->addWidget(m_progress);

    auto *sheetBox = new QVBoxLayout(this);
    // No bottom margin: the status bar sits on the sheet's lower edge.
    sheetBox->setContentsMargins(margin, margin, margin, 0);
    sheetBox->setSpacing(gap);
    sheetBox->addWidget(m_sheetSplitter, 1);
    sheetBox->addWidget(m_status);
}

QString FrmQuery::sqlText() const
{
    return m_editor->Text();
}

void FrmQuery::setSqlText(const QString &text)
{
    m_editor->setText(text);
}

void FrmQuery::selectFirstDataSource()
{
    if (m_chooser->count() > 0)
        m_chooser->setCurrentIndex(0);
}

QSize FrmQuery::sizeHint() const
{
    // 9000 by 5400 twips is 6.25 by 3.75 inches, never less than the layouts need.
    return twipsToPixels(9000, 5400, this).expandedTo(minimumSizeHint());
}

int FrmQuery::toTwips(int pixels) const
{
    // For example, 250 pixels at 96 dpi give 250 * 1440 / 96 = 3750 twips.
    return int(std::lround(pixels * 1440.0 / dotsPerInch(this)));
}

int FrmQuery::handleLeft() const
{
    // Measured in sheet coordinates, not the splitter's, because m_splitterLeft counts from the
    // sheet's left edge, margin included.
    return m_sheetSplitter->handle(1)->mapTo(this, QPoint(0, 0)).x();
}

int FrmQuery::historySplit() const
{
    const QList<int> sizes = m_historySplitter->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    // The first pane's share in thousandths: sizes 300 and 100 give 750. Before the splitter has
    // sizes the answer is an even 500.
    return total > 0 ? int(std::lround(sizes.value(0) * 1000.0 / total)) : 500;
}

void FrmQuery::setHistorySplit(int perMille)
{
    // Sizes are passed as a ratio: 750 becomes {7500, 2500}, which the splitter fits to the height
    // it has.
    perMille = std::clamp(perMille, 0, 1000);
    m_historySplitter->setSizes({perMille * 10, (1000 - perMille) * 10});
}

void FrmQuery::clearDataSources()
{
    m_chooser->clear();
}

void FrmQuery::insertDataSource(const QString &key, const QString &text)
{
    // Each new source goes to the top, so sources appear in the reverse of the order they were
    // inserted.
    m_chooser->insertItem(0, imageIcon(this, 1), text);
    m_chooser->setItemData(0, key, kvn::ItemKeyRole);
    // The key goes under kvn::ItemKeyRole and image 1, the network drive icon, under
    // kvn::ItemImageRole.
    m_chooser->setItemData(0, 1, kvn::ItemImageRole);
    // An Access file shows its name; its full path is the key, shown as the tip.
    if (key != text)
        m_chooser->setItemData(0, key, Qt::ToolTipRole);
    // Inserting at the top moves the chosen item down; keep the choice the user sees.
}

int FrmQuery::dataSourceCount() const
{
    return m_chooser->count();
}

QString FrmQuery::chosenDataSource() const
{
    return m_chooser->currentText();
}

void FrmQuery::fillList(QTreeWidget *list, bool tables, bool withKeys, const QString &pattern)
{
    // The list is emptied first; a chosen name that is no known data source leaves it empty.
    list->clear();
    const int n = dataSources().FindDataSource(m_chooser->currentText());
    if (n <= 0)
        return;
    const DataSourceEntry &entry = dataSources().entry(n);
    const bool procedures = list == m_procedures;
    // One function serves all three lists: the procedures list is recognised by identity, and
    // otherwise tables picks tables or views.
    const QList<SchemaName> &names = procedures ? entry.Procedures
                                     : tables   ? entry.Tables
                                                : entry.Views;
    const QString letter = procedures ? QStringLiteral("p")
                           : tables   ? QStringLiteral("t")
                                      : QStringLiteral("v");
    // Procedures share the table image.
    const int image = tables || procedures ? ImageTable : ImageView;
    const QIcon icon = imageIcon(list, image);
    const NamePattern matcher(pattern);
    // When the pattern is one that lists everything, no name is tested against it.
    const bool all = NamePattern::listsEverything(pattern);
    int position = 0;
    for (const SchemaName &name : names) {
        if (!all && !matcher.matches(name.Name))
            continue;
        ++position;
        // Keys such as "t1", "v2" or "p3" count only the names that matched, in list order;
        // searches pass no keys.
        const QString key = withKeys ? letter + QString::number(position) : QString();
        QTreeWidgetItem *item = addItem(list, key, visibleName(name.Name), image, icon);
        item->setData(0, ObjectNameRole, name.Name);
        item->setText(1, name.Description);
        if (!procedures) // opens to its details, read when it is first opened
            item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }
}

void FrmQuery::CargaInfoProveedor()
{
    // A busy phase rather than bare enabling: this also runs inside the main window's own
    // phases (a new sheet), whose transaction buttons must come back as they were.
    if (m_main)
        m_main->beginBusyPhase();
    // The lists are refilled only for a chosen source that is known; otherwise they keep what they
    // hold.
    if (m_chooser->currentIndex() >= 0 &&
        dataSources().FindDataSource(m_chooser->currentText()) > 0) {
        fillList(m_tables, true, true, QString());
        // The captions carry counts, such as "&Tables (12)".
        m_tabInfo->setTabText(1, QStringLiteral("&Tables (%1)").arg(m_tables->topLevelItemCount()));
        fillList(m_views, false, true, QString());
        m_tabInfo->setTabText(2, QStringLiteral("&Views (%1)").arg(m_views->topLevelItemCount()));
        fillList(m_procedures, false, true, QString());
        m_tabInfo->setTabText(
            3, QStringLiteral("&Procedures (%1)").arg(m_procedures->topLevelItemCount()));
        // The captions have grown, so the frame's minimum size is measured again.
        holdFrameMinimum(true);
    }
    if (m_main)
        m_main->endBusyPhase();
}

void FrmQuery::searchLists()
{
    // Only the three object lists can be searched; on the quick view tab this returns at once.
    const int tab = m_tabInfo->currentIndex() + 1;
    if (tab != InfoTables && tab != InfoViews && tab != InfoProcedures)
        return;
    QTreeWidget *list = tab == InfoTables ? m_tables : tab == InfoViews ? m_views : m_procedures;
    bool noMatch = false;
    if (m_main)
        m_main->beginBusyPhase();
    if (m_chooser->currentIndex() >= 0) {
        const QString text = m_search->text().trimmed();
        // The chosen list is refilled with the search pattern and without keys.
        fillList(list, tab == InfoTables, false, text);
        // A pattern that cannot be read ends the search quietly, with the list empty.
        noMatch = list->topLevelItemCount() == 0 && NamePattern(text).isValid() &&
                  dataSources().FindDataSource(m_chooser->currentText()) > 0;
    }
    if (m_main)
        m_main->endBusyPhase();
    // The message follows the busy phase, so the main window's controls are back before it shows.
    if (noMatch)
        kvn::Prompt::message(this, QStringLiteral("No matches found."), kvn::MsgButtons::OK,
                             kvn::MsgIcon::Critical);
}

void FrmQuery::runObject(QTreeWidget *list)
{
    if (m_chooser->currentIndex() < 0) {
        kvn::Prompt::message(this, QStringLiteral("You must select a DataSource."),
                             kvn::MsgButtons::OK, kvn::MsgIcon::Critical);
        return;
    }
    QTreeWidgetItem *item = list->currentItem();
    if (!item || !item->isSelected()) {
        kvn::Prompt::message(this,
                             list == m_tables ? QStringLiteral("You must select a table.")
                                              : QStringLiteral("You must select a View."),
                             kvn::MsgButtons::OK, kvn::MsgIcon::Critical);
        return;
    }
    const int n = dataSources().FindDataSource(m_chooser->currentText());
    // The statement quotes the raw name with the source's own quote, or with a double quote when
    // the chosen source cannot be found.
    const QString quote = n > 0 ? identifierQuoteOf(n) : QStringLiteral("\"");
    setSqlText(selectAllStatement(objectNameOf(item), quote));
    // Runs exactly as F5 does.
    Q_EMIT runRequested();
}

void FrmQuery::listDoubleClicked(QTreeWidget *list, QTreeWidgetItem *item)
{
    // A top-level object, or no item, runs the object.
    if (!item || !item->parent()) {
        runObject(list);
        return;
    }
    const QString failureState = item->data(0, FailureStateRole).toString();
    // A "Not readable" child whose SQLSTATE means a lost connection offers a reconnect with the
    // failure text.
    if (connectionLost(failureState)) {
        offerReconnect(item->text(1), failureState);
        return;
    }
    const QString column = item->data(0, ColumnNameRole).toString();
    // Group headers and key or index lines carry no column name, so a double-click on them does
    // nothing.
    if (column.isEmpty())
        return;
    const int n = dataSources().FindDataSource(m_chooser->currentText());
    // The quoted column name replaces the editor's selection, or goes in at the caret when nothing
    // is selected.
    m_editor->replaceSelection(
        quotedIdentifier(column, n > 0 ? identifierQuoteOf(n) : QStringLiteral("\"")));
    m_editor->setFocus();
}

SchemaCatalog *FrmQuery::chosenCatalog()
{
    // An empty chooser is not looked up and counts as no source.
    const int n = m_chooser->currentText().isEmpty()
                      ? 0
                      : dataSources().FindDataSource(m_chooser->currentText());
    SchemaCatalog *catalog = n > 0 ? dataSources().catalog(n) : nullptr;
    // The sheet listens to one catalog at a time: switching disconnects the old one, so details
    // read for another source never reach showDetails.
    if (catalog != m_catalog) {
        if (m_catalog)
            disconnect(m_catalog, nullptr, this, nullptr);
        m_catalog = catalog;
        if (catalog)
            connect(catalog, &SchemaCatalog::detailsReady, this, &FrmQuery::showDetails);
    }
    return catalog;
}

void FrmQuery::complete()
{
    const int n = m_chooser->currentText().isEmpty()
                      ? 0
                      : dataSources().FindDataSource(m_chooser->currentText());
    QStringList objects;
    if (n > 0) {
        const DataSourceEntry &entry = dataSources().entry(n);
        objects.reserve(entry.Tables.size() + entry.Views.size());
        // Completion offers tables and views, but not procedures.
        for (const QList<SchemaName> *names : {&entry.Tables, &entry.Views}) {
            for (const SchemaName &name : *names)
                objects << name.Name;
        }
    }
    SchemaCatalog *catalog = n > 0 ? chosenCatalog() : nullptr;
    QStringList columns;
    // Hands completeAt the columns of a table already read, or null when the catalog has none yet.
    // Each call appends to the same list.
    const auto columnsOf = [catalog, &columns](const QString &table) -> const QStringList * {
        const TableDetails *details = catalog ? catalog->details(table) : nullptr;
        if (!details)
            return nullptr;
        for (const ColumnDetail &c : details->columns)
            columns << c.name;
        return &columns;
    };
    const int caret = m_editor->SelStart();
    const Completion c = completeAt(m_editor->Text(), caret, sqlKeywords(), objects, columnsOf,
                                    n > 0 ? identifierQuoteOf(n) : QStringLiteral("\""));
    m_completionWaits.clear();
    // When the columns are still to be read, the table and caret are remembered and the catalog is
    // asked; showDetails runs completion again when they come, if the caret has not moved.
    if (c.columnsPending && catalog) {
        // Shown when the columns come, if the caret is still there.
        m_completionWaits = c.table;
        m_completionCaret = caret;
        catalog->request(c.table);
        return;
    }
    QStringList shown;
    shown.reserve(c.items.size());
    for (const QString &item : c.items)
        shown << visibleName(item);
    m_editor->showCompletions(c.typed, c.items, shown);
}

void FrmQuery::objectExpanded(QTreeWidgetItem *item)
{
    // Only top-level objects that have never been filled: a second expand, or a child, asks
    // nothing.
    if (!item || item->parent() || item->childCount() > 0)
        return;
    SchemaCatalog *catalog = chosenCatalog();
    if (!catalog)
        return;
    // The placeholder text is what showDetails looks for to recognise an object waiting for this
    // answer. Without a catalog the item stays empty, arrow and all.
    new QTreeWidgetItem(item, {QStringLiteral("Loading ...")});
    catalog->request(objectNameOf(item));
}

void FrmQuery::showDetails(const QString &table)
{
    const TableDetails *details = m_catalog ? m_catalog->details(table) : nullptr;
    if (!details)
        return;
    bool shownLost = false;
    // A completion waiting for this table runs again only while the caret stands where it was
    // asked.
    if (table == m_completionWaits) {
        m_completionWaits.clear();
        if (m_editor->SelStart() == m_completionCaret)
            complete();
    }
    // A table and a view with the same name are both filled from the one answer.
    for (QTreeWidget *list : {m_tables, m_views}) {
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem *item = list->topLevelItem(i);
            // Only an object that was opened and waits: its first child says so.
            if (objectNameOf(item) != table || item->childCount() != 1 ||
                item->child(0)->text(0) != QLatin1String("Loading ..."))
                continue;
            // Only the placeholder is removed, so an object filled earlier is never filled twice.
            delete item->takeChild(0);
            fillDetails(item, *details);
            shownLost = shownLost || connectionLost(details->sqlState);
        }
    }
    // Asked once for each catalog that lost its connection; its other answers say the same.
    // While a statement runs, the run says so when it fails.
    if (shownLost && m_lostOffered != m_catalog && m_main && !m_main->isRunning()) {
        // Recording the catalog before asking keeps a second answer arriving during the dialog
        // from asking again.
        m_lostOffered = m_catalog;
        offerReconnect(details->error, details->sqlState);
    }
}

void FrmQuery::offerReconnect(const QString &error, const QString &sqlState)
{
    // The reconnect needs the chosen source; none is offered without one or without the main
    // window.
    const int n = m_chooser->currentText().isEmpty()
                      ? 0
                      : dataSources().FindDataSource(m_chooser->currentText());
    if (n > 0 && m_main)
        m_main->offerReconnect(
            this, n,
            DbAccess::DbError(DbAccess::DbError::StatementFailed, error, QString(), sqlState));
}

// Drops every object's details. Open objects ask again at once and stay open; closed ones ask when
// next opened, since objectExpanded fills only items without children.
void FrmQuery::readDetailsAgain()
{
    for (QTreeWidget *list : {m_tables, m_views}) {
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem *item = list->topLevelItem(i);
            const bool open = item->isExpanded();
            qDeleteAll(item->takeChildren());
            if (open) {
                objectExpanded(item);
                item->setExpanded(true);
            }
        }
    }
}

void FrmQuery::gridClicked(int col, int row)
{
    // Row 0 is the header row and is ignored, and the quick view is rebuilt only when it already
    // holds items.
    if (row <= 0 || m_quickView->topLevelItemCount() == 0)
        return;
    m_quickView->clear();
    m_quickView->setSortingEnabled(false);
    const int cols = m_grid->MaxCols();
    QList<QTreeWidgetItem *> items;
    const QIcon icon = imageIcon(m_quickView, ImageQuickView);
    // Names come from the header row; grid columns count from 1, items from 0, so column c is item
    // c - 1.
    for (int c = 1; c <= cols; ++c)
        items.append(addItem(m_quickView, QString(), m_grid->GetText(c, 0), ImageQuickView, icon));
    for (int c = 1; c <= cols; ++c)
        setQuickValue(items.at(c - 1), m_grid->GetText(c, row));
    // The whole row is shown, whichever column was clicked.
    Q_UNUSED(col)
    m_tabInfo->setCurrentIndex(0);
    showInfoList(InfoQuickView);
}

void FrmQuery::gridDoubleClicked(int col, int)
{
    if (m_grid->DataRowCnt() <= 0)
        return;
    // This relies on the quick view listing the columns in grid order; a column without an item
    // opens nothing.
    QTreeWidgetItem *item = m_quickView->topLevelItem(col - 1);
    if (!item)
        return;
    m_quickView->setCurrentItem(item);
    item->setSelected(true);
    quickViewDoubleClicked();
}

void FrmQuery::quickViewDoubleClicked()
{
    QTreeWidgetItem *item = m_quickView->currentItem();
    if (!item || !item->isSelected())
        return;
    const QVariant whole = item->data(1, QuickValueRole);
    // The viewer gets the whole value, not the shortened line; an empty value opens nothing.
    const QString value = whole.isValid() ? whole.toString() : item->text(1);
    if (value.isEmpty())
        return;
    FrmVisor viewer(value, window());
    viewer.exec();
}

void FrmQuery::reloadHistory()
{
    // With history turned off, the list keeps whatever it holds.
    if (!historyEnabled())
        return;
    // A read error leaves what could be read; the list is only a convenience.
    const QList<HistoryItem> entries = LoadHistoryList();
    m_history->clear();
    QHash<int, QIcon> icons;
    for (const HistoryItem &entry : entries) {
        // One icon is made per distinct image number, rather than one per entry.
        auto icon = icons.constFind(entry.Image);
        if (icon == icons.cend())
            icon = icons.insert(entry.Image, imageIcon(m_history, entry.Image));
        addItem(m_history, entry.Key, entry.Number, entry.Image, *icon)
            ->setText(1, entry.Statement);
    }
}

void FrmQuery::selectTab(int page)
{
    // Pages count from 1; the upper bound is the tab count, so script pages can be chosen too.
    if (page < PageQuery || page > m_tabQuery->count())
        return;
    m_tabQuery->setCurrentIndex(page - 1);
    showPage(page);
}

void FrmQuery::showPage(int page)
{
    if (page < PageQuery || page > m_pageStack->count())
        return;
    m_pageStack->setCurrentIndex(page - 1);
    if (page == PageQuery)
        m_editor->setFocus();
    // The filter bar shows over result grids, with the filter of the grid in front.
    auto *grid = qobject_cast<Grid *>(m_pageStack->currentWidget());
    // A pending filter would otherwise land on the grid brought to the front.
    m_filterTimer->stop();
    m_fraFiltro->setVisible(grid != nullptr);
    if (grid) {
        const QSignalBlocker quiet(m_filter);
        // Each grid keeps its own filter; showing it with signals blocked does not filter again.
        m_filter->setText(grid->rowFilter());
    }
}

void FrmQuery::showInfoList(int list)
{
    if (list < InfoQuickView || list > InfoProcedures)
        return;
    m_infoStack->setCurrentIndex(list - 1);
}

void FrmQuery::arrangeControls()
{
    const auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget());
    // A sheet inside a subwindow reads the frame's state; a minimised sheet is left as it is.
    const Qt::WindowStates state = sub ? sub->windowState() : windowState();
    if (state & Qt::WindowMinimized)
        return;
    // The layouts place everything else; the splitter goes where its left edge says, as far
    // as the two sides' minimum widths let it.
    const int total = m_sheetSplitter->width() - m_sheetSplitter->handleWidth();
    if (total <= 0)
        return;
    const QWidget *frame = sub ? static_cast<const QWidget *>(sub) : this;
    // The kept left edge is settled against the frame's width in twips before use, and stored
    // back.
    m_splitterLeft = settledSplitterLeft(m_splitterLeft, toTwips(frame->width()));
    // The splitter starts after the sheet's margin, so that offset is taken off. At 96 dpi, 3750
    // twips is 250 pixels; with a 6-pixel margin the left side gets 244.
    const int leftWidth = std::max(0, twipsToPixels(m_splitterLeft, this) -
                                          m_sheetSplitter->mapTo(this, QPoint()).x());
    // Blocked so that nothing the splitter sends while its sizes are set here rewrites
    // m_splitterLeft.
    const QSignalBlocker quiet(m_sheetSplitter);
    m_sheetSplitter->setSizes({leftWidth, std::max(0, total - leftWidth)});
}

void FrmQuery::moveSplitter(int leftTwips)
{
    m_splitterLeft = leftTwips;
    arrangeControls();
}

void FrmQuery::highlightCurrentLine()
{
    // The old control hid the highlight while it moved; ours repaints once, so the line is
    // simply moved.
    m_editor->setHighlightedLine(m_editor->GetSel(true).startLine);
}

Grid *FrmQuery::activeGrid() const
{
    auto *front = qobject_cast<Grid *>(m_pageStack->currentWidget());
    // Falls back to the main result grid when the front page is not a grid.
    return front ? front : m_grid;
}

GridModel *FrmQuery::addResultPage(int result)
{
    auto *grid = new Grid(this);
    grid->setObjectName(QStringLiteral("griResult_%1").arg(result));
    // Further results come before the messages page, in their order.
    const int at = PageHistory +
                   int(std::count_if(m_scriptPages.cbegin(), m_scriptPages.cend(), [](QWidget *w) {
                       return qobject_cast<Grid *>(w) != nullptr;
                   }));
    // The offset into m_scriptPages matches the stack position, so both keep the same order.
    m_scriptPages.insert(at - PageHistory, grid);
    m_pageStack->insertWidget(at, grid);
    // The caption shows the result number plus one: result 1 reads "Result &2".
    m_tabQuery->insertTab(at, QStringLiteral("Result &%1").arg(result + 1));
    m_tabQuery->setTabToolTip(at,
                              QStringLiteral("Shows result %1 of the last run").arg(result + 1));
    connect(grid, &Grid::MouseDown, this, [this, grid](int button, int, int, int) {
        if (button != 2 || !m_main || grid->DataRowCnt() <= 0)
            return;
        QMenu *menu = m_main->queryMenu();
        if (menu && menu->isEnabled())
            menu->popup(QCursor::pos());
    });
    return grid->gridModel();
}

Grid *FrmQuery::resultGrid(const GridModel *model) const
{
    // The main grid is checked first, then the script pages. A model no grid shows, such as the
    // plan result, gives null.
    if (m_grid->gridModel() == model)
        return m_grid;
    for (QWidget *page : m_scriptPages) {
        auto *grid = qobject_cast<Grid *>(page);
        if (grid && grid->gridModel() == model)
            return grid;
    }
    return nullptr;
}

int FrmQuery::messagesPage() const
{
    if (!m_messages)
        return 0;
    // The stack index plus one is the page number; 0 means no messages page yet.
    return m_pageStack->indexOf(m_messages) + 1;
}

void FrmQuery::showMessages(const QList<StatementReport> &reports)
{
    // Created on the first report and added as the last page; later calls only refill it.
    if (!m_messages) {
        m_messages =
            createList(QStringLiteral("lvwMensajes"),
                       {QStringLiteral("Line"), QStringLiteral("Statement"), QStringLiteral("Rows"),
                        QStringLiteral("Time"), QStringLiteral("Message")});
        m_messages->setRootIsDecorated(false);
        m_messages->setAccessibleName(QStringLiteral("Messages of the last script"));
        m_scriptPages.append(m_messages);
        m_pageStack->addWidget(m_messages);
        m_tabQuery->addTab(QStringLiteral("&Messages"));
        m_tabQuery->setTabToolTip(m_tabQuery->count() - 1,
                                  QStringLiteral("What each statement of the last script did"));
    }
    m_messages->clear();
    for (const StatementReport &r : reports) {
        QStringList counts;
        // A negative count means not known and is left out. For example, 5 rows returned, none
        // affected and 2 results read "5 returned (2 results)".
        if (r.rowsReturned >= 0)
            counts << QStringLiteral("%1 returned").arg(r.rowsReturned);
        if (r.rowsAffected >= 0)
            counts << QStringLiteral("%1 affected").arg(r.rowsAffected);
        QString rows = counts.join(QLatin1String(", "));
        if (r.results > 1)
            rows += QStringLiteral(" (%1 results)").arg(r.results);
        QString message = visibleName(r.error);
        if (!r.sqlState.isEmpty())
            message = QStringLiteral("[%1] %2").arg(r.sqlState, message);
        auto *item = new QTreeWidgetItem(
            m_messages, {QString::number(r.line), visibleName(r.firstLine), rows,
                         QStringLiteral("%1 s").arg(double(r.elapsedMs) / 1000.0, 0, 'f', 3),
                         message.isEmpty() ? QStringLiteral("OK") : message});
        // Image 3 marks a statement that succeeded, 2 one that failed.
        item->setData(0, kvn::ItemImageRole, message.isEmpty() ? 3 : 2);
    }
}

GridModel *FrmQuery::newPlanResult()
{
    // The previous plan model is deleted, so a caller must not keep its pointer across calls.
    delete m_planResult;
    m_planResult = new GridModel(this);
    return m_planResult;
}

void FrmQuery::showPlan(const QList<PlanNode> &plan)
{
    if (!m_plan) {
        m_plan = new QTreeWidget(this);
        m_plan->setObjectName(QStringLiteral("tvwPlan"));
        m_plan->setHeaderLabels({QStringLiteral("Step"), QStringLiteral("Cost"),
                                 QStringLiteral("Rows"), QStringLiteral("Details")});
        m_plan->setAccessibleName(QStringLiteral("Plan of the statement"));
        m_plan->setUniformRowHeights(true);
        m_scriptPages.append(m_plan);
        m_pageStack->addWidget(m_plan);
        m_tabQuery->addTab(QStringLiteral("&Plan"));
        m_tabQuery->setTabToolTip(m_tabQuery->count() - 1,
                                  QStringLiteral("How the database means to run the statement"));
    }
    m_plan->clear();
    // The function refers to itself through the captured reference, so nested steps are added at
    // any depth.
    const std::function<void(QTreeWidgetItem *, const PlanNode &)> add =
        [&add, this](QTreeWidgetItem *parent, const PlanNode &node) {
            const QStringList texts{node.step, node.cost, node.rows, node.details};
            auto *item =
                parent ? new QTreeWidgetItem(parent, texts) : new QTreeWidgetItem(m_plan, texts);
            item->setToolTip(3, node.details);
            for (const PlanNode &child : node.children)
                add(item, child);
        };
    for (const PlanNode &node : plan)
        add(nullptr, node);
    m_plan->expandAll();
    // Only Step, Cost and Rows are sized to their contents; the full details are in each item's
    // tip.
    for (int column = 0; column < 3; ++column)
        m_plan->resizeColumnToContents(column);
    // Brings the plan page to the front each time a plan is shown.
    selectTab(m_pageStack->indexOf(m_plan) + 1);
}

void FrmQuery::clearScriptPages()
{
    if (m_scriptPages.isEmpty())
        return;
    // When the page in front would be removed, the query page is brought to the front first.
    if (m_pageStack->currentIndex() >= PageHistory)
        selectTab(PageQuery);
    for (QWidget *page : std::as_const(m_scriptPages)) {
        // The tab is removed at the page's stack index, since tab and stack positions match.
        const int index = m_pageStack->indexOf(page);
        m_pageStack->removeWidget(page);
        m_tabQuery->removeTab(index);
        // The page is deleted later, not at once, so events queued for it find it still alive.
        page->deleteLater();
    }
    m_scriptPages.clear();
    // Cleared so the next script or plan creates its pages again.
    m_messages = nullptr;
    m_plan = nullptr;
}

void FrmQuery::setElapsed(qint64 ms)
{
    // For example, 1500 ms gives "1.500 s".
    m_elapsed->setText(QStringLiteral("%1 s").arg(double(ms) / 1000.0, 0, 'f', 3));
}

void FrmQuery::setStatusText(int panel, const QString &text)
{
    // Panels are numbered 1 to 3; any other number is ignored.
    if (panel >= 1 && panel <= 3)
        m_panels[panel - 1]->setText(text);
}

// Collapses a sheet's frame towards its centre in 50 ms before it goes. Skipped while the
// program quits, so exit is not held up by one animation per sheet.
void FrmQuery::collapseFrame(QWidget *frame)
{
    if (!frame || !frame->isVisible() || m_main->isQuitting())
        return;
    const QRect from = frame->geometry();
    // Without clearing the minimum the frame could not shrink below it.
    frame->setMinimumSize(0, 0);
    QPropertyAnimation collapse(frame, "geometry");
    collapse.setDuration(50);
    collapse.setStartValue(from);
    collapse.setEndValue(QRect(from.center(), QSize(0, 0)));
    QEventLoop wait;
    connect(&collapse, &QPropertyAnimation::finished, &wait, &QEventLoop::quit);
    collapse.start();
    // The local loop waits for the animation while ignoring user input, so nothing reaches the
    // sheet as it collapses.
    wait.exec(QEventLoop::ExcludeUserInputEvents);
}

void FrmQuery::unload()
{
    if (m_unloading)
        return;
    // Set before closing, so the closeEvent this triggers accepts at once and does not tell the
    // main window a second time.
    m_unloading = true;
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget())) {
        collapseFrame(sub);
        sub->close();
    } else {
        close();
    }
    // The main window hears of each removal once, after the frame has closed.
    m_main->sheetUnloaded(this);
}

void FrmQuery::closeEvent(QCloseEvent *event)
{
    if (m_unloading) {
        event->accept();
        return;
    }
    // A close request from the sheet's frame removes this sheet, as Remove Query does.
    m_unloading = true;
    event->accept();
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget())) {
        collapseFrame(sub);
        // The frame is hidden, not closed, because its close is already under way.
        sub->hide();
    }
    m_main->sheetUnloaded(this);
}

void FrmQuery::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The minimum is set again before the splitter is placed in the new size.
    holdFrameMinimum(false);
    arrangeControls();
}

bool FrmQuery::event(QEvent *event)
{
    const bool done = QWidget::event(event);
    // Checked after the base handling, so the minimum follows the layout's new needs.
    if (event->type() == QEvent::LayoutRequest)
        holdFrameMinimum(false);
    return done;
}

void FrmQuery::holdFrameMinimum(bool remeasure)
{
    auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget());
    // Only a sheet inside a subwindow has a frame to hold.
    if (!sub || m_unloading) // a closing sheet's frame collapses to nothing
        return;
    if (remeasure) {
        // A tab bar measures its captions again only while it shows; the layouts keep their
        // last measure until told.
        for (QWidget *w : {static_cast<QWidget *>(m_tabInfo), static_cast<QWidget *>(m_tabQuery),
                           m_tabInfo->parentWidget(), m_tabQuery->parentWidget(),
                           static_cast<QWidget *>(m_sheetSplitter)}) {
            if (w->layout())
                w->layout()->invalidate();
            w->updateGeometry();
        }
    }
    // The frame is no top-level window, so its layout does not stop it shrinking past what
    // the sheet needs: the sheet tells it.
    sub->setMinimumSize(sub->minimumSizeHint());
}

void FrmQuery::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    holdFrameMinimum(true);
    // On the first show the query page is brought to the front, whatever tab was set before.
    if (m_firstActivation) {
        m_firstActivation = false;
        m_tabQuery->setCurrentIndex(0);
        showPage(PageQuery);
    }
}

bool FrmQuery::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_chooser && event->type() == QEvent::KeyPress)
        return true; // the chooser changes only by picking an item
    if (m_sheetSplitter && watched == m_sheetSplitter->handle(1)) {
        // The splitter itself moves the sides; the sheet greys it while it is dragged and
        // keeps it in range once it is let go.
        auto *handle = m_sheetSplitter->handle(1);
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
                // A press only arms the drag; the handle greys on the first move with the left
                // button held, and only once per drag.
                m_dragging = true;
                m_dragMoved = false;
            }
            break;
        case QEvent::MouseMove:
            if (m_dragging && !m_dragMoved &&
                (static_cast<QMouseEvent *>(event)->buttons() & Qt::LeftButton)) {
                m_dragMoved = true;
                QPalette grey = handle->palette();
                grey.setColor(QPalette::Window, QColor(128, 128, 128));
                handle->setPalette(grey);
            }
            break;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && m_dragging) {
                m_dragging = false;
                // An empty palette gives the handle back its default colours.
                handle->setPalette(QPalette());
                // After the splitter's own handling, which moves the sides.
                QTimer::singleShot(0, this, [this] {
                    m_splitterLeft = toTwips(handleLeft());
                    arrangeControls();
                });
            }
            break;
        default:
            break;
        }
    }
    // All events, apart from key presses on the chooser, go on to their target.
    return QWidget::eventFilter(watched, event);
}

} // namespace tavolo
