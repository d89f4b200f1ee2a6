#include "frmquery.h"

#include "datasourcetable.h"
#include "frmmain.h"
#include "frmvisor.h"
#include "grid.h"
#include "history.h"
#include "namepattern.h"
#include "sheetlayout.h"
#include "tablestatement.h"
#include "twips.h"

#include "kvncodeeditor.h"
#include "kvnitemroles.h"
#include "kvnlanguageregistry.h"
#include "kvnprompt.h"

#include "connection.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QEventLoop>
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
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTreeWidget>

#include <cmath>

namespace tavolo {

namespace {

constexpr int InitialSplitterLeft = 3750; // twips
constexpr int ImageQuickView = 3;
constexpr int ImageHistory = 4;
constexpr int ImageTable = 5;
constexpr int ImageView = 8;

// The whole value of a quick-view item; its text is the value cut short.
constexpr int QuickValueRole = Qt::UserRole + 1;
// A list line shows no more of a value than this: laying out a text of megabytes to paint one
// line took the list minutes. Quick Info shows the whole value.
constexpr qsizetype QuickTextChars = 1024;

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
    const QScreen *screen = widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInch() : 96.0;
}

QIcon imageIcon(const QWidget *widget, int image)
{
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
    return widget->style()->standardIcon(pixmap);
}

QTreeWidgetItem *addItem(QTreeWidget *list, const QString &key, const QString &text, int image)
{
    auto *item = new QTreeWidgetItem(list);
    item->setText(0, text);
    if (!key.isEmpty())
        item->setData(0, kvn::ItemKeyRole, key);
    item->setData(0, kvn::ItemImageRole, image);
    item->setIcon(0, imageIcon(list, image));
    return item;
}

// The data source's own identifier quote. Access files go through the mirror, which takes
// square brackets.
QString identifierQuoteOf(int entry)
{
    const DataSourceEntry &e = dataSources().entry(entry);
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
    kvn::LanguageRegistry::prepare();

    m_lblOrigenes = new QLabel(QStringLiteral("Select DataSource"), this);
    m_lblOrigenes->setObjectName(QStringLiteral("lblOrigenes"));

    m_chooser = new QComboBox(this);
    m_chooser->setObjectName(QStringLiteral("imgConexiones"));
    m_chooser->installEventFilter(this);
    connect(m_chooser, &QComboBox::activated, this, [this] { CargaInfoProveedor(); });

    m_lblInfoCon = new QLabel(QStringLiteral("DataSource Information"), this);
    m_lblInfoCon->setObjectName(QStringLiteral("lblInfoCon"));

    m_tabInfo = new QTabBar(this);
    m_tabInfo->setObjectName(QStringLiteral("tabInfo"));
    m_tabInfo->setExpanding(false);
    m_tabInfo->addTab(QStringLiteral("&Quick View"));
    m_tabInfo->addTab(QStringLiteral("&Tables"));
    m_tabInfo->addTab(QStringLiteral("&Views"));
    m_tabInfo->setTabToolTip(0, QStringLiteral("Show quick information about selected row"));
    m_tabInfo->setTabToolTip(1, QStringLiteral("Show Available Tables"));
    m_tabInfo->setTabToolTip(2, QStringLiteral("Show Available Views"));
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
    connect(m_search, &QLineEdit::returnPressed, this, &FrmQuery::searchLists);

    m_quickView = createList(QStringLiteral("lviewCampos"),
                             {QStringLiteral("Name"), QStringLiteral("Value")});
    connect(m_quickView, &QTreeWidget::itemDoubleClicked, this,
            [this] { quickViewDoubleClicked(); });
    const QStringList nameDescription{QStringLiteral("Name"), QStringLiteral("Description")};
    m_tables = createList(QStringLiteral("lvwTablas"), nameDescription);
    m_tables->setToolTip(QStringLiteral("Doble clic para ejecutar tabla seleccionada"));
    m_tables->hide();
    connect(m_tables, &QTreeWidget::itemDoubleClicked, this, [this] { runObject(m_tables); });
    m_views = createList(QStringLiteral("lvwVistas"), nameDescription);
    m_views->setToolTip(QStringLiteral("Doble clic para ejecutar vista seleccionada"));
    m_views->hide();
    connect(m_views, &QTreeWidget::itemDoubleClicked, this, [this] { runObject(m_views); });

    m_splitter = new QFrame(this);
    m_splitter->setObjectName(QStringLiteral("Splitter"));
    m_splitter->setFrameShape(QFrame::NoFrame);
    m_splitter->setCursor(Qt::SplitHCursor);
    m_splitter->setAutoFillBackground(true);
    m_splitter->installEventFilter(this);

    m_tabQuery = new QTabBar(this);
    m_tabQuery->setObjectName(QStringLiteral("TabQuery"));
    m_tabQuery->setExpanding(false);
    m_tabQuery->addTab(QStringLiteral("&SQL Query"));
    m_tabQuery->addTab(QStringLiteral("&Query Result"));
    m_tabQuery->addTab(QStringLiteral("&Field Information"));
    m_tabQuery->addTab(QStringLiteral("&SQL History"));
    m_tabQuery->setTabToolTip(0, QStringLiteral("Inputs the sql query to run"));
    m_tabQuery->setTabToolTip(1, QStringLiteral("Shows the query result for current sql query"));
    m_tabQuery->setTabToolTip(2, QStringLiteral("Shows the information about the fields"));
    m_tabQuery->setTabToolTip(3, QStringLiteral("Shows history about the executed sql query"));
    connect(m_tabQuery, &QTabBar::currentChanged, this, [this](int i) { showPage(i + 1); });
    connect(m_tabQuery, &QTabBar::tabBarClicked, this, [this](int i) {
        if (i >= 0)
            showPage(i + 1);
    });

    auto makeEditor = [this](const QString &name) {
        auto *editor = new kvn::CodeEditor(this);
        editor->setObjectName(name);
        editor->setLanguage(QStringLiteral("SQL"));
        editor->SetFont(QStringLiteral("Courier New"), 10, false, false);
        return editor;
    };
    m_editor = makeEditor(QStringLiteral("txtQuery"));
    connect(m_editor, &kvn::CodeEditor::SelChange, this, [this] { highlightCurrentLine(); });
    connect(m_editor, &kvn::CodeEditor::MouseDown, this,
            [this](kvn::CodeEditor *, int button, int, int, int, bool &handled) {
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
    m_grid->setObjectName(QStringLiteral("griQuery"));
    connect(m_grid, &Grid::Click, this, &FrmQuery::gridClicked);
    connect(m_grid, &Grid::DblClick, this, &FrmQuery::gridDoubleClicked);
    connect(m_grid, &Grid::MouseDown, this, [this](int button, int, int, int) {
        if (button != 2 || !m_main || m_grid->DataRowCnt() <= 0)
            return;
        QMenu *menu = m_main->queryMenu();
        if (menu && menu->isEnabled())
            menu->popup(QCursor::pos());
    });

    m_fields = createList(QStringLiteral("lviewDetalle"),
                          {QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("Length"),
                           QStringLiteral("Decimals"), QStringLiteral("Nulls ?")});
    m_history = createList(QStringLiteral("lvwHistorial"),
                           {QStringLiteral("N") + QChar(0x00BA), QStringLiteral("Sql")});
    connect(m_history, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        if (item && item->isSelected())
            m_historyView->setText(item->text(1));
    });
    connect(m_history, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        if (!item || !item->isSelected())
            return;
        setSqlText(item->text(1));
        selectTab(PageQuery);
    });
    m_historyView = makeEditor(QStringLiteral("txtHist"));

    m_status = new QStatusBar(this);
    m_status->setObjectName(QStringLiteral("staQuery"));
    m_status->setSizeGripEnabled(false);
    for (int i = 0; i < 3; ++i) {
        m_panels[i] = new QLabel(m_status);
        m_panels[i]->setObjectName(QStringLiteral("staQuery_%1").arg(i + 1));
        if (i != 1)
            m_panels[i]->setMinimumWidth(twipsToPixels(1800, this));
        m_status->addWidget(m_panels[i], i == 1 ? 1 : 0);
    }
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("pgbQuery"));
    m_progress->setTextVisible(false);
    m_progress->setValue(0);

    // The sheet previews F5 whatever modifiers are held.
    const Qt::KeyboardModifier modifiers[] = {Qt::ShiftModifier, Qt::ControlModifier,
                                              Qt::AltModifier, Qt::MetaModifier};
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

    showPage(PageQuery);
    showInfoList(InfoQuickView);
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
    return twipsToPixels(9000, 5400, this);
}

void FrmQuery::clearDataSources()
{
    m_chooser->clear();
}

void FrmQuery::insertDataSource(const QString &key, const QString &text)
{
    m_chooser->insertItem(0, imageIcon(this, 1), text);
    m_chooser->setItemData(0, key, kvn::ItemKeyRole);
    m_chooser->setItemData(0, 1, kvn::ItemImageRole);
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
    list->clear();
    const int n = dataSources().FindDataSource(m_chooser->currentText());
    if (n <= 0)
        return;
    const DataSourceEntry &entry = dataSources().entry(n);
    const QList<SchemaName> &names = tables ? entry.Tables : entry.Views;
    const QString letter = tables ? QStringLiteral("t") : QStringLiteral("v");
    const int image = tables ? ImageTable : ImageView;
    const NamePattern matcher(pattern);
    const bool all = NamePattern::listsEverything(pattern);
    int position = 0;
    for (const SchemaName &name : names) {
        if (!all && !matcher.matches(name.Name))
            continue;
        ++position;
        const QString key = withKeys ? letter + QString::number(position) : QString();
        addItem(list, key, name.Name, image)->setText(1, name.Description);
    }
}

void FrmQuery::CargaInfoProveedor()
{
    // A busy phase rather than bare enabling: this also runs inside the main window's own
    // phases (a new sheet), whose transaction buttons must come back as they were.
    if (m_main)
        m_main->beginBusyPhase();
    if (m_chooser->currentIndex() >= 0 &&
        dataSources().FindDataSource(m_chooser->currentText()) > 0) {
        fillList(m_tables, true, true, QString());
        m_tabInfo->setTabText(1, QStringLiteral("&Tables (%1)").arg(m_tables->topLevelItemCount()));
        fillList(m_views, false, true, QString());
        m_tabInfo->setTabText(2, QStringLiteral("&Views (%1)").arg(m_views->topLevelItemCount()));
    }
    if (m_main)
        m_main->endBusyPhase();
}

void FrmQuery::searchLists()
{
    const int tab = m_tabInfo->currentIndex() + 1;
    if (tab != InfoTables && tab != InfoViews)
        return;
    QTreeWidget *list = tab == InfoTables ? m_tables : m_views;
    bool noMatch = false;
    if (m_main)
        m_main->beginBusyPhase();
    if (m_chooser->currentIndex() >= 0) {
        const QString text = m_search->text().trimmed();
        fillList(list, tab == InfoTables, false, text);
        // A pattern that cannot be read ends the search quietly, with the list empty.
        noMatch = list->topLevelItemCount() == 0 && NamePattern(text).isValid() &&
                  dataSources().FindDataSource(m_chooser->currentText()) > 0;
    }
    if (m_main)
        m_main->endBusyPhase();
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
    const QString quote = n > 0 ? identifierQuoteOf(n) : QStringLiteral("\"");
    setSqlText(selectAllStatement(item->text(0), quote));
    Q_EMIT runRequested();
}

void FrmQuery::gridClicked(int col, int row)
{
    if (row <= 0 || m_quickView->topLevelItemCount() == 0)
        return;
    m_quickView->clear();
    m_quickView->setSortingEnabled(false);
    const int cols = m_grid->MaxCols();
    QList<QTreeWidgetItem *> items;
    for (int c = 1; c <= cols; ++c)
        items.append(addItem(m_quickView, QString(), m_grid->GetText(c, 0), ImageQuickView));
    for (int c = 1; c <= cols; ++c)
        setQuickValue(items.at(c - 1), m_grid->GetText(c, row));
    Q_UNUSED(col)
    m_tabInfo->setCurrentIndex(0);
    showInfoList(InfoQuickView);
}

void FrmQuery::gridDoubleClicked(int col, int)
{
    if (m_grid->DataRowCnt() <= 0)
        return;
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
    const QString value = whole.isValid() ? whole.toString() : item->text(1);
    if (value.isEmpty())
        return;
    FrmVisor viewer(value, window());
    viewer.exec();
}

void FrmQuery::reloadHistory()
{
    if (!historyEnabled())
        return;
    // A read error leaves what could be read; the list is only a convenience.
    const QList<HistoryItem> entries = LoadHistoryList();
    m_history->clear();
    for (const HistoryItem &entry : entries)
        addItem(m_history, entry.Key, entry.Number, entry.Image)->setText(1, entry.Statement);
}

void FrmQuery::selectTab(int page)
{
    if (page < PageQuery || page > PageHistory)
        return;
    m_tabQuery->setCurrentIndex(page - 1);
    showPage(page);
}

void FrmQuery::showPage(int page)
{
    const bool query = page == PageQuery;
    const bool result = page == PageResult;
    const bool fields = page == PageFields;
    const bool history = page == PageHistory;
    if (page < PageQuery || page > PageHistory)
        return;
    m_editor->setVisible(query);
    m_grid->setVisible(result);
    m_fields->setVisible(fields);
    m_history->setVisible(history);
    m_historyView->setVisible(history);
    for (QWidget *w : {static_cast<QWidget *>(m_editor), static_cast<QWidget *>(m_grid),
                       static_cast<QWidget *>(m_fields), static_cast<QWidget *>(m_history),
                       static_cast<QWidget *>(m_historyView)}) {
        if (w->isVisibleTo(this))
            w->raise();
    }
    if (query)
        m_editor->setFocus();
}

void FrmQuery::showInfoList(int list)
{
    QTreeWidget *front = list == InfoTables ? m_tables : list == InfoViews ? m_views : m_quickView;
    if (list < InfoQuickView || list > InfoViews)
        return;
    front->show();
    front->raise();
    m_splitter->raise();
}

void FrmQuery::arrangeControls()
{
    const auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget());
    const Qt::WindowStates state = sub ? sub->windowState() : windowState();
    if (state & Qt::WindowMinimized)
        return;
    const bool frozen = (state & Qt::WindowMaximized) && updatesEnabled();
    if (frozen)
        setUpdatesEnabled(false);

    const QWidget *frame = sub ? static_cast<const QWidget *>(sub) : this;
    const double dpi = dotsPerInch(this);
    const int windowWidth = int(std::lround(frame->width() * 1440.0 / dpi));
    layoutOnce();
    const int settled = settledSplitterLeft(m_splitterLeft, windowWidth);
    if (settled != m_splitterLeft) {
        m_splitterLeft = settled;
        layoutOnce();
    }

    // The progress bar lies over the first status panel.
    const QRect panel = m_panels[0]->geometry().translated(m_status->pos());
    m_progress->setGeometry(panel.left() + 1, height() - twipsToPixels(260, this),
                            std::max(0, panel.width() - 1), twipsToPixels(240, this));
    m_progress->raise();
    m_splitter->raise();
    if (frozen)
        setUpdatesEnabled(true);
}

void FrmQuery::layoutOnce()
{
    if (m_inLayout)
        return;
    m_inLayout = true;
    const auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget());
    const QWidget *frame = sub ? static_cast<const QWidget *>(sub) : this;
    const double dpi = dotsPerInch(this);
    auto tw = [dpi](int pixels) { return int(std::lround(pixels * 1440.0 / dpi)); };
    auto px = [this](int twips) { return twipsToPixels(twips, this); };
    auto place = [&px](QWidget *w, const QRect &r, int fixedHeight = -1) {
        w->setGeometry(px(r.left()), px(r.top()), px(r.width()),
                       fixedHeight >= 0 ? fixedHeight : px(r.height()));
    };

    const int statusHeight = m_status->sizeHint().height();
    m_status->setGeometry(0, height() - statusHeight, width(), statusHeight);

    SheetMetrics m;
    m.windowWidth = tw(frame->width());
    m.windowHeight = tw(frame->height());
    m.innerWidth = tw(width());
    m.statusHeight = tw(statusHeight);
    m.splitterLeft = m_splitterLeft;
    const SheetGeometry g = sheetLayout(m);

    place(m_splitter, g.splitter);
    place(m_lblOrigenes, g.lblOrigenes, m_lblOrigenes->sizeHint().height());
    place(m_chooser, g.imgConexiones, m_chooser->sizeHint().height());
    place(m_lblInfoCon, g.lblInfoCon, m_lblInfoCon->sizeHint().height());
    place(m_tabInfo, g.tabInfo);
    const int searchHeight = m_search->sizeHint().height();
    place(m_fraBus, g.fraBus, searchHeight + 2 * px(45));
    place(m_search, g.txtBuscar, searchHeight);
    if (auto *label = m_fraBus->findChild<QLabel *>(QStringLiteral("lblBuscar")))
        label->setGeometry(0, px(45), std::max(0, px(810) - px(45)), searchHeight);
    for (QTreeWidget *list : {m_quickView, m_tables, m_views})
        place(list, g.leftLists);

    m_grid->setReDraw(false);
    place(m_tabQuery, g.tabQuery);
    for (QWidget *page : {static_cast<QWidget *>(m_editor), static_cast<QWidget *>(m_grid),
                          static_cast<QWidget *>(m_fields)})
        place(page, g.pages);
    place(m_history, g.lvwHistorial);
    place(m_historyView, g.txtHist);
    m_grid->Refresh();
    m_grid->setReDraw(true);

    // Stacking: the strips at the back, the lists and pages over them.
    m_tabInfo->lower();
    m_tabQuery->lower();
    m_fraBus->raise();
    m_inLayout = false;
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

void FrmQuery::setStatusText(int panel, const QString &text)
{
    if (panel >= 1 && panel <= 3)
        m_panels[panel - 1]->setText(text);
}

// Collapses a sheet's frame towards its centre in 50 ms before it goes. Skipped while the
// program quits, so exit is not held up by one animation per sheet.
void FrmQuery::collapseFrame(QWidget *frame)
{
    if (!frame || !frame->isVisible() || m_main->Quitting)
        return;
    const QRect from = frame->geometry();
    frame->setMinimumSize(0, 0);
    QPropertyAnimation collapse(frame, "geometry");
    collapse.setDuration(50);
    collapse.setStartValue(from);
    collapse.setEndValue(QRect(from.center(), QSize(0, 0)));
    QEventLoop wait;
    connect(&collapse, &QPropertyAnimation::finished, &wait, &QEventLoop::quit);
    collapse.start();
    wait.exec(QEventLoop::ExcludeUserInputEvents);
}

void FrmQuery::unload()
{
    if (m_unloading)
        return;
    m_unloading = true;
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget())) {
        collapseFrame(sub);
        sub->close();
    } else {
        close();
    }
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
        sub->hide();
    }
    m_main->sheetUnloaded(this);
}

void FrmQuery::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrangeControls();
}

void FrmQuery::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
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
    if (watched == m_splitter) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
                m_dragging = true;
                m_dragMoved = false;
            }
            return true;
        case QEvent::MouseMove: {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (!m_dragging || !(mouse->buttons() & Qt::LeftButton))
                return true;
            if (!m_dragMoved) {
                m_dragMoved = true;
                QPalette grey = m_splitter->palette();
                grey.setColor(QPalette::Window, QColor(128, 128, 128));
                m_splitter->setPalette(grey);
            }
            const int dx = int(std::lround(mouse->position().x())) - 1;
            m_splitterLeft += int(std::lround(dx * 1440.0 / dotsPerInch(this)));
            m_splitter->move(twipsToPixels(m_splitterLeft, this), m_splitter->y());
            m_splitter->update();
            return true;
        }
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && m_dragging) {
                m_dragging = false;
                m_splitter->setPalette(QPalette());
                arrangeControls();
            }
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tavolo
