#include "colortable.h"
#include "kvncolorname.h"

#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;
using colorname::kvnColorName;

class TestKvnColorName : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rowsShowTheTable();
    void clickSelectsRow_data();
    void clickSelectsRow();
    void clientWriteChangesNothingElse();
    void scrollBarReachesLastRow();

private:
    static QWidget *part(const kvnColorName &control, const QString &name)
    {
        return control.findChild<QWidget *>(name);
    }
};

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
        QCOMPARE(swatch->palette().color(QPalette::Window),
                 QColor(color.red.toInt(), color.green.toInt(), color.blue.toInt()));
        QCOMPARE(swatch->property("Tag").toString(), colorname::rowTag(color));
        // The three columns of a row stay on one line, below the row before.
        QCOMPARE(name->y(), swatch->y());
        QCOMPARE(hex->y(), swatch->y());
        if (i > 0)
            QVERIFY(swatch->y() >= part(control, u"picColor_%1"_s.arg(i - 1))->geometry().bottom());
    }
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
    QTest::newRow("last row, out of view")
        << u"picColor_89"_s << QStringList{u"Deep Blue"_s, u"#3300CC"_s, u"51"_s, u"0"_s, u"204"_s};
}

void TestKvnColorName::clickSelectsRow()
{
    QFETCH(QString, target);
    QFETCH(QStringList, values);
    kvnColorName control;
    control.show();
    QVERIFY(QTest::qWaitForWindowExposed(&control));
    QSignalSpy spy(&control, &kvnColorName::SelectColor);

    QWidget *clicked = part(control, target);
    QVERIFY(clicked);
    QTest::mouseClick(clicked, Qt::LeftButton);

    QCOMPARE(spy.size(), 1);
    QStringList arguments;
    for (const QVariant &argument : spy.at(0))
        arguments << argument.toString();
    QCOMPARE(arguments, values);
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
    const QPoint sheetAt = sheet->pos();

    QVERIFY(control.setProperty("ColorValue", u"not a colour"_s));
    QCOMPARE(control.property("ColorValue").toString(), u"not a colour"_s);
    QCOMPARE(control.property("ColorName").toString(), u"Orange"_s);
    QCOMPARE(control.property("RedValue").toString(), u"255"_s);
    QCOMPARE(spy.size(), 1);
    QCOMPARE(sheet->pos(), sheetAt);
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
    int rowsBottom = 0;
    for (const QString &column : {u"lblColorName_89"_s, u"lblColorHex_89"_s, u"picColor_89"_s})
        rowsBottom = std::max(rowsBottom, part(control, column)->geometry().bottom() + 1);

    QCOMPARE(viewport->height(), 334);
    QCOMPARE(bar->height(), 333);
    QCOMPARE(bar->minimum(), 0);
    // Rows of the swatch's height keep the design's values; taller rows (a high-resolution
    // screen) extend the range just enough to reach the last one.
    const int pitch = part(control, u"picColor_1"_s)->y() - part(control, u"picColor_0"_s)->y();
    if (pitch == 13) {
        QCOMPARE(bar->maximum(), 840);
        QCOMPARE(bar->pageStep(), 84);
        QCOMPARE(bar->singleStep(), 33);
    } else {
        QCOMPARE(bar->maximum(), std::max(840, rowsBottom - 334));
        QCOMPARE(bar->pageStep(), bar->maximum() / 10);
        QCOMPARE(bar->singleStep(), bar->maximum() / 25);
    }

    bar->setValue(100);
    QCOMPARE(sheet->y(), -100);
    bar->setValue(bar->maximum());
    QCOMPARE(sheet->y(), -bar->maximum());
    QVERIFY2(sheet->y() + rowsBottom <= viewport->height(), "the last row cannot be reached");
}

QTEST_MAIN(TestKvnColorName)
#include "tst_kvncolorname.moc"
