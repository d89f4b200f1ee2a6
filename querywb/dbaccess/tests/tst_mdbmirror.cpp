/*
 * Tests the layer that opens Access files through a cached mirror. It compares what the layer
 * returns with the output of the mdbtools programs, and checks how mirrors are built, reused,
 * refused and cleaned up. The helpers at the top run mdb-export and mdb-tables and parse what they
 * print, compare one value with one exported cell, and forge damaged or password-protected copies
 * of the sample files in memory. Each test slot opens a Connection on a sample file or an altered
 * copy, then checks rows, schema names, error kinds and texts, cache files, locks or progress
 * signals. initTestCase runs first: it points the cache at a folder of this run and skips
 * everything when the samples or mdb-export are missing.
 */
#include "connection.h"
#include "dberror.h"
#include "field.h"
#include "jetheader.h"
#include "mdbmirror.h"
#include "recordset.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include "kvnsmallfs.h"

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

using namespace DbAccess;

namespace {

// One cell as mdb-export prints it: a quoted text, a bare value, or nothing for NULL.
struct Cell
{
    QString text;
    // True only for an unquoted empty cell; a quoted empty text stays an empty, non-NULL text.
    bool null = false;
};
using Rows = QList<QList<Cell>>;

// Folder of the sample Access files: KVN_TESTDATA with "/mdb/" added. When the variable is unset
// this is an empty string, which makes initTestCase skip the whole suite.
QString testData()
{
    const QString root = qEnvironmentVariable("KVN_TESTDATA");
    return root.isEmpty() ? QString() : root + QLatin1String("/mdb/");
}

// Connection string for one provider version, e.g. "4.0" gives Provider=Microsoft.Jet.OLEDB.4.0.
// The path goes in as it is, without braces.
QString jet(const QString &version, const QString &path)
{
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.%1;Persist Security Info=False;"
                          "Data Source=%2")
        .arg(version, path);
}

// Standard output of a program, or an empty array when it does not finish within 60 seconds or
// exits non-zero. Callers then get no rows or no names, which the tests report as "mdb-export gave
// no rows" or as a mismatch.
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
    // -H leaves out the header row and -b hex prints binary columns as hex. -D and -T give dates
    // and date-times the same pattern that sameValue formats the mirror's dates with.
    const QString text = QString::fromUtf8(
        run(QStringLiteral("mdb-export"),
            {QStringLiteral("-H"), QStringLiteral("-b"), QStringLiteral("hex"),
             QStringLiteral("-D"), QStringLiteral("%Y-%m-%d %H:%M:%S"), QStringLiteral("-T"),
             QStringLiteral("%Y-%m-%d %H:%M:%S"), file, table}));
    Rows rows;
    QList<Cell> row;
    Cell cell;
    // quoted records whether the current cell had quotes at all, so an empty quoted cell stays
    // text while an empty bare cell becomes NULL. inQuotes says whether the parser is between
    // those quotes.
    bool quoted = false;
    bool inQuotes = false;
    // A small CSV state machine, worked on the line "a""b",,3 followed by a newline. The first
    // cell is quoted and gives a"b. The second is empty and unquoted, so it is NULL. The third is
    // the bare 3. The newline closes both the cell and the row.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (inQuotes) {
            // Inside quotes a doubled quote stands for one quote character; the index steps over
            // the second one.
            if (c == QLatin1Char('"') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"'))
                cell.text += text.at(++i);
            else if (c == QLatin1Char('"'))
                inQuotes = false;
            else
                cell.text += c;
        } else if (c == QLatin1Char('"')) {
            // An opening quote marks the cell as quoted, so an empty quoted text is never taken
            // for NULL.
            inQuotes = quoted = true;
        } else if (c == QLatin1Char(',') || c == QLatin1Char('\n')) {
            // A comma or newline outside quotes ends the cell; quoted is reset for the next one.
            cell.null = !quoted && cell.text.isEmpty();
            row << cell;
            cell = Cell();
            quoted = false;
            // A row is added when its newline is read. Commas and newlines inside quotes stay part
            // of the text, because the inQuotes branch takes them first.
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

// Names of the user tables, as mdb-tables -1 lists them one per line. System tables starting with
// MSys are dropped and the rest sorted, so the result can be compared list to list with
// schemaNames.
QStringList userTables(const QString &file)
{
    QStringList names =
        QString::fromUtf8(run(QStringLiteral("mdb-tables"), {QStringLiteral("-1"), file}))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    names.removeIf([](const QString &n) { return n.startsWith(QLatin1String("MSys")); });
    names.sort();
    return names;
}

// Names of one TABLE_TYPE from the schema rowset. The restriction list leaves catalog, schema and
// name open and puts the type in its fourth slot. A null recordset gives an empty list. Names
// starting with MSys in any case are dropped, and the rest sorted.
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

// First column of the first row of a query. When there is no recordset or no row, it returns a
// text naming the connection's last error instead. That way a QCOMPARE between two scalars prints
// the reason rather than two empty values.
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
    // When either side is NULL, the result is true only if both are. why is set first, so a
    // mismatch reads "null in one only".
    if (expected.null || !value.isValid()) {
        *why = QStringLiteral("null in one only");
        return expected.null == !value.isValid();
    }
    QString actual;
    switch (value.typeId()) {
    // Doubles match within 1e-9 relative to the expected value, or 1e-9 absolute when that value
    // is below 1 in size.
    case QMetaType::Double: {
        const double wanted = expected.text.toDouble();
        const double got = value.toDouble();
        *why = QString::number(got, 'g', 17);
        if (std::fabs(got - wanted) <= 1e-9 * std::max(1.0, std::fabs(wanted)))
            return true;
        // mdb-export prints a single with 8 digits (0.15000001); the mirror keeps the shortest
        // decimal of that single (0.15).
        QString digits = expected.text;
        // Worked example: 0.15000001 becomes 015000001 and then 15000001, eight significant
        // digits. The mirror's 0.15 differs by 1e-8, beyond the tolerance above, but both round to
        // the same float, so the cell matches. Other digit counts keep the mismatch.
        digits.remove(QLatin1Char('-')).remove(QLatin1Char('.'));
        while (digits.startsWith(QLatin1Char('0')))
            digits.remove(0, 1);
        return digits.size() == 8 && float(got) == float(wanted);
    }
    case QMetaType::QDateTime:
        // Formatted with the same pattern that was given to mdb-export through -D and -T.
        actual = value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        break;
    case QMetaType::QByteArray:
        // Upper-case hex, to compare with the hex text that mdb-export -b hex prints.
        actual = QString::fromLatin1(value.toByteArray().toHex().toUpper());
        break;
    case QMetaType::Bool:
        // Yes/No values compare as the texts 1 and 0.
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
        // Other types, integers among them, compare by their toString text.
        actual = value.toString();
    }
    *why = actual;
    return actual == expected.text;
}

// Whole file, or an empty array when it cannot be opened.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only when the file opens for writing and every byte is written.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A database password written into a file that has none. The header keeps the password XOR-ed
// with a key stream (and, from Jet 4 on, with a mask made from the creation date), so that an
// empty password reads back as zeros: XOR-ing the password's bytes into the stored ones gives
// what Access writes. Tests check first that the file's own password reads back empty.
QByteArray withDatabasePassword(QByteArray file, const QString &password)
{
    // Password bytes in the header's encoding. Jet 3 takes Latin-1. Later versions take two bytes
    // a character, low byte first, e.g. ä (U+00E4) gives E4 00.
    QByteArray bytes;
    if (file.at(0x14) == 0) { // Jet 3: one byte a character
        bytes = password.toLatin1();
    } else {
        for (const QChar c : password) {
            bytes.append(char(c.unicode() & 0xff));
            bytes.append(char(c.unicode() >> 8));
        }
    }
    // Byte i of the password is XOR-ed into header byte 0x42 + i. A 20-character Jet 4 password
    // gives 40 bytes, reaching from 0x42 to 0x69.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        file[0x42 + i] = char(file.at(0x42 + i) ^ bytes.at(i));
    return file;
}

// Every part of every long value (memo, OLE, and the tables' own properties) made to name itself
// as the next part: libmdb then follows the chain for ever, gathering memory as it goes.
QByteArray withLoopingValueChains(QByteArray file)
{
    // The same header byte as in withDatabasePassword picks the page size and the place where a
    // page keeps its row count.
    const bool jet3 = file.at(0x14) == 0;
    const qsizetype pageSize = jet3 ? 2048 : 4096;
    const qsizetype rowCountAt = jet3 ? 0x08 : 0x0c;
    // Walks every whole page after page 0; a final part page is left alone.
    for (qsizetype page = 1; (page + 1) * pageSize <= file.size(); ++page) {
        uchar *start = reinterpret_cast<uchar *>(file.data()) + page * pageSize;
        // Only pages whose first byte is 1 and whose bytes 4 to 7 read LVAL are changed.
        if (start[0] != 1 || QByteArray(reinterpret_cast<const char *>(start) + 4, 4) != "LVAL")
            continue;
        const int rows = qFromLittleEndian<quint16>(start + rowCountAt);
        // The row offsets follow the row count, two bytes each. The bound keeps every offset read
        // inside the page, even when the stored count is too large.
        for (int row = 0; row < rows && rowCountAt + 4 + 2 * row < pageSize; ++row) {
            // The low 13 bits give where the row starts in the page.
            const int offset =
                qFromLittleEndian<quint16>(start + rowCountAt + 2 + 2 * row) & 0x1fff;
            // The row's first four bytes become page << 8 | row, little-endian. On page 5, row 2
            // this writes 0x502, which names that same row, so the chain never ends. An offset of
            // 0, or one too near the page end for four bytes, is skipped.
            if (offset > 0 && offset + 4 <= pageSize)
                qToLittleEndian<quint32>(quint32(page << 8 | row), start + offset);
        }
    }
    return file;
}

// Whether another open file holds a lock (flock) on path; false too when there is no such file.
bool lockedByAnother(const QString &path)
{
    // A fresh descriptor of its own, so the lock test below conflicts with any lock held through
    // another open of the file, the caller's own included.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Only EWOULDBLOCK counts as held by someone else; any other failure reads as not locked. When
    // the lock is got, closing the descriptor gives it back.
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return locked;
}

// A process that locks path as a mirror build does and is then killed with SIGKILL, as a
// workbench killed while copying: the file stays, with nobody holding it. False when that fails.
bool leaveFileOfKilledWriter(const QString &path)
{
    // Encoded before fork, so the child calls no Qt code.
    const QByteArray name = QFile::encodeName(path);
    // The child reports over this pipe whether it holds the lock. The parent therefore checks only
    // after the lock is in place.
    int ready[2];
    if (::pipe(ready) != 0)
        return false;
    const pid_t child = ::fork();
    if (child == 0) { // async-signal-safe calls only
        // Creates the file when needed with owner-only rights, takes a blocking exclusive lock and
        // writes six bytes into it.
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        const bool held = fd >= 0 && ::flock(fd, LOCK_EX) == 0 && ::write(fd, "SQLite", 6) == 6;
        // 'y' only when open, lock and write all worked.
        const char answer = held ? 'y' : 'n';
        (void)!::write(ready[1], &answer, 1);
        // Holds the lock until the parent's SIGKILL ends the process.
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    // Stays 'n' when nothing is read, including when fork failed and the read is skipped.
    char answer = 'n';
    const bool told = child > 0 && ::read(ready[0], &answer, 1) == 1;
    ::close(ready[0]);
    if (child <= 0)
        return false;
    // Checked while the child is alive: from this process too, the file must look locked by
    // another holder.
    const bool lockedMeanwhile = told && answer == 'y' && lockedByAnother(path);
    ::kill(child, SIGKILL);
    // Reaping the child makes sure it is gone, and its lock released, before returning. Success
    // also needs death by a signal and the file still on disk.
    int status = 0;
    ::waitpid(child, &status, 0);
    return lockedMeanwhile && WIFSIGNALED(status) && QFileInfo::exists(path);
}

// Names of the *.partial files in a folder, hidden ones included, sorted by name. A missing folder
// gives an empty list.
QStringList partials(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.partial")}, QDir::Files | QDir::Hidden,
                                  QDir::Name);
}

} // namespace

// The test slots. Each opens its own Connection. Tests that need an altered file build it in a
// QTemporaryDir, so the test code only reads the sample files.
class tst_MdbMirror : public QObject
{
    Q_OBJECT

private:
    // Cache root for every mirror of this run, removed together with the test object.
    // XDG_CACHE_HOME points here from initTestCase on.
    QTemporaryDir m_cache;
    // Sample folder ending in a slash, as testData gives it.
    QString m_data;

    QString file(const QString &name) const { return m_data + name; }

private Q_SLOTS:
    void initTestCase()
    {
        // A QSKIP in initTestCase skips every test of the class.
        QVERIFY(m_cache.isValid());
        // The mirrors go to a cache folder of this run's own.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_cache.path()));
        m_data = testData();
        if (m_data.isEmpty() || !QFileInfo::exists(file(QStringLiteral("mdbtestdata/nwind.mdb"))))
            QSKIP("KVN_TESTDATA/mdb is absent: no Access files to test against");
        if (QStandardPaths::findExecutable(QStringLiteral("mdb-export")).isEmpty())
            QSKIP("mdb-export (mdbtools) is not installed: nothing to compare values with");
    }

    // Each row gives a sample path, the provider version used in the string, the generation that
    // MdbMirror::generation must find, and views that must be listed. Every non-empty file is
    // opened through both 3.51 and 4.0.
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
    // Checks that the generation is detected and that the TABLE list equals mdb-tables' user
    // tables. It also checks that the expected views are listed, that none starts with ~, and that
    // every listed view can be queried.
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
        // Only the empty Jet 4 file must list no views at all.
        if (someViews.isEmpty() && path.endsWith(QLatin1String("emptyJet4.mdb")))
            QVERIFY(views.isEmpty());
    }

    // Every row and cell of a table against what mdb-export prints for it.
    void tableContents_data()
    {
        // Rows cover names with spaces and non-ASCII letters, dates, memo and OLE data, money,
        // Yes/No, NULLs, and a table of every basic type in each generation.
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
    // The field count comes from mdb-export's first row, so each table needs at least one row.
    // Cells compare by position, row by row, in the order both sides give them.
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
        // Rows are counted while reading. More rows than exported fails inside the loop; fewer
        // fails at the final count.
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
        // check is a query on the underlying tables whose single value must equal the view's row
        // count. For the TOP 10 view, the check is simply the constant 10.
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
    // Both sides go through scalar, so an error on either side shows as its text in the
    // comparison.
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
        // Upper case and mixed case must give the same count, and lower case a non-zero one. This
        // keeps the test from passing when every comparison matches nothing.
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

    // One statement of each kind that would write: insert, delete and create.
    void writesFailReadOnly_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("insert") << QStringLiteral(
            "INSERT INTO Shippers (CompanyName) VALUES ('x')");
        QTest::newRow("delete") << QStringLiteral(
            "DELETE FROM \"Order Details\" WHERE OrderID > 0");
        QTest::newRow("create") << QStringLiteral("CREATE TABLE t (a)");
    }
    // Opens through the 3.51 provider and sends one writing statement. It expects no recordset, a
    // ReadOnly error naming the file and saying read-only, and an unchanged Shippers count. A
    // query on a missing table must then fail with some other error kind.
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
        // Made writable by the owner, so the later ReadWrite open that moves the modification time
        // succeeds.
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        const QString mirror = MdbMirror::mirrorPath(copy);
        // The mirror lives under the cache root that initTestCase set.
        QVERIFY(mirror.startsWith(m_cache.path() + QLatin1String("/halvera/mdb/")));
        // The mirror's inode, or -1 when there is none. An equal inode after a later Open means
        // the mirror was not built again; a different one means it was replaced.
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
        // 2155 is the row count of Order Details in this sample.
        QCOMPARE(scalar(first, QStringLiteral("SELECT count(*) FROM \"Order Details\"")),
                 QVariant(2155));

        Connection second;
        QVERIFY2(open(second), qPrintable(second.lastError().Description()));
        QCOMPARE(inode(), built);

        QFile touched(copy);
        QVERIFY(touched.open(QIODevice::ReadWrite));
        // A modification time a minute ahead counts as a change of the file, although its bytes
        // stay the same.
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

    // A copy whose workbench was killed leaves its partial file behind; the next build removes
    // it, and any other partial nobody holds, while one that a build still writes stays. The
    // build's own partial is locked while it is written.
    void leftoverPartialsRemoved()
    {
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("leftovers.mdb"));
        QVERIFY(QFile::copy(file(QStringLiteral("jackcess/V2000/testV2000.mdb")), copy));
        const QString mirror = MdbMirror::mirrorPath(copy);
        const QString folder = QFileInfo(mirror).absolutePath();
        // The cache folder is made beforehand, so leftover partials can be placed in it before any
        // build.
        QVERIFY(QDir().mkpath(folder));

        const QString killed = folder + QLatin1String("/k1lL3d.partial");
        // A partial whose writer died while holding its lock.
        QVERIFY(leaveFileOfKilledWriter(killed));
        const QString unlocked = folder + QLatin1String("/Unl0ck.partial");
        // A partial that was never locked.
        QVERIFY(writeFile(unlocked, QByteArray("SQLite format 3")));
        // another build, still running: its partial is locked by a file of its own
        const QString live = folder + QLatin1String("/L1veWr.partial");
        QFile writing(live);
        QVERIFY(writing.open(QIODevice::WriteOnly));
        // Non-blocking, so the test fails at once if the lock cannot be had.
        QVERIFY(::flock(writing.handle(), LOCK_EX | LOCK_NB) == 0);
        // a name not made by the builds
        const QString foreign = folder + QLatin1String("/notes of mine.partial");
        QVERIFY(writeFile(foreign, QByteArray("mine")));
        // whatever happens, the folder the other tests share is left without partials
        const auto tidy = qScopeGuard([&] {
            for (const QString &path : {killed, unlocked, live, foreign})
                QFile::remove(path);
        });

        QStringList whileBuilding;
        bool ownLocked = true;
        DbError error;
        // The progress callback runs during the build. At its first call it records the partials
        // present. At every call it checks that each partial other than live and foreign is locked
        // through another open file.
        const QString built = MdbMirror::mirrorFor(copy, QString(), &error, [&](int) {
            const QStringList now = partials(folder);
            if (whileBuilding.isEmpty())
                whileBuilding = now;
            for (const QString &name : now) {
                if (name != QFileInfo(live).fileName() && name != QFileInfo(foreign).fileName())
                    ownLocked = ownLocked && lockedByAnother(folder + QLatin1Char('/') + name);
            }
        });
        QVERIFY2(built == mirror, qPrintable(error.Description()));
        // while it was built: the leftovers gone, the live one and its own partial there
        QCOMPARE(whileBuilding.size(), 3);
        QVERIFY(whileBuilding.contains(QFileInfo(live).fileName()));
        QVERIFY(whileBuilding.contains(QFileInfo(foreign).fileName()));
        QVERIFY(ownLocked);
        // After the build, its own partial is gone too, and the two it must not touch remain, in
        // name order.
        QCOMPARE(partials(folder),
                 QStringList({QFileInfo(live).fileName(), QFileInfo(foreign).fileName()}));
    }

    // A cache folder on a full disk: the build fails, says why with the system's reason, and
    // leaves nothing behind.
    void fullDiskFailsAndLeavesNothing()
    {
        // KVN_REQUIRE_SMALL_FS declares fs, which is used below for its path, fill and release.
        KVN_REQUIRE_SMALL_FS(fs);
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("testV2000.mdb"));
        QVERIFY(QFile::copy(file(QStringLiteral("jackcess/V2000/testV2000.mdb")), copy));
        const QByteArray cacheBefore = qgetenv("XDG_CACHE_HOME");
        // The cache location is set back when the slot leaves by any path.
        const auto restore =
            qScopeGuard([&cacheBefore] { qputenv("XDG_CACHE_HOME", cacheBefore); });
        qputenv("XDG_CACHE_HOME", QFile::encodeName(fs.path(QStringLiteral("cache"))));
        const QString mirror = MdbMirror::mirrorPath(copy);
        // The mirror path follows XDG_CACHE_HOME, so it lies on the small filesystem.
        QVERIFY(mirror.startsWith(fs.path()));
        const QString folder = QFileInfo(mirror).absolutePath();
        // The folder is made before filling, so only the build's own writes meet the full disk.
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(fs.fill());

        Connection connection;
        QVERIFY(!connection.Open(jet(QStringLiteral("4.0"), copy)));
        const DbError error = connection.lastError();
        QCOMPARE(error.kind(), DbError::ConnectFailed);
        // The message starts with the quoted source path and "cannot be opened:", then carries the
        // system's text for the failed write.
        QVERIFY2(error.Description().startsWith(QLatin1Char('\'') + copy +
                                                QLatin1String("' cannot be opened: ")) &&
                     error.Description().contains(QLatin1String("No space left on device")),
                 qPrintable(error.Description()));
        QVERIFY(!QFileInfo::exists(mirror));
        QCOMPARE(partials(folder), QStringList());

        // room again: the same build works
        fs.release();
        // The same Connection object opens after its failed Open, and the mirror then exists.
        QVERIFY2(connection.Open(jet(QStringLiteral("4.0"), copy)),
                 qPrintable(connection.lastError().Description()));
        QVERIFY(QFileInfo::exists(mirror));
        connection.Close();
    }

    void keysAnyCaseAndBracedPath()
    {
        QTemporaryDir dir;
        // The name holds a semicolon, a space and braces. A semicolon would end the value unless
        // the value is braced, and inside braces a closing brace is doubled. For example,
        // <dir>/a;b {c}.mdb goes in as {<dir>/a;b {c}}.mdb}.
        const QString copy = dir.filePath(QStringLiteral("a;b {c}.mdb"));
        QVERIFY(QFile::copy(file(QStringLiteral("jackcess/V1997/testV1997.mdb")), copy));
        QString braced = copy;
        braced.replace(QLatin1String("}"), QLatin1String("}}"));
        Connection connection;
        // Keys are written in other cases than usual, to show that key names match regardless of
        // case.
        QVERIFY2(connection.Open(QStringLiteral("provider=MICROSOFT.JET.OLEDB.4.0;persist security "
                                                "info=False;DATA SOURCE={%1}")
                                     .arg(braced)),
                 qPrintable(connection.lastError().Description()));
        // This sample's Table1 has two rows.
        QCOMPARE(scalar(connection, QStringLiteral("SELECT count(*) FROM Table1")), QVariant(2));
    }

    // The decoder reads an empty password from the shared files as they are, and reads back the
    // password written into a copy of each.
    void databasePasswordReadBack_data()
    {
        // Passwords cover Jet 3's Latin-1, Jet 4's two bytes a character with non-ASCII letters
        // and the full 20 characters, a single character, and an ACE file.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("password");
        const auto add = [](const char *row, const char *path, const QString &password) {
            QTest::newRow(row) << QString::fromLatin1(path) << password;
        };
        add("jet3", "mdbtestdata/nwind.mdb", QStringLiteral("Kennwort97"));
        add("jet4, non-ASCII, all 20 characters", "northwind-jet4/Northwind.mdb",
            QStringLiteral("Pässwörter-Zwanzig!!"));
        add("jet4, one character", "jackcess/emptyJet4.mdb", QStringLiteral("x"));
        add("ace", "mdbtestdata/ASampleDatabase.accdb", QStringLiteral("Ace 2007"));
    }
    // The unaltered file must parse with no password, and the forged copy must give back exactly
    // the password written into it.
    void databasePasswordReadBack()
    {
        QFETCH(QString, path);
        QFETCH(QString, password);
        const QByteArray plain = contents(file(path));
        JetHeader header;
        QVERIFY(header.parse(plain));
        QVERIFY(!header.hasPassword());
        QCOMPARE(header.password(), QString());

        QVERIFY(header.parse(withDatabasePassword(plain, password)));
        QVERIFY(header.hasPassword());
        QCOMPARE(header.password(), password);
    }

    // A file with a database password opens with that password only, given in any of the ways
    // the layer takes it; a refusal names the file and shows no password.
    void databasePassword_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("extraKeys");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        // Otherwise a fragment the refusal message must contain.
        QTest::addColumn<QString>("refusal"); // empty when the file opens
        const QString jet4 = QStringLiteral("jackcess/V2000/testV2000.mdb");
        const QString jet3 = QStringLiteral("jackcess/V1997/testV1997.mdb");
        // The password holds a semicolon, a closing brace and a non-ASCII letter. In a connection
        // string it goes in braces with the brace doubled: {Tür;zu}}}.
        const QString right = QStringLiteral("Tür;zu}");
        const QString none;
        const QString refusedNone = QStringLiteral("none was given");
        const QString refusedWrong = QStringLiteral("not its database password");
        const auto add = [](const char *row, const QString &path, const QString &keys,
                            const QString &user, const QString &password, const QString &refusal) {
            QTest::newRow(row) << path << keys << user << password << refusal;
        };
        add("jet4 right one with a user name", jet4, none, QStringLiteral("Admin"), right, none);
        add("jet4 right one without a user name", jet4, none, none, right, none);
        add("jet4 right one as Jet OLEDB:Database Password", jet4,
            QStringLiteral(";Jet OLEDB:Database Password={Tür;zu}}}"), none, none, none);
        add("jet4 right one as PWD", jet4, QStringLiteral(";PWD={Tür;zu}}}"), none, none, none);
        // Open's password is wrong here, but the key in the string is right and the open must
        // succeed. So the string's key is taken before Open's argument.
        add("jet4 the string's key before Open's password", jet4,
            QStringLiteral(";Jet OLEDB:Database Password={Tür;zu}}}"), QStringLiteral("Admin"),
            QStringLiteral("wrong"), none);
        add("jet4 none", jet4, none, QStringLiteral("Admin"), none, refusedNone);
        add("jet4 wrong one", jet4, none, QStringLiteral("Admin"), QStringLiteral("wrong"),
            refusedWrong);
        // Differs only in case and is refused, so the password compares case by case.
        add("jet4 right one in other case", jet4, none, QStringLiteral("Admin"),
            QStringLiteral("TÜR;ZU}"), refusedWrong);
        // Only a prefix of the right password.
        add("jet4 wrong one as PWD", jet4, QStringLiteral(";PWD=Tür"), none, none, refusedWrong);
        add("jet3 right one", jet3, none, QStringLiteral("Admin"), QStringLiteral("Kennwort97"),
            none);
        add("jet3 none", jet3, none, none, none, refusedNone);
        add("jet3 wrong one", jet3, none, QStringLiteral("Admin"), QStringLiteral("kennwort97"),
            refusedWrong);
    }
    void databasePassword()
    {
        QFETCH(QString, path);
        QFETCH(QString, extraKeys);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, refusal);
        // The file the row names decides which password is written into the copy.
        const bool jet3 = path.contains(QLatin1String("1997"));
        const QString secret = jet3 ? QStringLiteral("Kennwort97") : QStringLiteral("Tür;zu}");
        QTemporaryDir dir;
        const QString copy = dir.filePath(jet3 ? QStringLiteral("jet3_database_password.mdb")
                                               : QStringLiteral("jet4_database_password.mdb"));
        QVERIFY(writeFile(copy, withDatabasePassword(contents(file(path)), secret)));

        Connection connection;
        const bool opened =
            connection.Open(jet(QStringLiteral("4.0"), copy) + extraKeys, user, password);
        const DbError error = connection.lastError();
        if (refusal.isEmpty()) {
            QVERIFY2(opened, qPrintable(error.Description()));
            QCOMPARE(scalar(connection, QStringLiteral("SELECT count(*) FROM Table1")),
                     QVariant(2));
            return;
        }
        QVERIFY(!opened);
        QCOMPARE(error.kind(), DbError::ConnectFailed);
        // 28000 is the standard SQLSTATE for an invalid authorization.
        QCOMPARE(error.SQLState(), QStringLiteral("28000"));
        QVERIFY2(error.Description().contains(copy) && error.Description().contains(refusal),
                 qPrintable(error.Description()));
        // Neither the real password, the one given, nor the prefix Tür may appear in the message.
        // Empty ones are skipped, since every text contains an empty string.
        for (const QString &shown : {secret, password, QStringLiteral("Tür")}) {
            if (!shown.isEmpty())
                QVERIFY2(!error.Description().contains(shown), qPrintable(shown));
        }
        // refused before any copy of the data was made
        QVERIFY(!QFileInfo::exists(MdbMirror::mirrorPath(copy)));
    }

    // Once made, the mirror of a protected file is no way round its password; it holds no trace
    // of the password and only its owner can read it.
    void protectedMirrorStillAsksForPassword()
    {
        const QString secret = QStringLiteral("Geheim-42");
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("jet4_database_password.mdb"));
        QVERIFY(
            writeFile(copy, withDatabasePassword(
                                contents(file(QStringLiteral("jackcess/emptyJet4.mdb"))), secret)));
        const QString connectionString = jet(QStringLiteral("4.0"), copy);
        Connection first;
        QVERIFY2(first.Open(connectionString, QStringLiteral("Admin"), secret),
                 qPrintable(first.lastError().Description()));
        const QString mirror = MdbMirror::mirrorPath(copy);
        // Its modification time at the first build. If it is equal after the later opens, neither
        // the refused nor the accepted open built the mirror again.
        const QDateTime built = QFileInfo(mirror).lastModified();
        QVERIFY(built.isValid());

        Connection without;
        // Without a password the open is refused, even though a mirror now exists.
        QVERIFY(!without.Open(connectionString));
        QCOMPARE(without.lastError().SQLState(), QStringLiteral("28000"));
        Connection again;
        QVERIFY2(again.Open(connectionString, QStringLiteral("Admin"), secret),
                 qPrintable(again.lastError().Description()));
        QCOMPARE(QFileInfo(mirror).lastModified(), built);

        const QByteArray stored = contents(mirror);
        QVERIFY(!stored.isEmpty());
        // Neither the UTF-8 nor the host-order UTF-16 bytes of the password may occur in the
        // mirror, and the password may not occur in its path.
        QVERIFY(!stored.contains(secret.toUtf8()));
        QVERIFY(!stored.contains(
            QByteArray(reinterpret_cast<const char *>(secret.utf16()), secret.size() * 2)));
        QVERIFY(!mirror.contains(secret));
        const auto mode = [](const QString &path) {
            struct stat st = {};
            return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777)
                                                                         : -1;
        };
        // Owner-only rights on the mirror file and on the folder that holds it.
        QCOMPARE(mode(mirror), 0600);
        QCOMPARE(mode(QFileInfo(mirror).absolutePath()), 0700);
    }

    // Damaged and cut files fail, naming the file, within the time limit; no table of one that
    // libmdb only half read is ever shown, and nothing is left in the cache.
    void damagedFileFails_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("keep");        // bytes kept of the file; -1 all
        QTest::addColumn<qint64>("overwriteAt"); // 64 KB of garbage from here; -1 none
        QTest::addColumn<bool>("loopingChains");
        QTest::addColumn<QString>("reason");
        const QString jet3 = QStringLiteral("mdbtestdata/nwind.mdb");
        const QString jet4 = QStringLiteral("northwind-jet4/Northwind.mdb");
        // 1000 bytes lies inside the first page of 4096.
        QTest::newRow("jet4 cut inside its first page")
            << jet4 << qint64(1000) << qint64(-1) << false
            << QStringLiteral("it is cut short: it ends 1000 bytes into a page of 4096");
        // 1500000 = 366 × 4096 + 864, hence the 864 in the expected reason.
        QTest::newRow("jet4 cut part way through a page")
            << jet4 << qint64(1500000) << qint64(-1) << false
            << QStringLiteral("it is cut short: it ends 864 bytes into a page of 4096");
        // Cut on a page boundary, so the size alone shows no fault and only the contents can.
        QTest::newRow("jet4 cut after 400 whole pages")
            << jet4 << qint64(400 * 4096) << qint64(-1) << false
            << QStringLiteral("the file is damaged or cut short");
        QTest::newRow("jet3 cut after 700 whole pages")
            << jet3 << qint64(700 * 2048) << qint64(-1) << false
            << QStringLiteral("the file is damaged or cut short");
        // 64 KB from offset 1000000 on are overwritten; the expected reason names the table
        // Orders.
        QTest::newRow("jet3 pages of a table overwritten")
            << jet3 << qint64(-1) << qint64(1000000) << false
            << QStringLiteral("the table \"Orders\" cannot be read whole");
        // libmdb loops gathering memory: stopped for its memory or, where it gathers slowly
        // (under the sanitizers), for the time without progress
        QTest::newRow("jet4 long values whose chains loop")
            << jet4 << qint64(-1) << qint64(-1) << true
            << QStringLiteral("so the file is probably damaged");
    }
    // Builds the damaged copy in memory from the sample: first cut, then overwritten, then given
    // looping chains, as the row asks. It opens the copy under a short time limit.
    void damagedFileFails()
    {
        QFETCH(QString, path);
        QFETCH(qint64, keep);
        QFETCH(qint64, overwriteAt);
        QFETCH(bool, loopingChains);
        QFETCH(QString, reason);
        QByteArray bytes = contents(file(path));
        if (keep >= 0)
            bytes.truncate(keep);
        // Writes 65536 bytes of a pattern that changes with position, each value from 0 to 250,
        // starting at overwriteAt.
        for (qint64 i = 0; overwriteAt >= 0 && i < 65536; ++i)
            bytes[overwriteAt + i] = char((i * 7919 + 13) % 251);
        if (loopingChains)
            bytes = withLoopingValueChains(bytes);
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("damaged.mdb"));
        QVERIFY(writeFile(copy, bytes));

        // The three-second limit is set only around this Open and removed right after, so other
        // tests keep the default.
        qputenv("HALVERA_MDB_MIRROR_TIMEOUT", "3");
        Connection connection;
        QElapsedTimer clock;
        clock.start();
        const bool opened = connection.Open(jet(QStringLiteral("4.0"), copy));
        const qint64 took = clock.elapsed();
        qunsetenv("HALVERA_MDB_MIRROR_TIMEOUT");
        QVERIFY(!opened);
        const DbError error = connection.lastError();
        QCOMPARE(error.kind(), DbError::ConnectFailed);
        QVERIFY2(error.Description().startsWith(QLatin1Char('\'') + copy +
                                                QLatin1String("' cannot be opened: ")) &&
                     error.Description().contains(reason),
                 qPrintable(error.Description()));
        // The open must fail within 15 seconds, well above the three-second limit set for it.
        QVERIFY2(took < 15000, qPrintable(QString::number(took)));
        const QString mirror = MdbMirror::mirrorPath(copy);
        QVERIFY(!QFileInfo::exists(mirror));
        // No partial may remain in the cache folder either.
        QCOMPARE(QDir(QFileInfo(mirror).absolutePath())
                     .entryList({QStringLiteral("*.partial")}, QDir::Files),
                 QStringList());
    }

    // Making a mirror is told as a rising percentage that ends at 100; reusing one tells nothing.
    void progressRisesToHundred()
    {
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("Northwind.mdb"));
        QVERIFY(QFile::copy(file(QStringLiteral("northwind-jet4/Northwind.mdb")), copy));
        QList<int> told;
        // Connects before Open, so every percentage of the build is caught; told keeps them in
        // order.
        const auto open = [&](Connection &connection) {
            connect(&connection, &Connection::openProgress, this,
                    [&told](int percent) { told << percent; });
            return connection.Open(jet(QStringLiteral("4.0"), copy));
        };
        Connection first;
        QVERIFY2(open(first), qPrintable(first.lastError().Description()));
        // At least two values, starting at 0 and ending at 100, never falling.
        QVERIFY2(told.size() >= 2 && told.first() == 0 && told.last() == 100 &&
                     std::is_sorted(told.begin(), told.end()),
                 qPrintable(QDebug::toString(told)));
        told.clear();
        Connection second;
        QVERIFY(open(second));
        // A second open of the unchanged file reuses the mirror and emits nothing.
        QCOMPARE(told, QList<int>());
    }

    void failuresHideTheCredentials()
    {
        QTemporaryDir dir;
        // 8192 bytes of 'x' are not an Access file, so the open must fail.
        const QString bogus = dir.filePath(QStringLiteral("not access.mdb"));
        QFile out(bogus);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(QByteArray(8192, 'x'));
        out.close();
        Connection connection;
        // Credentials are given both in the string and as Open's arguments, so the message is
        // checked against both.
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

// Runs every slot without a GUI application. The moc file included after it supplies the Q_OBJECT
// code for the class defined in this file.
QTEST_GUILESS_MAIN(tst_MdbMirror)
#include "tst_mdbmirror.moc"
