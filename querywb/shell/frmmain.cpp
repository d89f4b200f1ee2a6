#include "frmmain.h"

#include "cellcopy.h"
#include "datasourcetable.h"
#include "frmconexiones.h"
#include "frmquery.h"
#include "mconexiones.h"
#include "queryrun.h"
#include "sheetfiles.h"
#include "tavologging.h"
#include "tavolosettings.h"
#include "twips.h"

#include "kvncodeeditor.h"
#include "kvnprompt.h"
#include "recordset.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMutex>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <atomic>
#include <deque>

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

struct FrmMain::SheetReading
{
    QMutex mutex;
    std::deque<std::pair<int, QueryFileText>> ready; // read, not yet taken
    int total = 0;
    int taken = 0;
    std::atomic_bool cancelled = false;
};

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
    connect(m_sheetSaveTimer, &QTimer::timeout, this, &FrmMain::autosaveSheets);
    m_sheetWriter = new SheetWriter(this);
    connect(m_sheetWriter, &SheetWriter::batchWritten, this, &FrmMain::sheetsWritten);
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
    // A reading of the saved sheets still going ends first: it posts to this window.
    if (m_reading)
        m_reading->cancelled = true;
    if (m_readPool)
        m_readPool->waitForDone();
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
    // An autosave still being written ends before the folder's claim goes (its results are of
    // no use any more).
    disconnect(m_sheetWriter, nullptr, this, nullptr);
    delete m_sheetWriter;
    m_sheetWriter = nullptr;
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
    addSheet();
}

FrmQuery *FrmMain::addSheet()
{
    const int n = ClaimSheetSlot();
    auto *sheetWindow = new FrmQuery(this, n);
    m_sheets[n - 1] = sheetWindow;
    // What was known of a sheet that had this address before is not this one's.
    m_saveStates.remove(sheetWindow);
    if (m_savedSplitter > 0)
        sheetWindow->moveSplitter(m_savedSplitter);
    if (m_savedHistorySplit >= 0)
        sheetWindow->setHistorySplit(m_savedHistorySplit);
    connect(sheetWindow, &FrmQuery::runRequested, this, [this] { EjecutaQuery(); });
    connect(sheetWindow, &FrmQuery::runStatementRequested, this,
            [this] { RunStatementAtCursor(); });
    connect(sheetWindow, &FrmQuery::dataSourceChosen, this, &FrmMain::updateExplainCommand);
    connect(sheetWindow->editor(), &kvn::CodeEditor::textChanged, this, [this, sheetWindow] {
        m_saveStates[sheetWindow].revision = ++m_editCount;
        scheduleSheetSave();
    });
    QMdiSubWindow *sub = m_area->addSubWindow(sheetWindow);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(sheetWindow->windowTitle());
    // A new sheet takes three quarters of the frame, as a child window does by default.
    const QSize area = m_area->viewport()->size();
    sub->resize(area.width() > 200 && area.height() > 150 ? area * 3 / 4 : sheetWindow->sizeHint());
    sheetWindow->show();
    m_area->setActiveSubWindow(sub);
    RefreshSheetChoosers(this);
    return sheetWindow;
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
    m_saveStates.remove(sheetWindow);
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
    m_saveStates.clear();
    m_keptFiles.clear();
    m_leftAlone.clear();
    dataSources().clear();
    settings().MdbFileList.clear();
    settings().CriticalCommands.clear();
    NewSheet();
    LoadWorkspace();
}

void FrmMain::LoadWorkspace()
{
    Settings &s = settings();
    m_workspaceLoaded = false;
    HabilitaMenues(false);
    HabilitaBotones(false);
    // Every setting first, while the start's one reading of the settings file lasts.
    loadKeywords(s);
    loadTimeout(s);
    const int saved = savedQueryCount();
    loadMdbFiles(s);
    loadCriticalCommands(s);
    if (saved <= 0) {
        finishWorkspace();
        return;
    }
    // The files are read on a worker; each one fills its sheet in a turn of the event loop of
    // its own, so the window paints and answers between them.
    auto reading = std::make_shared<SheetReading>();
    reading->total = saved;
    m_reading = reading;
    QStringList paths;
    for (int n = 1; n <= saved; ++n)
        paths.append(sheetFiles().queryFile(n));
    if (!m_readPool) {
        m_readPool = std::make_unique<QThreadPool>();
        m_readPool->setMaxThreadCount(1);
    }
    m_readPool->start([this, reading, paths] {
        for (int n = 1; n <= paths.size() && !reading->cancelled; ++n) {
            QueryFileText file = SheetFiles::read(paths.at(n - 1));
            {
                const QMutexLocker lock(&reading->mutex);
                reading->ready.emplace_back(n, std::move(file));
            }
            // The window outlives the worker (its end waits for it), so "this" is still there.
            QMetaObject::invokeMethod(
                this,
                [this, reading] {
                    if (reading == m_reading)
                        takeReadSheets(false);
                },
                Qt::QueuedConnection);
        }
    });
}

void FrmMain::takeReadSheets(bool all)
{
    const std::shared_ptr<SheetReading> reading = m_reading;
    if (!reading)
        return;
    if (all)
        m_readPool->waitForDone();
    while (reading->taken < reading->total) {
        std::pair<int, QueryFileText> next;
        {
            const QMutexLocker lock(&reading->mutex);
            if (reading->ready.empty())
                return;
            next = std::move(reading->ready.front());
            reading->ready.pop_front();
        }
        ++reading->taken;
        fillSheet(next.first, next.second);
        if (!all)
            break;
    }
    if (reading->taken == reading->total) {
        m_reading.reset();
        finishWorkspace();
    }
}

void FrmMain::fillSheet(int n, const QueryFileText &file)
{
    if (file.kind == QueryFileText::Kind::NotText || file.kind == QueryFileText::Kind::Unreadable) {
        // Its number stays taken, so that nothing writes over it and it is found again.
        m_keptFiles.append(n);
        m_leftAlone.append(QDir::toNativeSeparators(sheetFiles().queryFile(n)) +
                           QStringLiteral(": ") + file.reason);
        return;
    }
    if (file.text.isEmpty())
        return;
    // The first file goes into the first sheet, unless the user has written in it meanwhile.
    FrmQuery *first = sheet(1);
    if (FrmQuery *target = n == 1 && first && first->sqlText().isEmpty() ? first : addSheet()) {
        target->setSqlText(file.text);
        // The file holds this text: it is written again only once the sheet changes.
        SheetSaveState &state = m_saveStates[target];
        state.file = n;
        state.savedRevision = state.revision;
        state.emptyKnownAt = state.revision;
        state.empty = false;
    }
}

void FrmMain::finishWorkspace()
{
    adoptOrphanedSheets(&m_leftAlone);
    reportSheetFileProblems(m_leftAlone);
    m_leftAlone.clear();
    HabilitaMenues(true);
    HabilitaBotones(true);
    HabiBotones2();
    m_workspaceLoaded = true;
    SetBusy(false);
    // Edits made while the sheets came in are saved now that the numbering is whole.
    if (m_saveAgain) {
        m_saveAgain = false;
        scheduleSheetSave();
    }
    Q_EMIT workspaceLoaded();
}

void FrmMain::adoptOrphanedSheets(QStringList *leftAlone)
{
    // Sheets of a workbench that ran beside this one on the same folder and has ended.
    SheetFiles &files = sheetFiles();
    const QStringList texts = files.takeOrphans(leftAlone);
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
        addSheet()->setSqlText(text);
    }
    // Their old files go only once the texts are saved as this workbench's own.
    bool allWritten = false;
    recordQueryCount(saveSheetTexts(true, &allWritten));
    if (allWritten)
        files.dropOrphans();
}

void FrmMain::reportSheetFileProblems(const QStringList &leftAlone)
{
    const SheetFiles &files = sheetFiles();
    if (!files.canSave())
        kvn::Prompt::message(this,
                             QStringLiteral("The sheets of this session cannot be saved in %1: %2")
                                 .arg(QDir::toNativeSeparators(stateFolder()), files.errorString()),
                             kvn::MsgButtons::OK, kvn::MsgIcon::Critical);
    if (!leftAlone.isEmpty())
        kvn::Prompt::message(this,
                             QStringLiteral("These saved sheets were not opened and are left as "
                                            "they are:\n%1")
                                 .arg(leftAlone.join(QLatin1Char('\n'))),
                             kvn::MsgButtons::OK, kvn::MsgIcon::Exclamation);
}

QList<SheetWriter::Job> FrmMain::planSheetSave(int *count, QHash<int, SheetVersion> *owners)
{
    QList<SheetWriter::Job> jobs;
    *count = 0;
    if (!sheetFiles().canSave())
        return jobs;
    int next = 1;
    // In sheet order, so that the sheets come back in the order they had (the file format is the
    // same; only the numbering no longer reverses them at every start).
    for (int n = 1; n <= int(m_sheets.size()); ++n) {
        FrmQuery *sheetWindow = sheet(n);
        if (!sheetWindow)
            continue;
        SheetSaveState &state = m_saveStates[sheetWindow];
        QString text;
        bool fetched = false;
        if (state.emptyKnownAt != state.revision) {
            text = sheetWindow->sqlText();
            fetched = true;
            state.empty = text.isEmpty();
            state.emptyKnownAt = state.revision;
        }
        if (state.empty)
            continue;
        while (m_keptFiles.contains(next))
            ++next;
        const int number = next++;
        if (state.file == number && state.savedRevision == state.revision)
            continue; // the file holds this text already
        if (!fetched)
            text = sheetWindow->sqlText();
        jobs.append({number, sheetFiles().queryFile(number), text});
        owners->insert(number, {sheetWindow, state.revision});
    }
    const int kept =
        m_keptFiles.isEmpty() ? 0 : *std::max_element(m_keptFiles.cbegin(), m_keptFiles.cend());
    *count = std::max(next - 1, kept);
    return jobs;
}

void FrmMain::applyWritten(const QList<SheetWriter::Result> &results,
                           const QHash<int, SheetVersion> &owners)
{
    for (const SheetWriter::Result &result : results) {
        if (!result.written)
            continue; // the file holds what it held
        for (SheetSaveState &state : m_saveStates) {
            if (state.file == result.number)
                state.file = 0;
        }
        const SheetVersion version = owners.value(result.number);
        const auto state = m_saveStates.find(version.sheet.data());
        if (version.sheet && state != m_saveStates.end()) {
            state->file = result.number;
            state->savedRevision = version.revision;
        }
    }
}

int FrmMain::saveSheetTexts(bool reportErrors, bool *allWritten)
{
    if (allWritten)
        *allWritten = false;
    if (!sheetFiles().canSave())
        return 0; // said at the start
    int count = 0;
    QHash<int, SheetVersion> owners;
    const QList<SheetWriter::Job> jobs = planSheetSave(&count, &owners);
    const QList<SheetWriter::Result> results = SheetWriter::write(jobs);
    applyWritten(results, owners);
    QStringList failures;
    for (int i = 0; i < results.size(); ++i) {
        if (!results.at(i).written)
            failures.append(QDir::toNativeSeparators(jobs.at(i).path) + QStringLiteral(": ") +
                            results.at(i).error);
    }
    if (allWritten)
        *allWritten = failures.isEmpty();
    if (!failures.isEmpty() && reportErrors)
        // Said rather than the sheets' texts lost silently; the earlier files are kept.
        kvn::Prompt::message(
            this, QStringLiteral("GrabaQuerys : %1").arg(failures.join(QLatin1Char('\n'))),
            kvn::MsgButtons::OK, kvn::MsgIcon::Critical);
    return count;
}

void FrmMain::autosaveSheets()
{
    // While sheets still come in, the numbering is not whole: a save now would count them out.
    if (m_sheetWriter->isBusy() || !m_workspaceLoaded) {
        m_saveAgain = true; // once this batch is in: its files may be the ones to write again
        return;
    }
    int count = 0;
    QHash<int, SheetVersion> owners;
    QList<SheetWriter::Job> jobs = planSheetSave(&count, &owners);
    if (jobs.isEmpty()) {
        recordQueryCount(count);
        return;
    }
    // A growing count is recorded first: a file it counts that is not written yet is skipped at
    // the next start, while a file written but not counted would be lost.
    if (count > m_recordedCount)
        recordQueryCount(count);
    m_inFlight = owners;
    m_inFlightCount = count;
    m_sheetWriter->start(std::move(jobs));
}

void FrmMain::sheetsWritten(const QList<SheetWriter::Result> &results)
{
    applyWritten(results, m_inFlight);
    m_inFlight.clear();
    for (const SheetWriter::Result &result : results) {
        if (!result.written)
            qCWarning(lcTavolo, "sheet not saved to query%d.sql: %s", result.number,
                      qUtf8Printable(result.error));
    }
    recordQueryCount(m_inFlightCount);
    if (m_saveAgain) {
        m_saveAgain = false;
        scheduleSheetSave();
    }
}

void FrmMain::recordQueryCount(int count)
{
    if (count == m_recordedCount || !sheetFiles().canSave())
        return;
    saveQueryCount(count);
    m_recordedCount = count;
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
    m_saveAgain = false;
    // Sheets still to come are taken in first: the exit would otherwise count them out.
    if (!m_workspaceLoaded)
        takeReadSheets(true);
    // An autosave being written ends first: the exit's writes come after it, never beside it.
    m_sheetWriter->finish();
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
