#include "cunzip.h"
#include "zipfixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using kvnunzip::cUnzip;

namespace {

const QMap<QString, QByteArray> docsFiles{
    {u"docs/"_s, QByteArray()},
    {u"docs/one.txt"_s, QByteArray("first\n").repeated(300)},
    {u"docs/two.txt"_s, "second"},
    {u"docs/three.txt"_s, "third"},
};

QStringList listing(cUnzip &unzip)
{
    QStringList rows;
    for (int i = 1; i <= unzip.FileCount(); ++i)
        rows << unzip.FileDirectory(i) + u'|' + unzip.Filename(i);
    rows.sort();
    return rows;
}

bool makeArchive(const QString &folder, const QStringList &arguments)
{
    QProcess zipper;
    zipper.setWorkingDirectory(folder);
    zipper.start(u"zip"_s, arguments);
    return zipper.waitForFinished() && zipper.exitCode() == 0;
}

} // namespace

class TestCUnzip : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void flagsKeptAsOneOrZero_data();
    void flagsKeptAsOneOrZero();
    void directoryAppendsUntilZipFileWritten();
    void listsFoldersAndSizes();
    void indexOutsideListIsAnError();
    void unzipPassesSelectedNames();
    void unzipWithoutArchiveFails();
    void overwritePromptDefaultsToKeep();
    void blankPasswordRefusedOnce();
    void encryptedFlagPerEntry();
    void cancelFromEventStops();
    void versionIsLibraryVersion();
};

void TestCUnzip::initTestCase()
{
    if (!ZipFixture::haveTools())
        QSKIP("zip or python3 not installed");
}

void TestCUnzip::flagsKeptAsOneOrZero_data()
{
    QTest::addColumn<QByteArray>("property");
    for (const char *name :
         {"ExtractOnlyNewer", "SpaceToUnderScore", "PromptToOverwrite", "TestZip", "UseFolderNames",
          "OverwriteExisting", "ConvertCRToCRLF", "CaseSensitiveFileNames"})
        QTest::newRow(name) << QByteArray(name);
}

void TestCUnzip::flagsKeptAsOneOrZero()
{
    QFETCH(QByteArray, property);
    cUnzip unzip;
    QCOMPARE(unzip.property(property.constData()).toBool(), false);
    QVERIFY(unzip.setProperty(property.constData(), true));
    QCOMPARE(unzip.property(property.constData()).toBool(), true);
    QVERIFY(unzip.setProperty(property.constData(), false));
    QCOMPARE(unzip.property(property.constData()).toBool(), false);
}

void TestCUnzip::directoryAppendsUntilZipFileWritten()
{
    const ZipFixture fixture;
    cUnzip unzip;
    unzip.setZipFile(fixture.zip(u"docs.zip"_s, docsFiles));
    QCOMPARE(unzip.Directory(), 0);
    QCOMPARE(unzip.FileCount(), 3);
    QCOMPARE(unzip.Directory(), 0);
    QCOMPARE(unzip.FileCount(), 6);
    unzip.setZipFile(unzip.ZipFile());
    QCOMPARE(unzip.FileCount(), 0);

    // A missing archive lists nothing and still answers 0.
    unzip.setZipFile(fixture.path(u"missing.zip"_s));
    QCOMPARE(unzip.Directory(), 0);
    QCOMPARE(unzip.FileCount(), 0);
    QCOMPARE(unzip.errorSource(), u"kvnunzip.VBUnzip"_s);
}

void TestCUnzip::listsFoldersAndSizes()
{
    const ZipFixture fixture;
    cUnzip unzip;
    unzip.setZipFile(fixture.zip(u"tree.zip"_s, {{u"a/b/c.txt"_s, QByteArray(4000, 'x')},
                                                 {u"c.txt"_s, "short"},
                                                 {u"docs/"_s, QByteArray()}}));
    unzip.Directory();
    QCOMPARE(listing(unzip), (QStringList{u"a/b|c.txt"_s, u"|c.txt"_s}));
    const int deep = unzip.Filename(1) == u"c.txt"_s && unzip.FileDirectory(1) == u"a/b"_s ? 1 : 2;
    QCOMPARE(unzip.FileSize(deep), 4000);
    QVERIFY(unzip.FilePackedSize(deep) < 100);
    QVERIFY(unzip.FileCompressionRatio(deep) >= 98);
    QCOMPARE(unzip.FileCompressionMethod(deep), u"Deflated"_s);
    QVERIFY(unzip.FileSelected(deep));
    QVERIFY(unzip.FileDate(deep).isValid());
    QCOMPARE(unzip.errorNumber(), 0);
}

void TestCUnzip::indexOutsideListIsAnError()
{
    const ZipFixture fixture;
    cUnzip unzip;
    unzip.setZipFile(fixture.zip(u"docs.zip"_s, docsFiles));
    unzip.Directory();
    for (int index : {0, -1, 4}) {
        unzip.Filename(1);
        QCOMPARE(unzip.errorNumber(), 0);
        QCOMPARE(unzip.Filename(index), QString());
        QCOMPARE(unzip.errorNumber(), 9);
        QCOMPARE(unzip.errorString(), u"Subscript out of range"_s);
        unzip.Directory(); // a good call clears the error
        unzip.setZipFile(unzip.ZipFile());
        unzip.Directory();
    }
}

void TestCUnzip::unzipPassesSelectedNames()
{
    const ZipFixture fixture;
    cUnzip unzip;
    unzip.setZipFile(fixture.zip(u"docs.zip"_s, docsFiles));
    unzip.setUnzipFolder(fixture.path(u"all"_s));
    unzip.setUseFolderNames(true);
    unzip.Directory();
    QVERIFY(unzip.Unzip());
    QCOMPARE(unzip.lastNames(), QStringList());
    QCOMPARE(ZipFixture::tree(fixture.path(u"all"_s)).size(), 3);

    for (int i = 1; i <= unzip.FileCount(); ++i) {
        if (unzip.Filename(i) == u"two.txt"_s)
            unzip.FileSelected(i, false);
    }
    unzip.setUnzipFolder(fixture.path(u"some"_s));
    QVERIFY(unzip.Unzip());
    QStringList names = unzip.lastNames();
    names.sort();
    QCOMPARE(names, (QStringList{u"docs/one.txt"_s, u"docs/three.txt"_s}));
    QCOMPARE(ZipFixture::tree(fixture.path(u"some"_s)).keys(),
             (QStringList{u"docs/one.txt"_s, u"docs/three.txt"_s}));
}

void TestCUnzip::unzipWithoutArchiveFails()
{
    cUnzip unzip;
    QSignalSpy progress(&unzip, &cUnzip::Progress);
    QVERIFY(!unzip.Unzip());
    QCOMPARE(unzip.errorNumber(), 0);
    QCOMPARE(progress.size(), 0);
}

void TestCUnzip::overwritePromptDefaultsToKeep()
{
    const ZipFixture fixture;
    cUnzip unzip;
    unzip.setZipFile(fixture.zip(u"one.zip"_s, {{u"one.txt"_s, "new"}}));
    unzip.setUnzipFolder(fixture.path(u"out"_s));
    QVERIFY(unzip.Unzip());
    QFile existing(fixture.path(u"out/one.txt"_s));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("old");
    existing.close();

    unzip.setPromptToOverwrite(true);
    QStringList asked;
    int seen = 0;
    connect(&unzip, &cUnzip::OverwritePrompt, this, [&](const QString &file, int &response) {
        asked << QFileInfo(file).fileName();
        seen = response; // left unchanged
    });
    QVERIFY(unzip.Unzip());
    QCOMPARE(asked, QStringList{u"one.txt"_s});
    QCOMPARE(seen, int(cUnzip::euzDoNotOverwrite));
    QCOMPARE(ZipFixture::tree(fixture.path(u"out"_s)).value(u"one.txt"_s), "old"_ba);
}

void TestCUnzip::blankPasswordRefusedOnce()
{
    const ZipFixture fixture;
    cUnzip unzip;
    unzip.setZipFile(fixture.zip(u"locked.zip"_s, {{u"a.txt"_s, "a"}, {u"b.txt"_s, "b"}},
                                 {u"-r"_s, u"-P"_s, u"secret"_s}));
    unzip.setUnzipFolder(fixture.path(u"out"_s));
    QStringList answers{u"   "_s};
    int asked = 0;
    connect(&unzip, &cUnzip::PasswordRequest, this, [&](QString &password, bool &cancel) {
        ++asked;
        password = answers.value(asked - 1);
        cancel = false;
    });
    QVERIFY(unzip.Unzip()); // done, with both entries skipped
    QCOMPARE(asked, 1);
    QCOMPARE(ZipFixture::tree(fixture.path(u"out"_s)).size(), 0);

    // A new call asks again; a padded right password is trimmed and kept for the next entry.
    answers = QStringList{u"  secret "_s};
    asked = 0;
    QVERIFY(unzip.Unzip());
    QCOMPARE(asked, 1);
    QCOMPARE(ZipFixture::tree(fixture.path(u"out"_s)),
             (QMap<QString, QByteArray>{{u"a.txt"_s, "a"}, {u"b.txt"_s, "b"}}));
}

void TestCUnzip::encryptedFlagPerEntry()
{
    const ZipFixture fixture;
    const QString source = fixture.path(u"src"_s);
    QDir().mkpath(source);
    for (const QString &name : {u"locked.txt"_s, u"open.txt"_s}) {
        QFile file(source + u'/' + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("content");
    }
    const QString archive = fixture.path(u"mixed.zip"_s);
    QVERIFY(makeArchive(source, {u"-q"_s, u"-P"_s, u"secret"_s, archive, u"locked.txt"_s}));
    QVERIFY(makeArchive(source, {u"-q"_s, archive, u"open.txt"_s}));

    cUnzip unzip;
    unzip.setZipFile(archive);
    unzip.Directory();
    QCOMPARE(unzip.FileCount(), 2);
    for (int i = 1; i <= 2; ++i)
        QCOMPARE(unzip.FileEncrypted(i), unzip.Filename(i) == u"locked.txt"_s);
}

void TestCUnzip::cancelFromEventStops()
{
    const ZipFixture fixture;
    cUnzip unzip;
    unzip.setZipFile(fixture.zip(u"docs.zip"_s, docsFiles));
    unzip.setUnzipFolder(fixture.path(u"out"_s));
    unzip.setUseFolderNames(true);
    QStringList progress;
    connect(&unzip, &cUnzip::Progress, this, [&](int count, const QString &message) {
        progress << QString::number(count) + u' ' + message;
    });
    QStringList offered;
    connect(&unzip, &cUnzip::Cancel, this, [&](const QString &name, bool &cancel) {
        offered << name;
        cancel = offered.size() == 2;
    });
    QVERIFY(!unzip.Unzip());
    QCOMPARE(offered.size(), 2);
    QCOMPARE(progress.size(), 1);
    QVERIFY2(progress.first().startsWith(u"1 inflating: docs/"_s), qPrintable(progress.first()));
    QCOMPARE(unzip.errorNumber(), 1);
    QCOMPARE(unzip.errorString(), u"Cancelled"_s);

    // Partial messages leave out the per-file lines.
    unzip.setMessageLevel(cUnzip::euzPartialMessages);
    disconnect(&unzip, &cUnzip::Cancel, this, nullptr);
    progress.clear();
    unzip.setUnzipFolder(fixture.path(u"quiet"_s));
    QVERIFY(unzip.Unzip());
    QCOMPARE(progress, QStringList());
}

void TestCUnzip::versionIsLibraryVersion()
{
    cUnzip unzip;
    int major = 0;
    int minor = -1;
    int revision = -1;
    const QDateTime date(QDate(2001, 2, 3), QTime(4, 5));
    QDateTime given = date;
    QString extra;
    unzip.GetVersion(major, minor, revision, given, extra);
    QCOMPARE(major, 1);
    QVERIFY(minor >= 0 && revision >= 0);
    QCOMPARE(given, date);
    QCOMPARE(extra.size(), 10);
}

QTEST_GUILESS_MAIN(TestCUnzip)
#include "tst_cunzip.moc"
