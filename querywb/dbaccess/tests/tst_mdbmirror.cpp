#include "connection.h"
#include "field.h"
#include "mdbmirror.h"
#include "recordset.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <cmath>

using namespace DbAccess;

namespace {

// One cell as mdb-export prints it: a quoted text, a bare value, or nothing for NULL.
struct Cell
{
    QString text;
    bool null = false;
};
using Rows = QList<QList<Cell>>;

QString testData()
{
    const QString root = qEnvironmentVariable("KVN_TESTDATA");
    return root.isEmpty() ? QString() : root + QLatin1String("/mdb/");
}

QString jet(const QString &version, const QString &path)
{
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.%1;Persist Security Info=False;"
                          "Data Source=%2")
        .arg(version, path);
}

QByteArray run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QByteArray();
    return process.readAllStandardOutput();
}

// mdb-export's CSV, dates as the mirror writes them and binary data in hex.
Rows mdbExport(const QString &file, const QString &table)
{
    const QString text = QString::fromUtf8(
        run(QStringLiteral("mdb-export"),
            {QStringLiteral("-H"), QStringLiteral("-b"), QStringLiteral("hex"),
             QStringLiteral("-D"), QStringLiteral("%Y-%m-%d %H:%M:%S"), QStringLiteral("-T"),
             QStringLiteral("%Y-%m-%d %H:%M:%S"), file, table}));
    Rows rows;
    QList<Cell> row;
    Cell cell;
    bool quoted = false;
    bool inQuotes = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (inQuotes) {
            if (c == QLatin1Char('"') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"'))
                cell.text += text.at(++i);
            else if (c == QLatin1Char('"'))
                inQuotes = false;
            else
                cell.text += c;
        } else if (c == QLatin1Char('"')) {
            inQuotes = quoted = true;
        } else if (c == QLatin1Char(',') || c == QLatin1Char('\n')) {
            cell.null = !quoted && cell.text.isEmpty();
            row << cell;
            cell = Cell();
            quoted = false;
            if (c == QLatin1Char('\n')) {
                rows << row;
                row.clear();
            }
        } else {
            cell.text += c;
        }
    }
    return rows;
}

QStringList userTables(const QString &file)
{
    QStringList names =
        QString::fromUtf8(run(QStringLiteral("mdb-tables"), {QStringLiteral("-1"), file}))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    names.removeIf([](const QString &n) { return n.startsWith(QLatin1String("MSys")); });
    names.sort();
    return names;
}

QStringList schemaNames(Connection &connection, const QString &type)
{
    QStringList names;
    std::unique_ptr<Recordset> rs =
        connection.OpenSchema(Connection::SchemaTables, {QString(), QString(), QString(), type});
    for (; rs && !rs->Eof(); rs->MoveNext()) {
        const QString name = rs->Fields(QStringLiteral("TABLE_NAME")).Value().toString();
        if (!name.startsWith(QLatin1String("MSys"), Qt::CaseInsensitive))
            names << name;
    }
    names.sort();
    return names;
}

QVariant scalar(Connection &connection, const QString &sql)
{
    std::unique_ptr<Recordset> rs = connection.Execute(sql);
    if (!rs || rs->Eof())
        return QVariant(QStringLiteral("<no row: %1>").arg(connection.lastError().Description()));
    return rs->Fields(0).Value();
}

// The mirror's value in the form mdb-export prints it in, or why it cannot match.
bool sameValue(const QVariant &value, const Cell &expected, QString *why)
{
    if (expected.null || !value.isValid()) {
        *why = QStringLiteral("null in one only");
        return expected.null == !value.isValid();
    }
    QString actual;
    switch (value.typeId()) {
    case QMetaType::Double: {
        const double wanted = expected.text.toDouble();
        const double got = value.toDouble();
        *why = QString::number(got, 'g', 17);
        if (std::fabs(got - wanted) <= 1e-9 * std::max(1.0, std::fabs(wanted)))
            return true;
        // mdb-export prints a single with 8 digits (0.15000001); the mirror keeps the shortest
        // decimal of that single (0.15).
        QString digits = expected.text;
        digits.remove(QLatin1Char('-')).remove(QLatin1Char('.'));
        while (digits.startsWith(QLatin1Char('0')))
            digits.remove(0, 1);
        return digits.size() == 8 && float(got) == float(wanted);
    }
    case QMetaType::QDateTime:
        actual = value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        break;
    case QMetaType::QByteArray:
        actual = QString::fromLatin1(value.toByteArray().toHex().toUpper());
        break;
    case QMetaType::Bool:
        actual = value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        break;
    case QMetaType::QString: {
        // exact decimals come as text
        bool numeric = false;
        const double number = value.toString().toDouble(&numeric);
        if (numeric && expected.text.toDouble() == number)
            return true;
        actual = value.toString();
        break;
    }
    default:
        actual = value.toString();
    }
    *why = actual;
    return actual == expected.text;
}

} // namespace

class tst_MdbMirror : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_cache;
    QString m_data;

    QString file(const QString &name) const { return m_data + name; }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_cache.isValid());
        // The mirrors go to a cache folder of this run's own.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_cache.path()));
        m_data = testData();
        if (m_data.isEmpty() || !QFileInfo::exists(file(QStringLiteral("mdbtestdata/nwind.mdb"))))
            QSKIP("KVN_TESTDATA/mdb is absent: no Access files to test against");
        if (QStandardPaths::findExecutable(QStringLiteral("mdb-export")).isEmpty())
            QSKIP("mdb-export (mdbtools) is not installed: nothing to compare values with");
    }

    void schemaLists_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("provider");
        QTest::addColumn<int>("generation");
        QTest::addColumn<QStringList>("someViews");
        const QStringList jet3Views = {QStringLiteral("Current Product List"),
                                       QStringLiteral("Ten Most Expensive Products")};
        const QStringList jet4Views = {QStringLiteral("Current Product List"),
                                       QStringLiteral("Products by Category")};
        const auto add = [&](const char *row, const char *path, const char *provider,
                             MdbMirror::Generation generation, const QStringList &views) {
            QTest::newRow(row) << QString::fromLatin1(path) << QString::fromLatin1(provider)
                               << int(generation) << views;
        };
        add("jet3 via 3.51", "mdbtestdata/nwind.mdb", "3.51", MdbMirror::Generation::Jet3,
            jet3Views);
        add("jet3 via 4.0", "mdbtestdata/nwind.mdb", "4.0", MdbMirror::Generation::Jet3, jet3Views);
        add("jet4 via 3.51", "northwind-jet4/Northwind.mdb", "3.51", MdbMirror::Generation::Jet4,
            jet4Views);
        add("jet4 via 4.0", "northwind-jet4/Northwind.mdb", "4.0", MdbMirror::Generation::Jet4,
            jet4Views);
        add("empty jet4", "jackcess/emptyJet4.mdb", "4.0", MdbMirror::Generation::Jet4, {});
        const QStringList aceViews = {QStringLiteral("qryComputerHardwareInOwnerOrder")};
        add("ace via 3.51", "mdbtestdata/ASampleDatabase.accdb", "3.51", MdbMirror::Generation::Ace,
            aceViews);
        add("ace via 4.0", "mdbtestdata/ASampleDatabase.accdb", "4.0", MdbMirror::Generation::Ace,
            aceViews);
    }
    void schemaLists()
    {
        QFETCH(QString, path);
        QFETCH(QString, provider);
        QFETCH(int, generation);
        QFETCH(QStringList, someViews);
        const QString source = file(path);
        QCOMPARE(int(MdbMirror::generation(source)), generation);

        Connection connection;
        QVERIFY2(connection.Open(jet(provider, source)),
                 qPrintable(connection.lastError().Description()));
        QCOMPARE(schemaNames(connection, QStringLiteral("TABLE")), userTables(source));
        const QStringList views = schemaNames(connection, QStringLiteral("VIEW"));
        for (const QString &view : someViews)
            QVERIFY2(views.contains(view), qPrintable(view));
        for (const QString &view : views) {
            QVERIFY2(!view.startsWith(QLatin1Char('~')), qPrintable(view));
            // every view that was kept runs
            std::unique_ptr<Recordset> rs =
                connection.Execute(QStringLiteral("SELECT * FROM \"%1\"").arg(view));
            QVERIFY2(rs,
                     qPrintable(view + QLatin1String(": ") + connection.lastError().Description()));
        }
        if (someViews.isEmpty() && path.endsWith(QLatin1String("emptyJet4.mdb")))
            QVERIFY(views.isEmpty());
    }

    // Every row and cell of a table against what mdb-export prints for it.
    void tableContents_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("table");
        const auto add = [](const char *row, const char *path, const char *table) {
            QTest::newRow(row) << QString::fromLatin1(path) << QString::fromUtf8(table);
        };
        add("jet3 name with a space", "mdbtestdata/nwind.mdb", "Order Details");
        add("jet3 non-ASCII name", "mdbtestdata/nwind.mdb", "Umsätze");
        add("jet3 dates memo OLE", "mdbtestdata/nwind.mdb", "Employees");
        add("jet3 money and Yes/No", "mdbtestdata/nwind.mdb", "Products");
        add("jet4 NULL regions and faxes", "northwind-jet4/Northwind.mdb", "Customers");
        add("jet4 dates and money", "northwind-jet4/Northwind.mdb", "Orders");
        add("jet4 OLE pictures", "northwind-jet4/Northwind.mdb", "Categories");
        add("jet3 every basic type", "jackcess/V1997/testV1997.mdb", "Table1");
        add("jet4 every basic type", "jackcess/V2000/testV2000.mdb", "Table1");
        add("ace", "mdbtestdata/ASampleDatabase.accdb", "Asset Items");
    }
    void tableContents()
    {
        QFETCH(QString, path);
        QFETCH(QString, table);
        const QString source = file(path);
        const Rows expected = mdbExport(source, table);
        QVERIFY2(!expected.isEmpty(), "mdb-export gave no rows");

        Connection connection;
        QVERIFY2(connection.Open(jet(QStringLiteral("4.0"), source)),
                 qPrintable(connection.lastError().Description()));
        std::unique_ptr<Recordset> rs =
            connection.Execute(QStringLiteral("SELECT * FROM \"%1\"").arg(table));
        QVERIFY2(rs, qPrintable(connection.lastError().Description()));
        QCOMPARE(rs->fieldCount(), int(expected.first().size()));
        qsizetype row = 0;
        for (; !rs->Eof(); rs->MoveNext(), ++row) {
            QVERIFY2(row < expected.size(), "more rows than mdb-export");
            for (int c = 0; c < rs->fieldCount(); ++c) {
                QString why;
                const Field field = rs->Fields(c);
                QVERIFY2(sameValue(field.Value(), expected[row][c], &why),
                         qPrintable(QStringLiteral("row %1 %2: mirror %3, mdb-export %4")
                                        .arg(row)
                                        .arg(field.Name(), why, expected[row][c].text)));
            }
        }
        QCOMPARE(row, expected.size());
    }

    // Views are compared with what the same question asked of the tables gives.
    void viewsAnswerLikeTheirQueries_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("check");
        QTest::newRow("alias and No")
            << QStringLiteral("northwind-jet4/Northwind.mdb")
            << QStringLiteral("Current Product List")
            << QStringLiteral("SELECT count(*) FROM Products WHERE Discontinued = 0");
        QTest::newRow("TOP and DESC")
            << QStringLiteral("mdbtestdata/nwind.mdb")
            << QStringLiteral("Ten Most Expensive Products") << QStringLiteral("SELECT 10");
        QTest::newRow("double-quoted text")
            << QStringLiteral("mdbtestdata/ASampleDatabase.accdb")
            << QStringLiteral("qryComputerHardwareInOwnerOrder")
            << QStringLiteral("SELECT count(*) FROM \"Asset Items\" "
                              "WHERE \"Asset Category\" = 'Computer Hardware'");
        QTest::newRow("right join and date literals")
            << QStringLiteral("mdbtestdata/nwind.mdb") << QStringLiteral("Quarterly Orders")
            << QStringLiteral("SELECT count(DISTINCT CustomerID) FROM Orders WHERE OrderDate "
                              "BETWEEN '1995-01-01' AND '1995-12-31 00:00:00'");
        QTest::newRow("inner join")
            << QStringLiteral("northwind-jet4/Northwind.mdb")
            << QStringLiteral("Products by Category")
            << QStringLiteral("SELECT count(*) FROM Products WHERE Discontinued = 0");
    }
    void viewsAnswerLikeTheirQueries()
    {
        QFETCH(QString, path);
        QFETCH(QString, view);
        QFETCH(QString, check);
        Connection connection;
        QVERIFY2(connection.Open(jet(QStringLiteral("4.0"), file(path))),
                 qPrintable(connection.lastError().Description()));
        QCOMPARE(scalar(connection, QStringLiteral("SELECT count(*) FROM \"%1\"").arg(view)),
                 scalar(connection, check));
    }

    // Text compares as in Access, without regard to case.
    void textComparesWithoutCase()
    {
        Connection connection;
        QVERIFY2(connection.Open(jet(QStringLiteral("4.0"),
                                     file(QStringLiteral("northwind-jet4/Northwind.mdb")))),
                 qPrintable(connection.lastError().Description()));
        QCOMPARE(
            scalar(connection,
                   QStringLiteral("SELECT count(*) FROM Customers WHERE Country = 'GERMANY'")),
            scalar(connection,
                   QStringLiteral("SELECT count(*) FROM Customers WHERE Country = 'Germany'")));
        QVERIFY(scalar(connection,
                       QStringLiteral("SELECT count(*) FROM Customers WHERE Country = 'germany'"))
                    .toInt() > 0);
    }

    void writesFailReadOnly_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("insert") << QStringLiteral(
            "INSERT INTO Shippers (CompanyName) VALUES ('x')");
        QTest::newRow("delete") << QStringLiteral(
            "DELETE FROM \"Order Details\" WHERE OrderID > 0");
        QTest::newRow("create") << QStringLiteral("CREATE TABLE t (a)");
    }
    void writesFailReadOnly()
    {
        QFETCH(QString, sql);
        const QString source = file(QStringLiteral("mdbtestdata/nwind.mdb"));
        Connection connection;
        QVERIFY2(connection.Open(jet(QStringLiteral("3.51"), source)),
                 qPrintable(connection.lastError().Description()));
        const QVariant before = scalar(connection, QStringLiteral("SELECT count(*) FROM Shippers"));
        QVERIFY(!connection.Execute(sql));
        const DbError error = connection.lastError();
        QCOMPARE(error.kind(), DbError::ReadOnly);
        QVERIFY2(error.Description().contains(QLatin1String("read-only")) &&
                     error.Description().contains(QLatin1String("nwind.mdb")),
                 qPrintable(error.Description()));
        QCOMPARE(scalar(connection, QStringLiteral("SELECT count(*) FROM Shippers")), before);
        // a failed read is told as it is, not as read-only
        QVERIFY(!connection.Execute(QStringLiteral("SELECT * FROM NoSuchTable")));
        QVERIFY(connection.lastError().kind() != DbError::ReadOnly);
    }

    // The mirror is made once, kept while the file is unchanged and made again once it changes;
    // the copy's name has a space and non-ASCII letters.
    void mirrorReusedUntilFileChanges()
    {
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("Bäckerei Daten.mdb"));
        QVERIFY(QFile::copy(file(QStringLiteral("mdbtestdata/nwind.mdb")), copy));
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        const QString mirror = MdbMirror::mirrorPath(copy);
        QVERIFY(mirror.startsWith(m_cache.path() + QLatin1String("/halvera/mdb/")));
        const auto inode = [&mirror] {
            struct stat st = {};
            return ::stat(QFile::encodeName(mirror).constData(), &st) == 0 ? qint64(st.st_ino)
                                                                           : qint64(-1);
        };
        const auto open = [&copy](Connection &connection) {
            return connection.Open(jet(QStringLiteral("4.0"), copy));
        };

        Connection first;
        QVERIFY2(open(first), qPrintable(first.lastError().Description()));
        const qint64 built = inode();
        QVERIFY(built >= 0);
        QCOMPARE(scalar(first, QStringLiteral("SELECT count(*) FROM \"Order Details\"")),
                 QVariant(2155));

        Connection second;
        QVERIFY2(open(second), qPrintable(second.lastError().Description()));
        QCOMPARE(inode(), built);

        QFile touched(copy);
        QVERIFY(touched.open(QIODevice::ReadWrite));
        QVERIFY(touched.setFileTime(QDateTime::currentDateTime().addSecs(60),
                                    QFileDevice::FileModificationTime));
        touched.close();
        Connection third;
        QVERIFY2(open(third), qPrintable(third.lastError().Description()));
        QVERIFY(inode() != built);
        QCOMPARE(scalar(third, QStringLiteral("SELECT count(*) FROM Umsätze")),
                 scalar(first, QStringLiteral("SELECT count(*) FROM Umsätze")));
        // the first connection still reads the mirror it opened
        QCOMPARE(scalar(first, QStringLiteral("SELECT count(*) FROM Shippers")), QVariant(3));
    }

    void keysAnyCaseAndBracedPath()
    {
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("a;b {c}.mdb"));
        QVERIFY(QFile::copy(file(QStringLiteral("jackcess/V1997/testV1997.mdb")), copy));
        QString braced = copy;
        braced.replace(QLatin1String("}"), QLatin1String("}}"));
        Connection connection;
        QVERIFY2(connection.Open(QStringLiteral("provider=MICROSOFT.JET.OLEDB.4.0;persist security "
                                                "info=False;DATA SOURCE={%1}")
                                     .arg(braced)),
                 qPrintable(connection.lastError().Description()));
        QCOMPARE(scalar(connection, QStringLiteral("SELECT count(*) FROM Table1")), QVariant(2));
    }

    void failuresHideTheCredentials()
    {
        QTemporaryDir dir;
        const QString bogus = dir.filePath(QStringLiteral("not access.mdb"));
        QFile out(bogus);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(QByteArray(8192, 'x'));
        out.close();
        Connection connection;
        QVERIFY(!connection.Open(jet(QStringLiteral("4.0"), bogus) +
                                     QLatin1String(";Jet OLEDB:Database Password=hunter2"),
                                 QStringLiteral("admin"), QStringLiteral("s3cret")));
        const DbError error = connection.lastError();
        QCOMPARE(error.kind(), DbError::ConnectFailed);
        QVERIFY2(error.Description().contains(QLatin1String("not access.mdb")),
                 qPrintable(error.Description()));
        for (const char *secret : {"hunter2", "s3cret"})
            QVERIFY(!error.Description().contains(QLatin1String(secret)));

        // with a good file the credentials go to the driver and the open succeeds
        QVERIFY2(connection.Open(
                     jet(QStringLiteral("4.0"), file(QStringLiteral("jackcess/emptyJet4.mdb"))),
                     QStringLiteral("admin"), QStringLiteral("s3cret")),
                 qPrintable(connection.lastError().Description()));
    }
};

QTEST_GUILESS_MAIN(tst_MdbMirror)
#include "tst_mdbmirror.moc"
