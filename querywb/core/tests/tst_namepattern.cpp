/*
 * Checks NamePattern, a wildcard matcher for names, through data-driven pairs: each *_data slot
 * fills a table of rows, and its partner slot fetches one row at a time and checks it. The rows
 * fix the grammar. A star matches any run, including none; ? matches exactly one character; #
 * matches one digit; brackets hold a list or range, which ! negates. Every other character, dot
 * and space included, is matched literally and case-sensitively against the whole name. Unreadable
 * patterns report isValid() false and then reject even a name equal to their own text, while
 * listsEverything works on raw text with no parsed pattern.
 */
#include "namepattern.h"

#include <QTest>

using tavolo::NamePattern;

// QTest runs each private slot once for every row its _data partner adds, and QFETCH reads that
// row's columns.
class tst_NamePattern : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void matches_data();
    void matches();
    void unreadablePatterns_data();
    void unreadablePatterns();
    void listsEverything_data();
    void listsEverything();
};

void tst_NamePattern::matches_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("expected");

    QTest::newRow("star prefix") << QStringLiteral("Cust*") << QStringLiteral("Customers") << true;
    QTest::newRow("star is case-sensitive")
        << QStringLiteral("Cust*") << QStringLiteral("customers") << false;
    // The star may take an empty run, so Cust matches Cust* with the star taking nothing.
    QTest::newRow("star matches nothing too")
        << QStringLiteral("Cust*") << QStringLiteral("Cust") << true;
    QTest::newRow("question mark: Cast")
        << QStringLiteral("C?st") << QStringLiteral("Cast") << true;
    QTest::newRow("question mark: Cost")
        << QStringLiteral("C?st") << QStringLiteral("Cost") << true;
    // The ? must consume one character: Cst has three letters against the four places of C?st, so
    // it fails.
    QTest::newRow("question mark takes exactly one")
        << QStringLiteral("C?st") << QStringLiteral("Cst") << false;
    // Matching is anchored at both ends: Cust is a prefix of Customers, but with no trailing star
    // the extra letters make it fail.
    QTest::newRow("whole name must match")
        << QStringLiteral("Cust") << QStringLiteral("Customers") << false;
    QTest::newRow("hash is a digit") << QStringLiteral("t#") << QStringLiteral("t7") << true;
    QTest::newRow("hash is not a letter") << QStringLiteral("t#") << QStringLiteral("tx") << false;
    QTest::newRow("list") << QStringLiteral("[CO]rders") << QStringLiteral("Orders") << true;
    QTest::newRow("list misses") << QStringLiteral("[CO]rders") << QStringLiteral("orders")
                                 << false;
    // The ! negates the list. [!o] excludes only a lower-case o, so the capital O of Orders
    // passes, while [!O] in the next row rejects it.
    QTest::newRow("negated list") << QStringLiteral("[!o]rders") << QStringLiteral("Orders")
                                  << true;
    QTest::newRow("negated list misses")
        << QStringLiteral("[!O]rders") << QStringLiteral("Orders") << false;
    QTest::newRow("range") << QStringLiteral("[a-c]*") << QStringLiteral("beta") << true;
    QTest::newRow("range misses") << QStringLiteral("[a-c]*") << QStringLiteral("delta") << false;
    // A dash with nothing after it inside the brackets is taken literally, so [x-] is the list of
    // x and -.
    QTest::newRow("dash at the end is literal")
        << QStringLiteral("a[x-]") << QStringLiteral("a-") << true;
    QTest::newRow("star inside a list is literal")
        << QStringLiteral("a[*]") << QStringLiteral("a*") << true;
    // Taking the first _log would leave _b_log unmatched, so the star has to grow past it and
    // match again at the last _log.
    QTest::newRow("star then literal backtracks")
        << QStringLiteral("*_log") << QStringLiteral("a_log_b_log") << true;
    // The stars take xx, then y, then bbz before the final c; without that final c, as in the next
    // row, no match is found.
    QTest::newRow("several stars")
        << QStringLiteral("*a*b*c") << QStringLiteral("xxaybbzc") << true;
    QTest::newRow("several stars miss")
        << QStringLiteral("*a*b*c") << QStringLiteral("xxaybbz") << false;
    // The dot is an ordinary character here, so *.* needs a real dot in the name; listsEverything,
    // by contrast, treats the text *.* specially.
    QTest::newRow("dot is literal")
        << QStringLiteral("*.*") << QStringLiteral("Customers") << false;
    QTest::newRow("space in a name")
        << QStringLiteral("Order *") << QStringLiteral("Order Details") << true;
    // A lone star matches even the empty name.
    QTest::newRow("star alone") << QStringLiteral("*") << QStringLiteral("") << true;
}

void tst_NamePattern::matches()
{
    QFETCH(QString, pattern);
    QFETCH(QString, name);
    QFETCH(bool, expected);
    const NamePattern p(pattern);
    // Every row here must parse; checking validity first reports a parse failure as such rather
    // than as a wrong match.
    QVERIFY(p.isValid());
    QCOMPARE(p.matches(name), expected);
}

void tst_NamePattern::unreadablePatterns_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::newRow("unclosed list") << QStringLiteral("Cust[");
    // A range whose start comes after its end is refused, not read as empty.
    QTest::newRow("reversed range") << QStringLiteral("[z-a]*");
}

void tst_NamePattern::unreadablePatterns()
{
    QFETCH(QString, pattern);
    const NamePattern p(pattern);
    QVERIFY(!p.isValid());
    // Both names are rejected, even Cust[, which is the very text of the first pattern.
    QVERIFY(!p.matches(QStringLiteral("Cust[")));
    QVERIFY(!p.matches(QStringLiteral("zebra")));
}

void tst_NamePattern::listsEverything_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");
    // After blanks are trimmed, empty text or *.* counts as listing everything; a single star does
    // not, even though as a pattern it matches every name.
    QTest::newRow("star dot star") << QStringLiteral("*.*") << true;
    QTest::newRow("star dot star with blanks") << QStringLiteral("  *.* ") << true;
    QTest::newRow("empty") << QStringLiteral("") << true;
    QTest::newRow("blanks") << QStringLiteral("   ") << true;
    QTest::newRow("star") << QStringLiteral("*") << false;
    QTest::newRow("a pattern") << QStringLiteral("Cust*") << false;
}

void tst_NamePattern::listsEverything()
{
    QFETCH(QString, text);
    QFETCH(bool, expected);
    QCOMPARE(NamePattern::listsEverything(text), expected);
}

// No application object is needed, so the appless main runs the slots directly.
QTEST_APPLESS_MAIN(tst_NamePattern)
#include "tst_namepattern.moc"
