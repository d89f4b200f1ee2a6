/*
 * Checks completeAt and tableAliases. completeAt takes the text, caret position, keywords, object
 * names, a column lookup and a quote string. It reports how many characters are already typed,
 * which table the caret qualifies, the candidate items and whether that table's columns are still
 * pending. tableAliases lists the alias and table pairs of one statement. The column lookup
 * returns null for tables whose columns are not known.
 */
#include "completion.h"

#include <QTest>

using namespace tavolo;

class tst_Completion : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void completes_data();
    void completes();
    void aliases_data();
    void aliases();
};

void tst_Completion::completes_data()
{
    QTest::addColumn<QString>("text"); // | marks the caret
    QTest::addColumn<int>("typed");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("items"); // joined by spaces; "*" for the keywords and objects
    QTest::newRow("a name being typed") << "SELECT * FROM Ord|" << 3 << ""
                                        << "*";
    // typed is 0 right after the dot. Column names with a blank come back wrapped in the given
    // quote string, as in "Ship Via".
    QTest::newRow("after an alias") << "SELECT o.| FROM Orders o" << 0 << "Orders"
                                    << "OrderID CustomerID \"Ship Via\"";
    // typed is 2 for the Cu before the caret, yet all three columns are still returned, so no
    // filtering by the typed part is expected.
    QTest::newRow("after AS alias, typed part")
        << "SELECT x.Cu| FROM Customers c JOIN Orders AS x ON x.CustomerID = c.ID" << 2 << "Orders"
        << "OrderID CustomerID \"Ship Via\"";
    QTest::newRow("after the table's own name, any case")
        << "SELECT * FROM Orders WHERE orders.|" << 0 << "Orders"
        << "OrderID CustomerID \"Ship Via\"";
    // Only the statement holding the caret is searched for aliases. So c maps to Customers even
    // though the first statement binds it to Orders.
    QTest::newRow("alias of another statement is not used")
        << "SELECT 1 FROM Orders c;\nSELECT c.| FROM Customers c" << 0 << "Customers"
        << "ID Name";
    QTest::newRow("quoted alias") << "SELECT \"my o\".| FROM Orders \"my o\"" << 0 << "Orders"
                                  << "OrderID CustomerID \"Ship Via\"";
    QTest::newRow("columns not read yet") << "SELECT p.| FROM Products p" << 0 << "Products"
                                          << "";
    QTest::newRow("unknown qualifier") << "SELECT z.| FROM Orders" << 0 << "z"
                                       << "";
}

void tst_Completion::completes()
{
    QFETCH(QString, text);
    QFETCH(int, typed);
    QFETCH(QString, table);
    QFETCH(QString, items);
    // The caret index is where | was. Removing that one character leaves the index pointing at the
    // same place in the cleaned text.
    const int caret = int(text.indexOf(u'|'));
    text.remove(caret, 1);
    const QStringList objects{QStringLiteral("Orders"), QStringLiteral("Customers"),
                              QStringLiteral("Products"), QStringLiteral("Order Details")};
    const QStringList orders{QStringLiteral("OrderID"), QStringLiteral("CustomerID"),
                             QStringLiteral("Ship Via")};
    const QStringList customers{QStringLiteral("ID"), QStringLiteral("Name")};
    // Returns a pointer to one of the local lists above, or null. The pointers stay valid because
    // completeAt is called inside this scope.
    const auto columnsOf = [&](const QString &t) -> const QStringList * {
        return t == QLatin1String("Orders")      ? &orders
               : t == QLatin1String("Customers") ? &customers
                                                 : nullptr;
    };
    const Completion c =
        completeAt(text, caret, sqlKeywords(), objects, columnsOf, QStringLiteral("\""));
    QCOMPARE(c.typed, typed);
    QCOMPARE(c.table, table);
    if (items == QLatin1String("*")) {
        QVERIFY(c.items.contains(QLatin1String("SELECT")));
        QVERIFY(c.items.contains(QLatin1String("Orders")));
        QVERIFY(c.items.contains(QLatin1String("\"Order Details\"")));
    } else {
        QCOMPARE(c.items.join(u' '), items);
    }
    // Pending is expected only for Products, the one object with no column list. The unknown
    // qualifier z has no list either, but it is not an object and is not pending.
    QCOMPARE(c.columnsPending, table == QLatin1String("Products"));
}

void tst_Completion::aliases_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("aliases"); // alias=table, joined by spaces
    // A table with no alias maps to itself (c=c), and a schema prefix is dropped (s.d gives d).
    QTest::newRow("list and joins")
        << "SELECT * FROM a x, b AS y LEFT JOIN c ON c.id = x.id JOIN s.d z WHERE 1 = 1"
        << "x=a y=b c=c z=d";
    // The subquery's table is found and the commented-out FROM is ignored. The bracketed name
    // keeps its inner blank, which is why the joined result reads hi=h i.
    QTest::newRow("subquery and comment")
        << "SELECT * FROM (SELECT 1 FROM e) q -- FROM f g\n JOIN [h i] hi ON 1=1"
        << "e=e hi=h i";
    QTest::newRow("update and insert") << "UPDATE t u SET a = 1"
                                       << "u=t";
}

void tst_Completion::aliases()
{
    QFETCH(QString, statement);
    QFETCH(QString, aliases);
    QStringList found;
    // The result is compared as joined text, so the order in which the pairs come back is checked
    // too.
    for (const auto &[alias, table] : tableAliases(statement))
        found << alias + u'=' + table;
    QCOMPARE(found.join(u' '), aliases);
}

QTEST_APPLESS_MAIN(tst_Completion)
#include "tst_completion.moc"
