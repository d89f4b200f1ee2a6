/*
 * Drives the FrmThumbs window through real folders of generated images. Each test checks the
 * caption, buttons, scroll bar, selection, settings file and progress strip the window ends with.
 * Each test builds its folder in a QTemporaryDir, calls browse() and waits for fillFinished
 * through browseAndWait, because filling can go on after browse() returns. Counts and positions
 * are compared only after that signal. Before each test, init() points HALVERA_HOME and the
 * thumbnail cache at a fresh folder, so no remembered Last Path or cached thumbnail carries over
 * from one test to the next. Geometry tests resize the window so the viewport holds exactly two
 * 80-pixel columns.
 */
#include "frmthumbs.h"
#include "progressstrip.h"

#include "kvnprofile.h"
#include "kvnsmallfs.h"
#include "kvnutility.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <fcntl.h>
#include <unistd.h>

using namespace imagebrowser;
using namespace Qt::StringLiterals;

namespace {

// Writes a solid dark green RGB32 image. QVERIFY inside a void helper only returns from the
// helper, so a failed save is reported but the calling test carries on.
void writeImage(const QString &path, const QSize &size, const char *format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QVERIFY(image.save(path, format));
}

// Makes a file whose bytes are no image. Given an image suffix, it is listed but fails to decode.
void writeJunk(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("this is not a picture");
}

// Browses @p path and waits until its thumbnails are in place.
bool browseAndWait(FrmThumbs &window, const QString &path, int timeoutMs = 60000)
{
    // The spy is made before browse() because fillFinished may already have been emitted when
    // browse() returns. count() > 0 catches that case, and wait() covers a fill still running.
    QSignalSpy finished(&window, &FrmThumbs::fillFinished);
    window.browse(path);
    return finished.count() > 0 || finished.wait(timeoutMs);
}

QString lastPath()
{
    // Reads Main/Last Path back from the settings file, which follows HALVERA_HOME as set in
    // init().
    return kvn::Profile::readValue(FrmThumbs::settingsFile(), u"Main"_s, u"Last Path"_s);
}

} // namespace

class TestFrmThumbs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void emptyFolder();
    void filesThatFailAreCountedButNotShown();
    void sevenImagesInTwoColumnsGiveFourRows();
    void clickAndDoubleClick();
    void lastPathWrittenAfterEveryBrowse();
    void lastPathOnFullDiskKeepsSettings();
    void desktopNodeBrowsesDesktopFolder();
    void firstShowReopensLastPath();
    void newFolderDropsRunningFill();
    void progressStripOverStatusPanel();
    void namesThatAreNotUtf8AreShownAndOpened();
    void damagedEnhancedMetafileIsLeftOut();
    void keysMoveSelectionAndKeepItInView_data();
    void keysMoveSelectionAndKeepItInView();
    void everyTestdataFolderBrowses();

private:
    // Replaced in each init(). Replacing the unique_ptr deletes the previous test's folder.
    std::unique_ptr<QTemporaryDir> m_home;
};

void TestFrmThumbs::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    // Settings go to this folder, so every test starts with no remembered Last Path unless it
    // writes one.
    qputenv("HALVERA_HOME", QFile::encodeName(m_home->path()));
    // The shared thumbnail cache of each test is its own.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_home->filePath(u"cache"_s)));
}

void TestFrmThumbs::emptyFolder()
{
    QTemporaryDir dir;
    FrmThumbs window;
    QVERIFY(browseAndWait(window, dir.path()));
    // With no image files the caption counts 0 and the first button, optThumb_0, stays hidden.
    QCOMPARE(window.windowTitle(), u"Image Browser : Images: 0"_s);
    QCOMPARE(window.thumbnailCount(), 0);
    QVERIFY(!window.findChild<QScrollBar *>(u"vsbSlide"_s)->isEnabled());
    QVERIFY(!window.findChild<QToolButton *>(u"optThumb_0"_s)->isVisible());
    QCOMPARE(window.findChild<QLabel *>(u"sbrMain_2"_s)->text(),
             kvn::withTrailingSeparator(dir.path()));
    // No override cursor may be left once the fill has ended, even when there was nothing to load.
    QVERIFY(!QApplication::overrideCursor());
}

void TestFrmThumbs::filesThatFailAreCountedButNotShown()
{
    QTemporaryDir dir;
    writeJunk(dir.filePath(u"a.jpg"_s));
    writeJunk(dir.filePath(u"b.bmp"_s));
    writeJunk(dir.filePath(u"c.gif"_s));
    FrmThumbs window;
    QVERIFY(browseAndWait(window, dir.path()));
    // All three files are counted in the caption though none decodes, so the caption counts listed
    // files, not buttons, and nothing is selected.
    QCOMPARE(window.windowTitle(), u"Image Browser : Images: 3"_s);
    QCOMPARE(window.thumbnailCount(), 0);
    QVERIFY(window.imagen().isEmpty());

    // One good file between bad ones takes the first button; order follows the file list.
    writeImage(dir.filePath(u"b2.bmp"_s), QSize(20, 20), "bmp");
    writeImage(dir.filePath(u"d.jpg"_s), QSize(20, 20), "jpg");
    QVERIFY(browseAndWait(window, dir.path()));
    QCOMPARE(window.windowTitle(), u"Image Browser : Images: 5"_s);
    QCOMPARE(window.thumbnailCount(), 2);
    // Tag holds the bare file name. The list is a.jpg, b.bmp, b2.bmp, c.gif, d.jpg; the two good
    // files take buttons 0 and 1 with no gap left for the failures.
    QCOMPARE(window.thumbnail(0)->property("Tag").toString(), u"b2.bmp"_s);
    QCOMPARE(window.thumbnail(1)->property("Tag").toString(), u"d.jpg"_s);
}

void TestFrmThumbs::sevenImagesInTwoColumnsGiveFourRows()
{
    QTemporaryDir dir;
    for (int i = 1; i <= 7; ++i)
        writeImage(dir.filePath(u"img%1.bmp"_s.arg(i)), QSize(30 + i, 20), "bmp");
    FrmThumbs window;
    auto *frame = window.findChild<QWidget *>(u"picFrame"_s);
    auto *bar = window.findChild<QScrollBar *>(u"vsbSlide"_s);
    window.show();
    QVERIFY(browseAndWait(window, dir.path()));
    // Make the viewport two buttons wide beside the scroll bar.
    window.resize(window.width() - frame->width() + 2 * 80 + bar->width() + 30, 378);
    QCOMPARE(window.thumbnailCount(), 7);
    auto *sheet = window.findChild<QWidget *>(u"picSlide"_s);
    // 7 buttons in 2 columns give ceil(7 / 2) = 4 rows, so the sheet is 160 × 384.
    QCOMPARE(sheet->size(), QSize(160, 4 * 96));
    // Index 6 is row 6 / 2 = 3, column 0, so (0, 288). Index 5 is row 2, column 1, so (80, 192).
    QCOMPARE(window.thumbnail(6)->pos(), QPoint(0, 3 * 96));
    QCOMPARE(window.thumbnail(5)->pos(), QPoint(80, 2 * 96));
    // The scroll range is how far the sheet overhangs the frame, and one step moves a whole
    // 96-pixel button row.
    QCOMPARE(bar->maximum(), 4 * 96 - frame->height());
    QVERIFY(bar->isEnabled());
    QCOMPARE(bar->singleStep(), 96);
    bar->setValue(bar->maximum());
    // The sheet widget itself is moved up by the bar's value.
    QCOMPARE(sheet->y(), -bar->maximum());

    // The window never gets smaller than its minimum.
    window.resize(100, 100);
    // A 100 × 100 request is raised to the minimum of 346 × 378.
    QCOMPARE(window.size(), QSize(346, 378));
}

void TestFrmThumbs::clickAndDoubleClick()
{
    QTemporaryDir dir;
    for (const QString &name : {u"one.bmp"_s, u"two.bmp"_s, u"three_with_a_long_name.bmp"_s})
        writeImage(dir.filePath(name), QSize(10, 10), "bmp");
    FrmThumbs window;
    QList<QUrl> opened;
    // The opener receives what a double-click opens, so the test captures the URL instead of
    // anything being launched.
    window.setOpener([&opened](const QUrl &url) { opened.append(url); });
    window.show();
    QVERIFY(browseAndWait(window, dir.path()));
    const QString folder = kvn::withTrailingSeparator(dir.path());
    // Listed by name: one, three..., two. The first is selected after the fill.
    QCOMPARE(window.imagen(), folder + u"one.bmp"_s);
    QCOMPARE(window.selectedIndex(), 0);
    QVERIFY(window.thumbnail(0)->isChecked());
    // The long name does not fit the button's 80 - 15 = 65 pixels, so it is cut and ends in "...".
    // The 10 × 10 image still gives a 64 × 64 icon, because it is centred and not enlarged.
    QVERIFY(window.thumbnail(1)->text().endsWith(u"..."_s));
    QCOMPARE(window.thumbnail(1)->icon().pixmap(64, 64).size(), QSize(64, 64));

    // A single click selects and updates the status panel but opens nothing.
    QTest::mouseClick(window.thumbnail(2), Qt::LeftButton);
    QCOMPARE(window.selectedIndex(), 2);
    QCOMPARE(window.imagen(), folder + u"two.bmp"_s);
    QCOMPARE(window.findChild<QLabel *>(u"sbrMain_2"_s)->text(), folder + u"two.bmp"_s);
    QVERIFY(opened.isEmpty());

    // A double-click both selects and calls the opener with the file's URL.
    QTest::mouseDClick(window.thumbnail(1), Qt::LeftButton);
    QCOMPARE(window.selectedIndex(), 1);
    QCOMPARE(opened, QList<QUrl>({QUrl::fromLocalFile(folder + u"three_with_a_long_name.bmp"_s)}));
}

void TestFrmThumbs::lastPathWrittenAfterEveryBrowse()
{
    QTemporaryDir dir;
    writeImage(dir.filePath(u"a.bmp"_s), QSize(8, 8), "bmp");
    FrmThumbs window;
    QVERIFY(browseAndWait(window, dir.path()));
    // The stored path is the folder as given, without the trailing separator that folder()
    // carries.
    QCOMPARE(lastPath(), dir.path());

    // A folder that cannot be opened: the last one stays listed, the library's folder is kept.
    QVERIFY(browseAndWait(window, dir.filePath(u"no such folder"_s)));
    // After a folder fails to open, the stored path becomes the library folder, while the window
    // goes on listing the earlier folder and its one button.
    QCOMPARE(lastPath(), FrmThumbs::libraryFolder());
    QCOMPARE(window.folder(), kvn::withTrailingSeparator(dir.path()));
    QCOMPARE(window.thumbnailCount(), 1);

    // An empty path does nothing at all.
    window.browse(QString());
    // The empty path is passed directly, and the setting written by the failed browse stays as it
    // was.
    QCOMPARE(lastPath(), FrmThumbs::libraryFolder());
}

// The host's settings file on a disk with no room left: browsing goes on, the file stays as it
// was with nothing beside it, and a warning says why.
void TestFrmThumbs::lastPathOnFullDiskKeepsSettings()
{
    // fs is a small file system: path() names places on it and fill() leaves it with no free
    // space.
    KVN_REQUIRE_SMALL_FS(fs);
    const QString home = fs.path(u"home"_s);
    QVERIFY(QDir().mkpath(home));
    qputenv("HALVERA_HOME", QFile::encodeName(home));
    const QString settings = FrmThumbs::settingsFile();
    // settingsFile() follows HALVERA_HOME, so the settings file sits on the small file system.
    QCOMPARE(QFileInfo(settings).absolutePath(), home);
    // The other section and key must survive byte for byte, not only Last Path.
    const QByteArray before("[startup]\ndefault_ext=js\n[Main]\nLast Path=/earlier\n");
    {
        QFile file(settings);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(before), before.size());
    }
    // The file is written before the fill, so it holds its old content when the disk becomes full.
    QVERIFY(fs.fill());

    QTemporaryDir dir;
    writeImage(dir.filePath(u"a.bmp"_s), QSize(8, 8), "bmp");
    FrmThumbs window;
    // ignoreMessage also fails the test if this warning never comes. The warning must name
    // halvera.ini and the no-space error text.
    QTest::ignoreMessage(
        QtWarningMsg,
        QRegularExpression(u"^last folder not remembered: Cannot write .*halvera.ini: "_s +
                           QRegularExpression::escape(qt_error_string(ENOSPC))));
    QVERIFY(browseAndWait(window, dir.path()));
    QCOMPARE(window.thumbnailCount(), 1);
    QFile file(settings);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    // Only halvera.ini is found, hidden files included: the failed write leaves no other file
    // beside it.
    QCOMPARE(QDir(home).entryList(QDir::Files | QDir::Hidden), QStringList{u"halvera.ini"_s});
}

void TestFrmThumbs::desktopNodeBrowsesDesktopFolder()
{
    // Both node names below are expected to lead to this folder, so without one the test has
    // nothing to compare.
    const QString desktop = kvn::specialFolder(int(kvn::SpecialFolder::Desktop));
    if (desktop.isEmpty())
        QSKIP("this system has no desktop folder");
    QTemporaryDir dir;
    FrmThumbs window;
    QSignalSpy finished(&window, &FrmThumbs::fillFinished);
    for (const QString &name : {u"Desktop"_s, u"Escritorio"_s}) {
        // The path passed with these nodes is not used: the desktop folder is listed instead.
        window.folderChosen(name, dir.path());
        QVERIFY(finished.count() > 0 || finished.wait(60000));
        QCOMPARE(window.folder(), kvn::withTrailingSeparator(QDir::cleanPath(desktop)));
        finished.clear();
    }
    // My PC lists the file system root, whose path already ends in a separator.
    window.folderChosen(u"My PC"_s, dir.path());
    QVERIFY(finished.count() > 0 || finished.wait(60000));
    QCOMPARE(window.folder(), QDir::rootPath());
    finished.clear();
    // Any other node is browsed by its own path.
    window.folderChosen(u"Pictures"_s, dir.path());
    QVERIFY(finished.count() > 0 || finished.wait(60000));
    QCOMPARE(window.folder(), kvn::withTrailingSeparator(dir.path()));
}

void TestFrmThumbs::firstShowReopensLastPath()
{
    QTemporaryDir dir;
    writeImage(dir.filePath(u"a.jpg"_s), QSize(8, 8), "jpg");
    writeImage(dir.filePath(u"b.jpg"_s), QSize(8, 8), "jpg");
    // The path is stored before the window exists, so the first show() picks it up.
    QVERIFY(
        kvn::Profile::writeValue(FrmThumbs::settingsFile(), u"Main"_s, u"Last Path"_s, dir.path()));
    FrmThumbs window;
    QSignalSpy finished(&window, &FrmThumbs::fillFinished);
    window.show();
    // No browse() is called here: show() alone starts the fill.
    QVERIFY(finished.count() > 0 || finished.wait(60000));
    QCOMPARE(window.folder(), kvn::withTrailingSeparator(dir.path()));
    QCOMPARE(window.windowTitle(), u"Image Browser : Images: 2"_s);
    // Showing it again browses nothing.
    window.hide();
    window.show();
    // The count is still one, because only the first show browses.
    QCOMPARE(finished.count(), 1);

    // A remembered folder that is gone gives the user's Pictures folder, or home without one.
    const QByteArray savedHome = qgetenv("HOME");
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    const QString home = m_home->filePath(u"home"_s);
    QVERIFY(QDir().mkpath(home));
    // HOME and XDG_CONFIG_HOME point into the test folder, so where Pictures is found depends only
    // on what the loop makes.
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home->filePath(u"config"_s)));
    // The first pass has no HOME/Pictures and expects HOME; the second makes Pictures and expects
    // it.
    for (const bool pictures : {false, true}) {
        if (pictures)
            QVERIFY(QDir().mkpath(home + u"/Pictures"_s));
        QVERIFY(kvn::Profile::writeValue(FrmThumbs::settingsFile(), u"Main"_s, u"Last Path"_s,
                                         dir.filePath(u"gone"_s)));
        FrmThumbs second;
        QSignalSpy secondFinished(&second, &FrmThumbs::fillFinished);
        second.show();
        QVERIFY(secondFinished.count() > 0 || secondFinished.wait(60000));
        QCOMPARE(second.folder(),
                 kvn::withTrailingSeparator(pictures ? home + u"/Pictures"_s : home));
    }
    // The environment is put back for later tests. An empty saved XDG_CONFIG_HOME is unset rather
    // than set to empty.
    qputenv("HOME", savedHome);
    if (savedConfig.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", savedConfig);
}

void TestFrmThumbs::newFolderDropsRunningFill()
{
    QTemporaryDir big;
    // Sixty 1200 × 900 JPEGs keep the first fill busy long enough for the second browse to arrive
    // while it runs.
    for (int i = 0; i < 60; ++i)
        writeImage(big.filePath(u"big%1.jpg"_s.arg(i, 3, 10, QLatin1Char('0'))), QSize(1200, 900),
                   "jpg");
    QTemporaryDir small;
    writeImage(small.filePath(u"only.bmp"_s), QSize(8, 8), "bmp");
    FrmThumbs window;
    QSignalSpy finished(&window, &FrmThumbs::fillFinished);
    window.browse(big.path());
    // The first fill must still be running here, or the test proves nothing.
    QVERIFY(window.isFilling());
    window.browse(small.path());
    // Only the small folder's fill reports; the count stays 1 below.
    QVERIFY(finished.count() > 0 || finished.wait(60000));
    QCOMPARE(window.windowTitle(), u"Image Browser : Images: 1"_s);
    QCOMPARE(window.thumbnailCount(), 1);
    QCOMPARE(window.thumbnail(0)->property("Tag").toString(), u"only.bmp"_s);
    // No late result of the dropped fill adds a button.
    QTest::qWait(300);
    QCOMPARE(window.thumbnailCount(), 1);
    QCOMPARE(finished.count(), 1);
    QVERIFY(!QApplication::overrideCursor());
}

void TestFrmThumbs::progressStripOverStatusPanel()
{
    QTemporaryDir dir;
    for (int i = 0; i < 20; ++i)
        writeImage(dir.filePath(u"p%1.jpg"_s.arg(i, 2, 10, QLatin1Char('0'))), QSize(800, 600),
                   "jpg");
    FrmThumbs window;
    window.show();
    QVERIFY(browseAndWait(window, dir.path()));
    auto *strip = window.findChild<ProgressStrip *>(u"picProgress"_s);
    QVERIFY(!strip->isVisible());
    // Once the fill ends, the strip is hidden but keeps its last state. Item 19 of 20 gives (19 +
    // 1) × 100 / 20 = 100, and the text is the last file's name.
    QCOMPARE(strip->percent(), 100);
    QCOMPARE(strip->text(), u"p19.jpg"_s);

    QSignalSpy finished(&window, &FrmThumbs::fillFinished);
    window.browse(dir.path());
    // A new browse shows the strip at once, before any item is done.
    QVERIFY(strip->isVisible());
    auto *bar = window.findChild<QWidget *>(u"sbrMain"_s);
    auto *panel = window.findChild<QLabel *>(u"sbrMain_2"_s);
    // The strip lies over panel sbrMain_2 inside the status bar, starting one pixel below the
    // bar's top. So x = bar x + panel x and height = bar height - 1.
    QCOMPARE(strip->geometry(),
             QRect(bar->x() + panel->x(), bar->y() + 1, panel->width(), bar->height() - 1));
    QCOMPARE(strip->filledWidth(), 1);
    // Lets the fill end before the window goes out of scope.
    QVERIFY(finished.wait(60000));
}

void TestFrmThumbs::namesThatAreNotUtf8AreShownAndOpened()
{
    QTemporaryDir dir;
    writeImage(dir.filePath(u"plain.bmp"_s), QSize(10, 10), "bmp");
    // "café.bmp" as Latin-1 writes it: the lone 0xE9 is not UTF-8.
    const QByteArray folder = QFile::encodeName(dir.path()) + '/';
    const QByteArray encoded("caf\xE9.bmp");
    // A copy made under a plain name is renamed with ::rename, since the raw-byte name cannot be
    // spelled through a QString path.
    QVERIFY(QFile::copy(dir.filePath(u"plain.bmp"_s), dir.filePath(u"copy"_s)));
    QCOMPARE(::rename((folder + "copy").constData(), (folder + encoded).constData()), 0);

    FrmThumbs window;
    QList<QUrl> opened;
    window.setOpener([&opened](const QUrl &url) { opened.append(url); });
    window.show();
    QVERIFY(browseAndWait(window, dir.path()));
    QCOMPARE(window.windowTitle(), u"Image Browser : Images: 2"_s);
    QCOMPARE(window.thumbnailCount(), 2);
    QToolButton *button = window.thumbnail(0);
    // The shown name has the byte replaced by U+FFFD, yet the file still decodes into an icon.
    QCOMPARE(button->property("Tag").toString(), u"caf\uFFFD.bmp"_s);
    QVERIFY(!button->icon().isNull());

    QTest::mouseDClick(button, Qt::LeftButton);
    const QString shown = kvn::withTrailingSeparator(dir.path()) + u"caf\uFFFD.bmp"_s;
    QCOMPARE(window.imagen(), shown);
    QCOMPARE(window.findChild<QLabel *>(u"sbrMain_2"_s)->text(), shown);
    // The address keeps the name's own bytes, so the file opens.
    QCOMPARE(opened.size(), 1);
    // toPercentEncoding("/") leaves slashes alone and turns the byte 0xE9 into %E9, so the URL
    // names the file on disk.
    QCOMPARE(opened.first().toEncoded(), "file://" + (folder + encoded).toPercentEncoding("/"));
    QVERIFY(opened.first().toEncoded().endsWith("/caf%E9.bmp"));

    // QTemporaryDir cannot see the name to remove it.
    QCOMPARE(::unlink((folder + encoded).constData()), 0);
}

void TestFrmThumbs::damagedEnhancedMetafileIsLeftOut()
{
    QTemporaryDir dir;
    // An enhanced metafile's header record cut off after its signature.
    QByteArray damaged(60, '\0');
    damaged[0] = 1;
    damaged[4] = 88;
    damaged.replace(40, 4, " EMF");
    QFile file(dir.filePath(u"a_damaged.emf"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(damaged);
    file.close();
    writeImage(dir.filePath(u"b.bmp"_s), QSize(10, 10), "bmp");
    // Only b.bmp is sure to give a button. The damaged file is counted in the caption but gets
    // none.
    int expected = 1;
    const QString sample = qEnvironmentVariable("KVN_TESTDATA") + u"/images/pillow/drawing.emf"_s;
    // The sample is added only when the shared test data is present, which raises the expected
    // buttons to 2.
    if (!qEnvironmentVariableIsEmpty("KVN_TESTDATA") && QFile::exists(sample)) {
        QVERIFY(QFile::copy(sample, dir.filePath(u"c.emf"_s)));
        ++expected;
    }

    FrmThumbs window;
    QVERIFY(browseAndWait(window, dir.path()));
    // The caption counts the damaged file too, hence expected + 1.
    QCOMPARE(window.windowTitle(), u"Image Browser : Images: %1"_s.arg(expected + 1));
    QCOMPARE(window.thumbnailCount(), expected);
    // a_damaged.emf sorts first, so b.bmp taking button 0 shows the damaged file left no button.
    QCOMPARE(window.thumbnail(0)->property("Tag").toString(), u"b.bmp"_s);
    if (expected == 2)
        QCOMPARE(window.thumbnail(1)->property("Tag").toString(), u"c.emf"_s);
}

void TestFrmThumbs::keysMoveSelectionAndKeepItInView_data()
{
    // 19 images in 2 columns, 3 rows seen at a time: a sheet is 6 images.
    QTest::addColumn<int>("start");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("selected");
    QTest::newRow("right") << 0 << QList<int>{Qt::Key_Right} << 1;
    QTest::newRow("left from a row's start goes to the row above")
        << 2 << QList<int>{Qt::Key_Left} << 1;
    QTest::newRow("left at the first stays") << 0 << QList<int>{Qt::Key_Left} << 0;
    QTest::newRow("up at the top row stays") << 1 << QList<int>{Qt::Key_Up} << 1;
    // Each Down adds 2: 0, 2, 4, 6, 8, 10. Index 10 is in row 5, below the three rows first in
    // view.
    QTest::newRow("down past the sheet scrolls") << 0 << QList<int>(5, Qt::Key_Down) << 10;
    // 17 is row 8, column 1. Row 9 holds only 18, so Down lands there.
    QTest::newRow("down onto a short last row") << 17 << QList<int>{Qt::Key_Down} << 18;
    // Each Up takes 2 away: 18 - 8 × 2 = 2.
    QTest::newRow("up from the end scrolls back") << 18 << QList<int>(8, Qt::Key_Up) << 2;
    // A page is one sheet of 6, so 1 + 6 = 7.
    QTest::newRow("page down") << 1 << QList<int>{Qt::Key_PageDown} << 7;
    // The steps are 0, 6, 12, 18, then it stays at 18.
    QTest::newRow("page down stops at the last") << 0 << QList<int>(4, Qt::Key_PageDown) << 18;
    QTest::newRow("page up") << 18 << QList<int>{Qt::Key_PageUp} << 12;
    // 5 - 6 would fall below 0, so it stops at 0.
    QTest::newRow("page up stops at the first") << 5 << QList<int>{Qt::Key_PageUp} << 0;
    QTest::newRow("end") << 3 << QList<int>{Qt::Key_End} << 18;
    QTest::newRow("home") << 15 << QList<int>{Qt::Key_Home} << 0;
}

void TestFrmThumbs::keysMoveSelectionAndKeepItInView()
{
    QFETCH(int, start);
    QFETCH(QList<int>, keys);
    QFETCH(int, selected);
    QTemporaryDir dir;
    for (int i = 0; i < 19; ++i)
        writeImage(dir.filePath(u"k%1.bmp"_s.arg(i, 2, 10, QLatin1Char('0'))), QSize(12, 12),
                   "bmp");
    FrmThumbs window;
    auto *frame = window.findChild<QWidget *>(u"picFrame"_s);
    auto *bar = window.findChild<QScrollBar *>(u"vsbSlide"_s);
    window.show();
    QVERIFY(browseAndWait(window, dir.path()));
    window.resize(window.width() - frame->width() + 2 * 80 + bar->width() + 30, 378);
    // Between three and four rows fit in the frame, which the data rows' expectations count on.
    QVERIFY(frame->height() >= 3 * 96 && frame->height() < 4 * 96);
    const QString folder = kvn::withTrailingSeparator(dir.path());

    // The button's top is taken relative to the view, since the sheet moves up by bar->value(). In
    // view means the whole button height fits inside the frame.
    auto inView = [&](int index) {
        const QToolButton *button = window.thumbnail(index);
        const int top = button->y() - bar->value();
        return top >= 0 && top + button->height() <= frame->height();
    };
    // A click gives the thumbnail the focus; the keys go on from there.
    if (start > 0) {
        // For starts past the first, End on button 0 selects 18 and must scroll it fully into
        // view.
        QTest::keyClick(window.thumbnail(0), Qt::Key_End);
        QVERIFY(inView(18));
    }
    QTest::mouseClick(window.thumbnail(start), Qt::LeftButton);
    QCOMPARE(window.focusWidget(), window.thumbnail(start));
    QCOMPARE(window.selectedIndex(), start);
    for (const int key : std::as_const(keys)) {
        // Each key goes to the widget with the focus, which follows the selection. After every key
        // the selection must be fully visible.
        QTest::keyClick(window.focusWidget(), Qt::Key(key));
        QVERIFY(inView(window.selectedIndex()));
    }
    QCOMPARE(window.selectedIndex(), selected);
    QVERIFY(window.thumbnail(selected)->isChecked());
    QCOMPARE(window.focusWidget(), window.thumbnail(selected));
    QCOMPARE(window.imagen(), folder + u"k%1.bmp"_s.arg(selected, 2, 10, QLatin1Char('0')));

    // Resizing the window keeps the selection in view too.
    window.resize(window.width(), 500);
    QVERIFY(inView(selected));
    window.resize(window.width(), 378);
    QVERIFY(inView(selected));
}

void TestFrmThumbs::everyTestdataFolderBrowses()
{
    const QString root = qEnvironmentVariable("KVN_TESTDATA");
    // Skipped when the shared test data is absent.
    if (root.isEmpty() || !QDir(root + u"/images"_s).exists())
        QSKIP("KVN_TESTDATA is not set: the shared test data is absent");
    FrmThumbs window;
    window.show();
    const QStringList folders = {u"pillow"_s,     u"libgdiplus"_s, u"dtformats"_s,
                                 u"bmpsuite/g"_s, u"bmpsuite/q"_s, u"bmpsuite/b"_s};
    for (const QString &folder : folders) {
        const QString path = root + u"/images/"_s + folder;
        QVERIFY2(browseAndWait(window, path), qPrintable(folder));
        // Only files are counted. Some may fail, so the buttons must be at least one and at most
        // the listed count.
        const qsizetype listed = QDir(path).entryList(QDir::Files).size();
        QVERIFY2(window.thumbnailCount() > 0, qPrintable(folder));
        QVERIFY2(window.thumbnailCount() <= listed, qPrintable(folder));
    }
}

QTEST_MAIN(TestFrmThumbs)
#include "tst_frmthumbs.moc"
