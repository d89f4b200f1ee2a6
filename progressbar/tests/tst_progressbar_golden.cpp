/*
 * Draws the control in each scrolling style at a fixed size and compares the pixels with reference
 * PNGs in the folder built in as GOLDEN. The _data rows give style, orientation, size and file
 * name. matchesReference sets the same colour, brush, tile picture and Value 60 for every row, so
 * only the style and orientation vary. firstDifference names the first size or pixel mismatch, so
 * a failure says where the images part. Setting KVN_UPDATE_GOLDEN to 1 writes the drawn image over
 * the reference before comparing.
 */
#include "barcanvas.h"
#include "ucprogressbar.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTest>

using namespace kvnpgb;
using Scrolling = ucProgressBar::cScrolling;
using Orientation = ucProgressBar::cOrientation;

namespace {

// A small two-colour tile, so that the picture style's tiling shows in the image.
QPixmap checkerTile()
{
    // The 4 by 4 tile is orange, with its top-left and bottom-right 2 by 2 quarters painted blue.
    QImage tile(4, 4, QImage::Format_RGB32);
    tile.fill(qRgb(230, 120, 20));
    QPainter painter(&tile);
    painter.fillRect(0, 0, 2, 2, QColor(20, 60, 120));
    painter.fillRect(2, 2, 2, 2, QColor(20, 60, 120));
    painter.end();
    return QPixmap::fromImage(tile);
}

// Returns an empty string when the images match. Otherwise it returns the size mismatch, or the
// first differing pixel with both colours as six hex digits, alpha masked off.
QString firstDifference(const QImage &actual, const QImage &expected)
{
    if (actual.size() != expected.size())
        return QStringLiteral("size %1x%2, expected %3x%4")
            .arg(actual.width())
            .arg(actual.height())
            .arg(expected.width())
            .arg(expected.height());
    // The scan goes row by row, so the reported pixel is the topmost, then leftmost, difference.
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x)
            if (actual.pixel(x, y) != expected.pixel(x, y))
                return QStringLiteral("pixel %1,%2 is #%3, expected #%4")
                    .arg(x)
                    .arg(y)
                    .arg(actual.pixel(x, y) & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                    .arg(expected.pixel(x, y) & 0xFFFFFF, 6, 16, QLatin1Char('0'));
    return QString();
}

} // namespace

/**
 * Each style drawn at a fixed size, compared pixel for pixel with its reference image in
 * golden/. After a deliberate change to the drawing, refresh_golden.sh rewrites them.
 */
class TestProgressBarGolden : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void matchesReference_data();
    void matchesReference();
};

void TestProgressBarGolden::matchesReference_data()
{
    QTest::addColumn<Scrolling>("style");
    QTest::addColumn<Orientation>("orientation");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("file");
    const Orientation h = Orientation::ccOrientationHorizontal;
    const Orientation v = Orientation::ccOrientationVertical;
    // Horizontal rows use a wide 160 by 24 bar, and vertical rows a tall 24 by 120 one.
    const QSize wide(160, 24);
    const QSize tall(24, 120);
    QTest::newRow("0 Standard") << Scrolling::ccScrollingStandard << h << wide
                                << QStringLiteral("standard.png");
    QTest::newRow("1 Smooth") << Scrolling::ccScrollingSmooth << h << wide
                              << QStringLiteral("smooth.png");
    QTest::newRow("2 Search") << Scrolling::ccScrollingSearch << h << wide
                              << QStringLiteral("search.png");
    QTest::newRow("3 OfficeXP") << Scrolling::ccScrollingOfficeXP << h << wide
                                << QStringLiteral("officexp.png");
    QTest::newRow("4 Pastel") << Scrolling::ccScrollingPastel << h << wide
                              << QStringLiteral("pastel.png");
    QTest::newRow("5 JavT") << Scrolling::ccScrollingJavT << h << wide
                            << QStringLiteral("javt.png");
    QTest::newRow("6 MediaPlayer")
        << Scrolling::ccScrollingMediaPlayer << h << wide << QStringLiteral("mediaplayer.png");
    QTest::newRow("7 CustomBrush")
        << Scrolling::ccScrollingCustomBrush << h << wide << QStringLiteral("custombrush.png");
    QTest::newRow("8 Picture") << Scrolling::ccScrollingPicture << h << wide
                               << QStringLiteral("picture.png");
    QTest::newRow("9 Metallic") << Scrolling::ccScrollingMetallic << h << wide
                                << QStringLiteral("metallic.png");
    QTest::newRow("0 Standard, vertical")
        << Scrolling::ccScrollingStandard << v << tall << QStringLiteral("standard_vertical.png");
    QTest::newRow("1 Smooth, vertical")
        << Scrolling::ccScrollingSmooth << v << tall << QStringLiteral("smooth_vertical.png");
    QTest::newRow("2 Search, vertical")
        << Scrolling::ccScrollingSearch << v << tall << QStringLiteral("search_vertical.png");
}

void TestProgressBarGolden::matchesReference()
{
    QFETCH(Scrolling, style);
    QFETCH(Orientation, orientation);
    QFETCH(QSize, size);
    QFETCH(QString, file);

    ucProgressBar bar;
    bar.resize(size);
    bar.setColor(rgbValue(40, 80, 160));
    // Every row sets the brush and the tile even where the style ignores them, so the custom-brush
    // and picture references always see the same inputs.
    bar.setBrushStyle(ucProgressBar::BrushStyle::HS_DIAGCROSS);
    bar.setImage(checkerTile());
    bar.setOrientation(orientation);
    bar.setScrolling(style);
    bar.setValue(60);
    // The test calls DrawProgressBar itself and then reads surface(), the off-screen image, rather
    // than grabbing the widget.
    bar.DrawProgressBar();
    // surface() may be larger than the control, so only the top-left area of the control's size is
    // compared. Converting to RGB32 makes the PNG's own pixel format irrelevant.
    const QImage actual =
        bar.surface().copy(QRect(QPoint(0, 0), size)).convertToFormat(QImage::Format_RGB32);

    const QString path = QDir(QStringLiteral(GOLDEN)).filePath(file);
    // With KVN_UPDATE_GOLDEN=1 the drawn image is saved as the reference first, so the comparison
    // that follows passes.
    if (qEnvironmentVariableIntValue("KVN_UPDATE_GOLDEN") == 1)
        QVERIFY2(actual.save(path), qPrintable(path));
    // A missing reference loads as a null image, and the message points to the refresh script.
    QImage expected(path);
    QVERIFY2(!expected.isNull(),
             qPrintable(path + QStringLiteral(" is missing; run refresh_golden.sh")));
    expected = expected.convertToFormat(QImage::Format_RGB32);
    const QString difference = firstDifference(actual, expected);
    QVERIFY2(difference.isEmpty(), qPrintable(file + QStringLiteral(": ") + difference));
}

QTEST_MAIN(TestProgressBarGolden)
#include "tst_progressbar_golden.moc"
