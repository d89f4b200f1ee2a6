/*
 * Unit tests for BarCanvas colour arithmetic and drawing primitives. Each drawing test paints on a
 * small white QImage, so single pixels show what was drawn. colorMaths is data-driven: each _data
 * row computes both the result and the expected colour up front, and the test only compares them.
 * The drawing tests check that rectangles, lines and gradients stop before their end coordinate.
 */
#include "barcanvas.h"

#include <QTest>

using namespace kvnpgb;

class TestBarCanvas : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void colorMaths_data();
    void colorMaths();
    void roundsHalvesToEven();
    void gradientLines_data();
    void gradientLines();
    void gradientOfNoLines();
    void rectanglesAndLinesExcludeTheirEnd();
};

void TestBarCanvas::colorMaths_data()
{
    QTest::addColumn<uint>("actual");
    QTest::addColumn<uint>("expected");
    // lighten moves each channel toward 255 by amount/255 of the gap: 0 + 255 * 140 / 255 = 140
    // for red and green, while blue stays 255.
    QTest::newRow("lighten blue by 140")
        << uint(lighten(rgbValue(0, 0, 255), 140)) << uint(rgbValue(140, 140, 255));
    QTest::newRow("lighten by 0 keeps the colour")
        << uint(lighten(rgbValue(12, 34, 56), 0)) << uint(rgbValue(12, 34, 56));
    QTest::newRow("lighten by 255 gives white")
        << uint(lighten(rgbValue(12, 34, 56), 255)) << uint(rgbValue(255, 255, 255));
    // Red is 100 + 155 * 10 / 255 = 106.07, which becomes 106, so the fraction is dropped rather
    // than rounded; the other channels give 0 + 255 * 10 / 255 = 10.
    QTest::newRow("lighten truncates the product")
        << uint(lighten(rgbValue(100, 0, 0), 10)) << uint(rgbValue(106, 10, 10));
    // At 200 out of 255, blend takes 255 * 200 / 255 = 200 of the red and the rest from black.
    QTest::newRow("blend red with black at 200")
        << uint(blend(rgbValue(255, 0, 0), 0, 200)) << uint(rgbValue(200, 0, 0));
    // 1 * 128 / 255 = 0.50196...: just above the half, so it goes up.
    QTest::newRow("blend rounds to nearest")
        << uint(blend(rgbValue(1, 0, 0), 0, 128)) << uint(rgbValue(1, 0, 0));
    // With an amount of 0, lighten must return the colour resolveColor gives for systemHighlight,
    // so it resolves the system colour first.
    QTest::newRow("system colour resolves before lightening")
        << uint(lighten(systemHighlight, 0)) << uint(resolveColor(systemHighlight));
}

void TestBarCanvas::colorMaths()
{
    QFETCH(uint, actual);
    QFETCH(uint, expected);
    QCOMPARE(actual, expected);
}

void TestBarCanvas::roundsHalvesToEven()
{
    // Exact halves go to the even neighbour: 0.5 and -0.5 go to 0, 2.5 goes down to 2, while 1.5
    // and 101.5 go up to 2 and 102.
    QCOMPARE(roundHalfEven(0.5), 0);
    QCOMPARE(roundHalfEven(1.5), 2);
    QCOMPARE(roundHalfEven(2.5), 2);
    QCOMPARE(roundHalfEven(-0.5), 0);
    QCOMPARE(roundHalfEven(101.5), 102);
}

void TestBarCanvas::gradientLines_data()
{
    QTest::addColumn<bool>("vertical");
    QTest::newRow("horizontal lines") << false;
    QTest::newRow("vertical lines") << true;
}

void TestBarCanvas::gradientLines()
{
    QFETCH(bool, vertical);
    // 12 by 12 leaves room for five gradient lines, a sixth white line after them and a white
    // pixel past the end coordinate 8.
    QImage image(12, 12, QImage::Format_RGB32);
    image.fill(Qt::white);
    BarCanvas canvas(&image);
    // Over N = 4 lines from end black to start grey 100: 0, 25, 50, 75, 100.
    if (vertical)
        canvas.gradient(0, rgbValue(100, 100, 100), 1, 2, 4, 8, true);
    else
        canvas.gradient(0, rgbValue(100, 100, 100), 2, 1, 8, 4, false);
    const int greys[] = {0, 25, 50, 75, 100};
    for (int i = 0; i < 5; ++i) {
        for (int along = 2; along < 8; ++along) {
            const QPoint at = vertical ? QPoint(1 + i, along) : QPoint(along, 1 + i);
            QCOMPARE(image.pixel(at), qRgb(greys[i], greys[i], greys[i]));
        }
        // The end coordinate itself is not drawn.
        const QPoint past = vertical ? QPoint(1 + i, 8) : QPoint(8, 1 + i);
        QCOMPARE(image.pixel(past), qRgb(255, 255, 255));
    }
    // The sixth position, 1 + 5 = 6, stays white, so a count of N draws exactly N + 1 lines.
    const QPoint sixth = vertical ? QPoint(6, 4) : QPoint(4, 6);
    QCOMPARE(image.pixel(sixth), qRgb(255, 255, 255));
}

void TestBarCanvas::gradientOfNoLines()
{
    QImage image(6, 6, QImage::Format_RGB32);
    image.fill(Qt::white);
    BarCanvas canvas(&image);
    canvas.gradient(rgbValue(10, 20, 30), rgbValue(200, 200, 200), 0, 1, 5, 0, false);
    QCOMPARE(image.pixel(0, 1), qRgb(10, 20, 30)); // only line 0, in the end colour
    QCOMPARE(image.pixel(0, 2), qRgb(255, 255, 255));
    canvas.gradient(0, 0, 0, 3, 5, -1, false);
    QCOMPARE(image.pixel(0, 3), qRgb(255, 255, 255)); // a negative count draws nothing
}

void TestBarCanvas::rectanglesAndLinesExcludeTheirEnd()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::white);
    BarCanvas canvas(&image);
    // Edges 1 to 3 fill only coordinates 1 and 2; column 3 and row 3 stay white.
    canvas.fillRect(edges(1, 1, 3, 3), 0);
    QCOMPARE(image.pixel(2, 2), qRgb(0, 0, 0));
    QCOMPARE(image.pixel(3, 2), qRgb(255, 255, 255));
    QCOMPARE(image.pixel(2, 3), qRgb(255, 255, 255));
    // The line from y = 0 to y = 4 colours y = 0 to 3 only.
    canvas.drawLine(5, 0, 5, 4, rgbValue(255, 0, 0));
    QCOMPARE(image.pixel(5, 3), qRgb(255, 0, 0));
    QCOMPARE(image.pixel(5, 4), qRgb(255, 255, 255));
    // Only the border is drawn: (3, 7) is the last column and row before the end edges, and (1, 6)
    // lies inside the frame and stays white.
    canvas.frameRect(edges(0, 5, 4, 8), rgbValue(0, 0, 255));
    QCOMPARE(image.pixel(3, 7), qRgb(0, 0, 255));
    QCOMPARE(image.pixel(1, 6), qRgb(255, 255, 255));
}

QTEST_MAIN(TestBarCanvas)
#include "tst_barcanvas.moc"
