#include "sheetlayout.h"

#include <QTest>

using namespace tavolo;

class tst_SheetLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void splitterCorrections_data();
    void splitterCorrections();
    void layout();
    void narrowWindowGivesNoNegativeSizes();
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

void tst_SheetLayout::layout()
{
    SheetMetrics m;
    m.windowWidth = 9705;
    m.windowHeight = 6120;
    m.innerWidth = 9600;
    m.statusHeight = 300;
    m.splitterLeft = 3750;
    const SheetGeometry g = sheetLayout(m);

    const int h = 6120 - 300 - 500;
    const int w = 3750 + 90 - 180;
    QCOMPARE(g.splitter, QRect(3750, 0, 90, h));
    QCOMPARE(g.lblOrigenes, QRect(90, 90, w, 0));
    QCOMPARE(g.imgConexiones.topLeft(), QPoint(90, 330));
    QCOMPARE(g.lblInfoCon.topLeft(), QPoint(90, 705));
    QCOMPARE(g.tabInfo, QRect(90, 1005, w, h - 930));
    QCOMPARE(g.fraBus, QRect(135, 1380, w - 100, 0));
    QCOMPARE(g.txtBuscar, QRect(810, 45, w - 100 - 900, 0));
    QCOMPARE(g.leftLists, QRect(135, 1815, w - 100, h - 1800));

    const int r = 9600 - w - 180;
    QCOMPARE(g.tabQuery, QRect(3850, 90, r, h));
    QCOMPARE(g.pages, QRect(3900, 510, r - 100, h - 500));
    QCOMPARE(g.lvwHistorial, QRect(3900, 510, r - 100, (h - 500) / 2));
    QCOMPARE(g.txtHist, QRect(3900, 510 + (h - 500) / 2 + 20, r - 100, (h - 500) / 2));
}

void tst_SheetLayout::narrowWindowGivesNoNegativeSizes()
{
    SheetMetrics m;
    m.windowWidth = 3000;
    m.windowHeight = 900;
    m.innerWidth = 2900;
    m.statusHeight = 300;
    m.splitterLeft = 4000;
    const SheetGeometry g = sheetLayout(m);
    for (const QRect &r : {g.splitter, g.tabInfo, g.leftLists, g.tabQuery, g.pages, g.lvwHistorial,
                           g.txtHist, g.txtBuscar}) {
        QVERIFY(r.width() >= 0);
        QVERIFY(r.height() >= 0);
    }
}

QTEST_APPLESS_MAIN(tst_SheetLayout)
#include "tst_sheetlayout.moc"
