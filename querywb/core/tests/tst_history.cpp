/*
 * Checks the statement history. GrabaHistorialSQL appends the editor text as one CR LF line to
 * tavolo.his in the folder the settings name. Once the file holds the limit, it starts the file
 * over with only the new line. LoadHistoryList reads the entries back newest first. Both functions
 * read the shared settings() object, so init gives each test a fresh temporary folder and fresh
 * settings. Other tests cover the limit read from the settings file, a disabled or missing folder,
 * two concurrent writers and a full disk, where the old file must stay unchanged.
 */
#include "history.h"
#include "tavolosettings.h"

#include "kvnsmallfs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

using namespace tavolo;

class tst_History : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void append_data();
    void append();
    void limitFromSettingsFile();
    void noFolderWritesNothing();
    void missingFolderFails();
    void listNewestFirst();
    void concurrentAppendsKeepWholeLines();
    void fullDiskKeepsHistory_data();
    void fullDiskKeepsHistory();

private:
    QByteArray fileBytes() const;
    void writeFile(const QByteArray &bytes);
    // Recreated by init for each test, so no history file carries over from one test to the next.
    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {

// Lines SELECT 1 to SELECT count, each ending in CR LF; lines(2) is "SELECT 1\r\nSELECT 2\r\n".
QByteArray lines(int count)
{
    QByteArray out;
    for (int i = 1; i <= count; ++i)
        out += "SELECT " + QByteArray::number(i) + "\r\n";
    return out;
}

} // namespace

void tst_History::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Resetting the whole settings object first keeps values set by an earlier test, such as a
    // limit text, from leaking in.
    settings() = Settings();
    settings().HistoryFolder = m_dir->path() + QLatin1Char('/');
    settings().HistoryLimit = 100;
}

QByteArray tst_History::fileBytes() const
{
    QFile f(m_dir->filePath(QStringLiteral("tavolo.his")));
    // A missing file reads as <no file>, so rows can expect that no file was created.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<no file>");
}

void tst_History::writeFile(const QByteArray &bytes)
{
    QFile f(m_dir->filePath(QStringLiteral("tavolo.his")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

void tst_History::append_data()
{
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("sheetText");
    QTest::addColumn<QByteArray>("after");

    const QString sel = QStringLiteral("SELECT x");
    QTest::newRow("no file yet") << false << QByteArray() << sel << QByteArray("SELECT x\r\n");
    // With a limit of 100, a file of 99 lines gets a 100th. A file that already holds 100 lines or
    // more is replaced by the new line alone.
    QTest::newRow("99 lines: the 100th is appended")
        << true << lines(99) << sel << QByteArray(lines(99) + "SELECT x\r\n");
    QTest::newRow("100 lines: starts again from one line")
        << true << lines(100) << sel << QByteArray("SELECT x\r\n");
    QTest::newRow("over the limit: one line")
        << true << lines(150) << sel << QByteArray("SELECT x\r\n");
    // Lines are counted by content, not by CR LF. An unterminated last line counts, and so do
    // blank lines: 98 lines plus two empty ones make 100.
    QTest::newRow("last line without ending counts")
        << true << QByteArray(lines(99) + "SELECT 100") << sel << QByteArray("SELECT x\r\n");
    QTest::newRow("blank lines count")
        << true << QByteArray(lines(98) + "\r\n\r\n") << sel << QByteArray("SELECT x\r\n");
    // Each CR LF becomes two spaces and each lone CR or LF one space, so a line break never splits
    // a history entry.
    QTest::newRow("three lines become one, CR LF as two spaces")
        << true << QByteArray() << QStringLiteral("SELECT a\r\nFROM t\r\nWHERE b = 1")
        << QByteArray("SELECT a  FROM t  WHERE b = 1\r\n");
    QTest::newRow("lone LF and CR become one space each")
        << true << QByteArray() << QStringLiteral("SELECT a\nFROM t\rWHERE b = 1\n")
        << QByteArray("SELECT a FROM t WHERE b = 1 \r\n");
    QTest::newRow("non-ASCII text stored as UTF-8")
        << true << QByteArray() << QStringLiteral("SELECT 'ñandú €'")
        << QByteArray("SELECT '\xc3\xb1"
                      "and\xc3\xba \xe2\x82\xac'\r\n");
    // Empty text writes nothing and still returns true. It neither truncates a full file nor
    // creates a missing one.
    QTest::newRow("empty editor not written") << true << lines(3) << QString() << lines(3);
    QTest::newRow("empty editor does not truncate a full file")
        << true << lines(100) << QString() << lines(100);
    QTest::newRow("empty editor creates no file")
        << false << QByteArray() << QString() << QByteArray("<no file>");
    // Text that is only a line break is not empty: it is stored as two spaces.
    QTest::newRow("blanks only are still a statement")
        << true << QByteArray() << QStringLiteral("\r\n") << QByteArray("  \r\n");
}

void tst_History::append()
{
    QFETCH(bool, fileExists);
    QFETCH(QByteArray, before);
    QFETCH(QString, sheetText);
    QFETCH(QByteArray, after);

    if (fileExists)
        writeFile(before);
    QString error;
    QVERIFY2(GrabaHistorialSQL(sheetText, &error), qPrintable(error));
    QCOMPARE(fileBytes(), after);
    // Every statement run is in it, passwords included: a new history is the user's alone.
    if (!fileExists)
        QCOMPARE(QFile::permissions(historyFileName()) & (QFile::ReadGroup | QFile::ReadOther),
                 QFile::Permissions());
}

void tst_History::limitFromSettingsFile()
{
    // Numero empty: the limit is 100; Path names the folder, used as the file name's prefix.
    qputenv("TAVOLO_HOME", QFile::encodeName(m_dir->path()));
    const QString folder = m_dir->path() + QStringLiteral("/hist/");
    QVERIFY(QDir().mkpath(folder));
    {
        QFile ini(m_dir->filePath(settingsFileName()));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Historial]\r\nPath=" + QFile::encodeName(folder) + "\r\nNumero=\r\n");
    }
    settings() = Settings();
    // 7 is set first so that a 100 seen after reading can only come from the empty Numero.
    settings().HistoryLimit = 7;
    readStartupSettings(settings());
    qunsetenv("TAVOLO_HOME");
    QCOMPARE(settings().HistoryLimit, 100);
    QCOMPARE(historyFileName(), folder + QStringLiteral("tavolo.his"));

    // 101 appends with a limit of 100. The 101st finds 100 lines and starts the file over, leaving
    // one item.
    for (int i = 1; i <= 101; ++i)
        QVERIFY(GrabaHistorialSQL(QStringLiteral("SELECT %1").arg(i)));
    const QList<HistoryItem> items = LoadHistoryList();
    QCOMPARE(items.size(), 1);
    QCOMPARE(items.first().Statement, QStringLiteral("SELECT 101"));
    QCOMPARE(QFile::permissions(historyFileName()) & (QFile::ReadGroup | QFile::ReadOther),
             QFile::Permissions());
}

void tst_History::noFolderWritesNothing()
{
    writeFile(lines(2));
    settings().HistoryFolder.clear();
    // An empty folder turns history off. Saving still succeeds and leaves error untouched, but
    // writes nothing, and the list reads empty even though a file exists in the old folder.
    QVERIFY(!historyEnabled());
    QString error = QStringLiteral("untouched");
    QVERIFY(GrabaHistorialSQL(QStringLiteral("DELETE FROM t"), &error));
    QCOMPARE(error, QStringLiteral("untouched"));
    QVERIFY(LoadHistoryList().isEmpty());
    QCOMPARE(fileBytes(), lines(2));
}

void tst_History::missingFolderFails()
{
    settings().HistoryFolder = m_dir->path() + QStringLiteral("/missing/");
    QString error;
    QVERIFY(!GrabaHistorialSQL(QStringLiteral("SELECT 1"), &error));
    QVERIFY2(error.startsWith(QStringLiteral("GrabaHistorialSQL : ")), qPrintable(error));
    // "number text": a number after the colon, then the reason.
    const QString rest = error.mid(20);
    QVERIFY2(rest.section(QLatin1Char(' '), 0, 0).toInt() != 0, qPrintable(error));
    QVERIFY2(!rest.section(QLatin1Char(' '), 1).isEmpty(), qPrintable(error));

    QVERIFY(LoadHistoryList().isEmpty());

    // A limit that is no number fails the same way, and leaves the file as it was.
    settings().HistoryFolder = m_dir->path() + QLatin1Char('/');
    writeFile(lines(2));
    // A limit text that is no number, with HistoryLimit at -1, must fail with code 13, quote the
    // text and leave the file alone.
    settings().HistoryLimitText = QStringLiteral("lots");
    settings().HistoryLimit = -1;
    QVERIFY(!GrabaHistorialSQL(QStringLiteral("SELECT 1"), &error));
    QVERIFY2(error.startsWith(QStringLiteral("GrabaHistorialSQL : 13 ")), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("\"lots\"")), qPrintable(error));
    QCOMPARE(fileBytes(), lines(2));
}

void tst_History::listNewestFirst()
{
    QVERIFY(LoadHistoryList().isEmpty()); // no file
    for (int i = 1; i <= 12; ++i)
        QVERIFY(GrabaHistorialSQL(QStringLiteral("SELECT %1\r\nFROM t").arg(i)));

    const QList<HistoryItem> items = LoadHistoryList();
    QCOMPARE(items.size(), 12);
    // Newest first: item 0 is SELECT 12 with key k1 and number 0001, and item 11 is SELECT 1 with
    // k12 and 0012. Keys and numbers follow list position, not age.
    const struct
    {
        int at;
        const char *key;
        const char *number;
        const char *statement;
    } expected[] = {
        {0, "k1", "0001", "SELECT 12  FROM t"},
        {1, "k2", "0002", "SELECT 11  FROM t"},
        {9, "k10", "0010", "SELECT 3  FROM t"},
        {11, "k12", "0012", "SELECT 1  FROM t"},
    };
    for (const auto &e : expected) {
        const HistoryItem &item = items.at(e.at);
        QCOMPARE(item.Key, QLatin1String(e.key));
        QCOMPARE(item.Number, QLatin1String(e.number));
        QCOMPARE(item.Image, 4);
        QCOMPARE(item.Statement, QLatin1String(e.statement));
    }
}

void tst_History::concurrentAppendsKeepWholeLines()
{
    // Two writers with their own file handles, as two programs sharing the folder would have.
    settings().HistoryLimit = 100000;
    const int perWriter = 500;
    const auto writer = [](char letter, bool *ok) {
        // 300-character bodies make each line long, so a write that got split or mixed with
        // another would show up as a broken line.
        const QString body(300, QLatin1Char(letter));
        for (int i = 0; i < perWriter && *ok; ++i)
            *ok = GrabaHistorialSQL(QStringLiteral("SELECT '%1' -- %2").arg(body).arg(i));
    };
    bool okA = true;
    bool okB = true;
    std::thread a(writer, 'a', &okA);
    std::thread b(writer, 'b', &okB);
    a.join();
    b.join();
    QVERIFY(okA && okB);

    const QByteArray bytes = fileBytes();
    QVERIFY(bytes.endsWith("\r\n"));
    const QList<QByteArray> fileLines = bytes.split('\n');
    QCOMPARE(fileLines.size(), 2 * perWriter + 1); // after the last line ending: nothing
    QVERIFY(fileLines.constLast().isEmpty());
    // Each writer's lines, whole and in its own order.
    int next[2] = {0, 0};
    // Lines from the two writers may interleave in any order. Each line must be whole, and each
    // writer's counter must rise by one within its own lines.
    for (qsizetype i = 0; i < 2 * perWriter; ++i) {
        const QByteArray &line = fileLines.at(i);
        const int w = line.startsWith("SELECT 'a") ? 0 : 1;
        // Splitting on LF alone leaves each line ending in CR, hence the trailing \r here.
        const QByteArray expected = "SELECT '" + QByteArray(300, w == 0 ? 'a' : 'b') + "' -- " +
                                    QByteArray::number(next[w]++) + '\r';
        QVERIFY2(line == expected, line.constData());
    }
    QCOMPARE(next[0], perWriter);
    QCOMPARE(next[1], perWriter);
}

void tst_History::fullDiskKeepsHistory_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("statementSize");
    // The file's last block has room left: a short line would still fit, a long one only in
    // part.
    QTest::newRow("append") << 100 << 16 * 1024;
    // Limit 3 with three lines already there: this call takes the start-over path, and the old
    // lines must survive it too.
    QTest::newRow("history full: starts again") << 3 << 100;
}

void tst_History::fullDiskKeepsHistory()
{
    QFETCH(int, limit);
    QFETCH(int, statementSize);
    KVN_REQUIRE_SMALL_FS(fs);
    settings().HistoryFolder = fs.path(QStringLiteral("state")) + QLatin1Char('/');
    QVERIFY(QDir().mkpath(settings().HistoryFolder));
    settings().HistoryLimit = limit;
    const QString fileName = historyFileName();
    const QByteArray before = lines(3);
    {
        QFile f(fileName);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(before), before.size());
    }
    // Once filled, writes fail for lack of space; the error text checked below must end with the
    // ENOSPC message.
    QVERIFY(fs.fill());

    QString error;
    const QString statement = QStringLiteral("SELECT '%1'").arg(QString(statementSize, u'x'));
    QVERIFY(!GrabaHistorialSQL(statement, &error));
    QVERIFY2(error.startsWith(QStringLiteral("GrabaHistorialSQL : ")), qPrintable(error));
    // The error must name the file and end with the system text for ENOSPC.
    QVERIFY2(error.contains(fileName) && error.endsWith(qt_error_string(ENOSPC)),
             qPrintable(error));
    QFile f(fileName);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
    // Only tavolo.his remains. The failed write leaves no other file, hidden or not, in the
    // folder.
    QCOMPARE(QDir(settings().HistoryFolder).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("tavolo.his")});
}

QTEST_GUILESS_MAIN(tst_History)
#include "tst_history.moc"
