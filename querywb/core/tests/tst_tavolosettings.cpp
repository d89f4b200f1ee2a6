/*
 * Checks how settings are read from and written to TAVOLO.INI and the query files in the folder
 * named by TAVOLO_HOME. Each test gets a fresh empty folder and a default Settings, and then calls
 * the read, load and save functions as start-up and exit would. The checks fix the exact bytes
 * written, including CRLF line ends and the order of keys, and what each loader makes of missing,
 * empty, gapped, oversized or non-numeric counts.
 */
#include "connection.h"
#include "tavolosettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tavolo;

class tst_TavoloSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void firstStartWritesDefaults();
    void startupDefaults();
    void criticalCommands_data();
    void criticalCommands();
    void longValuesReadWhole();
    void exitSaveRoundTrip();
    void absurdCounts_data();
    void absurdCounts();

private:
    void writeIni(const QByteArray &content);
    QByteArray readIni() const;
    // Recreated before every test, so each test starts with no INI file and no query files.
    std::unique_ptr<QTemporaryDir> m_home;
};

void tst_TavoloSettings::init()
{
    // A new temporary folder for each test, so files from earlier tests are never read.
    m_home = std::make_unique<QTemporaryDir>();
    qputenv("TAVOLO_HOME", m_home->path().toLocal8Bit());
    // Resets the shared settings object, which keeps its values between test functions otherwise.
    settings() = Settings();
}

void tst_TavoloSettings::writeIni(const QByteArray &content)
{
    QFile f(m_home->filePath(QStringLiteral("TAVOLO.INI")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The QFile closes when it goes out of scope, which flushes the content before the code under
    // test reads it.
    f.write(content);
}

QByteArray tst_TavoloSettings::readIni() const
{
    QFile f(m_home->filePath(QStringLiteral("TAVOLO.INI")));
    // A missing file reads as an empty array, so a test can tell whether anything was written.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// With no INI present, each loader writes its defaults. The keyword count comes after the keyword
// entries, while the command count comes before the command entries.
void tst_TavoloSettings::firstStartWritesDefaults()
{
    Settings &s = settings();
    readStartupSettings(s);
    loadKeywords(s);
    loadTimeout(s);
    loadMdbFiles(s);
    loadCriticalCommands(s);
    const QByteArray expected =
        "[Sentencias]\r\nSentencia1=SELECT\r\nColor1=255\r\nSentencia2=FROM\r\nColor2=16744448\r\n"
        "Sentencia3=WHERE\r\nColor3=16744703\r\nSentencia4=GROUP BY\r\nColor4=12615680\r\n"
        "Sentencia5=ORDER BY\r\nColor5=12615808\r\nSentencia6='\r\nColor6=4227072\r\n"
        "Sentencia7=,\r\nColor7=8454143\r\nSentencia8=.\r\nColor8=8454016\r\n"
        "Sentencia9=AND\r\nColor9=8421440\r\nSentencia10==\r\nColor10=16711808\r\n"
        "Sentencia11=(\r\nColor11=8421631\r\nSentencia12=)\r\nColor12=8421631\r\nnSentencias=12\r\n"
        "[Comandos]\r\nncomandos=4\r\ncomando1=DELETE,1\r\ncomando2=UPDATE,1\r\n"
        "comando3=ALTER TABLE,1\r\ncomando4=DROP TABLE,1\r\n";
    QCOMPARE(readIni(), expected);
    QCOMPARE(s.SqlKeywords.size(), 12);
    QCOMPARE(s.SqlKeywords.at(9).Keyword, QStringLiteral("="));
    QCOMPARE(s.SqlKeywords.at(9).Colour, 16711808);
    QCOMPARE(s.CriticalCommands.size(), 4);
    QCOMPARE(s.CriticalCommands.at(2).Command, QStringLiteral("ALTER TABLE"));
    QCOMPARE(s.QueryTimeout, QStringLiteral("0"));
}

void tst_TavoloSettings::startupDefaults()
{
    Settings &s = settings();
    readStartupSettings(s);
    QCOMPARE(s.EditorFontName, QStringLiteral("Courier New"));
    QCOMPARE(s.EditorFontSize, 10);
    QCOMPARE(s.EditorBackColour, 16777215);
    QCOMPARE(s.EditorTextColour, 8388608);
    // The default history folder is the home folder with a trailing slash.
    QCOMPARE(s.HistoryFolder, m_home->path() + QLatin1Char('/'));
    QCOMPARE(s.HistoryLimit, 100);
    QVERIFY(s.NativeSqlite);
    // The NativeSqlite setting is copied into the connection class's static flag when it is read.
    QVERIFY(DbAccess::Connection::nativeSqlite());
    // Reading creates nothing.
    QVERIFY(!QFile::exists(m_home->filePath(QStringLiteral("TAVOLO.INI"))));

    writeIni("[Editor]\r\nLetra=Mono\r\nSize=12\r\n[Historial]\r\nPath=/var/hist\r\nNumero=7\r\n"
             "[Options]\r\nNativeSqlite=0\r\n");
    readStartupSettings(s);
    // SQLite databases go through the ODBC driver again, for every connection opened from now.
    QVERIFY(!s.NativeSqlite);
    QVERIFY(!DbAccess::Connection::nativeSqlite());
    QCOMPARE(s.EditorFontName, QStringLiteral("Mono"));
    QCOMPARE(s.EditorFontSize, 12);
    QCOMPARE(s.HistoryFolder, QStringLiteral("/var/hist")); // used unaltered
    QCOMPARE(s.HistoryLimit, 7);
}

// Each expected entry is the command and its confirm flag, joined by "|".
void tst_TavoloSettings::criticalCommands_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QStringList>("commands"); // "Command|Confirm"

    const QStringList defaults{QStringLiteral("DELETE|1"), QStringLiteral("UPDATE|1"),
                               QStringLiteral("ALTER TABLE|1"), QStringLiteral("DROP TABLE|1")};
    QTest::newRow("count missing writes defaults") << QByteArray() << defaults;
    QTest::newRow("count empty writes defaults")
        << QByteArray("[Comandos]\r\nncomandos=\r\n") << defaults;
    // A count of 0 counts as no list, so the entry present is replaced by the defaults.
    QTest::newRow("count 0 overwritten with defaults")
        << QByteArray("[Comandos]\r\nncomandos=0\r\ncomando1=KEEP,1\r\n") << defaults;
    // Numbers missing below the count are skipped, so comando3 becomes the second entry.
    QTest::newRow("count 3 with a gap")
        << QByteArray("[Comandos]\r\nncomandos=3\r\ncomando1=DELETE,0\r\ncomando3=TRUNCATE,1\r\n")
        << QStringList{QStringLiteral("DELETE|0"), QStringLiteral("TRUNCATE|1")};
    // The last character gives the flag: '0' gives false and anything else gives true. The
    // character before it is dropped as the separator, so "DROP;0" gives DROP with no confirm, and
    // "AB" gives an empty command with confirm.
    QTest::newRow("confirm from the last character only")
        << QByteArray("[Comandos]\r\nncomandos=3\r\ncomando1=DROP;0\r\ncomando2=GRANT,"
                      "x\r\ncomando3=AB\r\n")
        << QStringList{QStringLiteral("DROP|0"), QStringLiteral("GRANT|1"), QStringLiteral("|1")};
}

void tst_TavoloSettings::criticalCommands()
{
    QFETCH(QByteArray, ini);
    QFETCH(QStringList, commands);
    // An empty row writes no file, which is the missing-count case.
    if (!ini.isEmpty())
        writeIni(ini);
    loadCriticalCommands(settings());
    QStringList got;
    for (const CriticalCommand &c : std::as_const(settings().CriticalCommands))
        got.append(c.Command + (c.Confirm ? QStringLiteral("|1") : QStringLiteral("|0")));
    QCOMPARE(got, commands);
}

void tst_TavoloSettings::longValuesReadWhole()
{
    // A 300-character path checks that a long value comes back in full.
    const QString path =
        QStringLiteral("/data/") + QString(300, QLatin1Char('a')) + QStringLiteral(".mdb");
    writeIni("[ArchivosMDB]\r\nnArchivosMdb=1\r\nArchivo1=" + path.toUtf8() + "\r\n");
    loadMdbFiles(settings());
    QCOMPARE(settings().MdbFileList, QStringList{path});
}

void tst_TavoloSettings::exitSaveRoundTrip()
{
    Settings &s = settings();
    s.MdbFileList = {QStringLiteral("/a/one.mdb"), QStringLiteral("/b/two.mdb")};
    s.CriticalCommands = {{QStringLiteral("DELETE"), true}, {QStringLiteral("TRUNCATE"), false}};
    // Writes one query file, and saveSettingsLists then records a query count of 1.
    QVERIFY(writeQueryFile(1, QStringLiteral("SELECT 1\r\n")));
    saveSettingsLists(s, 1);
    // In the saved file the MDB count comes before its entries, but the command count comes after
    // its entries.
    QCOMPARE(readIni(), QByteArray("[Querys]\r\nnquerys=1\r\n[ArchivosMDB]\r\nnArchivosMdb=2\r\n"
                                   "Archivo1=/a/one.mdb\r\nArchivo2=/b/two.mdb\r\n[Comandos]\r\n"
                                   "comando1=DELETE,1\r\ncomando2=TRUNCATE,0\r\nncomandos=2\r\n"));
    Settings back;
    loadMdbFiles(back);
    loadCriticalCommands(back);
    QCOMPARE(back.MdbFileList, s.MdbFileList);
    QCOMPARE(back.CriticalCommands.at(1).Command, QStringLiteral("TRUNCATE"));
    QVERIFY(!back.CriticalCommands.at(1).Confirm);
    QCOMPARE(savedQueryCount(), 1);
    QCOMPARE(readQueryFile(1).text, QStringLiteral("SELECT 1\r\n"));
    // Only query 1 was written, so query 2 reads as Missing.
    QVERIFY(readQueryFile(2).kind == QueryFileText::Kind::Missing);
}

void tst_TavoloSettings::absurdCounts_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("keywords");
    QTest::addColumn<int>("commands");
    QTest::addColumn<int>("mdbFiles");
    QTest::addColumn<int>("queries");
    QTest::addColumn<int>("historyLimit");

    // The entries present, under counts that say otherwise.
    const auto ini = [](const char *keywords, const char *limit, const char *commands,
                        const char *files, const char *queries) {
        return QByteArray("[Sentencias]\r\nnSentencias=") + keywords +
               "\r\nSentencia1=SELECT\r\nColor1=255\r\nSentencia2=FROM\r\nColor2=1\r\n"
               "[Historial]\r\nNumero=" +
               limit +
               "\r\n"
               "[Comandos]\r\nncomandos=" +
               commands +
               "\r\ncomando1=DELETE,1\r\ncomando3=DROP TABLE,0\r\n"
               "[ArchivosMDB]\r\nnArchivosMdb=" +
               files +
               "\r\nArchivo1=/a.mdb\r\n"
               "[Querys]\r\nnquerys=" +
               queries + "\r\n";
    };
    // Whatever the huge counts say, the loaders return only the entries present: 2 keywords, 2
    // commands, 1 file and 2 queries.
    QTest::newRow("huge counts read what is there")
        << ini("2147483647", "2147483647", "99999999", "2147483647", "99999999") << 2 << 2 << 1 << 2
        << 2147483647;
    // Too large for a count: taken as no count at all, as any other text that is no number.
    QTest::newRow("counts beyond an int")
        << ini("99999999999", "99999999999", "99999999999", "99999999999", "99999999999") << 0 << 4
        << 0 << 0 << 2147483647;
    QTest::newRow("counts that are not numbers")
        << ini("twelve", "lots", "x", "?", "many") << 0 << 4 << 0 << 0 << -1;
}

// A count in the file bounds nothing by itself: start-up reads the entries present, whatever the
// count says (the old loop over every number ran for minutes).
void tst_TavoloSettings::absurdCounts()
{
    QFETCH(QByteArray, ini);
    writeIni(ini);
    for (int n : {1, 2}) {
        QFile f(m_home->filePath(QStringLiteral("query%1.sql").arg(n)));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("SELECT 1");
    }
    Settings &s = settings();
    readStartupSettings(s);
    loadKeywords(s);
    loadMdbFiles(s);
    loadCriticalCommands(s);
    const int queries = savedQueryCount();

    QFETCH(int, keywords);
    QFETCH(int, commands);
    QFETCH(int, mdbFiles);
    QCOMPARE(s.SqlKeywords.size(), keywords);
    QCOMPARE(s.CriticalCommands.size(), commands);
    QCOMPARE(s.MdbFileList.size(), mdbFiles);
    // QTEST compares with the row's column of that name.
    QTEST(queries, "queries");
    QTEST(s.HistoryLimit, "historyLimit");
    // Only when the file's own commands were read, check that comando3 moved up to second place
    // and kept its 0 flag.
    if (commands == 2) {
        QCOMPARE(s.CriticalCommands.at(1).Command, QStringLiteral("DROP TABLE"));
        QVERIFY(!s.CriticalCommands.at(1).Confirm);
    }
}

QTEST_GUILESS_MAIN(tst_TavoloSettings)
#include "tst_tavolosettings.moc"
