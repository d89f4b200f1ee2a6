#include "frmmain.h"

#include "cellcopy.h"
#include "datasourcetable.h"
#include "frmconexiones.h"
#include "frmquery.h"
#include "mconexiones.h"
#include "queryrun.h"
#include "sheetfiles.h"
#include "tavolosettings.h"
#include "twips.h"

#include "kvncodeeditor.h"
#include "kvnprompt.h"
#include "recordset.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

#include <algorithm>

namespace tavolo {

namespace {

const char *const Caption = "Halvera! - Tavolo!";

struct ButtonDef
{
    const char *key;
    const char *tip;
    const char *icon; // freedesktop icon name
    QStyle::StandardPixmap fallback;
    bool separatorAfter;
};

// The toolbar, in order. No two buttons share an icon, neither in the theme nor among the
// standard pixmaps that stand in where no theme has the icon.
constexpr ButtonDef Buttons[] = {
    {"cmdConectar", "Connect to DataSource", "network-connect", QStyle::SP_DriveNetIcon, false},
    {"cmdDesconectar", "Disconnect DataSource", "network-disconnect", QStyle::SP_BrowserStop, true},
    {"cmdIniTrx", "Begin Transaction", "media-record", QStyle::SP_DialogYesButton, false},
    {"cmdRollTrx", "Rollback Transaction", "document-revert", QStyle::SP_DialogCancelButton, false},
    {"cmdFinTrx", "Commit Transaction", "dialog-ok-apply", QStyle::SP_DialogApplyButton, true},
    {"cmdNuevo", "New Query", "document-new", QStyle::SP_FileIcon, false},
    {"cmdEliminar", "Remove Query", "window-close", QStyle::SP_TitleBarCloseButton, false},
    {"cmdLimpiar", "Clear Query", "edit-clear", QStyle::SP_DialogResetButton, true},
    {"cmdAscendente", "Sort Columns Ascending", "view-sort-ascending", QStyle::SP_ArrowUp, false},
    {"cmdDescendente", "Sort Columns Descending", "view-sort-descending", QStyle::SP_ArrowDown,
     true},
    {"cmdAbrir", "Open File", "document-open", QStyle::SP_DialogOpenButton, false},
    {"cmdGuardar", "Save File", "document-save", QStyle::SP_DialogSaveButton, false},
    {"cmdImprimir", "Print", "document-print", QStyle::SP_FileDialogDetailedView, true},
    {"cmdCopiar", "Copy", "edit-copy", QStyle::SP_FileDialogContentsView, false},
    {"cmdCortar", "Cut", "edit-cut", QStyle::SP_DialogDiscardButton, false},
    {"cmdPegar", "Paste", "edit-paste", QStyle::SP_FileDialogListView, false},
    {"cmdDeshacer", "Undo", "edit-undo", QStyle::SP_ArrowLeft, true},
    {"cmdBuscar", "Run Query", "media-playback-start", QStyle::SP_MediaPlay, false},
    {"cmdScript", "Run Script (Alt+X)", "media-seek-forward", QStyle::SP_MediaSeekForward, false},
    {"cmdExplain", "Explain (Ctrl+Shift+E)", "view-list-tree", QStyle::SP_FileDialogInfoView,
     false},
    {"cmdQStop", "Stop Query", "process-stop", QStyle::SP_MediaStop, false},
    {"cmdDetener", "Stop Records Loading", "media-playback-pause", QStyle::SP_MediaPause, true},
    {"cmdCascade", "Cascade Windows", "window-duplicate", QStyle::SP_TitleBarNormalButton, false},
    {"cmdTileH", "Tile Windows Vertically", "view-split-top-bottom",
     QStyle::SP_ToolBarVerticalExtensionButton, false},
    {"cmdTileV", "Tile Windows Horizontally", "view-split-left-right",
     QStyle::SP_ToolBarHorizontalExtensionButton, true},
    {"cmdSalir", "Exit", "application-exit", QStyle::SP_DialogCloseButton, false},
};

// Where the window's size and place and the splitters are kept in TAVOLO.INI.
const char *const LayoutSection = "Window";

int layoutValue(const char *key)
{
    bool ok = false;
    const int value =
        ReadSetting(QLatin1String(LayoutSection), QLatin1String(key), settingsFileName())
            .toInt(&ok);
    return ok ? value : -1;
}

void writeLayoutValue(const char *key, int value)
{
    // A layout that is not kept costs the user a resize at the next start, nothing more.
    WriteSettingOrLog(settingsFileName(), QLatin1String(LayoutSection), QLatin1String(key), value);
}

// The transaction buttons whose enabled state a busy phase puts back.
constexpr const char *TransactionKeys[] = {"cmdIniTrx", "cmdFinTrx", "cmdRollTrx"};

} // namespace

bool AskYesNo(QWidget *parent, const QString &prompt)
{
    return kvn::Prompt::message(parent, prompt, kvn::MsgButtons::YesNo, kvn::MsgIcon::Question,
                                QString(), kvn::MsgDefault::Button2) == kvn::MsgResult::Yes;
}

FrmMain::FrmMain(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QLatin1String(Caption));
    m_area = new QMdiArea(this);
    m_area->setObjectName(QStringLiteral("mdiArea"));
    m_area->setBackground(palette().brush(QPalette::Dark));
    // A sheet never shrinks below the size that shows all its controls; in a smaller frame
    // the frame scrolls to it.
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_area);
    createActions();
    createMenus();
    // Explain follows the data source of the sheet in front.
    connect(m_area, &QMdiArea::subWindowActivated, this, &FrmMain::updateExplainCommand);
    statusBar()->setObjectName(QStringLiteral("staMain"));
    m_sheetSaveTimer = new QTimer(this);
    m_sheetSaveTimer->setSingleShot(true);
    m_sheetSaveTimer->setInterval(2000);
    connect(m_sheetSaveTimer, &QTimer::timeout, this,
            [this] { saveQueryCount(saveSheetTexts(false)); });
    restoreWindowLayout();
}

void FrmMain::restoreWindowLayout()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect saved(layoutValue("Left"), layoutValue("Top"), layoutValue("Width"),
                      layoutValue("Height"));
    if (saved.width() > 0 && saved.height() > 0) {
        if (const QScreen *at = QGuiApplication::screenAt(saved.center()))
            screen = at;
    }
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // On a screen narrower than the toolbar, small pictures keep every button on it.
    if (m_toolBar->sizeHint().width() + 2 * layout()->contentsMargins().left() >
        available.width()) {
        const int small = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
        m_toolBar->setIconSize(QSize(small, small));
    }
    m_savedSplitter = layoutValue("Splitter");
    m_savedHistorySplit = layoutValue("HistorySplit");
    if (saved.width() > 0 && saved.height() > 0) {
        // Kept on the screen, whatever screen the window was last on.
        QRect r(saved.topLeft(), saved.size().boundedTo(available.size()));
        r.moveLeft(std::clamp(r.left(), available.left(), available.right() - r.width() + 1));
        r.moveTop(std::clamp(r.top(), available.top(), available.bottom() - r.height() + 1));
        setGeometry(r);
        if (layoutValue("Maximized") > 0)
            setWindowState(windowState() | Qt::WindowMaximized);
        return;
    }
    // The first start: the designed size, widened so that every toolbar button shows, and no
    // larger than the screen.
    QSize size = twipsToPixels(9705, 6120, this);
    size.setWidth(std::max(size.width(), minimumSizeHint().width()));
    size.setWidth(std::max(size.width(),
                           m_toolBar->sizeHint().width() + 2 * layout()->contentsMargins().left()));
    size.setHeight(std::max(size.height(), twipsToPixels(7200, this)));
    resize(size.boundedTo(available.size()));
}

void FrmMain::saveWindowLayout()
{
    const QRect normal = isMaximized() || isFullScreen() ? normalGeometry() : geometry();
    if (normal.isValid()) {
        writeLayoutValue("Left", normal.left());
        writeLayoutValue("Top", normal.top());
        writeLayoutValue("Width", normal.width());
        writeLayoutValue("Height", normal.height());
    }
    writeLayoutValue("Maximized", isMaximized() ? 1 : 0);
    if (FrmQuery *sheetWindow = activeSheet()) {
        writeLayoutValue("Splitter", sheetWindow->splitterLeft());
        writeLayoutValue("HistorySplit", sheetWindow->historySplit());
    }
}

FrmMain::~FrmMain()
{
    // A run still going ends with its sheet, below; there is no window left to give back.
    if (m_runSheet)
        disconnect(m_runSheet->queryRun(), nullptr, this, nullptr);
    // Sheets and the frame go after this part of the window: what they signal then is not for
    // it (a sheet's data-source list empties, the frame activates no sheet).
    disconnect(m_area, nullptr, this, nullptr);
    for (const QPointer<FrmQuery> &sheet : std::as_const(m_sheets)) {
        if (sheet)
            disconnect(sheet, nullptr, this, nullptr);
    }
    // The window's end is the workbench's end: its sheets are on disk, the folder is free.
    releaseSheetFiles();
}

QAction *FrmMain::addButton(const QString &key, const QString &tip, const QString &icon,
                            int fallback)
{
    auto *action = new QAction(
        QIcon::fromTheme(icon, style()->standardIcon(QStyle::StandardPixmap(fallback))), tip, this);
    action->setObjectName(key);
    action->setToolTip(tip);
    connect(action, &QAction::triggered, this, [this, key] { runButton(key); });
    m_buttons.append(action);
    m_buttonByKey.insert(key, action);
    m_toolBar->addAction(action);
    return action;
}

void FrmMain::createActions()
{
    m_toolBar = addToolBar(QStringLiteral("Toolbar"));
    m_toolBar->setObjectName(QStringLiteral("tbrMain"));
    m_toolBar->setMovable(false);
    for (const ButtonDef &b : Buttons) {
        addButton(QLatin1String(b.key), QLatin1String(b.tip), QLatin1String(b.icon),
                  int(b.fallback));
        if (b.separatorAfter)
            m_toolBar->addSeparator();
    }
    // Begin Transaction starts enabled, the two that end one disabled.
    button(QStringLiteral("cmdFinTrx"))->setEnabled(false);
    button(QStringLiteral("cmdRollTrx"))->setEnabled(false);
    for (const char *key : TransactionKeys)
        button(QLatin1String(key))->setData(button(QLatin1String(key))->isEnabled());
}

void FrmMain::createMenus()
{
    const auto item = [this](QMenu *menu, const char *caption, const QKeySequence &shortcut,
                             const QString &buttonKey) {
        QAction *action = menu->addAction(QLatin1String(caption));
        action->setShortcut(shortcut);
        if (!buttonKey.isEmpty())
            connect(action, &QAction::triggered, this, [this, buttonKey] { runButton(buttonKey); });
        return action;
    };
    const auto editorItem = [this, &item](QMenu *menu, const char *caption,
                                          const QKeySequence &shortcut, int command) {
        connect(item(menu, caption, shortcut, QString()), &QAction::triggered, this,
                [this, command] { EditorCommand(command); });
    };
    const auto onTrigger = [this](QAction *action, void (FrmMain::*slot)()) {
        connect(action, &QAction::triggered, this, slot);
    };
    const QKeySequence none;

    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    item(file, "&Connect to DataSource", none, QStringLiteral("cmdConectar"));
    item(file, "&Disconnect DataSource", none, QStringLiteral("cmdDesconectar"));
    file->addSeparator();
    item(file, "&New Query", QKeySequence(Qt::CTRL | Qt::Key_N), QStringLiteral("cmdNuevo"));
    item(file, "&Remove Query", QKeySequence(Qt::CTRL | Qt::Key_D), QStringLiteral("cmdEliminar"));
    file->addSeparator();
    item(file, "&Open File ...", QKeySequence(Qt::CTRL | Qt::Key_O), QStringLiteral("cmdAbrir"));
    item(file, "&Save to File", QKeySequence(Qt::CTRL | Qt::Key_G), QStringLiteral("cmdGuardar"));
    file->addSeparator();
    item(file, "&Print", QKeySequence(Qt::CTRL | Qt::Key_P), QStringLiteral("cmdImprimir"));
    file->addSeparator();
    item(file, "&Exit", none, QStringLiteral("cmdSalir"));

    // Editor commands reach the active sheet's editor once it is the syntax editor.
    QMenu *edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("mnuEdit"));
    item(edit, "&Undo", QKeySequence(Qt::CTRL | Qt::Key_Z), QStringLiteral("cmdDeshacer"));
    item(edit, "&Redo", none, QString());
    edit->addSeparator();
    item(edit, "Cu&t", QKeySequence(Qt::CTRL | Qt::Key_X), QStringLiteral("cmdCortar"));
    item(edit, "&Copy", QKeySequence(Qt::CTRL | Qt::Key_C), QStringLiteral("cmdCopiar"));
    item(edit, "&Paste", QKeySequence(Qt::CTRL | Qt::Key_V), QStringLiteral("cmdPegar"));
    editorItem(edit, "&Delete", QKeySequence(Qt::Key_Delete), EditorDelete);
    edit->addSeparator();
    editorItem(edit, "&Select &All", QKeySequence(Qt::CTRL | Qt::Key_A), EditorSelectAll);

    QMenu *search = menuBar()->addMenu(QStringLiteral("&Search"));
    editorItem(search, "&Find", QKeySequence(Qt::CTRL | Qt::Key_F), EditorFind);
    editorItem(search, "&Replace", QKeySequence(Qt::CTRL | Qt::Key_R), EditorReplace);
    editorItem(search, "Find &Previous", QKeySequence(Qt::SHIFT | Qt::Key_F3), EditorFindPrevious);
    editorItem(search, "Find &Next", QKeySequence(Qt::Key_F3), EditorFindNext);
    search->addSeparator();
    editorItem(search, "&Goto Line ...", QKeySequence(Qt::CTRL | Qt::Key_T), EditorGoToLine);

    // Hidden in the menu bar: it serves as the grid's context menu.
    m_queryMenu = menuBar()->addMenu(QStringLiteral("&Query"));
    m_queryMenu->setObjectName(QStringLiteral("mnuQuery"));
    m_queryMenu->menuAction()->setVisible(false);
    onTrigger(item(m_queryMenu, "&Select All", none, QString()), &FrmMain::SelectAllRows);
    onTrigger(item(m_queryMenu, "&Cancel Selection", none, QString()), &FrmMain::CancelSelection);
    m_queryMenu->addSeparator();
    onTrigger(item(m_queryMenu, "&Copy Row", none, QString()), &FrmMain::CopyRows);
    onTrigger(item(m_queryMenu, "&Delete Row", none, QString()), &FrmMain::DeleteRows);
    onTrigger(item(m_queryMenu, "&Print", none, QString()), &FrmMain::PrintGrid);
    onTrigger(item(m_queryMenu, "Copy Header", none, QString()), &FrmMain::CopyHeader);
    // The selected cells in the layouts other programs read.
    QMenu *copyAs = m_queryMenu->addMenu(QStringLiteral("Copy &As"));
    copyAs->setObjectName(QStringLiteral("mnuCopyAs"));
    const std::pair<const char *, CopyFormat> copyFormats[] = {
        {"&Tab-Separated", CopyFormat::Tsv},
        {"Tab-Separated with &Headers", CopyFormat::TsvWithHeaders},
        {"&CSV", CopyFormat::Csv},
        {"&Markdown Table", CopyFormat::Markdown},
        {"&INSERT Statements ...", CopyFormat::Insert},
    };
    for (const auto &[caption, format] : copyFormats) {
        connect(item(copyAs, caption, none, QString()), &QAction::triggered, this,
                [this, format = format] { CopyCells(int(format)); });
    }
    m_queryMenu->setEnabled(false);
    m_queryMenu->menuAction()->setEnabled(false);

    QMenu *run = menuBar()->addMenu(QStringLiteral("&Run"));
    run->setObjectName(QStringLiteral("mnuRun"));
    item(run, "Run &Script", QKeySequence(Qt::ALT | Qt::Key_X), QStringLiteral("cmdScript"));
    m_explainItem = item(run, "E&xplain", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E),
                         QStringLiteral("cmdExplain"));
    run->setToolTipsVisible(true); // Explain's tip says why it is disabled

    QMenu *exportMenu = menuBar()->addMenu(QStringLiteral("&Export"));
    exportMenu->setObjectName(QStringLiteral("mnuExport"));
    const std::pair<const char *, ExportFormat> exports[] = {
        {"Export To .XLS", ExportFormat::Xls}, {"Export To .HTML", ExportFormat::Html},
        {"Export To .XML", ExportFormat::Xml}, {"Export To .CSV", ExportFormat::Csv},
        {"Export To .TAB", ExportFormat::Tab}, {"Export To .JSON", ExportFormat::Json},
        {"Export To .SQL", ExportFormat::Sql},
    };
    for (const auto &[caption, format] : exports) {
        connect(item(exportMenu, caption, none, QString()), &QAction::triggered, this,
                [this, format = format] { ExportGrid(format); });
    }
    exportMenu->addSeparator();
    onTrigger(item(exportMenu, "Export Options ...", none, QString()),
              &FrmMain::ExportOptionsDialog);

    QMenu *window = menuBar()->addMenu(QStringLiteral("&Window"));
    connect(item(window, "&Cascade", none, QString()), &QAction::triggered, this,
            [this] { arrange(&QMdiArea::cascadeSubWindows, true); });
    connect(item(window, "&Tile Horizontal", none, QString()), &QAction::triggered, this,
            [this] { tileHorizontally(); });
    connect(item(window, "&Tile Vertical", none, QString()), &QAction::triggered, this,
            [this] { tileVertically(); });
    window->addSeparator();
    connect(item(window, "&Organize Windows", none, QString()), &QAction::triggered, this,
            [this] { arrange(&QMdiArea::tileSubWindows, true); });
    connect(window, &QMenu::aboutToShow, this, [this, window] {
        // The open sheets are listed after the fixed items.
        const QList<QAction *> actions = window->actions();
        for (int i = 6; i < actions.size(); ++i) {
            window->removeAction(actions.at(i));
            delete actions.at(i);
        }
        const QList<QMdiSubWindow *> subs = m_area->subWindowList();
        if (!subs.isEmpty())
            window->addSeparator();
        for (QMdiSubWindow *sub : subs) {
            QAction *a = window->addAction(sub->windowTitle());
            a->setCheckable(true);
            a->setChecked(sub == m_area->activeSubWindow());
            connect(a, &QAction::triggered, m_area,
                    [this, sub] { m_area->setActiveSubWindow(sub); });
        }
    });

    QMenu *help = menuBar()->addMenu(QStringLiteral("Help"));
    connect(item(help, "&About Halvera - Tavolo ! ...", none, QString()), &QAction::triggered, this,
            &FrmMain::about);
}

// Routing to the active sheet: it does the work.
namespace {
template <typename Command>
void onActiveSheet(const FrmMain *main, Command command)
{
    if (FrmQuery *sheet = main->activeSheet())
        command(sheet);
}
} // namespace

void FrmMain::SelectAllRows()
{
    onActiveSheet(this, [](FrmQuery *sheet) { sheet->selectAllRows(); });
}

void FrmMain::CancelSelection()
{
    onActiveSheet(this, [](FrmQuery *sheet) { sheet->cancelSelection(); });
}

void FrmMain::CopyRows()
{
    onActiveSheet(this, [](FrmQuery *sheet) { sheet->copyRows(); });
}

void FrmMain::DeleteRows()
{
    onActiveSheet(this, [](FrmQuery *sheet) { sheet->deleteRows(); });
}

void FrmMain::CopyCells(int format)
{
    onActiveSheet(this, [format](FrmQuery *sheet) { sheet->copyCells(format); });
}

void FrmMain::CopyHeader()
{
    onActiveSheet(this, [](FrmQuery *sheet) { sheet->copyHeader(); });
}

void FrmMain::SortColumns(bool ascending)
{
    onActiveSheet(this, [ascending](FrmQuery *sheet) { sheet->sortColumns(ascending); });
}

void FrmMain::OpenSqlFile()
{
    onActiveSheet(this, [](FrmQuery *sheet) { sheet->openSqlFile(); });
}

void FrmMain::SaveSqlFile()
{
    onActiveSheet(this, [](FrmQuery *sheet) { sheet->saveSqlFile(); });
}

void FrmMain::PrintSqlText()
{
    onActiveSheet(this, [](FrmQuery *sheet) { sheet->printSqlText(); });
}

void FrmMain::ClearQuery()
{
    onActiveSheet(this, [](FrmQuery *sheet) { sheet->clearQuery(); });
}

void FrmMain::EditorCommand(int command)
{
    onActiveSheet(this, [command](FrmQuery *sheet) { sheet->editorCommand(command); });
}

void FrmMain::ExportGrid(ExportFormat format)
{
    onActiveSheet(this, [format](FrmQuery *sheet) { sheet->exportGrid(format); });
}

bool FrmMain::CheckExportable()
{
    FrmQuery *sheet = activeSheet();
    return sheet && sheet->checkExportable(); // the menu is disabled without a sheet
}

bool FrmMain::CSVExport(const QString &path, bool byteOrderMark)
{
    FrmQuery *sheet = activeSheet();
    return sheet && sheet->csvExport(path, byteOrderMark);
}

bool FrmMain::TABExport(const QString &path, bool byteOrderMark)
{
    FrmQuery *sheet = activeSheet();
    return sheet && sheet->tabExport(path, byteOrderMark);
}

void FrmMain::PrintGrid()
{
    onActiveSheet(this, [](FrmQuery *sheet) { sheet->printGrid(); });
}

QAction *FrmMain::button(const QString &key) const
{
    return m_buttonByKey.value(key);
}

void FrmMain::runButton(const QString &key)
{
    if (key == QLatin1String("cmdNuevo"))
        newQuery();
    else if (key == QLatin1String("cmdEliminar"))
        removeQuery();
    else if (key == QLatin1String("cmdDetener"))
        requestStop();
    else if (key == QLatin1String("cmdCascade"))
        arrange(&QMdiArea::cascadeSubWindows, true);
    else if (key == QLatin1String("cmdTileH"))
        tileHorizontally();
    else if (key == QLatin1String("cmdTileV"))
        tileVertically();
    else if (key == QLatin1String("cmdSalir"))
        close();
    else if (key == QLatin1String("cmdConectar") || key == QLatin1String("cmdDesconectar"))
        FrmConexiones::showModal(this);
    else if (key == QLatin1String("cmdBuscar"))
        EjecutaQuery();
    else if (key == QLatin1String("cmdScript"))
        RunScript();
    else if (key == QLatin1String("cmdExplain"))
        Explain();
    else if (key == QLatin1String("cmdQStop"))
        CancelQuery();
    else if (key == QLatin1String("cmdIniTrx"))
        BeginTransaction();
    else if (key == QLatin1String("cmdFinTrx"))
        CommitTransaction();
    else if (key == QLatin1String("cmdRollTrx"))
        RollbackTransaction();
    else if (key == QLatin1String("cmdAscendente"))
        SortColumns(true);
    else if (key == QLatin1String("cmdDescendente"))
        SortColumns(false);
    else if (key == QLatin1String("cmdAbrir"))
        OpenSqlFile();
    else if (key == QLatin1String("cmdGuardar"))
        SaveSqlFile();
    else if (key == QLatin1String("cmdImprimir"))
        PrintSqlText();
    else if (key == QLatin1String("cmdLimpiar"))
        ClearQuery();
    else if (key == QLatin1String("cmdCortar"))
        EditorCommand(EditorCut);
    else if (key == QLatin1String("cmdCopiar"))
        EditorCommand(EditorCopy);
    else if (key == QLatin1String("cmdPegar"))
        EditorCommand(EditorPaste);
    else if (key == QLatin1String("cmdDeshacer"))
        EditorCommand(EditorUndo);
}

void FrmMain::about()
{
    kvn::Prompt::message(this, QLatin1String(Caption), kvn::MsgButtons::OK,
                         kvn::MsgIcon::Information);
}

void FrmMain::HabilitaMenues(bool estado)
{
    for (QAction *top : menuBar()->actions()) {
        top->setEnabled(estado);
        if (QMenu *menu = top->menu()) {
            menu->setEnabled(estado);
            for (QAction *action : menu->actions()) {
                if (!action->isSeparator())
                    action->setEnabled(estado);
            }
        }
    }
}

void FrmMain::HabilitaBotones(bool estado)
{
    if (!estado) {
        for (const char *key : TransactionKeys)
            button(QLatin1String(key))->setData(button(QLatin1String(key))->isEnabled());
    }
    for (QAction *action : std::as_const(m_buttons))
        action->setEnabled(estado);
}

void FrmMain::HabiBotones2()
{
    for (const char *key : TransactionKeys) {
        QAction *action = button(QLatin1String(key));
        action->setEnabled(action->data().toBool());
    }
    button(QStringLiteral("cmdQStop"))->setEnabled(false);
    button(QStringLiteral("cmdDetener"))->setEnabled(false);
    button(QStringLiteral("cmdSalir"))->setEnabled(true);
    updateExplainCommand();
}

void FrmMain::SetBusy(bool on)
{
    // The wait cursor and the disabled commands keep a second command from starting; the mouse is
    // not grabbed, which on X11 would lock the whole desktop rather than this program.
    if (on) {
        if (QApplication::overrideCursor())
            QApplication::changeOverrideCursor(Qt::WaitCursor);
        else
            QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    }
}

void FrmMain::beginBusyPhase()
{
    // Only the outermost phase remembers the transaction buttons: a nested one would remember
    // them disabled and leave them so.
    if (m_busyDepth++ > 0)
        return;
    SetBusy(true);
    HabilitaMenues(false);
    HabilitaBotones(false);
}

void FrmMain::endBusyPhase()
{
    if (m_busyDepth == 0 || --m_busyDepth > 0)
        return;
    HabilitaMenues(true);
    HabilitaBotones(true);
    HabiBotones2();
    SetBusy(false);
}

void FrmMain::arrange(void (QMdiArea::*how)(), bool busy)
{
    if (busy)
        beginBusyPhase();
    (m_area->*how)();
    if (busy)
        endBusyPhase();
}

void FrmMain::tileHorizontally()
{
    beginBusyPhase();
    // One above the other, each as wide as the frame.
    const QList<QMdiSubWindow *> subs = visibleSheets();
    const int height = subs.isEmpty() ? 0 : m_area->viewport()->height() / int(subs.size());
    for (int i = 0; i < subs.size(); ++i) {
        subs.at(i)->showNormal();
        subs.at(i)->setGeometry(0, i * height, m_area->viewport()->width(), height);
    }
    endBusyPhase();
}

QList<QMdiSubWindow *> FrmMain::visibleSheets() const
{
    QList<QMdiSubWindow *> subs = m_area->subWindowList();
    subs.removeIf([](QMdiSubWindow *sub) { return sub->isHidden(); });
    return subs;
}

void FrmMain::tileVertically()
{
    // Side by side, each as tall as the frame; no busy phase.
    const QList<QMdiSubWindow *> subs = visibleSheets();
    const int width = subs.isEmpty() ? 0 : m_area->viewport()->width() / int(subs.size());
    for (int i = 0; i < subs.size(); ++i) {
        subs.at(i)->showNormal();
        subs.at(i)->setGeometry(i * width, 0, width, m_area->viewport()->height());
    }
}

int FrmMain::ClaimSheetSlot()
{
    for (int i = 0; i < m_sheetFree.size(); ++i) {
        if (m_sheetFree.at(i)) {
            m_sheetFree[i] = false;
            return i + 1;
        }
    }
    m_sheetFree.append(false);
    m_sheets.append(nullptr);
    return int(m_sheetFree.size());
}

FrmQuery *FrmMain::sheet(int number) const
{
    if (number < 1 || number > m_sheets.size() || m_sheetFree.at(number - 1))
        return nullptr;
    return m_sheets.at(number - 1);
}

FrmQuery *FrmMain::activeSheet() const
{
    QMdiSubWindow *sub = m_area->activeSubWindow();
    if (!sub)
        sub = m_area->currentSubWindow();
    return sub ? qobject_cast<FrmQuery *>(sub->widget()) : nullptr;
}

void FrmMain::NewSheet()
{
    const int n = ClaimSheetSlot();
    auto *sheetWindow = new FrmQuery(this, n);
    m_sheets[n - 1] = sheetWindow;
    if (m_savedSplitter > 0)
        sheetWindow->moveSplitter(m_savedSplitter);
    if (m_savedHistorySplit >= 0)
        sheetWindow->setHistorySplit(m_savedHistorySplit);
    connect(sheetWindow, &FrmQuery::runRequested, this, [this] { EjecutaQuery(); });
    connect(sheetWindow, &FrmQuery::runStatementRequested, this,
            [this] { RunStatementAtCursor(); });
    connect(sheetWindow, &FrmQuery::dataSourceChosen, this, &FrmMain::updateExplainCommand);
    connect(sheetWindow->editor(), &kvn::CodeEditor::textChanged, this,
            &FrmMain::scheduleSheetSave);
    QMdiSubWindow *sub = m_area->addSubWindow(sheetWindow);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(sheetWindow->windowTitle());
    // A new sheet takes three quarters of the frame, as a child window does by default.
    const QSize area = m_area->viewport()->size();
    sub->resize(area.width() > 200 && area.height() > 150 ? area * 3 / 4 : sheetWindow->sizeHint());
    sheetWindow->show();
    m_area->setActiveSubWindow(sub);
    RefreshSheetChoosers(this);
}

void FrmMain::SheetTemplate()
{
    FrmQuery *active = activeSheet();
    if (!active)
        return;
    active->setSqlText(QStringLiteral(
        "SELECT * \r\n\r\nFROM\r\n\r\nWHERE\r\n\r\nGROUP BY\r\n\r\nORDER BY\r\n\r\n"));
    active->selectFirstDataSource();
}

void FrmMain::newQuery()
{
    beginBusyPhase();
    NewSheet();
    SheetTemplate();
    tileHorizontally();
    endBusyPhase();
}

void FrmMain::removeQuery()
{
    beginBusyPhase();
    EliminarHojaConsulta();
    endBusyPhase();
}

void FrmMain::EliminarHojaConsulta()
{
    if (FrmQuery *active = activeSheet())
        active->unload();
}

void FrmMain::sheetUnloaded(FrmQuery *sheetWindow)
{
    const int n = sheetWindow->sheetNumber();
    if (n >= 1 && n <= m_sheetFree.size()) {
        m_sheetFree[n - 1] = true;
        m_sheets[n - 1] = nullptr;
    }
    if (!m_quitting) {
        tileHorizontally();
        scheduleSheetSave();
    }
}

void FrmMain::load()
{
    SetBusy(true);
    button(QStringLiteral("cmdIniTrx"))->setData(true);
    m_sheets.clear();
    m_sheetFree.clear();
    dataSources().clear();
    settings().MdbFileList.clear();
    settings().CriticalCommands.clear();
    NewSheet();
    LoadWorkspace();
    SetBusy(false);
}

void FrmMain::LoadWorkspace()
{
    Settings &s = settings();
    HabilitaMenues(false);
    HabilitaBotones(false);
    loadKeywords(s);
    loadTimeout(s);
    const int saved = savedQueryCount();
    for (int n = 1; n <= saved; ++n) {
        const QString text = readQueryFile(n);
        if (text.isEmpty())
            continue;
        if (n >= 2)
            NewSheet();
        if (FrmQuery *target = n == 1 ? sheet(1) : activeSheet())
            target->setSqlText(text);
    }
    adoptOrphanedSheets();
    loadMdbFiles(s);
    loadCriticalCommands(s);
    HabilitaMenues(true);
    HabilitaBotones(true);
    HabiBotones2();
}

void FrmMain::adoptOrphanedSheets()
{
    // Sheets of a workbench that ran beside this one on the same folder and has ended.
    SheetFiles &files = sheetFiles();
    const QStringList texts = files.takeOrphans();
    if (texts.isEmpty()) {
        files.dropOrphans();
        return;
    }
    for (const QString &text : texts) {
        FrmQuery *first = sheet(1);
        if (first && first->sqlText().isEmpty() && activeSheet() == first) {
            first->setSqlText(text);
            continue;
        }
        NewSheet();
        if (FrmQuery *target = activeSheet())
            target->setSqlText(text);
    }
    // Their old files go only once the texts are saved as this workbench's own.
    saveQueryCount(saveSheetTexts(true));
    files.dropOrphans();
}

int FrmMain::saveSheetTexts(bool reportErrors)
{
    int written = 0;
    // In sheet order, so that the sheets come back in the order they had (the file format is the
    // same; only the numbering no longer reverses them at every start).
    for (int n = 1; n <= int(m_sheets.size()); ++n) {
        FrmQuery *sheetWindow = sheet(n);
        if (!sheetWindow)
            continue;
        const QString text = sheetWindow->sqlText();
        if (text.isEmpty())
            continue;
        QString error;
        if (writeQueryFile(written + 1, text, &error))
            ++written;
        else if (reportErrors)
            // The program is closing: say so rather than lose the sheet's text silently.
            kvn::Prompt::message(this, QStringLiteral("GrabaQuerys : %1").arg(error),
                                 kvn::MsgButtons::OK, kvn::MsgIcon::Critical);
    }
    return written;
}

void FrmMain::scheduleSheetSave()
{
    // Not restarted by further edits: the text is on disk at most 2 seconds after the first.
    if (!m_quitting && !m_sheetSaveTimer->isActive())
        m_sheetSaveTimer->start();
}

void FrmMain::GrabaQuerys()
{
    SetBusy(true);
    m_sheetSaveTimer->stop();
    const int written = saveSheetTexts(true);
    for (int n = 1; n <= int(m_sheets.size()); ++n) {
        if (FrmQuery *sheetWindow = sheet(n))
            sheetWindow->unload();
    }
    saveSettingsLists(settings(), written);
    SetBusy(false);
}

void FrmMain::closeEvent(QCloseEvent *event)
{
    QAction *exit = button(QStringLiteral("cmdSalir"));
    if (!exit->isEnabled() || !AskYesNo(this, QStringLiteral("Are you sure to quit"))) {
        event->ignore();
        return;
    }
    m_quitting = true;
    saveWindowLayout();
    GrabaQuerys();
    event->accept();
}

} // namespace tavolo
