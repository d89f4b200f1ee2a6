/*
 * Checks the live control: each row's labels, swatch and tag against the colour table; left clicks
 * on any part of a row filling the properties and raising SelectColor; and client writes leaving
 * everything else alone. It also checks the scroll bar's range and steps, and that names,
 * notations and swatches do not overlap at several font sizes and pixel densities. Overlap is
 * judged from rendered images by Ink, the horizontal span of non-white pixels, which renderSheet
 * produces one column at a time.
 */
#include "colortable.h"
#include "kvncolorname.h"

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;
using colorname::kvnColorName;

namespace {

// The horizontal extent of everything not white in @p rows of @p image; empty when blank.
struct Ink
{
    // Stays -1 until a non-white pixel is seen, which is what isEmpty tests.
    int left = -1;
    int right = -1;
    bool isEmpty() const { return left < 0; }
    // The width counts both edge pixels, so one pixel of ink gives width 1.
    int width() const { return right - left + 1; }
};

// Scans rows top up to but not including bottom. The bounds are clamped to the image, so rows
// given partly outside it still work.
Ink inkIn(const QImage &image, int top, int bottom)
{
    Ink ink;
    for (int y = std::max(0, top); y < std::min(bottom, image.height()); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == qRgb(255, 255, 255))
                continue;
            // The first ink found sets left; after that only smaller x values move it.
            ink.left = ink.left < 0 ? x : std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
        }
    }
    return ink;
}

// The list sheet as drawn on white at @p scale device pixels per pixel, only the parts named
// by @p shown (a prefix of their object names) visible.
QImage renderSheet(QWidget *sheet, const QString &shown, qreal scale)
{
    // Only direct children are toggled, so the names, notations and swatches placed on the sheet
    // are hidden or shown as whole parts.
    const QList<QWidget *> parts = sheet->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *part : parts)
        part->setVisible(part->objectName().startsWith(shown));
    // The image is sized in device pixels. With the ratio set, render lays out in widget pixels
    // but draws at the finer density.
    QImage image(sheet->size() * scale, QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::white);
    // The white fill stays behind the children, so any pixel that is not white is ink.
    sheet->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // Every part is shown afterwards, whatever its visibility was before.
    for (QWidget *part : parts)
        part->show();
    // With the ratio reset, pixel coordinates index device pixels, which is why callers scale
    // widget positions before calling inkIn.
    image.setDevicePixelRatio(1);
    return image;
}

} // namespace

class TestKvnColorName : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rowsShowTheTable();
    void clickSelectsRow_data();
    void clickSelectsRow();
    void clientWriteChangesNothingElse();
    void scrollBarReachesLastRow();
    void namesClearOfTheNotations_data();
    void namesClearOfTheNotations();
    void whiteSwatchShowsOnWhite();

private:
    // Looks a part up by object name; it returns null when no child has that name.
    static QWidget *part(const kvnColorName &control, const QString &name)
    {
        return control.findChild<QWidget *>(name);
    }
};

// Checks all rows from the control's own colour table, so the loop covers every entry that table
// holds.
void TestKvnColorName::rowsShowTheTable()
{
    kvnColorName control;
    const QStringList entries = colorname::colorTableEntries();
    for (int i = 0; i < entries.size(); ++i) {
        const QString index = QString::number(i);
        const colorname::WebColor color = colorname::parseColorEntry(entries.at(i));
        auto *name = control.findChild<QLabel *>(u"lblColorName_"_s + index);
        auto *hex = control.findChild<QLabel *>(u"lblColorHex_"_s + index);
        QWidget *swatch = part(control, u"picColor_"_s + index);
        QVERIFY2(name && hex && swatch, qPrintable(index));
        QCOMPARE(name->text(), color.name);
        QCOMPARE(hex->text(), colorname::webNotation(color.red.toInt(), color.green.toInt(),
                                                     color.blue.toInt()));
        // The swatch shows its colour as the Window role of its palette.
        QCOMPARE(swatch->palette().color(QPalette::Window),
                 QColor(color.red.toInt(), color.green.toInt(), color.blue.toInt()));
        // The Tag property holds the text a click is answered from; it must match rowTag for the
        // same colour.
        QCOMPARE(swatch->property("Tag").toString(), colorname::rowTag(color));
        // The three columns of a row stay on one line, below the row before.
        QCOMPARE(name->y(), swatch->y());
        QCOMPARE(hex->y(), swatch->y());
        // Row i must start at or below the bottom of row i−1, so rows never overlap.
        if (i > 0)
            QVERIFY(swatch->y() >= part(control, u"picColor_%1"_s.arg(i - 1))->geometry().bottom());
    }
    // 90 rows are numbered 0 to 89, so index 90 must not exist.
    QVERIFY(!part(control, u"picColor_90"_s));
}

void TestKvnColorName::clickSelectsRow_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QStringList>("values");
    const QStringList orange{u"Orange"_s, u"#FF6600"_s, u"255"_s, u"102"_s, u"0"_s};
    QTest::newRow("Orange swatch") << u"picColor_9"_s << orange;
    QTest::newRow("Orange name label") << u"lblColorName_9"_s << orange;
    QTest::newRow("Orange notation label") << u"lblColorHex_9"_s << orange;
    QTest::newRow("Light BlueGreen keeps its name")
        << u"lblColorName_22"_s
        << QStringList{u"Light BlueGreen"_s, u"#99CCCC"_s, u"153"_s, u"204"_s, u"204"_s};
    QTest::newRow("Navy Blue padded notation")
        << u"lblColorHex_17"_s
        << QStringList{u"Navy Blue"_s, u"#003399"_s, u"0"_s, u"51"_s, u"153"_s};
    // Row 89 lies below the visible viewport, yet a click delivered straight to the widget still
    // selects it.
    QTest::newRow("last row, out of view")
        << u"picColor_89"_s << QStringList{u"Deep Blue"_s, u"#3300CC"_s, u"51"_s, u"0"_s, u"204"_s};
}

void TestKvnColorName::clickSelectsRow()
{
    QFETCH(QString, target);
    QFETCH(QStringList, values);
    kvnColorName control;
    control.show();
    // Clicks are only delivered to an exposed window.
    QVERIFY(QTest::qWaitForWindowExposed(&control));
    QSignalSpy spy(&control, &kvnColorName::SelectColor);

    QWidget *clicked = part(control, target);
    QVERIFY(clicked);
    QTest::mouseClick(clicked, Qt::LeftButton);

    QCOMPARE(spy.size(), 1);
    QStringList arguments;
    for (const QVariant &argument : spy.at(0))
        arguments << argument.toString();
    // The signal's arguments arrive in the order name, notation, red, green, blue.
    QCOMPARE(arguments, values);
    // The properties must hold the same five texts that the signal carried.
    QCOMPARE((QStringList{control.colorName(), control.colorValue(), control.redValue(),
                          control.greenValue(), control.blueValue()}),
             values);

    // Only a left click selects.
    QTest::mouseClick(part(control, u"picColor_0"_s), Qt::RightButton);
    QCOMPARE(spy.size(), 1);
}

void TestKvnColorName::clientWriteChangesNothingElse()
{
    kvnColorName control;
    control.show();
    QVERIFY(QTest::qWaitForWindowExposed(&control));
    QSignalSpy spy(&control, &kvnColorName::SelectColor);
    QTest::mouseClick(part(control, u"picColor_9"_s), Qt::LeftButton);
    QWidget *sheet = part(control, u"picBk"_s);
    // The sheet's position is recorded so the check below can show that a property write does not
    // scroll the list.
    const QPoint sheetAt = sheet->pos();

    // setProperty returns true only for a declared property, so this write goes through the
    // meta-object to setColorValue.
    QVERIFY(control.setProperty("ColorValue", u"not a colour"_s));
    QCOMPARE(control.property("ColorValue").toString(), u"not a colour"_s);
    QCOMPARE(control.property("ColorName").toString(), u"Orange"_s);
    QCOMPARE(control.property("RedValue").toString(), u"255"_s);
    QCOMPARE(spy.size(), 1);
    // No new event was raised by the write, and the sheet has not moved.
    QCOMPARE(sheet->pos(), sheetAt);
    // The row's own label keeps the table's notation; only the stored property changed.
    QCOMPARE(control.findChild<QLabel *>(u"lblColorHex_9"_s)->text(), u"#FF6600"_s);
}

void TestKvnColorName::scrollBarReachesLastRow()
{
    kvnColorName control;
    control.show();
    QVERIFY(QTest::qWaitForWindowExposed(&control));
    auto *bar = control.findChild<QScrollBar *>(u"vsPreview"_s);
    QWidget *viewport = part(control, u"picScroll"_s);
    QWidget *sheet = part(control, u"picBk"_s);
    QVERIFY(bar && viewport && sheet);
    // geometry().bottom() is the last pixel row, so adding 1 gives the first row past the list.
    // Taking the largest over the three columns covers a label that is taller than the swatch.
    int rowsBottom = 0;
    for (const QString &column : {u"lblColorName_89"_s, u"lblColorHex_89"_s, u"picColor_89"_s})
        rowsBottom = std::max(rowsBottom, part(control, column)->geometry().bottom() + 1);

    // The design's sizes are a 334-pixel viewport and a 333-pixel bar.
    QCOMPARE(viewport->height(), 334);
    QCOMPARE(bar->height(), 333);
    QCOMPARE(bar->minimum(), 0);
    // Rows of the swatch's height keep the design's values; taller rows (a high-resolution
    // screen) extend the range just enough to reach the last one.
    const int pitch = part(control, u"picColor_1"_s)->y() - part(control, u"picColor_0"_s)->y();
    // A 13-pixel pitch gives rowsBottom 1171 here, and 840 wins over 1171 − 334 = 837.
    if (pitch == 13) {
        QCOMPARE(bar->maximum(), 840);
        QCOMPARE(bar->pageStep(), 84);
        QCOMPARE(bar->singleStep(), 33);
    } else {
        // These are the same rules as scrollRange: the larger of 840 and rowsBottom − 334, then a
        // tenth and a twenty-fifth.
        QCOMPARE(bar->maximum(), std::max(840, rowsBottom - 334));
        QCOMPARE(bar->pageStep(), bar->maximum() / 10);
        QCOMPARE(bar->singleStep(), bar->maximum() / 25);
    }

    // The sheet moves up by exactly the bar's value, so value 100 puts its top at −100.
    bar->setValue(100);
    QCOMPARE(sheet->y(), -100);
    bar->setValue(bar->maximum());
    QCOMPARE(sheet->y(), -bar->maximum());
    // At the maximum, the bottom of the last row must lie within the viewport height.
    QVERIFY2(sheet->y() + rowsBottom <= viewport->height(), "the last row cannot be reached");
}

void TestKvnColorName::namesClearOfTheNotations_data()
{
    // The cases pair the design font and 14 points with one, one and a half, and two device pixels
    // per pixel.
    QTest::addColumn<qreal>("pointSize");
    QTest::addColumn<qreal>("scale");
    QTest::newRow("design font") << 8.25 << 1.0;
    QTest::newRow("design font, twice the pixel density") << 8.25 << 2.0;
    QTest::newRow("14 points") << 14.0 << 1.0;
    QTest::newRow("14 points, one and a half the pixel density") << 14.0 << 1.5;
}

void TestKvnColorName::namesClearOfTheNotations()
{
    QFETCH(qreal, pointSize);
    QFETCH(qreal, scale);
    kvnColorName control;
    QFont font = control.font();
    font.setPointSizeF(pointSize);
    control.setFont(font);
    control.show();
    QVERIFY(QTest::qWaitForWindowExposed(&control));
    QWidget *sheet = part(control, u"picBk"_s);
    // The names and the notations are rendered apart, so each Ink measures one column only.
    const QImage names = renderSheet(sheet, u"lblColorName_"_s, scale);
    const QImage notations = renderSheet(sheet, u"lblColorHex_"_s, scale);

    const QRect scrollBar = part(control, u"vsPreview"_s)->geometry();
    for (int i = 0; i < 90; ++i) {
        auto *name = control.findChild<QLabel *>(u"lblColorName_%1"_s.arg(i));
        // A name's rows are scaled into device pixels and rounded, matching the rendered images.
        const int top = qRound(name->y() * scale);
        const int bottom = qRound((name->y() + name->height()) * scale);
        const Ink nameInk = inkIn(names, top, bottom);
        const Ink hexInk = inkIn(notations, top, bottom);
        QWidget *swatch = part(control, u"picColor_%1"_s.arg(i));
        const QString row = name->text();
        QVERIFY2(!nameInk.isEmpty() && !hexInk.isEmpty(), qPrintable(row));
        // The name's ink must end left of where the notation's ink starts, within the same band of
        // rows.
        QVERIFY2(nameInk.right < hexInk.left, qPrintable(row + u" runs into its notation"_s));
        // The swatch's x is scaled too, because hexInk is in device pixels.
        QVERIFY2(hexInk.right < swatch->x() * scale,
                 qPrintable(row + u": the notation reaches the swatch"_s));

        // Drawn alone on a wide page, the name is as wide as in the list: nothing of it is cut.
        QImage alone(qRound(sheet->width() * scale) * 2, bottom - top, QImage::Format_RGB32);
        // The page is twice the sheet's width, so drawing here cannot clip the name.
        alone.setDevicePixelRatio(scale);
        alone.fill(Qt::white);
        QPainter painter(&alone);
        painter.setFont(name->font());
        painter.setPen(name->palette().color(QPalette::WindowText));
        // The name is drawn with the label's own font and text colour, left-aligned and vertically
        // centred.
        painter.drawText(QRect(QPoint(0, 0), QSize(alone.width(), name->height())),
                         Qt::AlignLeft | Qt::AlignVCenter, row);
        painter.end();
        alone.setDevicePixelRatio(1);
        // The widths may differ by one device pixel to allow for rounding between the label and
        // this drawing.
        QVERIFY2(qAbs(inkIn(alone, 0, alone.height()).width() - nameInk.width()) <= 1,
                 qPrintable(row + u" is cut"_s));

        // The swatch lies clear of the scroll bar over the list's right edge.
        QVERIFY2(swatch->geometry().right() < scrollBar.left(), qPrintable(row));
    }
}

// The second table row is White, whose swatch would vanish on a white page without an outline.
void TestKvnColorName::whiteSwatchShowsOnWhite()
{
    kvnColorName control;
    auto *white = qobject_cast<QFrame *>(part(control, u"picColor_1"_s));
    QVERIFY(white);
    QCOMPARE(white->palette().color(QPalette::Window), QColor(Qt::white));
    // The 2-pixel white margin on each side means any ink found belongs to the swatch itself.
    QImage image(white->size() + QSize(4, 4), QImage::Format_RGB32);
    image.fill(Qt::white);
    white->render(&image, QPoint(2, 2));
    const Ink ink = inkIn(image, 0, image.height());
    // Its outline marks the swatch's full width; inside it the swatch stays white.
    QCOMPARE(ink.left, 2);
    QCOMPARE(ink.width(), white->width());
    // The centre pixel is checked to stay pure white, so the outline does not fill the swatch.
    QCOMPARE(image.pixel(image.width() / 2, image.height() / 2), qRgb(255, 255, 255));
}

QTEST_MAIN(TestKvnColorName)
#include "tst_kvncolorname.moc"
