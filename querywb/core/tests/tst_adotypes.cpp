/*
 * Checks the ADO type helpers. AdoTypeName maps a type number to a display name, or to an empty
 * string when the number is not in its table. isNumericTypeName classifies those names.
 * fieldInfoRow turns a field's name, type, size, precision and attributes into the five texts
 * shown under fieldInfoHeadings. The numeric test builds its rows from AdoTypeName itself, so
 * adding or removing a name changes which rows exist. fieldInfoRow is checked with plain values
 * and with an object offering the field calls, and both must give the same texts.
 */
#include "adotypes.h"

#include <QTest>

using namespace tavolo;

class tst_AdoTypes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void typeNames();
    void numericSet_data();
    void numericSet();
    void fieldInfo_data();
    void fieldInfo();
};

void tst_AdoTypes::typeNames()
{
    // Expected names keyed by number. Both 7 and 133 read Date, so the mapping need not be one to
    // one. Gaps such as 1, 15 or 22 to 71 must give an empty string.
    const QList<QPair<int, const char *>> table = {
        {0, "Empty"},
        {2, "SmallInt"},
        {3, "Integer"},
        {4, "Single"},
        {5, "Double"},
        {6, "Currency"},
        {7, "Date"},
        {8, "BSTR"},
        {9, "IDispatch"},
        {10, "Error"},
        {11, "Boolean"},
        {12, "Variant"},
        {13, "Unknown"},
        {14, "Decimal"},
        {16, "TinyInt"},
        {17, "UnsignedTinyInt"},
        {18, "UnsignedSmallInt"},
        {19, "UnsignedInt"},
        {20, "BigInt"},
        {21, "UnsignedBigInt"},
        {72, "GUID"},
        {128, "Binary"},
        {129, "Char"},
        {130, "WChar"},
        {131, "Numeric"},
        {132, "UserDefined"},
        {133, "Date"},
        {134, "Time"},
        {135, "TimeStamp"},
        {200, "VarChar"},
        {201, "LongVarChar"},
        {202, "VarWChar"},
        {203, "LongVarWChar"},
        {204, "VarBinary"},
        {205, "LongVarBinary"},
    };
    // Every number from -1 to 300: the listed ones have their name, all others none.
    for (int type = -1; type <= 300; ++type) {
        // Stays empty unless the table lists the number, which is how both ends (-1 and 300) and
        // every gap are checked for having no name.
        QString expected;
        for (const auto &entry : table) {
            if (entry.first == type)
                expected = QLatin1String(entry.second);
        }
        // The number goes into the failure message, because a loop over 302 values would otherwise
        // fail with no hint of which one.
        QVERIFY2(AdoTypeName(type) == expected, qPrintable(QString::number(type)));
    }
    QCOMPARE(AdoTypeName(0x2000 | 3), QString()); // array flag: not in the table
}

void tst_AdoTypes::numericSet_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("numeric");

    const QList<int> numeric = {2, 3, 4, 5, 6, 14, 16, 17, 18, 19, 20, 21, 131, 205};
    // Only numbers that AdoTypeName names become rows. 205 is the highest number in the name
    // table, so the loop covers every named type.
    for (int type = 0; type <= 205; ++type) {
        const QString name = AdoTypeName(type);
        if (!name.isEmpty())
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(type).arg(name)))
                << type << numeric.contains(type);
    }
}

void tst_AdoTypes::numericSet()
{
    QFETCH(int, type);
    QFETCH(bool, numeric);
    // Classification goes through the name, not the number, so the row's type is first turned into
    // its text.
    QCOMPARE(isNumericTypeName(AdoTypeName(type)), numeric);
}

void tst_AdoTypes::fieldInfo_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("precision");
    QTest::addColumn<int>("attributes");
    QTest::addColumn<QStringList>("texts");

    // Attributes 0x20 | 0x10 give Si, while 0x10 alone gives No, so the nulls column follows bit
    // 0x20. The last row sets every other bit of the low 16 (0xFFDF) and still expects No.
    QTest::newRow("nullable integer")
        << QStringLiteral("id") << 3 << qint64(4) << 10 << (0x20 | 0x10)
        << QStringList{QStringLiteral("id"), QStringLiteral("Integer"), QStringLiteral("4"),
                       QStringLiteral("10"), QStringLiteral("Si")};
    QTest::newRow("not null text, precision 255")
        << QStringLiteral("Nombre") << 202 << qint64(50) << 255 << 0x10
        << QStringList{QStringLiteral("Nombre"), QStringLiteral("VarWChar"), QStringLiteral("50"),
                       QStringLiteral("255"), QStringLiteral("No")};
    // 2147483648 is one past the largest 32-bit signed value, so the size must reach the Length
    // text as a qint64 without being cut.
    QTest::newRow("long binary over 2 GB, may be null among other bits")
        << QStringLiteral("blob") << 205 << qint64(2147483648) << 255 << (0x80 | 0x20 | 0x04)
        << QStringList{QStringLiteral("blob"), QStringLiteral("LongVarBinary"),
                       QStringLiteral("2147483648"), QStringLiteral("255"), QStringLiteral("Si")};
    // Type 999 has no name, so the Type text is empty while the other columns are still filled.
    QTest::newRow("unknown type has an empty name")
        << QStringLiteral("x") << 999 << qint64(0) << 0 << 0xFFDF
        << QStringList{QStringLiteral("x"), QString(), QStringLiteral("0"), QStringLiteral("0"),
                       QStringLiteral("No")};
}

void tst_AdoTypes::fieldInfo()
{
    QFETCH(QString, name);
    QFETCH(int, type);
    QFETCH(qint64, size);
    QFETCH(int, precision);
    QFETCH(int, attributes);
    QFETCH(QStringList, texts);

    QCOMPARE(fieldInfoRow(name, type, size, precision, attributes).texts(), texts);

    // Any description with the DbAccess::Field calls gives the same item.
    struct Described
    {
        QString n;
        int t;
        qint64 s;
        int p;
        int a;
        // The getters return the fields in the order name, type, size, precision, attributes, as
        // set by aggregate initialisation below. So this call must give the same texts as the
        // plain-value call.
        QString Name() const { return n; }
        int Type() const { return t; }
        qint64 DefinedSize() const { return s; }
        int Precision() const { return p; }
        int Attributes() const { return a; }
    };
    QCOMPARE(fieldInfoRow(Described{name, type, size, precision, attributes}).texts(), texts);

    // The headings are checked here as well because they must line up one for one with the five
    // texts above.
    QCOMPARE(fieldInfoHeadings(),
             (QStringList{QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("Length"),
                          QStringLiteral("Decimals"), QStringLiteral("Nulls ?")}));
}

QTEST_GUILESS_MAIN(tst_AdoTypes)
#include "tst_adotypes.moc"
