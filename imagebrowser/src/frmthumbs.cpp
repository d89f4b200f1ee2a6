/*
 * Shows a folder tree beside a scrollable sheet of thumbnail buttons for the images in the chosen
 * folder. A folder picked in the tree, or the remembered one on first show, goes through browse()
 * and setFolder() to startFill(), which lists the images and decodes them on the window's own
 * thread pool. takeReadyResults() then places them in file-list order, and finishFill() selects
 * the first. A new fill, done() and the destructor each cancel the running fill first, and
 * m_filling keeps one wait cursor per fill. Keys, double-clicks and the wheel on the sheet go
 * through eventFilter() to moveSelection(), the opener and the scroll bar.
 */
#include "frmthumbs.h"

#include "imagebrowserlogging.h"
#include "progressstrip.h"
#include "thumbnailcache.h"
#include "thumbnailgeometry.h"

#include "kvnprofile.h"
#include "kvnutility.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>

namespace imagebrowser {

namespace {

// The widest the folder tree gets; layoutWindow() also caps it at half the window's width.
constexpr int TreeWidth = 180;
// Design size of the window: 8265 × 6120 twips.
constexpr QSize DesignSize(551, 408);
constexpr QSize MinimumSize(346, 378);
// Dynamic property holding the file's display name; thumbnailClicked() appends it to m_folder to
// make the selected path.
const char TagProperty[] = "Tag";
// The file name's own bytes, by which the file is opened.
const char EncodedNameProperty[] = "EncodedName";

// Its address lies in this library's code; libraryFolder() hands it to kvn::moduleFolder().
void anchor() {}

} // namespace

FrmThumbs::FrmThumbs(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmThumbs"));
    setWindowTitle(QStringLiteral("Image Browser"));
    m_pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
    // By default a double-clicked image's URL goes to the desktop's handler; setOpener() swaps
    // this out.
    m_opener = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    // The controls come first, because the palettes set below are applied to the status bar and
    // the sheet made here.
    createControls();
    // The window and the sheet are white in any colour scheme, and what is written on them (the
    // status bar, the thumbnails' names) dark; the sheet's buttons take a light scheme whole.
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
    QPalette status = m_sbrMain->palette();
    status.setColor(QPalette::WindowText, Qt::black);
    m_sbrMain->setPalette(status);
    QPalette sheet = style()->standardPalette();
    sheet.setResolveMask(~QPalette::ResolveMask(0)); // every role its own, none inherited
    sheet.setColor(QPalette::Window, Qt::white);
    m_picSlide->setPalette(sheet);
    kvn::setUpWindow(this);
    kvn::setUpWindow(this, true, true, false, false);
    setMinimumSize(MinimumSize);
    resize(DesignSize);
    // This is the process's current folder until showEvent() browses elsewhere. The separator at
    // the end lets file names be appended directly, as startFill() and thumbnailClicked() do.
    m_folder = kvn::withTrailingSeparator(QDir::currentPath());
}

FrmThumbs::~FrmThumbs()
{
    // Disconnects the running fill, so no further result reaches this window while it is
    // destroyed.
    cancelFill();
    // Workers run code of this library: none may outlive the window that started it.
    m_pool.waitForDone();
}

void FrmThumbs::createControls()
{
    // A model of folders and drives only, rooted at the file system's root, which feeds the tree.
    m_folders = new QFileSystemModel(this);
    m_folders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_folders->setRootPath(QDir::rootPath());

    m_dirMain = new QTreeView(this);
    m_dirMain->setObjectName(QStringLiteral("dirMain"));
    m_dirMain->setToolTip(QStringLiteral("Seleccione el directorio a desplegar"));
    m_dirMain->setAccessibleName(QStringLiteral("Folders"));
    m_dirMain->setFrameShape(QFrame::NoFrame);
    m_dirMain->setModel(m_folders);
    m_dirMain->setHeaderHidden(true);
    for (int column = 1; column < m_folders->columnCount(); ++column)
        m_dirMain->hideColumn(column);
    // Moving the tree's current item browses that folder. setFolder() blocks these signals while
    // it moves the item itself, so browsing never starts a second fill.
    connect(m_dirMain->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                if (current.isValid())
                    folderChosen(m_folders->fileName(current), m_folders->filePath(current));
            });

    // m_picFrame is the viewport and m_picSlide the sheet inside it. The scroll bar moves the
    // sheet: a value of 120 puts the sheet at y = -120, so its 120th pixel row sits at the
    // viewport's top.
    m_picFrame = new QWidget(this);
    m_picFrame->setObjectName(QStringLiteral("picFrame"));
    m_picFrame->setAutoFillBackground(true);
    m_picFrame->setFocusPolicy(Qt::StrongFocus);
    m_picFrame->installEventFilter(this);
    m_picSlide = new QWidget(m_picFrame);
    m_picSlide->setObjectName(QStringLiteral("picSlide"));
    m_picSlide->setAutoFillBackground(true);
    m_picSlide->installEventFilter(this);
    m_vsbSlide = new QScrollBar(Qt::Vertical, m_picFrame);
    m_vsbSlide->setObjectName(QStringLiteral("vsbSlide"));
    connect(m_vsbSlide, &QScrollBar::valueChanged, this, [this](int value) {
        m_picSlide->move(0, -value);
        // After the bar is used, focus goes back to the viewport so the arrow keys keep reaching
        // eventFilter().
        m_picFrame->setFocus();
    });

    m_sbrMain = new QStatusBar(this);
    m_sbrMain->setObjectName(QStringLiteral("sbrMain"));
    m_sbrMain->setSizeGripEnabled(false);
    // The first panel shows how many thumbnails are placed. The second, which takes the rest of
    // the width, shows the folder or the selected image.
    m_panel1 = new QLabel(m_sbrMain);
    m_panel1->setObjectName(QStringLiteral("sbrMain_1"));
    m_panel1->setMinimumWidth(60);
    m_panel2 = new QLabel(m_sbrMain);
    m_panel2->setObjectName(QStringLiteral("sbrMain_2"));
    m_panel2->setMinimumWidth(1);
    m_sbrMain->addWidget(m_panel1);
    m_sbrMain->addWidget(m_panel2, 1);

    // Drawn over the second panel by placeProgressStrip() while a fill runs.
    m_picProgress = new ProgressStrip(this);
    m_picProgress->hide();

    // Element 0 of the button array exists from the start; the others are made per fill.
    m_optThumb.append(makeButton());
    m_optThumb.first()->setObjectName(QStringLiteral("optThumb_0"));
    m_optThumb.first()->hide();
}

// Builds one thumbnail button as a child of the sheet, so it scrolls with it. Its keys and
// double-clicks go to eventFilter(), and its clicks select it.
QToolButton *FrmThumbs::makeButton()
{
    auto *button = new QToolButton(m_picSlide);
    button->setCheckable(true);
    // A clicked thumbnail takes the focus, so that the keys go on from it.
    button->setFocusPolicy(Qt::StrongFocus);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setFixedSize(ThumbnailButtonSize);
    button->setIconSize(QSize(ThumbnailSize, ThumbnailSize));
    button->installEventFilter(this);
    connect(button, &QToolButton::clicked, this, [this, button] { thumbnailClicked(button); });
    return button;
}

QString FrmThumbs::libraryFolder()
{
    return kvn::moduleFolder(reinterpret_cast<const void *>(&anchor));
}

QString FrmThumbs::settingsFile()
{
    // halvera.ini in the folder that kvn::dataFolder() gives for these arguments; the last path is
    // both read from and written to it.
    return kvn::dataFolder("HALVERA_HOME", libraryFolder(), QStringLiteral("halvera")) +
           QStringLiteral("halvera.ini");
}

void FrmThumbs::setOpener(std::function<void(const QUrl &)> opener)
{
    m_opener = std::move(opener);
}

QString FrmThumbs::folder() const
{
    return m_folder;
}

QToolButton *FrmThumbs::thumbnail(int index) const
{
    // Element 0 of m_optThumb exists even when nothing is placed, so the count of placed
    // thumbnails decides, not the array's size.
    if (index < 0 || index >= m_thumbnailCount || index >= m_optThumb.size())
        return nullptr;
    return m_optThumb.at(index);
}

void FrmThumbs::folderChosen(const QString &displayName, const QString &path)
{
    QString target;
    // The tree's display names for the desktop and the computer, in Spanish or English, map to
    // kvn::specialFolder(). Any other name, or an empty special folder, falls back to the model's
    // path.
    if (displayName == QLatin1String("Escritorio") || displayName == QLatin1String("Desktop"))
        target = kvn::specialFolder(int(kvn::SpecialFolder::Desktop));
    else if (displayName == QLatin1String("Mi PC") || displayName == QLatin1String("My PC"))
        target = kvn::specialFolder(int(kvn::SpecialFolder::Drives));
    if (target.isEmpty())
        target = path;
    browse(target);
}

void FrmThumbs::browse(const QString &path)
{
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    // A folder must be readable to be listed and executable to be entered; a plain file, or a
    // folder without these rights, is not opened.
    const bool opened = info.isDir() && info.isReadable() && info.isExecutable();
    if (opened)
        setFolder(info.absoluteFilePath());
    // A folder that cannot be opened leaves the previous one listed; it is filled again.
    startFill();
    // When the path could not be opened, the library's folder is remembered in its place.
    writeLastPath(opened ? path : libraryFolder());
}

void FrmThumbs::setFolder(const QString &folder)
{
    // QDir::cleanPath() drops "." and ".." parts; for example, "/pics/./a/../b" becomes "/pics/b".
    m_folder = kvn::withTrailingSeparator(QDir::cleanPath(folder));
    m_panel2->setText(m_folder);
    // The model is looked up by the cleaned path. If the model does not know that path, the tree
    // stays where it was.
    const QModelIndex node = m_folders->index(QDir::cleanPath(folder));
    if (node.isValid()) {
        // Without the blocker, the currentChanged connection would call folderChosen() and browse
        // this folder a second time.
        const QSignalBlocker quiet(m_dirMain->selectionModel());
        m_dirMain->setCurrentIndex(node);
        m_dirMain->scrollTo(node);
    }
}

void FrmThumbs::writeLastPath(const QString &value)
{
    // Failing to remember the folder never stops browsing.
    QString error;
    if (!kvn::Profile::writeValue(settingsFile(), QStringLiteral("Main"),
                                  QStringLiteral("Last Path"), value, &error))
        qCWarning(lcImageBrowser, "last folder not remembered: %s", qUtf8Printable(error));
}

void FrmThumbs::startFill()
{
    // The previous run is dropped first, so its late results cannot be placed among this folder's
    // thumbnails.
    cancelFill();
    // Qt's override cursors stack, so only one is pushed per fill, however often a fill restarts.
    // That matches the single restore in finishFill() or done().
    if (!m_filling)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    m_filling = true;

    // The sheet is hidden and emptied before the new list is read, so no old thumbnail shows while
    // the new ones load.
    m_picSlide->hide();
    m_picSlide->move(0, 0);
    m_picSlide->resize(ThumbnailButtonSize);
    clearThumbnails();
    m_vsbSlide->setValue(0);

    m_files = ThumbnailDecoder::listImageFiles(m_folder);
    setWindowTitle(imagesCaption(m_files.size()));
    // With no folder or no images, the fill ends at once; finishFill() still restores the cursor
    // and emits fillFinished().
    if (m_folder.isEmpty() || m_files.isEmpty()) {
        finishFill();
        return;
    }
    placeProgressStrip();
    m_picProgress->setProgress(0, QString());
    m_picProgress->show();
    m_picProgress->raise();
    layoutSheet();
    m_picSlide->show();

    // Paths are kept as bytes, the folder's encoded name plus each file's own bytes, so a name
    // that is not valid text still opens.
    QList<QByteArray> paths;
    paths.reserve(m_files.size());
    const QByteArray folder = QFile::encodeName(m_folder);
    for (const ThumbnailDecoder::ImageFile &file : std::as_const(m_files))
        paths.append(folder + file.encodedName);
    // Index into m_files of the next result to place; every result before it has already been
    // taken.
    m_nextResult = 0;
    m_watcher = new QFutureWatcher<QImage>(this);
    // Each ready result and the end of the run both call takeReadyResults(). An extra call does no
    // harm, since it stops at the first result not yet ready.
    connect(m_watcher, &QFutureWatcherBase::resultReadyAt, this, &FrmThumbs::takeReadyResults);
    connect(m_watcher, &QFutureWatcherBase::finished, this, &FrmThumbs::takeReadyResults);
    // Decoded at the screen's density, so that a thumbnail on a 2× screen is not a blown-up
    // 64-pixel picture.
    const qreal pixelRatio = m_picSlide->devicePixelRatioF();
    // Through the desktop's shared cache: a folder seen once, here or in another program,
    // opens at once.
    const ThumbnailCache cache;
    // The lambda holds only copies of the ratio and the cache, so the workers touch no widget.
    // They run on m_pool, which the destructor waits for.
    m_future = QtConcurrent::mapped(&m_pool, paths, [pixelRatio, cache](const QByteArray &path) {
        // A file no reader can decode is left out of the sheet.
        return ThumbnailDecoder::makeThumbnail(path, nullptr, pixelRatio, &cache);
    });
    m_watcher->setFuture(m_future);
}

void FrmThumbs::takeReadyResults()
{
    // A call queued before the run was cancelled or finished finds no watcher and does nothing.
    if (!m_watcher)
        return;
    // Results arrive in any order; buttons follow the file list.
    while (m_nextResult < m_files.size() && m_future.isResultReadyAt(int(m_nextResult))) {
        // Example: with four files and results 0, 2 and 3 ready, only 0 is placed. When result 1
        // arrives, 1, 2 and 3 follow in one call, and the fill finishes.
        const qsizetype index = m_nextResult++;
        const ThumbnailDecoder::ImageFile &file = m_files.at(index);
        m_picProgress->setProgress(progressPercent(int(index), int(m_files.size())), file.name);
        placeThumbnail(file, m_future.resultAt(int(index)));
    }
    // The fill finishes once every file's result has been taken, whether or not it made a
    // thumbnail.
    if (m_nextResult >= m_files.size())
        finishFill();
}

void FrmThumbs::placeThumbnail(const ThumbnailDecoder::ImageFile &file, const QImage &image)
{
    const QString &name = file.name;
    // A null image places no button, so m_thumbnailCount can end below m_files.size() while the
    // buttons stay numbered without gaps.
    if (image.isNull())
        return;
    const int j = m_thumbnailCount;
    // Element 0 is reused for the first thumbnail; each later thumbnail gets a new button.
    if (j >= m_optThumb.size())
        m_optThumb.append(makeButton());
    QToolButton *button = m_optThumb.at(j);
    button->setObjectName(QStringLiteral("optThumb_%1").arg(j));
    // Auto-exclusive buttons with the same parent act as one radio group, so checking one unchecks
    // the one checked before.
    button->setAutoExclusive(true);
    button->setIcon(QIcon(QPixmap::fromImage(image)));
    button->setProperty(TagProperty, name);
    button->setProperty(EncodedNameProperty, file.encodedName);
    button->setToolTip(name);
    // The caption is shortened to the button's width; the tooltip keeps the full name.
    button->setText(shortenCaption(name, button->fontMetrics(), ThumbnailButtonSize.width()));
    ++m_thumbnailCount;
    m_panel1->setText(QString::number(m_thumbnailCount));

    // The layout is worked out again for the new count, which can open a new row.
    const SheetLayout layout =
        sheetLayout(m_thumbnailCount, m_picFrame->size(), m_vsbSlide->sizeHint().width());
    button->move(buttonPosition(j, layout.columns));
    // During a fill the sheet only grows in height, but it follows any change of width.
    if (m_picSlide->height() < layout.sheetSize.height() ||
        m_picSlide->width() != layout.sheetSize.width())
        m_picSlide->resize(layout.sheetSize);
    // The sheet can be scrolled while it grows; the position is kept until the fill ends.
    if (layout.scrollEnabled) {
        // One step scrolls one row of buttons, and one page scrolls the viewport's height.
        m_vsbSlide->setMaximum(layout.scrollMaximum);
        m_vsbSlide->setSingleStep(ThumbnailButtonSize.height());
        m_vsbSlide->setPageStep(m_picFrame->height());
        m_vsbSlide->setEnabled(true);
    }
    button->show();
}

void FrmThumbs::finishFill()
{
    if (m_watcher) {
        // The watcher is deleted later, since this can run from inside one of its own signals.
        m_watcher->disconnect(this);
        m_watcher->deleteLater();
        m_watcher = nullptr;
    }
    m_future = {};
    m_picProgress->hide();
    if (m_thumbnailCount > 0) {
        QToolButton *first = m_optThumb.first();
        const bool wasSelected = first->isChecked();
        // setChecked() emits no clicked(), so thumbnailClicked() is called by hand to show the
        // first image's path.
        first->setChecked(true);
        if (!wasSelected)
            thumbnailClicked(first);
    }
    // Reset even when nothing is placed; moveSelection() clamps this index and thumbnail() rejects
    // it.
    m_selectedIndex = 0;
    // Lays the sheet out for the final count and scrolls back to the top.
    layoutSheet();
    m_picSlide->show();
    // The cursor is restored and fillFinished() emitted at most once per fill, and not at all
    // after done() has ended the fill.
    if (m_filling) {
        m_filling = false;
        QApplication::restoreOverrideCursor();
        Q_EMIT fillFinished();
    }
}

void FrmThumbs::cancelFill()
{
    if (!m_watcher)
        return;
    // Disconnected before cancelling, so no result of the dropped run gets placed. Workers already
    // started still finish on m_pool, and the cursor and m_filling are left to the caller.
    m_watcher->disconnect(this);
    m_future.cancel();
    m_watcher->deleteLater();
    m_watcher = nullptr;
    m_future = {};
}

void FrmThumbs::clearThumbnails()
{
    // Element 0 stays, hidden; the rest go, last first.
    while (m_optThumb.size() > 1)
        delete m_optThumb.takeLast();
    QToolButton *first = m_optThumb.first();
    first->hide();
    // Auto-exclusive is turned off first, because Qt will not uncheck the checked button of an
    // auto-exclusive set.
    first->setAutoExclusive(false);
    first->setChecked(false);
    first->setIcon(QIcon());
    m_thumbnailCount = 0;
    m_panel1->clear();
}

void FrmThumbs::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first show browses; showing the window again keeps its folder and thumbnails.
    if (m_activated)
        return;
    m_activated = true;
    m_picSlide->hide();
    // The last folder browsed, while it still exists; else the user's pictures.
    const QString last = kvn::Profile::readValue(settingsFile(), QStringLiteral("Main"),
                                                 QStringLiteral("Last Path"));
    if (kvn::folderExists(last)) {
        browse(last);
        return;
    }
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // Uses the pictures folder when the platform gives one that exists, and the home folder
    // otherwise.
    browse(!pictures.isEmpty() && QFileInfo(pictures).isDir() ? pictures : QDir::homePath());
}

void FrmThumbs::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    layoutWindow();
}

void FrmThumbs::done(int result)
{
    // Escape and the script's close both end here: no fill may outlive the window.
    cancelFill();
    // A cancelled fill never reaches finishFill(), so its cursor is restored here and
    // fillFinished() is not emitted.
    if (m_filling) {
        m_filling = false;
        QApplication::restoreOverrideCursor();
    }
    QDialog::done(result);
}

void FrmThumbs::layoutWindow()
{
    // A minimized window's size gives no usable layout.
    if (isMinimized())
        return;
    // Example: at the design size of 551 × 408 with a 20-pixel status bar, the tree is 180 wide
    // and 388 high. The viewport then starts at x = 181 and is 370 wide, with the scroll bar at
    // its right edge inside it.
    const int statusHeight = m_sbrMain->sizeHint().height();
    const int innerHeight = height() - statusHeight;
    const int treeWidth = std::min(TreeWidth, width() / 2);
    m_dirMain->setGeometry(0, 0, treeWidth, innerHeight);
    m_picFrame->setGeometry(treeWidth + 1, 0, width() - treeWidth - 1, innerHeight);
    const int barWidth = m_vsbSlide->sizeHint().width();
    m_vsbSlide->setGeometry(m_picFrame->width() - barWidth, 0, barWidth, innerHeight);
    m_sbrMain->setGeometry(0, innerHeight, width(), statusHeight);
    layoutSheet();
    // During a fill the selection is not yet set, so the view is not moved to it.
    if (!m_filling)
        scrollToSelection();
    if (m_picProgress->isVisible())
        placeProgressStrip();
}

void FrmThumbs::layoutSheet()
{
    // Moves each placed button to its column and row and sizes the sheet to at least 1 × 1. It
    // scrolls back to the top and enables the bar only when the layout calls for scrolling.
    const SheetLayout layout =
        sheetLayout(m_thumbnailCount, m_picFrame->size(), m_vsbSlide->sizeHint().width());
    for (int k = 0; k < m_thumbnailCount; ++k)
        m_optThumb.at(k)->move(buttonPosition(k, layout.columns));
    m_picSlide->resize(std::max(1, layout.sheetSize.width()),
                       std::max(1, layout.sheetSize.height()));
    m_vsbSlide->setValue(0);
    m_picSlide->move(0, 0);
    m_vsbSlide->setMaximum(layout.scrollMaximum);
    m_vsbSlide->setEnabled(layout.scrollEnabled);
    if (layout.scrollEnabled) {
        m_vsbSlide->setSingleStep(ThumbnailButtonSize.height());
        m_vsbSlide->setPageStep(m_picFrame->height());
    }
}

void FrmThumbs::placeProgressStrip()
{
    const QRect panel = m_panel2->geometry();
    // The panel's geometry is relative to the status bar, so the bar's position is added; the
    // strip sits one pixel below the bar's top edge.
    m_picProgress->setGeometry(m_sbrMain->x() + panel.x(), m_sbrMain->y() + 1, panel.width(),
                               m_sbrMain->height() - 1);
}

void FrmThumbs::thumbnailClicked(QAbstractButton *button)
{
    m_imagen = m_folder + button->property(TagProperty).toString();
    m_panel2->setText(m_imagen);
    // The button's place in m_optThumb is its thumbnail index, because placed buttons have no
    // gaps.
    m_selectedIndex = int(m_optThumb.indexOf(static_cast<QToolButton *>(button)));
}

void FrmThumbs::thumbnailDoubleClicked(QAbstractButton *button)
{
    // Selects and checks the button, as a click would, before opening its image.
    thumbnailClicked(button);
    button->setChecked(true);
    if (QToolButton *selected = thumbnail(m_selectedIndex)) {
        // Built from the name's bytes: a name that is not UTF-8 keeps them, percent-encoded.
        const QByteArray path =
            QFile::encodeName(m_folder) + selected->property(EncodedNameProperty).toByteArray();
        m_opener(QUrl::fromEncoded("file://" + path.toPercentEncoding("/")));
    }
}

bool FrmThumbs::moveSelection(int key)
{
    const int count = m_thumbnailCount;
    // Returns false for an empty sheet or an unhandled key, so the event goes on to its usual
    // handling.
    if (count == 0)
        return false;
    const SheetLayout layout =
        sheetLayout(count, m_picFrame->size(), m_vsbSlide->sizeHint().width());
    // At least one column, so the divisions below never divide by zero.
    const int columns = std::max(1, layout.columns);
    // A sheet is the rows the viewport shows whole, at least one.
    const int sheet = columns * std::max(1, m_picFrame->height() / ThumbnailButtonSize.height());
    // m_selectedIndex can be out of range after a fill, so it is clamped first.
    const int current = std::clamp(m_selectedIndex, 0, count - 1);
    // Example: 10 thumbnails in 4 columns put the last row at 2 (images 8 and 9). Down from 7 goes
    // to 9, Down from 9 stays put, and Up from 2 would give -2, so the selection stays.
    const int lastRow = (count - 1) / columns;
    int target = current;
    switch (key) {
    case Qt::Key_Left:
        target = current - 1;
        break;
    case Qt::Key_Right:
        target = current + 1;
        break;
    case Qt::Key_Up:
        target = current - columns;
        break;
    case Qt::Key_Down:
        // From the row above a short last row, Down goes to that row's last image.
        target = current / columns < lastRow ? std::min(current + columns, count - 1) : current;
        break;
    case Qt::Key_PageUp:
        // Example: with 4 columns and 3 whole rows in view, a page is 12 images, and PageUp from 5
        // goes to 0.
        target = std::max(current - sheet, 0);
        break;
    case Qt::Key_PageDown:
        target = std::min(current + sheet, count - 1);
        break;
    case Qt::Key_Home:
        target = 0;
        break;
    case Qt::Key_End:
        target = count - 1;
        break;
    default:
        return false;
    }
    // A key that cannot move still brings the selection back into view.
    if (target < 0 || target >= count)
        target = current;
    QToolButton *button = m_optThumb.at(target);
    button->setChecked(true);
    thumbnailClicked(button);
    scrollToSelection();
    // Focus moves to the target, so the next key reaches eventFilter() from that button.
    button->setFocus(Qt::TabFocusReason);
    return true;
}

void FrmThumbs::scrollToSelection()
{
    const QToolButton *button = thumbnail(m_selectedIndex);
    if (!button || !m_vsbSlide->isEnabled())
        return;
    const int top = button->y();
    const int bottom = top + button->height();
    const int viewTop = m_vsbSlide->value();
    const int viewHeight = m_picFrame->height();
    // The view scrolls as little as needed: a button above it goes to the top, one below it to the
    // bottom. For example, a button at y = 300 and 100 high, with the view at 0 and 388 high, sets
    // the value to 12.
    if (top < viewTop)
        m_vsbSlide->setValue(top);
    else if (bottom > viewTop + viewHeight)
        m_vsbSlide->setValue(std::min(bottom - viewHeight, m_vsbSlide->maximum()));
}

bool FrmThumbs::eventFilter(QObject *watched, QEvent *event)
{
    // The thumbnails' own arrow-key moves know nothing of the viewport; the sheet's keys are
    // handled here, on a thumbnail and on the viewport alike.
    if (event->type() == QEvent::KeyPress &&
        (watched == m_picFrame || qobject_cast<QToolButton *>(watched))) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Only plain or keypad keys move the selection; with Shift, Ctrl or Alt held, the event
        // passes on.
        if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
            if (moveSelection(key->key()))
                return true;
        }
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        // A double-click on a thumbnail opens its image and goes no further.
        if (auto *button = qobject_cast<QToolButton *>(watched)) {
            thumbnailDoubleClicked(button);
            return true;
        }
    }
    // The wheel scrolls the sheet wherever the pointer is over it.
    if (event->type() == QEvent::Wheel && m_vsbSlide->isEnabled()) {
        // The wheel is sent to the scroll bar from the frame, the sheet or a button. With
        // scrolling off, the wheel event passes on.
        QCoreApplication::sendEvent(m_vsbSlide, event);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace imagebrowser
