/*
 * Table-driven checks of settledSplitterLeft, which takes a splitter's left position and the
 * window width and returns the position to keep. The rows fix its borders. A position of 1000 or
 * more stays, and anything less becomes 3750. A position 2500 or less from the right edge, or past
 * the edge, becomes 4000.
 */
#include "sheetlayout.h"

#include <QTest>

using namespace tavolo;

class tst_SheetLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void splitterCorrections_data();
    void splitterCorrections();
};

void tst_SheetLayout::splitterCorrections_data()
{
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<int>("expected");

    QTest::newRow("in range stays") << 3000 << 9000 << 3000;
    QTest::newRow("dragged to 500 comes back to 3750") << 500 << 9000 << 3750;
    QTest::newRow("999 is too far left") << 999 << 9000 << 3750;
    QTest::newRow("1000 stays") << 1000 << 9000 << 1000;
    QTest::newRow("within 2500 of the right edge") << 6600 << 9000 << 4000;
    QTest::newRow("exactly 2500 from the right edge") << 6500 << 9000 << 4000;
    QTest::newRow("2501 from the right edge stays") << 6499 << 9000 << 6499;
    QTest::newRow("beyond the window") << 12000 << 9000 << 4000;
    // In a 6000-wide window, 3750 is only 2250 from the edge and so moves to 4000. 4000 is then
    // 2000 from the edge but stays, so the correction is not applied over and over.
    QTest::newRow("6000 wide: no loop, 4000") << 3750 << 6000 << 4000;
    QTest::newRow("6000 wide from far left: 3750 then 4000") << 200 << 6000 << 4000;
    QTest::newRow("6500 wide stays at 4000") << 4000 << 6500 << 4000;
    QTest::newRow("tiny window") << 4000 << 100 << 4000;
}

void tst_SheetLayout::splitterCorrections()
{
    QFETCH(int, left);
    QFETCH(int, windowWidth);
    QFETCH(int, expected);
    QCOMPARE(settledSplitterLeft(left, windowWidth), expected);
}

QTEST_APPLESS_MAIN(tst_SheetLayout)
#include "tst_sheetlayout.moc"
