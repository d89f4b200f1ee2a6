/*
 * Exercises ucProgressBar through its typed setters and through late-bound setProperty calls by
 * published name, then checks the value-to-percentage mapping, the error state, the
 * PropertyChanged signals, saving to and loading from a property bag, and the pixels of the
 * drawing surface. Each data-driven slot pairs a _data function that fills rows with a body that
 * reads them back through QFETCH. The drawing tests share setUp, which applies size, colour,
 * style, orientation and value before one DrawProgressBar call, and then inspect surface().
 */
#include "barcanvas.h"
#include "kvnvariantpropertybag.h"
#include "ucprogressbar.h"

#include <QApplication>
#include <QBitmap>
#include <QPalette>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace kvnpgb;
using Scrolling = ucProgressBar::cScrolling;
using Orientation = ucProgressBar::cOrientation;

namespace {

// A fixed colour, so pixel checks compare against a known value instead of the palette highlight
// that a new bar takes.
constexpr ColorValue barColor = rgbValue(40, 80, 160);

QRgb rgbOf(ColorValue color)
{
    // qRgb sets alpha to 255, which matches what QImage::pixel returns for the opaque RGB32
    // surface, so the two compare equal.
    return qRgb(redOf(color), greenOf(color), blueOf(color));
}

// A bar of the given style and size showing percentage p.
void setUp(ucProgressBar &bar, Scrolling style, QSize size, int p,
           Orientation orientation = Orientation::ccOrientationHorizontal)
{
    bar.resize(size);
    bar.setColor(barColor);
    bar.setScrolling(style);
    bar.setOrientation(orientation);
    bar.setValue(p);
    // Drawn once, after every setting is in place, so surface() reflects all of them together.
    bar.DrawProgressBar();
}

int countPixels(const QImage &image, const QRect &area, QRgb color)
{
    int count = 0;
    // QRect's right() and bottom() are inclusive, so the loops use <=; QRect(3, 3, 194, 24) covers
    // x 3..196 and y 3..26.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += image.pixel(x, y) == color ? 1 : 0;
    return count;
}

} // namespace

class TestUcProgressBar : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void creationValues();
    void valueMapping_data();
    void valueMapping();
    void valueErrorsKeepThePercentage_data();
    void valueErrorsKeepThePercentage();
    void marksChangedProperties_data();
    void marksChangedProperties();
    void enumeratedWritesRefuseUnpublishedValues_data();
    void enumeratedWritesRefuseUnpublishedValues();
    void imageTakesAPictureOrAPath_data();
    void imageTakesAPictureOrAPath();
    void savesAndLoads();
    void loadsDefaultsFromAnEmptyBag();
    void loadingKeepsValuesOverUnpublishedOnes();
    void writingHdcKeepsTheSurface();
    void surfaceOnlyGrows();
    void fillEdges_data();
    void fillEdges();
    void standardBlocksStepByEight();
    void roundedFrameCorners();
    void mediaPlayerTextIsSilverOutsideTheFill();
    void searchTextIgnoresThePercentage();
    void overfullValueDrawsFull();
    void redrawsOnlyWhenPixelsChange();
};

void TestUcProgressBar::creationValues()
{
    // Every expected value below is the state of a freshly constructed bar, with nothing written
    // first.
    ucProgressBar bar;
    QCOMPARE(bar.maximum(), 100);
    QCOMPARE(bar.minimum(), 0);
    QCOMPARE(bar.value(), 0);
    QCOMPARE(bar.scrolling(), Scrolling::ccScrollingStandard);
    QCOMPARE(bar.orientation(), Orientation::ccOrientationHorizontal);
    QCOMPARE(bar.showText(), false);
    QCOMPARE(bar.brushStyle(), ucProgressBar::BrushStyle::HS_HORIZONTAL);
    QCOMPARE(bar.color(), fromQColor(QGuiApplication::palette().color(QPalette::Highlight)));
    QVERIFY(bar.image().isNull());
    QCOMPARE(bar.objectName(), QStringLiteral("ucProgressBar"));
    // Late-bound reads by the published names.
    QCOMPARE(bar.property("Scrolling").toInt(), 0);
    QCOMPARE(bar.property("Max").toInt(), 100);
}

void TestUcProgressBar::valueMapping_data()
{
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("written");
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("read");
    // The percentage is (Value - Min) * 100 / (Max - Min): 50 * 100 / 200 = 25, (200 - 100) * 100
    // / 200 = 50 and (50 - 100) * 100 / 200 = -25. Only the over-Max row reads back a different
    // Value, 100 instead of 150, so values above Max are clamped and values below Min are not.
    QTest::newRow("Max 200, Value 50 is 25 %") << 0 << 200 << 50 << 25 << 50;
    QTest::newRow("Value over Max is drawn full") << 0 << 100 << 150 << 100 << 100;
    QTest::newRow("halves round to even") << 0 << 8 << 1 << 12 << 1; // 12.5 -> 12
    QTest::newRow("Min is the start of the range") << 100 << 300 << 200 << 50 << 200;
    QTest::newRow("below Min keeps a negative percentage") << 100 << 300 << 50 << -25 << 50;
}

void TestUcProgressBar::valueMapping()
{
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(int, written);
    QFETCH(int, percent);
    QFETCH(int, read);
    ucProgressBar bar;
    // Max is written before Min, so Min never equals Max in between; with Min 100 and the default
    // Max of 100 the range would collapse to zero width.
    bar.setMaximum(maximum);
    bar.setMinimum(minimum);
    // The write goes through the published name, the late-bound path, and true only shows that the
    // property exists.
    QVERIFY(bar.setProperty("Value", written));
    QCOMPARE(bar.percentage(), percent);
    QCOMPARE(bar.property("Value").toInt(), read);
    QCOMPARE(bar.errNumber(), 0);
}

void TestUcProgressBar::valueErrorsKeepThePercentage_data()
{
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("written");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("message");
    // With Min 0, Max 0 leaves a zero-width range. Overflow comes from 30000000 * 100 =
    // 3000000000, which is past the int range in either sign.
    QTest::newRow("Max 0 divides by zero") << 0 << 50 << 11 << QStringLiteral("Division by zero");
    QTest::newRow("Value times 100 overflows")
        << 100 << 30000000 << 6 << QStringLiteral("Overflow");
    QTest::newRow("negative overflow") << 100 << -30000000 << 6 << QStringLiteral("Overflow");
}

void TestUcProgressBar::valueErrorsKeepThePercentage()
{
    QFETCH(int, maximum);
    QFETCH(int, written);
    QFETCH(int, error);
    QFETCH(QString, message);
    ucProgressBar bar;
    // 40 % is set first so the test can tell a kept percentage from one that was reset or
    // recomputed.
    bar.setValue(40);
    bar.setMaximum(maximum);
    bar.setValue(written);
    QCOMPARE(bar.percentage(), 40);
    QCOMPARE(bar.property("ErrNumber").toInt(), error);
    QCOMPARE(bar.property("ErrMessage").toString(), message);
    // The next good write clears the error.
    bar.setMaximum(100);
    bar.setValue(10);
    QCOMPARE(bar.errNumber(), 0);
    QCOMPARE(bar.percentage(), 10);
}

void TestUcProgressBar::marksChangedProperties_data()
{
    // Each row writes one property by name. The marked column says whether PropertyChanged fires
    // once, carrying that name, or does not fire at all.
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("marked");
    QTest::newRow("BrushStyle") << QByteArray("BrushStyle") << QVariant(2) << true;
    QTest::newRow("Max") << QByteArray("Max") << QVariant(50) << true;
    QTest::newRow("Min") << QByteArray("Min") << QVariant(5) << true;
    QTest::newRow("Orientation") << QByteArray("Orientation") << QVariant(1) << true;
    QTest::newRow("Scrolling") << QByteArray("Scrolling") << QVariant(6) << true;
    QTest::newRow("ShowText") << QByteArray("ShowText") << QVariant(true) << true;
    QTest::newRow("Image") << QByteArray("Image") << QVariant(QPixmap(4, 4)) << true;
    QTest::newRow("Color is not") << QByteArray("Color") << QVariant(255u) << false;
    QTest::newRow("Value is not") << QByteArray("Value") << QVariant(30) << false;
    QTest::newRow("Font is not") << QByteArray("Font") << QVariant(QFont()) << false;
}

void TestUcProgressBar::marksChangedProperties()
{
    QFETCH(QByteArray, property);
    QFETCH(QVariant, value);
    QFETCH(bool, marked);
    ucProgressBar bar;
    QSignalSpy spy(&bar, &ucProgressBar::PropertyChanged);
    // The write is accepted in every row, so a missing signal means the property is not marked,
    // not that the write failed.
    QVERIFY(bar.setProperty(property.constData(), value));
    QCOMPARE(spy.size(), marked ? 1 : 0);
    if (marked)
        QCOMPARE(spy.at(0).at(0).toString(), QString::fromLatin1(property));
}

void TestUcProgressBar::enumeratedWritesRefuseUnpublishedValues_data()
{
    // published is a value the property accepts and unpublished is one it refuses. Both differ
    // from 0, which the body writes last, so that final write shows up as a change.
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<int>("published");
    QTest::addColumn<int>("unpublished");
    QTest::newRow("Scrolling 12") << QByteArray("Scrolling") << 9 << 12;
    QTest::newRow("Scrolling -1") << QByteArray("Scrolling") << 8 << -1;
    QTest::newRow("Orientation 2") << QByteArray("Orientation") << 1 << 2;
    QTest::newRow("BrushStyle 7") << QByteArray("BrushStyle") << 6 << 7;
}

void TestUcProgressBar::enumeratedWritesRefuseUnpublishedValues()
{
    QFETCH(QByteArray, property);
    QFETCH(int, published);
    QFETCH(int, unpublished);
    ucProgressBar bar;
    QVERIFY(bar.setProperty(property.constData(), published));
    bar.DrawProgressBar();
    // The surface as drawn before the refused write, for comparison after it.
    const QImage drawn = bar.surface();
    QSignalSpy spy(&bar, &ucProgressBar::PropertyChanged);

    // The return value goes unchecked: what is tested is that the bar keeps its state and records
    // the error.
    bar.setProperty(property.constData(), unpublished);
    QCOMPARE(bar.property(property.constData()).toInt(), published);
    QCOMPARE(bar.errNumber(), ucProgressBar::errInvalidPropertyValue);
    QCOMPARE(bar.errMessage(), QStringLiteral("Invalid property value"));
    // takeRaisedError hands back the same error number as errNumber.
    QCOMPARE(bar.takeRaisedError().number, ucProgressBar::errInvalidPropertyValue);
    QCOMPARE(spy.size(), 0);
    bar.DrawProgressBar();
    // A redraw after the refusal gives identical pixels, so the refused value never reaches
    // drawing.
    QCOMPARE(bar.surface(), drawn);

    // The next write that holds clears the error.
    QVERIFY(bar.setProperty(property.constData(), 0));
    QCOMPARE(bar.errNumber(), 0);
    QCOMPARE(bar.property(property.constData()).toInt(), 0);
}

void TestUcProgressBar::imageTakesAPictureOrAPath_data()
{
    QTest::addColumn<QVariant>("written");
    QTest::addColumn<int>("error");
    // qRgb always sets alpha to 255, so even black is 0xff000000 and never equals 0, which leaves
    // 0 free to mean that no picture is left.
    QTest::addColumn<QRgb>("pixel"); // of the picture afterwards; 0 for none

    const QRgb orange = qRgb(230, 120, 20);
    const QRgb old = qRgb(10, 200, 10);
    QImage picture(3, 2, QImage::Format_RGB32);
    picture.fill(orange);
    QBitmap mask(3, 2);
    mask.fill(Qt::color1);
    QTest::newRow("QPixmap") << QVariant(QPixmap::fromImage(picture)) << 0 << orange;
    QTest::newRow("QImage") << QVariant(picture) << 0 << orange;
    // A bitmap filled with color1 reads back as black pixels once it is turned into a picture.
    QTest::newRow("QBitmap") << QVariant(mask) << 0 << qRgb(0, 0, 0);
    // Path rows hold bare file names; the body turns them into paths inside a temporary folder.
    QTest::newRow("path of a PNG") << QVariant(QStringLiteral("tile.png")) << 0 << orange;
    QTest::newRow("path of a BMP") << QVariant(QStringLiteral("tile.bmp")) << 0 << orange;
    QTest::newRow("empty text removes it") << QVariant(QString()) << 0 << QRgb(0);
    QTest::newRow("nothing removes it") << QVariant() << 0 << QRgb(0);
    // Refused rows expect the earlier green picture to stay in place.
    QTest::newRow("missing file is refused")
        << QVariant(QStringLiteral("missing.png")) << 53 << old;
    QTest::newRow("file with no picture is refused")
        << QVariant(QStringLiteral("not_a_picture.png")) << 481 << old;
    QTest::newRow("a number is refused") << QVariant(42) << 380 << old;
}

void TestUcProgressBar::imageTakesAPictureOrAPath()
{
    QFETCH(QVariant, written);
    QFETCH(int, error);
    QFETCH(QRgb, pixel);
    // The folder and the files written into it are removed when it goes out of scope at the end of
    // each row.
    QTemporaryDir folder;
    QImage tile(3, 2, QImage::Format_RGB32);
    tile.fill(qRgb(230, 120, 20));
    QVERIFY(tile.save(folder.filePath(QStringLiteral("tile.png"))));
    QVERIFY(tile.save(folder.filePath(QStringLiteral("tile.bmp"))));
    QFile text(folder.filePath(QStringLiteral("not_a_picture.png")));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("plain text, no picture\n");
    text.close();
    // Only non-empty strings are treated as file names; the empty string is left alone so it still
    // tests removal.
    if (written.metaType().id() == QMetaType::QString && !written.toString().isEmpty())
        written = folder.filePath(written.toString());

    ucProgressBar bar;
    QImage old(2, 2, QImage::Format_RGB32);
    old.fill(qRgb(10, 200, 10));
    // A known picture is set first, so refused writes can be seen to leave it unchanged.
    bar.setImage(QPixmap::fromImage(old));
    QSignalSpy spy(&bar, &ucProgressBar::PropertyChanged);
    // setProperty reports success even for refused values; the refusal shows only through
    // errNumber.
    QVERIFY(bar.setProperty("Image", written));
    QCOMPARE(bar.errNumber(), error);
    QCOMPARE(bar.takeRaisedError().number, error);
    // The signal fires only for accepted writes, and removals count as accepted.
    QCOMPARE(spy.size(), error == 0 ? 1 : 0);
    const QVariant read = bar.property("Image");
    // When no picture is left, the property reads back as an invalid QVariant rather than as a
    // null pixmap.
    if (pixel == 0) {
        QVERIFY(!read.isValid());
        QVERIFY(bar.image().isNull());
    } else {
        QCOMPARE(read.metaType().id(), int(QMetaType::QPixmap));
        QCOMPARE(read.value<QPixmap>().toImage().pixel(0, 0), pixel);
    }
}

void TestUcProgressBar::savesAndLoads()
{
    ucProgressBar bar;
    bar.setBrushStyle(ucProgressBar::BrushStyle::HS_HORIZONTAL);
    bar.setColor(rgbValue(1, 2, 3));
    bar.setScrolling(Scrolling::ccScrollingPastel);
    bar.setOrientation(Orientation::ccOrientationVertical);
    bar.setShowText(true);
    bar.setValue(37);
    kvn::VariantPropertyBag bag;
    bar.writeProperties(bag);
    const QVariantMap saved = bag.toMap();
    // BrushStyle 0 differs from the bag default 4, so it is written.
    QCOMPARE(saved.value(QStringLiteral("BrushStyle")).toInt(), 0);
    QCOMPARE(saved.value(QStringLiteral("Value")).toInt(), 37);
    QVERIFY(saved.contains(QStringLiteral("Font")));
    // The bar has no picture and Max is untouched, so neither key is written, while Font is
    // written although it was never set.
    QVERIFY(!saved.contains(QStringLiteral("Image")));
    QVERIFY(!saved.contains(QStringLiteral("Max")));

    ucProgressBar loaded;
    QSignalSpy spy(&loaded, &ucProgressBar::PropertyChanged);
    // A second bar reads the same bag, and loading counts as a change, so PropertyChanged fires.
    loaded.readProperties(bag);
    QCOMPARE(loaded.brushStyle(), ucProgressBar::BrushStyle::HS_HORIZONTAL);
    QCOMPARE(loaded.color(), rgbValue(1, 2, 3));
    QCOMPARE(loaded.scrolling(), Scrolling::ccScrollingPastel);
    QCOMPARE(loaded.orientation(), Orientation::ccOrientationVertical);
    QCOMPARE(loaded.showText(), true);
    QCOMPARE(loaded.value(), 37);
    QVERIFY(spy.size() > 0);
}

void TestUcProgressBar::loadsDefaultsFromAnEmptyBag()
{
    ucProgressBar bar;
    // Value and Max are changed first, so the empty bag can be seen to reset both.
    bar.setValue(60);
    bar.setMaximum(10);
    const QFont font = bar.textFont();
    bar.readProperties(kvn::VariantPropertyBag());
    // The empty bag brings HS_CROSS, not the HS_HORIZONTAL a new bar starts with, so bag defaults
    // and creation values differ.
    QCOMPARE(bar.brushStyle(), ucProgressBar::BrushStyle::HS_CROSS);
    QCOMPARE(bar.color(), resolveColor(systemHighlight));
    QCOMPARE(bar.maximum(), 100);
    QCOMPARE(bar.percentage(), 0);
    // The font is the one property an empty bag leaves as it was.
    QCOMPARE(bar.textFont(), font);
}

void TestUcProgressBar::loadingKeepsValuesOverUnpublishedOnes()
{
    ucProgressBar bar;
    bar.setScrolling(Scrolling::ccScrollingPastel);
    bar.setOrientation(Orientation::ccOrientationVertical);
    bar.setBrushStyle(ucProgressBar::BrushStyle::HS_BDIAGONAL);
    // Scrolling 12, Orientation 5 and BrushStyle 9 are all refused values, while Value 30 is good.
    // A refused key neither replaces the value the bar holds nor stops the good key from loading.
    const kvn::VariantPropertyBag bag(QVariantMap{{QStringLiteral("Scrolling"), 12},
                                                  {QStringLiteral("Orientation"), 5},
                                                  {QStringLiteral("BrushStyle"), 9},
                                                  {QStringLiteral("Value"), 30}});
    bar.readProperties(bag);
    QCOMPARE(bar.scrolling(), Scrolling::ccScrollingPastel);
    QCOMPARE(bar.orientation(), Orientation::ccOrientationVertical);
    QCOMPARE(bar.brushStyle(), ucProgressBar::BrushStyle::HS_BDIAGONAL);
    QCOMPARE(bar.percentage(), 30);
    // Loading is no caller's write: nothing is left raised for the next member.
    QCOMPARE(bar.takeRaisedError().number, 0);
}

void TestUcProgressBar::writingHdcKeepsTheSurface()
{
    ucProgressBar bar;
    // A new bar already has a surface, so its handle is not 0.
    const qlonglong handle = bar.hdc();
    QVERIFY(handle != 0);
    // The write is accepted by name but the handle stays the same, so hdc cannot be changed
    // through the property.
    QVERIFY(bar.setProperty("hdc", qlonglong(12345)));
    QCOMPARE(bar.property("hdc").toLongLong(), handle);
}

void TestUcProgressBar::surfaceOnlyGrows()
{
    ucProgressBar bar;
    bar.resize(300, 40);
    bar.DrawProgressBar();
    const qlonglong grown = bar.hdc();
    QCOMPARE(bar.surface().size(), QSize(300, 40));
    // After shrinking to 100 by 20 and redrawing, the surface keeps its 300 by 40 size and its
    // handle; setHdc(0) is ignored too.
    bar.resize(100, 20);
    bar.DrawProgressBar();
    QCOMPARE(bar.hdc(), grown);
    QCOMPARE(bar.surface().size(), QSize(300, 40));
    bar.setHdc(0);
    QCOMPARE(bar.hdc(), grown);
}

void TestUcProgressBar::fillEdges_data()
{
    QTest::addColumn<Scrolling>("style");
    QTest::addColumn<Orientation>("orientation");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("percent");
    QTest::addColumn<QPoint>("lastFilled");
    QTest::addColumn<QPoint>("firstEmpty");
    // The expected fill colour, held as uint and turned into a QRgb by rgbOf in the body.
    QTest::addColumn<uint>("fill");
    const Orientation h = Orientation::ccOrientationHorizontal;
    const Orientation v = Orientation::ccOrientationVertical;
    // Standard at 49 % ends at x = 99 = 3 + 12 * 8: the body to 97, then the 2-pixel separator.
    QTest::newRow("Standard, 49 %") << Scrolling::ccScrollingStandard << h << QSize(200, 24) << 49
                                    << QPoint(97, 12) << QPoint(98, 12) << uint(barColor);
    QTest::newRow("Smooth, 49 %, 2-pixel steps")
        << Scrolling::ccScrollingSmooth << h << QSize(200, 24) << 49 << QPoint(100, 12)
        << QPoint(101, 12) << uint(barColor);
    // In the vertical row the filled pixel lies below the empty one, so the fill grows from the
    // bottom up.
    QTest::newRow("Smooth, vertical, 49 %")
        << Scrolling::ccScrollingSmooth << v << QSize(30, 200) << 49 << QPoint(15, 100)
        << QPoint(15, 99) << uint(barColor);
    QTest::newRow("OfficeXP, 50 %")
        << Scrolling::ccScrollingOfficeXP << h << QSize(200, 24) << 50 << QPoint(99, 12)
        << QPoint(100, 12) << uint(lighten(barColor, 180));
    QTest::newRow("CustomBrush, 50 %, width over 101")
        << Scrolling::ccScrollingCustomBrush << h << QSize(200, 24) << 50 << QPoint(98, 12)
        << QPoint(99, 12) << uint(barColor);
    // 99 pixels wide from x = 2, as the picture would be, in the bar's colour.
    QTest::newRow("Picture without a picture, 50 %, plain bar")
        << Scrolling::ccScrollingPicture << h << QSize(200, 24) << 50 << QPoint(100, 12)
        << QPoint(101, 12) << uint(barColor);
}

void TestUcProgressBar::fillEdges()
{
    QFETCH(Scrolling, style);
    QFETCH(Orientation, orientation);
    QFETCH(QSize, size);
    QFETCH(int, percent);
    QFETCH(QPoint, lastFilled);
    QFETCH(QPoint, firstEmpty);
    QFETCH(uint, fill);
    ucProgressBar bar;
    // A solid brush, set before setUp because setUp leaves the brush alone, so the CustomBrush
    // row's fill is expected in the plain bar colour.
    bar.setBrushStyle(ucProgressBar::BrushStyle::HS_SOLID);
    setUp(bar, style, size, percent, orientation);
    const QImage image = bar.surface();
    QCOMPARE(image.pixel(lastFilled), rgbOf(fill));
    // White is the background of the unfilled part for every style in the table.
    QCOMPARE(image.pixel(firstEmpty), qRgb(255, 255, 255));
}

void TestUcProgressBar::standardBlocksStepByEight()
{
    ucProgressBar bar;
    setUp(bar, Scrolling::ccScrollingStandard, QSize(200, 24), 49);
    const QImage image = bar.surface();
    // Separators at 10-11, 18-19, ..., 98-99; colour between them; nothing past 99.
    for (int x = 4; x < 100; ++x) {
        // x = 26 gives (26 - 10) % 8 = 0, a separator; x = 28 gives 18 % 8 = 2, bar colour; x = 4
        // to 9 lie before the first separator.
        const bool separator = x >= 10 && (x - 10) % 8 < 2;
        QCOMPARE(image.pixel(x, 12), separator ? qRgb(255, 255, 255) : rgbOf(barColor));
    }
    // Everything from x = 100 up to 194 must stay white, the unfilled part of the bar.
    for (int x = 100; x < 195; ++x)
        QCOMPARE(image.pixel(x, 12), qRgb(255, 255, 255));
}

void TestUcProgressBar::roundedFrameCorners()
{
    ucProgressBar bar;
    setUp(bar, Scrolling::ccScrollingMetallic, QSize(120, 20), 30);
    const QImage image = bar.surface();
    // r and b are the width and height, so r - 1 and b - 1 are the last column and row. The four
    // outermost corner pixels are expected white.
    const int r = 120;
    const int b = 20;
    const struct
    {
        int x;
        int y;
        QRgb color;
    } corners[] = {
        {0, 0, qRgb(255, 255, 255)},         {0, b - 1, qRgb(255, 255, 255)},
        {r - 1, 0, qRgb(255, 255, 255)},     {r - 1, b - 1, qRgb(255, 255, 255)},
        {0, 1, qRgb(172, 171, 166)},         {1, b - 1, qRgb(172, 171, 166)},
        {1, 0, qRgb(172, 171, 167)},         {0, b - 2, qRgb(172, 171, 167)},
        {0, 2, qRgb(127, 126, 125)},         {2, 0, qRgb(127, 126, 125)},
        {2, b - 1, qRgb(127, 126, 125)},     {0, b - 3, qRgb(127, 126, 125)},
        {r - 1, 2, qRgb(127, 126, 125)},     {r - 1, b - 3, qRgb(127, 126, 125)},
        {r - 3, b - 1, qRgb(127, 126, 125)}, {1, 1, qRgb(119, 119, 119)},
        {1, b - 2, qRgb(119, 119, 119)},     {r - 2, b - 2, qRgb(119, 119, 119)},
        {2, 2, qRgb(190, 190, 190)},         {r - 1, 1, qRgb(190, 190, 190)},
        {r - 2, 2, qRgb(190, 190, 190)},     {r - 1, b - 2, qRgb(190, 190, 190)},
        {r - 2, b - 1, qRgb(190, 190, 190)}, {r - 2, 1, qRgb(104, 104, 104)},
        {60, 0, qRgb(104, 104, 104)},        {0, 10, qRgb(104, 104, 104)},
    };
    for (const auto &corner : corners) {
        // The message carries the coordinates, so a failure names the pixel that differs.
        QVERIFY2(image.pixel(corner.x, corner.y) == corner.color,
                 qPrintable(QStringLiteral("pixel %1,%2").arg(corner.x).arg(corner.y)));
    }
}

void TestUcProgressBar::mediaPlayerTextIsSilverOutsideTheFill()
{
    ucProgressBar bar;
    bar.setShowText(true);
    setUp(bar, Scrolling::ccScrollingMediaPlayer, QSize(200, 30), 0);
    QImage image = bar.surface();
    const QRgb silver = qRgb(192, 192, 192);
    // The inside rectangle keeps a 3-pixel margin on the 200 by 30 bar, covering x 3..196 and y
    // 3..26.
    const QRect inside(3, 3, 194, 24);
    QCOMPARE(image.pixel(150, 15), qRgb(0, 0, 0)); // the background is black
    QVERIFY(countPixels(image, inside, silver) > 0);

    // Full: the text lies over the fill and shows only in the fill's contrasting colour.
    bar.setValue(100);
    image = bar.surface();
    QCOMPARE(countPixels(image, inside, silver), 0);
    QVERIFY(countPixels(image, inside, rgbOf(lighten(barColor, 80))) > 0);
}

void TestUcProgressBar::searchTextIgnoresThePercentage()
{
    // At 0 % and at 100 % the search blocks lie outside the bar, so only the text differs.
    ucProgressBar empty;
    empty.setShowText(true);
    setUp(empty, Scrolling::ccScrollingSearch, QSize(200, 24), 0);
    ucProgressBar full;
    full.setShowText(true);
    setUp(full, Scrolling::ccScrollingSearch, QSize(200, 24), 100);
    ucProgressBar plain;
    // A third bar with no text; its differing surface shows that the text really is drawn.
    setUp(plain, Scrolling::ccScrollingSearch, QSize(200, 24), 0);
    QCOMPARE(full.surface(), empty.surface());
    QVERIFY(empty.surface() != plain.surface());
}

void TestUcProgressBar::overfullValueDrawsFull()
{
    ucProgressBar full;
    setUp(full, Scrolling::ccScrollingSmooth, QSize(200, 24), 100);
    ucProgressBar over;
    setUp(over, Scrolling::ccScrollingSmooth, QSize(200, 24), 150);
    // 150 is clamped to 100, and the pixels equal those of a bar written 100.
    QCOMPARE(over.value(), 100);
    QCOMPARE(over.surface(), full.surface());
}

void TestUcProgressBar::redrawsOnlyWhenPixelsChange()
{
    ucProgressBar bar;
    bar.setScrolling(Scrolling::ccScrollingSmooth);
    // With Max at 1000000, each percent spans 10000 writes, so the pass count is bounded by the
    // number of distinct percentages, not by the million writes.
    bar.setMaximum(1000000);
    const int before = bar.passCount();
    for (int v = 0; v < 1000000; ++v)
        bar.setValue(v);
    // 100 new percentages, and fewer passes still where 2-pixel steps coincide.
    const int passes = bar.passCount() - before;
    QVERIFY2(passes > 0 && passes <= 100, qPrintable(QString::number(passes)));
    // Writing back the same colour must not add a drawing pass.
    bar.setColor(bar.color());
    QCOMPARE(bar.passCount() - before, passes);
}

QTEST_MAIN(TestUcProgressBar)
#include "tst_ucprogressbar.moc"
