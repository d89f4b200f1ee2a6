/*
 * Checks the window-free pieces behind the list: the colour table entries, parsing an entry, the
 * "#RRGGBB" notation, the click tag, and the scroll range. The 90 rows are data-driven. Each is
 * parsed from colorTableEntries, and its name, notation and tag are compared with a fixed table.
 * Edge cases for the parser and the notation have their own rows.
 */
#include "colortable.h"
#include "scrollrange.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace colorname;

namespace {

// What each row must show, in list order: name, notation and the tag a click is answered from.
struct ExpectedRow
{
    const char *name;
    const char *notation;
    // The tag joins five fields with '|': name, notation, and decimal red, green and blue. For
    // example, Orange gives "Orange|#FF6600|255|102|0".
    const char *tag;
};

// A row's position here is its row index in the control, so Orange at position 9 is the row that
// lblColorName_9 and picColor_9 show.
constexpr ExpectedRow expectedRows[] = {
    {"Black", "#000000", "Black|#000000|0|0|0"},
    {"White", "#FFFFFF", "White|#FFFFFF|255|255|255"},
    {"Blue", "#0000FF", "Blue|#0000FF|0|0|255"},
    {"Cyan", "#00FFFF", "Cyan|#00FFFF|0|255|255"},
    {"Green", "#00FF00", "Green|#00FF00|0|255|0"},
    {"Yellow", "#FFFF00", "Yellow|#FFFF00|255|255|0"},
    {"Red", "#FF0000", "Red|#FF0000|255|0|0"},
    {"Magenta", "#FF00FF", "Magenta|#FF00FF|255|0|255"},
    {"Purple", "#9900CC", "Purple|#9900CC|153|0|204"},
    {"Orange", "#FF6600", "Orange|#FF6600|255|102|0"},
    {"Pink", "#FF99CC", "Pink|#FF99CC|255|153|204"},
    {"Dark Brown", "#663333", "Dark Brown|#663333|102|51|51"},
    {"Powder Blue", "#CCCCFF", "Powder Blue|#CCCCFF|204|204|255"},
    {"Pastel Blue", "#9999FF", "Pastel Blue|#9999FF|153|153|255"},
    {"Baby Blue", "#6699FF", "Baby Blue|#6699FF|102|153|255"},
    {"Electric Blue", "#6666FF", "Electric Blue|#6666FF|102|102|255"},
    {"Twilight Blue", "#6666CC", "Twilight Blue|#6666CC|102|102|204"},
    {"Navy Blue", "#003399", "Navy Blue|#003399|0|51|153"},
    {"Deep Navy Blue", "#000066", "Deep Navy Blue|#000066|0|0|102"},
    {"Desert Blue", "#336699", "Desert Blue|#336699|51|102|153"},
    {"Sky Blue", "#00CCFF", "Sky Blue|#00CCFF|0|204|255"},
    {"Ice Blue", "#99FFFF", "Ice Blue|#99FFFF|153|255|255"},
    {"Light BlueGreen", "#99CCCC", "Light BlueGreen|#99CCCC|153|204|204"},
    {"Ocean Green", "#669999", "Ocean Green|#669999|102|153|153"},
    {"Moss Green", "#336666", "Moss Green|#336666|51|102|102"},
    {"Dark Green", "#003333", "Dark Green|#003333|0|51|51"},
    {"Forest Green", "#006633", "Forest Green|#006633|0|102|51"},
    {"Grass Green", "#009933", "Grass Green|#009933|0|153|51"},
    {"Kentucky Green", "#339966", "Kentucky Green|#339966|51|153|102"},
    {"Light Green", "#33CC66", "Light Green|#33CC66|51|204|102"},
    {"Spring Green", "#33CC33", "Spring Green|#33CC33|51|204|51"},
    {"Turquoise", "#66FFCC", "Turquoise|#66FFCC|102|255|204"},
    {"Sea Green", "#33CC99", "Sea Green|#33CC99|51|204|153"},
    {"Faded Green", "#99CC99", "Faded Green|#99CC99|153|204|153"},
    {"Ghost Green", "#CCFFCC", "Ghost Green|#CCFFCC|204|255|204"},
    {"Mint Green", "#99FF99", "Mint Green|#99FF99|153|255|153"},
    {"Army Green", "#669966", "Army Green|#669966|102|153|102"},
    {"Avocado Green", "#669933", "Avocado Green|#669933|102|153|51"},
    {"Martian Green", "#99CC33", "Martian Green|#99CC33|153|204|51"},
    {"Dull Green", "#99CC66", "Dull Green|#99CC66|153|204|102"},
    {"Chartreuse", "#99FF00", "Chartreuse|#99FF00|153|255|0"},
    {"Moon Green", "#CCFF66", "Moon Green|#CCFF66|204|255|102"},
    {"Murky Green", "#333300", "Murky Green|#333300|51|51|0"},
    {"Olive Drab", "#666633", "Olive Drab|#666633|102|102|51"},
    {"Khaki", "#999966", "Khaki|#999966|153|153|102"},
    {"Olive", "#999933", "Olive|#999933|153|153|51"},
    {"Banana Yellow", "#CCCC33", "Banana Yellow|#CCCC33|204|204|51"},
    {"Light Yellow", "#FFFF66", "Light Yellow|#FFFF66|255|255|102"},
    {"Chalk", "#FFFF99", "Chalk|#FFFF99|255|255|153"},
    {"Pale Yellow", "#FFFFCC", "Pale Yellow|#FFFFCC|255|255|204"},
    {"Brown", "#996633", "Brown|#996633|153|102|51"},
    {"Red Brown", "#CC6633", "Red Brown|#CC6633|204|102|51"},
    {"Gold", "#CC9933", "Gold|#CC9933|204|153|51"},
    {"Autumn Orange", "#FF6633", "Autumn Orange|#FF6633|255|102|51"},
    {"Light Orange", "#FF9933", "Light Orange|#FF9933|255|153|51"},
    {"Peach", "#FF9966", "Peach|#FF9966|255|153|102"},
    {"Deep Yellow", "#FFCC00", "Deep Yellow|#FFCC00|255|204|0"},
    {"Sand", "#FFCC99", "Sand|#FFCC99|255|204|153"},
    {"Walnut", "#663300", "Walnut|#663300|102|51|0"},
    {"Ruby Red", "#990000", "Ruby Red|#990000|153|0|0"},
    {"Brick Red", "#CC3300", "Brick Red|#CC3300|204|51|0"},
    {"Tropical Pink", "#FF6666", "Tropical Pink|#FF6666|255|102|102"},
    {"Soft Pink", "#FF9999", "Soft Pink|#FF9999|255|153|153"},
    {"Faded Pink", "#FFCCCC", "Faded Pink|#FFCCCC|255|204|204"},
    {"Crimson", "#993366", "Crimson|#993366|153|51|102"},
    {"Regal Red", "#CC3366", "Regal Red|#CC3366|204|51|102"},
    {"Deep Rose", "#CC3399", "Deep Rose|#CC3399|204|51|153"},
    {"Neon Red", "#FF0066", "Neon Red|#FF0066|255|0|102"},
    {"Deep Pink", "#FF6699", "Deep Pink|#FF6699|255|102|153"},
    {"Hot Pink", "#FF3399", "Hot Pink|#FF3399|255|51|153"},
    {"Dusty Rose", "#CC6699", "Dusty Rose|#CC6699|204|102|153"},
    {"Plum", "#660066", "Plum|#660066|102|0|102"},
    {"Deep Violet", "#990099", "Deep Violet|#990099|153|0|153"},
    {"Light Violet", "#FF99FF", "Light Violet|#FF99FF|255|153|255"},
    {"Violet", "#CC66CC", "Violet|#CC66CC|204|102|204"},
    {"Dusty Plum", "#996699", "Dusty Plum|#996699|153|102|153"},
    {"Pale Purple", "#CC99CC", "Pale Purple|#CC99CC|204|153|204"},
    {"Majestic Purple", "#9933CC", "Majestic Purple|#9933CC|153|51|204"},
    {"Neon Purple", "#CC33FF", "Neon Purple|#CC33FF|204|51|255"},
    {"Light Purple", "#CC66FF", "Light Purple|#CC66FF|204|102|255"},
    {"Twilight Violet", "#9966CC", "Twilight Violet|#9966CC|153|102|204"},
    {"Easter Purple", "#CC99FF", "Easter Purple|#CC99FF|204|153|255"},
    {"Deep Purple", "#330066", "Deep Purple|#330066|51|0|102"},
    {"Grape", "#663399", "Grape|#663399|102|51|153"},
    {"Blue Violet", "#9966FF", "Blue Violet|#9966FF|153|102|255"},
    {"Blue Purple", "#9900FF", "Blue Purple|#9900FF|153|0|255"},
    {"Deep River", "#6600CC", "Deep River|#6600CC|102|0|204"},
    {"Deep Azure", "#6633FF", "Deep Azure|#6633FF|102|51|255"},
    {"Storm Blue", "#330099", "Storm Blue|#330099|51|0|153"},
    {"Deep Blue", "#3300CC", "Deep Blue|#3300CC|51|0|204"},
};

} // namespace

class TestColorTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tableRows_data();
    void tableRows();
    void parseEntry_data();
    void parseEntry();
    void notation_data();
    void notation();
    void scrollSteps_data();
    void scrollSteps();
};

// Each row is tagged by its colour name, and the running counter gives it the list index to look
// up.
void TestColorTable::tableRows_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("notation");
    QTest::addColumn<QString>("tag");
    int row = 0;
    for (const ExpectedRow &expected : expectedRows) {
        QTest::newRow(expected.name)
            << row++ << QString::fromUtf8(expected.name) << QString::fromUtf8(expected.notation)
            << QString::fromUtf8(expected.tag);
    }
}

// Each data row fetches the whole table again, so the count check runs 90 times. A mismatch fails
// on the first row, before any index is used.
void TestColorTable::tableRows()
{
    QFETCH(int, row);
    QFETCH(QString, name);
    QFETCH(QString, notation);
    QFETCH(QString, tag);
    const QStringList entries = colorTableEntries();
    // Checked before at(row), so a shorter table fails here rather than reading past its end.
    QCOMPARE(entries.size(), qsizetype(std::size(expectedRows)));
    const WebColor color = parseColorEntry(entries.at(row));
    QCOMPARE(color.name, name);
    // The parsed channels are strings. They are turned into ints here, the same way the control
    // does, before being formatted.
    QCOMPARE(webNotation(color.red.toInt(), color.green.toInt(), color.blue.toInt()), notation);
    QCOMPARE(rowTag(color), tag);
}

// An entry is a name, a semicolon, then RC, GC and BC, each followed by its decimal channel.
void TestColorTable::parseEntry_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QStringList>("fields");
    // A plain entry gives the name Black and all three channels as "0".
    QTest::newRow("plain") << u"Black;RC0GC0BC0"_s
                           << QStringList{u"Black"_s, u"0"_s, u"0"_s, u"0"_s};
    // The name keeps its inner space and its capital letters exactly as written.
    QTest::newRow("name without inner space")
        << u"Light BlueGreen;RC153GC204BC204"_s
        << QStringList{u"Light BlueGreen"_s, u"153"_s, u"204"_s, u"204"_s};
    // The markers are searched from the first character, the name included.
    QTest::newRow("marker inside the name")
        << u"ARCade;RC1GC2BC3"_s << QStringList{u"ARCade"_s, u"ade;RC1"_s, u"2"_s, u"3"_s};
    // The lower-case "rc" is not found, so red stays a null QString while green and blue still
    // parse.
    QTest::newRow("markers are case-sensitive")
        << u"x;rc1GC2BC3"_s << QStringList{u"x"_s, QString(), u"2"_s, u"3"_s};
    // Without a semicolon the whole entry becomes the name, and the channels are still read from
    // their markers.
    QTest::newRow("no semicolon") << u"RC1GC2BC3"_s
                                  << QStringList{u"RC1GC2BC3"_s, u"1"_s, u"2"_s, u"3"_s};
}

// The four fields are compared as one list, so a mismatch shows every field at once.
void TestColorTable::parseEntry()
{
    QFETCH(QString, entry);
    QFETCH(QStringList, fields);
    const WebColor color = parseColorEntry(entry);
    QCOMPARE((QStringList{color.name, color.red, color.green, color.blue}), fields);
}

// The notation is '#' followed by two upper-case hex digits per channel, each padded to two
// places.
void TestColorTable::notation_data()
{
    QTest::addColumn<int>("red");
    QTest::addColumn<int>("green");
    QTest::addColumn<int>("blue");
    QTest::addColumn<QString>("notation");
    // 255, 102 and 0 give FF, 66 and 00.
    QTest::newRow("upper-case digits") << 255 << 102 << 0 << u"#FF6600"_s;
    // 0 is padded to "00"; 51 is 33 and 153 is 99.
    QTest::newRow("channel below 16 padded") << 0 << 51 << 153 << u"#003399"_s;
    // 10, 11 and 12 each fit one hex digit, so each is padded: 0A, 0B, 0C.
    QTest::newRow("every channel one digit") << 10 << 11 << 12 << u"#0A0B0C"_s;
}

void TestColorTable::notation()
{
    QFETCH(int, red);
    QFETCH(int, green);
    QFETCH(int, blue);
    QFETCH(QString, notation);
    QCOMPARE(webNotation(red, green, blue), notation);
}

// The maximum is the larger of viewport + 506 and rowsBottom − viewport. Page and single steps are
// the maximum divided by 10 and 25, rounded down.
void TestColorTable::scrollSteps_data()
{
    QTest::addColumn<int>("viewport");
    QTest::addColumn<int>("rowsBottom");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("largeChange");
    QTest::addColumn<int>("smallChange");
    // 334 + 506 = 840, which beats 1171 − 334 = 837. The steps are then 840 / 10 = 84 and 840 / 25
    // = 33.6, rounded down to 33.
    QTest::newRow("design size, 13-pixel rows") << 334 << 1171 << 840 << 84 << 33;
    // 1174 − 334 = 840 ties the fixed 840, so nothing changes.
    QTest::newRow("rows just fit the fixed range") << 334 << 1174 << 840 << 84 << 33;
    // 2000 − 334 = 1666 exceeds 840, giving steps of 166 and 66 (1666 / 25 = 66.64, rounded down).
    QTest::newRow("taller rows extend the range") << 334 << 2000 << 1666 << 166 << 66;
}

void TestColorTable::scrollSteps()
{
    QFETCH(int, viewport);
    QFETCH(int, rowsBottom);
    QFETCH(int, maximum);
    QFETCH(int, largeChange);
    QFETCH(int, smallChange);
    const ScrollRange range = scrollRange(viewport, rowsBottom);
    QCOMPARE(range.maximum, maximum);
    QCOMPARE(range.largeChange, largeChange);
    QCOMPARE(range.smallChange, smallChange);
}

// Every check here calls plain functions, so no application object is needed.
QTEST_APPLESS_MAIN(TestColorTable)
#include "tst_colortable.moc"
