/*
 * Tests OdbcSources, which reads and rewrites the user's ODBC data source file, against a file in
 * a temporary directory that the ODBCINI environment variable points at. initTestCase sets that
 * variable once, and init deletes the file before every test, so each test starts with no file
 * unless it writes one. The save test compares whole bytes before and after, showing that
 * writeUserDataSource rewrites only the named section and keeps comments, spacing and line ends
 * elsewhere. Other tests check the file's permissions when a password key is present, and that
 * refused names or keys leave no file behind.
 */
#include "odbcsources.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tavolo;

namespace {

// When a password is stored, the file must end up with exactly OwnerOnly among these bits, and
// none of Others.
constexpr QFile::Permissions OwnerOnly = QFile::ReadOwner | QFile::WriteOwner;
constexpr QFile::Permissions Others =
    QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther;

// A file kept by hand: comments of both kinds, odd spacing, another source with a password.
const char HandKept[] = "; user data sources, kept by hand\n"
                        "# a hash comment too\n"
                        "\n"
                        "[Shop]\n"
                        "Driver   = SQLite3\n"
                        "Database=/data/shop.db\n"
                        "  Timeout=  2000   \n"
                        "; the old server\n"
                        "#Servername=old\n"
                        "\n"
                        "[Other]\n"
                        "Driver=PostgreSQL Unicode\n"
                        "PWD=theirs\n";

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives a marker rather than an empty array, so a missing file
    // does not pass as an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// "key=value" lines, one a line.
QList<OdbcKeyValue> keyList(const QString &lines)
{
    QList<OdbcKeyValue> keys;
    for (const QString &line : lines.split(u'\n')) {
        // Key and value split at the first =, so PWD=s3cret;x keeps s3cret;x whole. A line with no
        // = gives eq of -1, and then left(-1) and mid(0) both return the whole line.
        const qsizetype eq = line.indexOf(u'=');
        keys.append({line.left(eq), line.mid(eq + 1)});
    }
    return keys;
}

} // namespace

class tst_OdbcSources : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void theDriverManagersFile();
    void saveChangesOnlyItsSection_data();
    void saveChangesOnlyItsSection();
    void passwordClosesTheFileToOthers();
    void refusedKeysNameNoValue();

private:
    QString m_ini;
    // The directory and the odbc.ini inside it are removed when the test object is destroyed.
    QTemporaryDir m_dir;
};

void tst_OdbcSources::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_ini = m_dir.filePath(QStringLiteral("odbc.ini"));
    // Set before any OdbcSources call, so userDataSourceFile resolves to this path instead of the
    // user's real file.
    qputenv("ODBCINI", QFile::encodeName(m_ini));
}

void tst_OdbcSources::init()
{
    // Its false result when there is no file is ignored.
    QFile::remove(m_ini);
}

void tst_OdbcSources::theDriverManagersFile()
{
    QCOMPARE(OdbcSources::userDataSourceFile(), m_ini);
}

void tst_OdbcSources::saveChangesOnlyItsSection_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QByteArray>("after");

    const QByteArray handKept(HandKept);
    // Added is a new name, so its section is appended after [Other], with the driver key written
    // first and the given keys after it.
    QTest::newRow("a new source goes after the last section")
        << handKept << "Added"
        << "Database=/x.db" << handKept + "[Added]\nDriver=SQLite3\nDatabase=/x.db\n";
    // The name shop finds [Shop] despite the case. Database changes in place, Timeout (absent from
    // the new keys) is removed, and StepAPI goes after the section's last line, below its comments
    // and before the blank line. The Driver line keeps its odd spacing.
    QTest::newRow("a source in the middle changes in place, its dropped key goes")
        << handKept << "shop"
        << "Database=/new.db\nStepAPI=1"
        << QByteArray("; user data sources, kept by hand\n"
                      "# a hash comment too\n"
                      "\n"
                      "[Shop]\n"
                      "Driver   = SQLite3\n"
                      "Database=/new.db\n"
                      "; the old server\n"
                      "#Servername=old\n"
                      "StepAPI=1\n"
                      "\n"
                      "[Other]\n"
                      "Driver=PostgreSQL Unicode\n"
                      "PWD=theirs\n");
    // The keys equal what the file holds once Timeout's spaces are trimmed, so the save leaves
    // every byte where it was.
    QTest::newRow("saved unchanged, not one byte moves")
        << handKept << "Shop"
        << "Database=/data/shop.db\nTimeout=2000" << handKept;
    // B is the last section and has no final line end. The rewrite uses CR LF for its lines, ends
    // the file with one, and adds Driver after x because B lacked it.
    QTest::newRow("CR LF line ends and a file without a final one")
        << QByteArray("[A]\r\nDriver=SQLite3\r\nDatabase=a\r\n\r\n[B]\r\nx=1") << "B"
        << "x=2"
        << QByteArray(
               "[A]\r\nDriver=SQLite3\r\nDatabase=a\r\n\r\n[B]\r\nx=2\r\nDriver=SQLite3\r\n");
    // With no file to copy line ends from, the new file uses LF.
    QTest::newRow("a new file has LF line ends")
        << QByteArray() << "New"
        << "Database=/x.db\nUID=ada"
        << QByteArray("[New]\nDriver=SQLite3\nDatabase=/x.db\nUID=ada\n");
}

void tst_OdbcSources::saveChangesOnlyItsSection()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, name);
    QFETCH(QString, keys);
    QFETCH(QByteArray, after);

    // A null before stands for no file; isNull, not isEmpty, keeps this apart from an existing
    // empty file.
    if (!before.isNull()) {
        QFile file(m_ini);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(before);
    }
    QString error;
    QVERIFY2(
        OdbcSources::writeUserDataSource(name, QStringLiteral("SQLite3"), keyList(keys), &error),
        qPrintable(error));
    QCOMPARE(readAll(m_ini), after);
    // After a save, writing the name to the file is enough for it to be reported as existing.
    QVERIFY(OdbcSources::userDataSourceExists(name));
    // Nothing is left beside the file.
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("odbc.ini")});
}

void tst_OdbcSources::passwordClosesTheFileToOthers()
{
    {
        QFile file(m_ini);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(HandKept);
    }
    // The file starts readable by group and others, to see whether a save changes that.
    QVERIFY(QFile::setPermissions(m_ini, OwnerOnly | QFile::ReadGroup | QFile::ReadOther));
    QString error;

    // No password: the file stays as open as it was.
    QVERIFY(OdbcSources::writeUserDataSource(QStringLiteral("Pg"), QStringLiteral("SQLite3"),
                                             keyList(QStringLiteral("Servername=db\nUID=ada")),
                                             &error));
    // A save without a password leaves the permissions as they were.
    QVERIFY(QFile::permissions(m_ini) & QFile::ReadOther);

    // With PWD among the keys, the file loses every group and other bit and keeps owner read and
    // write. The value with its semicolon is stored and read back whole.
    QVERIFY(OdbcSources::writeUserDataSource(
        QStringLiteral("Pg"), QStringLiteral("SQLite3"),
        keyList(QStringLiteral("Servername=db\nUID=ada\nPWD=s3cret;x")), &error));
    QCOMPARE(QFile::permissions(m_ini) & (OwnerOnly | Others), OwnerOnly);
    QVERIFY(
        readAll(m_ini).endsWith("[Pg]\nDriver=SQLite3\nServername=db\nUID=ada\nPWD=s3cret;x\n"));
    const QList<OdbcKeyValue> back = OdbcSources::userDataSourceKeys(QStringLiteral("Pg"));
    QVERIFY(back.contains(OdbcKeyValue(QStringLiteral("PWD"), QStringLiteral("s3cret;x"))));
    // Keys read back start with the driver key, which the save writes first.
    QCOMPARE(back.first().first, QStringLiteral("Driver"));

    // Saved again without it: the password goes, and the file stays closed.
    QVERIFY(OdbcSources::writeUserDataSource(QStringLiteral("Pg"), QStringLiteral("SQLite3"),
                                             keyList(QStringLiteral("Servername=db\nUID=ada")),
                                             &error));
    QVERIFY(!readAll(m_ini).contains("s3cret"));
    QCOMPARE(QFile::permissions(m_ini) & (OwnerOnly | Others), OwnerOnly);

    // A new file with a password is never open to others.
    QFile::remove(m_ini);
    QVERIFY(OdbcSources::writeUserDataSource(QStringLiteral("Pg"), QStringLiteral("SQLite3"),
                                             keyList(QStringLiteral("PWD=s3cret")), &error));
    QCOMPARE(QFile::permissions(m_ini) & (OwnerOnly | Others), OwnerOnly);
}

void tst_OdbcSources::refusedKeysNameNoValue()
{
    QString error;
    // A key starting with [ is refused. The error names the key but echoes no value, not even
    // another key's password, and no file is created.
    QVERIFY(!OdbcSources::writeUserDataSource(QStringLiteral("Pg"), QStringLiteral("SQLite3"),
                                              keyList(QStringLiteral("PWD=s3cret\n[odd=s3cret")),
                                              &error));
    QVERIFY(error.contains(QLatin1String("[odd")));
    QVERIFY(!error.contains(QLatin1String("s3cret")));
    QVERIFY(!QFile::exists(m_ini));

    // A bracket in the source name is refused the same way, again writing nothing.
    QVERIFY(!OdbcSources::writeUserDataSource(QStringLiteral("a[b]"), QStringLiteral("SQLite3"),
                                              keyList(QStringLiteral("Database=x")), &error));
    QVERIFY(!QFile::exists(m_ini));
}

// A core application with no GUI runs the slots.
QTEST_GUILESS_MAIN(tst_OdbcSources)
#include "tst_odbcsources.moc"
