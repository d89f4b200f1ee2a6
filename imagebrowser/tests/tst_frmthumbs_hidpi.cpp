// The browser on a screen of twice the usual density: its own process, since the scale factor
// is read when the application starts.
#include "frmthumbs.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <cstdlib>

using namespace imagebrowser;
using namespace Qt::StringLiterals;

class TestFrmThumbsHiDpi : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void thumbnailsAreDrawnAtTheScreenDensity();
};

void TestFrmThumbsHiDpi::thumbnailsAreDrawnAtTheScreenDensity()
{
    QTemporaryDir home;
    qputenv("HALVERA_HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.filePath(u"cache"_s)));
    QTemporaryDir dir;
    // One-pixel stripes, 124 pixels wide: a 64-pixel decode blown up to 128 shows them as grey.
    QImage stripes(124, 124, QImage::Format_RGB32);
    for (int x = 0; x < stripes.width(); ++x) {
        for (int y = 0; y < stripes.height(); ++y)
            stripes.setPixel(x, y, x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    }
    QVERIFY(stripes.save(dir.filePath(u"stripes.bmp"_s)));

    FrmThumbs window;
    // QT_SCALE_FACTOR, set in main before the application exists, gives the window a ratio of 2.
    QCOMPARE(window.devicePixelRatioF(), 2.0);
    QSignalSpy finished(&window, &FrmThumbs::fillFinished);
    window.browse(dir.path());
    QVERIFY(finished.count() > 0 || finished.wait(60000));
    QCOMPARE(window.thumbnailCount(), 1);

    QToolButton *button = window.thumbnail(0);
    // Asking for the pixmap at the button's own ratio gives the 64 × 2 = 128 device-pixel image.
    const QPixmap shown = button->icon().pixmap(button->iconSize(), button->devicePixelRatioF());
    QCOMPARE(shown.devicePixelRatio(), 2.0);
    QCOMPARE(shown.size(), QSize(128, 128));
    const QImage image = shown.toImage();
    int contrast = 0;
    // Scans the middle row. The 124-pixel image fits the 62 × 2 = 124 limit unscaled and is
    // centred from x = 2, so x 32 to 96 is all stripes. Neighbours differ by over 200 only if the
    // stripes were drawn at device resolution.
    for (int x = 32; x < 96; ++x)
        contrast =
            std::max(contrast, std::abs(qGray(image.pixel(x, 64)) - qGray(image.pixel(x + 1, 64))));
    QVERIFY2(contrast > 200, qPrintable(QString::number(contrast)));
}

int main(int argc, char **argv)
{
    qputenv("QT_SCALE_FACTOR", "2");
    // Runs headless unless a platform is already chosen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestFrmThumbsHiDpi test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_frmthumbs_hidpi.moc"
