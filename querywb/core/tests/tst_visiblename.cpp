/*
 * Data-driven test of visibleName. Each row pairs an input name with the text expected on screen.
 * Plain and right-to-left letters must pass through unchanged, while each direction-changing
 * character must become its <U+XXXX> form.
 */
#include "visiblename.h"

#include <QTest>

using namespace tavolo;

class tst_VisibleName : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void controlsWrittenOut_data();
    void controlsWrittenOut();
};

void tst_VisibleName::controlsWrittenOut_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << QStringLiteral("t") << QStringLiteral("t");
    QTest::newRow("right-to-left text stays")
        << QStringLiteral("\u062C\u062F\u0648\u0644") << QStringLiteral("\u062C\u062F\u0648\u0644");
    QTest::newRow("override") << QStringLiteral("abc\u202Exyz") << QStringLiteral("abc<U+202E>xyz");
    QTest::newRow("every embedding, override and isolate")
        << QStringLiteral("\u202A\u202B\u202C\u202D\u202E\u2066\u2067\u2068\u2069")
        << QStringLiteral("<U+202A><U+202B><U+202C><U+202D><U+202E><U+2066><U+2067><U+2068>"
                          "<U+2069>");
    QTest::newRow("marks") << QStringLiteral("a\u200Eb\u200Fc\u061Cd")
                           << QStringLiteral("a<U+200E>b<U+200F>c<U+061C>d");
    // Each character here sits just outside a replaced range, so it must stay: U+2029 and U+202F
    // flank U+202A to U+202E, U+2065 and U+206A flank U+2066 to U+2069, and U+200D comes before
    // U+200E.
    QTest::newRow("neighbours stay") << QStringLiteral("\u2029\u202F\u2065\u206A\u200D")
                                     << QStringLiteral("\u2029\u202F\u2065\u206A\u200D");
}

void tst_VisibleName::controlsWrittenOut()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QCOMPARE(visibleName(name), shown);
}

// No QApplication is built; visibleName needs only QString.
QTEST_APPLESS_MAIN(tst_VisibleName)
#include "tst_visiblename.moc"
