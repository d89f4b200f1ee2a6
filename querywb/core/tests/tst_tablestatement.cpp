/*
 * Checks selectAllStatement, which builds SELECT * FROM for a table name using the driver's quote
 * string. In the rows, a name made of letters, digits and underscores that does not start with a
 * digit stays bare. Any other name is wrapped in the quote, with [ paired with ], and a quote
 * inside the name is doubled. A quote of a single blank leaves every name unquoted.
 */
#include "tablestatement.h"

#include <QTest>

class tst_TableStatement : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void statement_data();
    void statement();
};

void tst_TableStatement::statement_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("quote");
    QTest::addColumn<QString>("expected");

    // Each row gives a name, the driver's identifier quote and the expected statement.
    QTest::newRow("plain name stays bare") << QStringLiteral("Orders") << QStringLiteral("\"")
                                           << QStringLiteral("SELECT * FROM Orders");
    QTest::newRow("underscore and digits stay bare")
        << QStringLiteral("order_2024") << QStringLiteral("\"")
        << QStringLiteral("SELECT * FROM order_2024");
    QTest::newRow("space: driver quote") << QStringLiteral("Order Details") << QStringLiteral("\"")
                                         << QStringLiteral("SELECT * FROM \"Order Details\"");
    QTest::newRow("space: Access brackets")
        << QStringLiteral("Order Details") << QStringLiteral("[")
        << QStringLiteral("SELECT * FROM [Order Details]");
    QTest::newRow("Access plain name stays bare") << QStringLiteral("Orders") << QStringLiteral("[")
                                                  << QStringLiteral("SELECT * FROM Orders");
    // "say "hi"" becomes "say ""hi""": each inner quote is doubled and the whole name is wrapped
    // once.
    QTest::newRow("quote inside the name is doubled")
        << QStringLiteral("say \"hi\"") << QStringLiteral("\"")
        << QStringLiteral("SELECT * FROM \"say \"\"hi\"\"\"");
    QTest::newRow("backtick quote") << QStringLiteral("my-table") << QStringLiteral("`")
                                    << QStringLiteral("SELECT * FROM `my-table`");
    QTest::newRow("leading digit is quoted") << QStringLiteral("2024") << QStringLiteral("\"")
                                             << QStringLiteral("SELECT * FROM \"2024\"");
    QTest::newRow("hyphen is quoted")
        << QStringLiteral("a-b") << QStringLiteral("\"") << QStringLiteral("SELECT * FROM \"a-b\"");
    // A blank quote means the driver quotes nothing, so even a name with a space goes out bare.
    QTest::newRow("driver without quoting")
        << QStringLiteral("Order Details") << QStringLiteral(" ")
        << QStringLiteral("SELECT * FROM Order Details");
}

void tst_TableStatement::statement()
{
    QFETCH(QString, name);
    QFETCH(QString, quote);
    QFETCH(QString, expected);
    QCOMPARE(tavolo::selectAllStatement(name, quote), expected);
}

QTEST_APPLESS_MAIN(tst_TableStatement)
#include "tst_tablestatement.moc"
