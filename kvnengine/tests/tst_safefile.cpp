/*
 * Exercises writeFileSafely, SafeFile and appendToFile, which replace or extend a file so that a
 * failed write leaves the earlier contents in place. The full-disk tests first write a known file,
 * then call fill(). After that they expect each write to fail with ENOSPC, the target to keep its
 * old bytes, and no extra file to remain beside it. Other tests cover an uncommitted SafeFile,
 * file permissions, the cleanup of left-behind temporaries (locked or not) and a folder given as
 * the target.
 */
#include "kvnsafefile.h"
#include "kvnsmallfs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <sys/file.h>
#include <sys/stat.h>

class TestSafeFile : public QObject
{
    Q_OBJECT

private slots:
    void fullDiskKeepsEarlierFile_data();
    void fullDiskKeepsEarlierFile();
    void streamedWriteOnFullDiskFails();
    void uncommittedWriteLeavesTargetAlone();
    void permissions();
    void abandonedTemporariesAreRemoved();
    void folderAsTargetFails();
    void appendOnFullDiskTakesItsPartBack_data();
    void appendOnFullDiskTakesItsPartBack();

private:
    // Returns a marker rather than an empty array when the file cannot be opened, so a missing
    // file never compares equal to empty content.
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    // Lists the folder's files other than the target and .filler; Hidden is needed because names
    // starting with a dot, like the temporaries in abandonedTemporariesAreRemoved, count as
    // hidden.
    static QStringList others(const QString &folder, const QString &besides)
    {
        QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        names.removeAll(besides);
        names.removeAll(QStringLiteral(".filler"));
        return names;
    }
};

void TestSafeFile::fullDiskKeepsEarlierFile_data()
{
    QTest::addColumn<int>("size");
    // Smaller than the write buffer (failing at the last flush), larger than it (failing in a
    // write) and larger than the whole file system.
    QTest::newRow("100 bytes") << 100;
    QTest::newRow("200 KiB") << 200 * 1024;
    QTest::newRow("2 MiB") << 2 * 1024 * 1024;
}

void TestSafeFile::fullDiskKeepsEarlierFile()
{
    QFETCH(int, size);
    KVN_REQUIRE_SMALL_FS(fs);
    const QString target = fs.path(QStringLiteral("settings/TAVOLO.INI"));
    const QByteArray before("[Options]\nkept=1\n");
    QVERIFY(kvn::writeFileSafely(target, before));
    QVERIFY(fs.fill());

    QString error;
    QVERIFY(!kvn::writeFileSafely(target, QByteArray(size, 'x'), &error));
    QCOMPARE(error, qt_error_string(ENOSPC));
    QCOMPARE(read(target), before);
    // Neither a temporary copy nor any other new file may remain after the failure.
    QCOMPARE(others(QFileInfo(target).absolutePath(), QStringLiteral("TAVOLO.INI")), {});

    fs.release();
    // Rewrites with size modulo 512 KiB: 100 and 204800 stay as they are, while 2 MiB (2097152)
    // gives 0, so that row ends with an empty file.
    QVERIFY2(kvn::writeFileSafely(target, QByteArray(size % (512 * 1024), 'y'), &error),
             qPrintable(error));
    QCOMPARE(read(target), QByteArray(size % (512 * 1024), 'y'));
}

void TestSafeFile::streamedWriteOnFullDiskFails()
{
    KVN_REQUIRE_SMALL_FS(fs);
    const QString target = fs.path(QStringLiteral("export.html"));
    QVERIFY(kvn::writeFileSafely(target, "<p>old</p>"));
    QVERIFY(fs.fill());

    kvn::SafeFile file(target);
    QVERIFY(file.open());
    // The stream writes into the device that SafeFile opened, not into the target.
    QTextStream out(file.device());
    for (int i = 0; i < 1000; ++i)
        out << "<tr><td>" << i << "</td></tr>\n";
    // Flushing hands the text to the device; the failure is expected only from commit.
    out.flush();
    QVERIFY(!file.commit());
    QCOMPARE(file.errorString(), qt_error_string(ENOSPC));
    QCOMPARE(read(target), QByteArray("<p>old</p>"));
}

void TestSafeFile::uncommittedWriteLeavesTargetAlone()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("query1.sql"));
    QVERIFY(kvn::writeFileSafely(target, "select 1"));
    {
        // The SafeFile goes out of scope without commit, so the target keeps select 1 and nothing
        // is left beside it.
        kvn::SafeFile file(target);
        QVERIFY(file.open());
        QVERIFY(file.write("select 2"));
    }
    QCOMPARE(read(target), QByteArray("select 1"));
    QCOMPARE(others(dir.path(), QStringLiteral("query1.sql")), {});
}

void TestSafeFile::permissions()
{
    QTemporaryDir dir;
    const auto mode = [](const QString &path) {
        struct stat st = {};
        ::stat(QFile::encodeName(path).constData(), &st);
        return st.st_mode & 07777;
    };
    const QString shared = dir.filePath(QStringLiteral("shared.txt"));
    // A umask of 022 makes a newly created file 0644; the earlier mask is put back at the end of
    // the test.
    const mode_t mask = ::umask(022);
    QVERIFY(kvn::writeFileSafely(shared, "a"));
    QCOMPARE(mode(shared), 0644u);
    QVERIFY(QFile::setPermissions(shared, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    // Replacing an existing file keeps its permissions, here 0640.
    QVERIFY(kvn::writeFileSafely(shared, "b"));
    QCOMPARE(mode(shared), 0640u); // a replaced file keeps its permissions

    const QString secret = dir.filePath(QStringLiteral("tavolo.his"));
    // Passing true as the fourth argument gives 0600, both to a new file and to an existing one
    // (shared goes from 0640 to 0600).
    QVERIFY(kvn::writeFileSafely(secret, "c", nullptr, true));
    QCOMPARE(mode(secret), 0600u);
    QVERIFY(kvn::writeFileSafely(shared, "d", nullptr, true));
    QCOMPARE(mode(shared), 0600u);
    ::umask(mask);
}

void TestSafeFile::abandonedTemporariesAreRemoved()
{
    QTemporaryDir dir;
    // Both names have the form dot, target name, .kvnsave- and a suffix, so a write in this folder
    // treats them as temporaries.
    const QString abandoned = dir.filePath(QStringLiteral(".a.sql.kvnsave-dead"));
    const QString live = dir.filePath(QStringLiteral(".b.sql.kvnsave-live"));
    QVERIFY(kvn::writeFileSafely(abandoned, "x"));
    QVERIFY(kvn::writeFileSafely(live, "y"));
    QFile writer(live);
    QVERIFY(writer.open(QIODevice::ReadOnly));
    QCOMPARE(::flock(writer.handle(), LOCK_EX), 0); // as its writer holds it

    // Writing any file in the folder removes the unlocked temporary and keeps the one that is
    // locked.
    QVERIFY(kvn::writeFileSafely(dir.filePath(QStringLiteral("c.sql")), "z"));
    QVERIFY(!QFile::exists(abandoned));
    QVERIFY(QFile::exists(live));
}

void TestSafeFile::folderAsTargetFails()
{
    QTemporaryDir dir;
    QString error;
    // A folder as the target fails with EISDIR; a target inside a missing folder fails with
    // ENOENT.
    QVERIFY(!kvn::writeFileSafely(dir.path(), "x", &error));
    QCOMPARE(error, qt_error_string(EISDIR));
    QVERIFY(!kvn::writeFileSafely(dir.filePath(QStringLiteral("missing/x.txt")), "x", &error));
    QCOMPARE(error, qt_error_string(ENOENT));
}

void TestSafeFile::appendOnFullDiskTakesItsPartBack_data()
{
    QTest::addColumn<int>("size");
    // The file's last block has room left: a short record fits, a longer one only in part.
    QTest::newRow("fits the last block") << 100;
    QTest::newRow("larger than the room left") << 16 * 1024;
}

void TestSafeFile::appendOnFullDiskTakesItsPartBack()
{
    QFETCH(int, size);
    KVN_REQUIRE_SMALL_FS(fs);
    const QString target = fs.path(QStringLiteral("tavolo.his"));
    const QByteArray before("SELECT 1\r\n");
    QVERIFY(kvn::appendToFile(target, before));
    QVERIFY(fs.fill());

    QString error;
    const QByteArray record(size, 'x');
    const bool appended = kvn::appendToFile(target, record, &error);
    // Only the 100-byte record is expected to fit; a failed append leaves exactly the earlier
    // contents, without the part that was written.
    QCOMPARE(appended, size == 100);
    QCOMPARE(read(target), appended ? before + record : before);
    if (!appended)
        QCOMPARE(error, qt_error_string(ENOSPC));
}

QTEST_GUILESS_MAIN(TestSafeFile)
#include "tst_safefile.moc"
