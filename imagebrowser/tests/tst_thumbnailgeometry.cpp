/*
 * Tests the layout helpers behind the browser: where a picture sits inside the 64-pixel thumbnail
 * and its black frame, how a file name is cut to fit a button, and how many 80 × 96 buttons a
 * viewport holds in columns and rows, with the scroll range that follows. It also tests progress
 * percentages and the thousands separators in the window caption. Every case but the caption is
 * data-driven. Only frameSurroundsImage draws, through renderThumbnail.
 */
#include "thumbnaildecoder.h"
#include "thumbnailgeometry.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QTest>

using namespace imagebrowser;
using namespace Qt::StringLiterals;

class TestThumbnailGeometry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void placement_data();
    void placement();
    void frameSurroundsImage_data();
    void frameSurroundsImage();
    void shortenCaption_data();
    void shortenCaption();
    void sheetLayout_data();
    void sheetLayout();
    void progressPercent_data();
    void progressPercent();
    void imagesCaption();
};

void TestThumbnailGeometry::placement_data()
{
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QRect>("expected");
    // Pictures up to 62 × 62 are drawn unscaled and centred: (64 − 40) / 2 = 12 and (64 − 30) / 2
    // = 17.
    QTest::newRow("small image drawn unscaled") << QSize(40, 30) << QRect(12, 17, 40, 30);
    // 62 / 640 in single precision lies just below 0.096875, so 480 rounds to 46, not 47.
    QTest::newRow("landscape single-precision scale") << QSize(640, 480) << QRect(1, 9, 62, 46);
    // 62 / 400 in single precision lies just above 0.155, so 100 gives 15.5000x and rounds up.
    QTest::newRow("portrait single-precision scale") << QSize(100, 400) << QRect(24, 1, 16, 62);
    QTest::newRow("exactly the limit") << QSize(62, 62) << QRect(1, 1, 62, 62);
    QTest::newRow("square over the limit") << QSize(63, 63) << QRect(1, 1, 62, 62);
    // (64 − 1) / 2 rounds down to 31, so an odd leftover pixel goes to the right and bottom
    // margins, as the 3 × 2 row shows.
    QTest::newRow("one pixel") << QSize(1, 1) << QRect(31, 31, 1, 1);
    QTest::newRow("odd width centres left") << QSize(3, 2) << QRect(30, 31, 3, 2);
    // 62 / 10000 scales one row below a pixel, yet the height is kept at one.
    QTest::newRow("very thin keeps one pixel") << QSize(10000, 1) << QRect(1, 31, 62, 1);
    // An empty image gives a null rectangle.
    QTest::newRow("empty") << QSize(0, 0) << QRect();
}

void TestThumbnailGeometry::placement()
{
    QFETCH(QSize, image);
    QFETCH(QRect, expected);
    QCOMPARE(thumbnailPlacement(image), expected);
}

void TestThumbnailGeometry::frameSurroundsImage_data()
{
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QRect>("frame"); // outermost frame pixels, both corners inclusive
    // Frame corners are the placement widened by one pixel: 640 × 480 placed at (1, 9, 62, 46)
    // gives x 0 to 63 and y 8 to 55.
    QTest::newRow("40x30") << QSize(40, 30) << QRect(QPoint(11, 16), QPoint(52, 47));
    QTest::newRow("640x480") << QSize(640, 480) << QRect(QPoint(0, 8), QPoint(63, 55));
    QTest::newRow("100x400") << QSize(100, 400) << QRect(QPoint(23, 0), QPoint(40, 63));
}

void TestThumbnailGeometry::frameSurroundsImage()
{
    QFETCH(QSize, image);
    QFETCH(QRect, frame);
    QImage picture(image, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QImage thumb = ThumbnailDecoder::renderThumbnail(picture, image);
    QCOMPARE(thumb.size(), QSize(64, 64));
    const QRgb black = qRgb(0, 0, 0);
    QCOMPARE(thumb.pixel(frame.topLeft()), black);
    QCOMPARE(thumb.pixel(frame.bottomRight()), black);
    QCOMPARE(thumb.pixel(frame.topRight()), black);
    QCOMPARE(thumb.pixel(frame.bottomLeft()), black);
    // Inside the frame the whole image shows; outside it the thumbnail stays white.
    const QRect inside = frame.adjusted(1, 1, -1, -1);
    QCOMPARE(thumb.pixel(inside.topLeft()), qRgb(255, 0, 0));
    QCOMPARE(thumb.pixel(inside.bottomRight()), qRgb(255, 0, 0));
    // The white margin is checked only where one exists; a 62-pixel side leaves none on that axis.
    if (frame.left() > 0)
        QCOMPARE(thumb.pixel(frame.left() - 1, frame.top()), qRgb(255, 255, 255));
    if (frame.bottom() < 63)
        QCOMPARE(thumb.pixel(frame.right(), frame.bottom() + 1), qRgb(255, 255, 255));
}

void TestThumbnailGeometry::shortenCaption_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("cut");
    QTest::newRow("short name kept") << u"a.jpg"_s << false;
    QTest::newRow("long name cut") << u"a_very_long_holiday_photograph_name.jpg"_s << true;
    QTest::newRow("empty") << QString() << false;
}

void TestThumbnailGeometry::shortenCaption()
{
    QFETCH(QString, name);
    QFETCH(bool, cut);
    // Default font, so the expected cut follows from the metrics rather than from fixed pixel
    // counts.
    const QFontMetrics metrics{QFont()};
    const int buttonWidth = 80;
    const QString caption = imagebrowser::shortenCaption(name, metrics, buttonWidth);
    if (!cut) {
        QCOMPARE(caption, name);
        return;
    }
    QVERIFY(caption.endsWith(u"..."_s));
    const QString kept = caption.chopped(3);
    QVERIFY(name.startsWith(kept));
    // The caption, ellipsis included, must fit in the button width less a 15-pixel margin.
    QVERIFY(metrics.horizontalAdvance(caption) <= buttonWidth - 15);
    // As long as possible: one more character would not fit.
    const QString longer = name.left(kept.size() + 1);
    // Checks the cut is as long as possible: one more character plus the ellipsis would overflow.
    QVERIFY(metrics.horizontalAdvance(longer) >
            buttonWidth - 15 - metrics.horizontalAdvance(u"..."_s));
}

void TestThumbnailGeometry::sheetLayout_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QSize>("viewport");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("scrollMaximum");
    QTest::addColumn<bool>("scrollEnabled");
    // Viewport widths include a 16-pixel scroll bar.
    QTest::newRow("7 images in 2 columns give 4 rows")
        << 7 << QSize(200, 300) << 2 << 4 << 84 << true;
    QTest::newRow("empty folder disables the bar") << 0 << QSize(400, 300) << 4 << 0 << 0 << false;
    // 256 − 16 = 240 is exactly 3 columns; 2 rows are 192, equal to the viewport, so the maximum
    // is 0 yet the bar stays enabled; only a lower sheet disables it.
    QTest::newRow("sheet fits exactly keeps the bar")
        << 6 << QSize(256, 192) << 3 << 2 << 0 << true;
    QTest::newRow("sheet lower than the viewport") << 3 << QSize(256, 192) << 3 << 1 << 0 << false;
    QTest::newRow("narrow viewport keeps one column")
        << 3 << QSize(50, 100) << 1 << 3 << 188 << true;
}

void TestThumbnailGeometry::sheetLayout()
{
    QFETCH(int, count);
    QFETCH(QSize, viewport);
    QFETCH(int, columns);
    QFETCH(int, rows);
    QFETCH(int, scrollMaximum);
    QFETCH(bool, scrollEnabled);
    const SheetLayout layout = imagebrowser::sheetLayout(count, viewport, 16);
    QCOMPARE(layout.columns, columns);
    QCOMPARE(layout.rows, rows);
    // Each button cell is 80 × 96, so the sheet is columns × 80 by rows × 96.
    QCOMPARE(layout.sheetSize, QSize(columns * 80, rows * 96));
    QCOMPARE(layout.scrollMaximum, scrollMaximum);
    QCOMPARE(layout.scrollEnabled, scrollEnabled);
    // Buttons fill row by row, so the last one sits at column index % columns and row index /
    // columns.
    if (count > 0)
        QCOMPARE(buttonPosition(count - 1, columns),
                 QPoint((count - 1) % columns * 80, (count - 1) / columns * 96));
}

void TestThumbnailGeometry::progressPercent_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("percent");
    // Percent of (index + 1) out of count, rounded half to even: 1 of 8 is 12.5 giving 12, 3 of 8
    // is 37.5 giving 38.
    QTest::newRow("first of one") << 0 << 1 << 100;
    QTest::newRow("half rounds to even below") << 0 << 8 << 12; // 12.5
    QTest::newRow("half rounds to even above") << 2 << 8 << 38; // 37.5
    QTest::newRow("plain rounding") << 0 << 3 << 33;
    // A zero count gives 0 instead of dividing by zero.
    QTest::newRow("no files") << 0 << 0 << 0;
}

void TestThumbnailGeometry::progressPercent()
{
    QFETCH(int, index);
    QFETCH(int, count);
    QFETCH(int, percent);
    QCOMPARE(imagebrowser::progressPercent(index, count), percent);
}

void TestThumbnailGeometry::imagesCaption()
{
    // Counts are grouped with a comma every three digits; below 1000 no separator appears.
    QCOMPARE(imagebrowser::imagesCaption(0), u"Image Browser : Images: 0"_s);
    QCOMPARE(imagebrowser::imagesCaption(1204), u"Image Browser : Images: 1,204"_s);
    QCOMPARE(imagebrowser::imagesCaption(1234567), u"Image Browser : Images: 1,234,567"_s);
}

// With QGuiApplication included, QTEST_MAIN creates a GUI application, which QFont and
// QFontMetrics need.
QTEST_MAIN(TestThumbnailGeometry)
#include "tst_thumbnailgeometry.moc"
