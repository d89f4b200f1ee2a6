/*
 * Tests cUnzip against small archives that ZipFixture builds with the zip and python3 tools; every
 * test is skipped when those tools are missing. The tests cover the boolean flag properties, how
 * Directory() fills the list, index errors raised for out-of-range positions, extraction of only
 * the selected entries, and how failures are reported through Progress, LastResult and
 * LastResultText. Further tests cover name code pages, the limit on names passed to the engine,
 * the overwrite and password handlers, cancelling, a call made by a second object from inside a
 * handler, and GetVersion(). listing() turns an entry list into sorted rows so that results do not
 * depend on archive order.
 */
#include "cunzip.h"
#include "zipfixture.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;
using kvnunzip::cUnzip;

namespace {

// A folder entry plus three files. Directory() lists only the three files. one.txt is 300 repeats
// of a 6-byte line, which gives deflate something to compress.
const QMap<QString, QByteArray> docsFiles{
    {u"docs/"_s, QByteArray()},
    {u"docs/one.txt"_s, QByteArray("first\n").repeated(300)},
    {u"docs/two.txt"_s, "second"},
    {u"docs/three.txt"_s, "third"},
};

// Entry indexes are 1-based, up to and including FileCount(). A file at the top level gives a row
// with an empty folder, such as "|c.txt".
QStringList listing(cUnzip &unzip)
{
    QStringList rows;
    for (int i = 1; i <= unzip.FileCount(); ++i)
        rows << unzip.FileDirectory(i) + u'|' + unzip.Filename(i);
    rows.sort();
    return rows;
}

// Names are stored relative to folder because zip runs there. The function returns true only when
// zip finished within waitForFinished's default wait and exited with code 0.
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
    void failuresToldOnce_data();
    void failuresToldOnce();
    void windowsNamesListedInFolders();
    void nameEncodingDecodesNames();
    void tooManyNamesRaised();
    void overwritePromptDefaultsToKeep();
    void blankPasswordRefusedOnce();
    void encryptedFlagPerEntry();
    void cancelFromEventStops();
    void callOfAnotherObjectFromAHandler();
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

// setProperty() returns true only for a declared, writable property, so this also checks that each
// listed name exists.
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
    // Directory() returns 0 after a successful listing.
    QCOMPARE(unzip.Directory(), 0);
    QCOMPARE(unzip.FileCount(), 3);
    // A second Directory() call appends the same three entries again, giving 6. Setting ZipFile,
    // even to its current value, empties the list.
    QCOMPARE(unzip.Directory(), 0);
    QCOMPARE(unzip.FileCount(), 6);
    unzip.setZipFile(unzip.ZipFile());
    QCOMPARE(unzip.FileCount(), 0);

    // A successful listing leaves LastResult at 1 with no text.
    QCOMPARE(unzip.LastResult(), 1);
    QCOMPARE(unzip.LastResultText(), QString());

    // A missing archive lists nothing and still answers 0; the result tells why.
    unzip.setZipFile(fixture.path(u"missing.zip"_s));
    QCOMPARE(unzip.Directory(), 0);
    QCOMPARE(unzip.FileCount(), 0);
    QCOMPARE(unzip.LastResult(), 0);
    QCOMPARE(unzip.LastResultText(),
             u"error:  cannot open %1 (No such file or directory)"_s.arg(unzip.ZipFile()));
    QCOMPARE(unzip.errorNumber(), 0); // told, not raised
}

void TestCUnzip::listsFoldersAndSizes()
{
    const ZipFixture fixture;
    cUnzip unzip;
    // The folder entry docs/ is not listed, so only the two files appear.
    unzip.setZipFile(fixture.zip(u"tree.zip"_s, {{u"a/b/c.txt"_s, QByteArray(4000, 'x')},
                                                 {u"c.txt"_s, "short"},
                                                 {u"docs/"_s, QByteArray()}}));
    unzip.Directory();
    QCOMPARE(listing(unzip), (QStringList{u"a/b|c.txt"_s, u"|c.txt"_s}));
    // The entry order in the archive is not fixed, so this finds the index of a/b/c.txt before
    // checking its sizes.
    const int deep = unzip.Filename(1) == u"c.txt"_s && unzip.FileDirectory(1) == u"a/b"_s ? 1 : 2;
    QCOMPARE(unzip.FileSize(deep), 4000);
    // 4000 identical bytes compress to under 100 bytes with deflate.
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
    // Every accessor that takes an entry index, including the setter form of FileSelected.
    const QList<QPair<const char *, std::function<void(int)>>> members{
        {"Filename", [&](int i) { unzip.Filename(i); }},
        {"FileDirectory", [&](int i) { unzip.FileDirectory(i); }},
        {"FileSize", [&](int i) { unzip.FileSize(i); }},
        {"FilePackedSize", [&](int i) { unzip.FilePackedSize(i); }},
        {"FileCompressionRatio", [&](int i) { unzip.FileCompressionRatio(i); }},
        {"FileDate", [&](int i) { unzip.FileDate(i); }},
        {"FileCRC", [&](int i) { unzip.FileCRC(i); }},
        {"FileCompressionMethod", [&](int i) { unzip.FileCompressionMethod(i); }},
        {"FileEncrypted", [&](int i) { unzip.FileEncrypted(i); }},
        {"FileSelected", [&](int i) { unzip.FileSelected(i); }},
        {"FileSelected (set)", [&](int i) { unzip.FileSelected(i, false); }},
    };
    for (const auto &[member, call] : members) {
        // 0 and -1 fall below the 1-based range, 4 is one past the three entries, and 99 is far
        // outside.
        for (const int index : {0, -1, 4, 99}) {
            call(index);
            const kvn::RaisedError raised = unzip.takeRaisedError();
            QVERIFY2(raised.number == 9, member);
            QCOMPARE(raised.description, u"Subscript out of range"_s);
            QCOMPARE(raised.source, u"kvnUnzip.cUnzip"_s);
            // takeRaisedError() hands over the error and clears it, so a second take gives number
            // 0.
            QCOMPARE(unzip.takeRaisedError().number, 0); // taking clears it
        }
        // 3 is the last valid index, and calling with it raises nothing.
        call(3);
        QVERIFY2(unzip.takeRaisedError().number == 0, member);
    }
    // The raise of a bad index is not carried into the next good one.
    unzip.Filename(99);
    // errorNumber() shows the raise from the last call, and the next call with a good index resets
    // it to 0.
    QCOMPARE(unzip.errorNumber(), 9);
    QVERIFY(!unzip.Filename(1).isEmpty());
    QCOMPARE(unzip.errorNumber(), 0);
    // FileSelected(3) is false here because the loop above called FileSelected(3, false).
    QCOMPARE(unzip.FileSelected(3), false);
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
    // When every entry is selected, lastNames() is empty.
    QCOMPARE(unzip.lastNames(), QStringList());
    QCOMPARE(ZipFixture::tree(fixture.path(u"all"_s)).size(), 3);

    // Deselecting two.txt makes the next Unzip() pass the two remaining full paths, in docs/name
    // form, as lastNames().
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
    // With no ZipFile, Unzip() fails by result instead of by raise, and emits exactly one Progress
    // whose text is the same as LastResultText.
    QVERIFY(!unzip.Unzip());
    QCOMPARE(unzip.errorNumber(), 0);
    QCOMPARE(unzip.LastResult(), 0);
    QCOMPARE(unzip.LastResultText(), u"error:  no archive given (ZipFile is empty)"_s);
    QCOMPARE(progress.size(), 1);
    QCOMPARE(progress.first().at(1).toString(), unzip.LastResultText());
}

void TestCUnzip::failuresToldOnce_data()
{
    QTest::addColumn<QString>("kind");
    // A limit of 0 keeps the default expansion limit, which the zip64 row's message gives as
    // 1073741824 bytes.
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<QString>("message"); ///< %1: the archive
    QTest::addColumn<bool>("listed");     ///< Directory() lists the archive without a message

    const QString cut = u"error:  %1 is cut short: its central directory is missing"_s;
    // Cutting the file in half removes the central directory at its end, so the archive is
    // reported as cut short.
    QTest::newRow("truncated") << u"truncated"_s << qint64(0) << cut << false;
    // Putting 5000 junk bytes in front of the half archive changes the report to not a zip archive
    // instead of cut short.
    QTest::newRow("self-extractor cut short")
        << u"prefixed truncated"_s << qint64(0) << u"error:  %1 is not a zip archive"_s << false;
    QTest::newRow("not an archive")
        << u"text"_s << qint64(0) << u"error:  %1 is not a zip archive"_s << false;
    QTest::newRow("zero bytes") << u"empty"_s << qint64(0)
                                << u"error:  %1 is empty, not a zip archive"_s << false;
    // 16 MiB of zeros against a 1 MiB limit. listed is true because Directory() reads only the
    // entry list and does not check sizes, so the limit is first hit by Unzip().
    QTest::newRow("bomb past a set limit")
        << u"bomb"_s << qint64(1 << 20)
        << u"error:  the archive expands beyond the expansion limit of 1048576 bytes; "
           u"set ExpansionLimit higher to extract it"_s
        << true;
    QTest::newRow("5 GB ZIP64 entry, default limit")
        << u"zip64"_s << qint64(0)
        << u"error:  the archive expands beyond the expansion limit of 1073741824 bytes; "
           u"set ExpansionLimit higher to extract it"_s
        << true;
}

// One Progress message for each failure, at every message level that shows problems, the same
// text as LastResultText; none when no messages are wanted.
void TestCUnzip::failuresToldOnce()
{
    QFETCH(QString, kind);
    QFETCH(qint64, limit);
    QFETCH(QString, message);
    QFETCH(bool, listed);

    const ZipFixture fixture;
    // 2000 copies of a 10-byte line, 20000 bytes in all, used both for the two entries and for the
    // plain text case.
    const QByteArray text = QByteArray("some text\n").repeated(2000);
    QString archive;
    QByteArray bytes;
    if (kind == u"zip64"_s) {
        archive = fixture.zip64Declared(u"huge.zip"_s, u"huge.bin"_s, qint64(5) << 30);
    } else if (kind == u"bomb"_s) {
        archive = fixture.zip(u"bomb.zip"_s, {{u"zeros.bin"_s, QByteArray(16 << 20, '\0')}});
    } else {
        QFile made(fixture.zip(u"made.zip"_s, {{u"a.txt"_s, text}, {u"b.txt"_s, text}}));
        QVERIFY(made.open(QIODevice::ReadOnly));
        bytes = made.readAll();
        if (kind == u"truncated"_s)
            bytes.truncate(bytes.size() / 2);
        else if (kind == u"prefixed truncated"_s)
            bytes = QByteArray(5000, 'x') + bytes.left(bytes.size() / 2);
        else if (kind == u"text"_s)
            bytes = text;
        else
            bytes.clear();
        archive = fixture.path(u"damaged.zip"_s);
        QFile damaged(archive);
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write(bytes);
    }

    // A new object for each message level keeps the results of one level from carrying into the
    // next.
    for (const cUnzip::EUZMsgLevel level :
         {cUnzip::euzAllMessages, cUnzip::euzPartialMessages, cUnzip::euzNoMessages}) {
        cUnzip unzip;
        unzip.setZipFile(archive);
        unzip.setUnzipFolder(fixture.path(u"out"_s));
        unzip.setExpansionLimit(limit);
        unzip.setMessageLevel(level);
        QStringList progress;
        connect(&unzip, &cUnzip::Progress, this,
                [&](int, const QString &said) { progress << said; });
        // euzNoMessages silences Progress completely, but LastResultText still carries the
        // message.
        const QStringList expected =
            level == cUnzip::euzNoMessages ? QStringList() : QStringList{message.arg(archive)};
        unzip.Directory();
        // For the archives Directory() cannot read, the message appears during listing, so it must
        // be cleared before Unzip() is checked.
        QCOMPARE(unzip.FileCount(), listed ? 1 : 0);
        QCOMPARE(progress, listed ? QStringList() : expected);
        progress.clear();
        QVERIFY(!unzip.Unzip());
        QCOMPARE(progress, expected);
        QCOMPARE(unzip.LastResult(), 0);
        QCOMPARE(unzip.LastResultText(), message.arg(archive));
        QCOMPARE(unzip.errorNumber(), 0);
        // Every failure case must leave the output folder without any files.
        QCOMPARE(ZipFixture::tree(fixture.path(u"out"_s)), (QMap<QString, QByteArray>()));
    }
}

void TestCUnzip::windowsNamesListedInFolders()
{
    const ZipFixture fixture;
    cUnzip unzip;
    // The names use backslashes as DOS tools write them, and the listing shows them as
    // forward-slash folders.
    unzip.setZipFile(fixture.cp437Zip(u"windows.zip"_s, {{u"docs\\one.txt"_s, "one"},
                                                         {u"docs\\two.txt"_s, "two"},
                                                         {u"docs\\old\\three.txt"_s, "three"}}));
    unzip.setUnzipFolder(fixture.path(u"out"_s));
    unzip.setUseFolderNames(true);
    unzip.Directory();
    QCOMPARE(listing(unzip),
             (QStringList{u"docs/old|three.txt"_s, u"docs|one.txt"_s, u"docs|two.txt"_s}));
    for (int i = 1; i <= unzip.FileCount(); ++i)
        unzip.FileSelected(i, unzip.Filename(i) != u"two.txt"_s);
    QSignalSpy progress(&unzip, &cUnzip::Progress);
    QVERIFY(unzip.Unzip());
    QCOMPARE(unzip.LastResult(), 1);
    QCOMPARE(ZipFixture::tree(fixture.path(u"out"_s)),
             (QMap<QString, QByteArray>{{u"docs/one.txt"_s, "one"},
                                        {u"docs/old/three.txt"_s, "three"}}));
    // Two Progress lines for the two selected files; the deselected entry produces no line.
    QCOMPARE(progress.size(), 2); // the two inflating lines, nothing skipped
}

// Names stored without the UTF-8 flag by DOS in code page 866: listed and extracted as the
// code page named says, each entry its own file; an unknown code page is said.
void TestCUnzip::nameEncodingDecodesNames()
{
    // The names are given as raw bytes without the UTF-8 flag, so they can only be read through
    // NameEncoding.
    const ZipFixture fixture;
    const QString archive =
        fixture.storedNames(u"cp866.zip"_s, {{"\xf0\x86\x88\x8a.TXT", "one", 0, false},
                                             {"DOCS\\\x8e\x92\x97\x85\x92.TXT", "two", 0, false},
                                             {"\xf0\x86\x88\x8c.TXT", "three", 0, false}});
    cUnzip unzip;
    // A new object reports its default NameEncoding as "CP437".
    QCOMPARE(unzip.property("NameEncoding").toString(), u"CP437"_s);
    QVERIFY(unzip.setProperty("NameEncoding", u"IBM866"_s));
    QCOMPARE(unzip.NameEncoding(), u"IBM866"_s);
    unzip.setZipFile(archive);
    unzip.setUnzipFolder(fixture.path(u"out"_s));
    unzip.setUseFolderNames(true);
    unzip.Directory();
    // Two of the names differ in one byte only, and they must still come out as two separate
    // entries and two separate files.
    QCOMPARE(listing(unzip), (QStringList{u"DOCS|ОТЧЕТ.TXT"_s, u"|ЁЖИК.TXT"_s, u"|ЁЖИМ.TXT"_s}));
    QVERIFY(unzip.Unzip());
    QCOMPARE(unzip.LastResult(), 1);
    QCOMPARE(ZipFixture::tree(fixture.path(u"out"_s)),
             (QMap<QString, QByteArray>{
                 {u"DOCS/ОТЧЕТ.TXT"_s, "two"}, {u"ЁЖИК.TXT"_s, "one"}, {u"ЁЖИМ.TXT"_s, "three"}}));

    // The setter accepts an unknown name; the failure is reported only when Unzip() runs, as one
    // Progress message equal to LastResultText.
    unzip.setNameEncoding(u"no such code page"_s);
    QSignalSpy progress(&unzip, &cUnzip::Progress);
    QVERIFY(!unzip.Unzip());
    QCOMPARE(unzip.LastResult(), 0);
    const QString unknown = u"error:  unknown name encoding no such code page (NameEncoding)"_s;
    QCOMPARE(unzip.LastResultText(), unknown);
    QCOMPARE(progress.size(), 1);
    QCOMPARE(progress.first().at(1).toString(), unknown);
}

// The names go to the engine in lists of 1023 at most; more is an error raised to the caller.
void TestCUnzip::tooManyNamesRaised()
{
    const ZipFixture fixture;
    QList<QPair<QString, QByteArray>> entries;
    // 1026 entries. Deselecting two leaves 1024 names, one more than the 1023 allowed; deselecting
    // a third brings the count to exactly 1023.
    for (int i = 0; i < 1026; ++i)
        entries.append({u"f%1.txt"_s.arg(i), QByteArray::number(i)});
    cUnzip unzip;
    unzip.setZipFile(fixture.rawZip(u"many.zip"_s, entries));
    unzip.setUnzipFolder(fixture.path(u"out"_s));
    unzip.setMessageLevel(cUnzip::euzPartialMessages);
    unzip.Directory();
    QCOMPARE(unzip.FileCount(), 1026);
    unzip.FileSelected(1, false);
    unzip.FileSelected(2, false);
    QSignalSpy progress(&unzip, &cUnzip::Progress);
    QVERIFY(!unzip.Unzip());
    // lastNames() still holds the 1024 names that were refused.
    QCOMPARE(unzip.lastNames().size(), 1024);
    QCOMPARE(unzip.errorNumber(), 9);
    // This raise names a different source from the index errors, which report kvnUnzip.cUnzip.
    QCOMPARE(unzip.errorSource(), u"kvnunzip.VBUnzip"_s);
    QCOMPARE(progress.size(), 1);
    QCOMPARE(unzip.LastResultText(), u"error:  more than 1023 names to extract or exclude"_s);

    unzip.FileSelected(3, false);
    QVERIFY(unzip.Unzip());
    QCOMPARE(unzip.errorNumber(), 0);
    QCOMPARE(ZipFixture::tree(fixture.path(u"out"_s)).size(), 1023);
}

void TestCUnzip::overwritePromptDefaultsToKeep()
{
    const ZipFixture fixture;
    cUnzip unzip;
    unzip.setZipFile(fixture.zip(u"one.zip"_s, {{u"one.txt"_s, "new"}}));
    unzip.setUnzipFolder(fixture.path(u"out"_s));
    // The first run writes one.txt; the test then overwrites its content with "old" so that the
    // next run has a conflict.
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
        // The handler only reads the response, so whatever value it holds on entry is the one
        // used.
        seen = response; // left unchanged
    });
    QVERIFY(unzip.Unzip());
    QCOMPARE(asked, QStringList{u"one.txt"_s});
    // The response starts at euzDoNotOverwrite, which keeps the existing file.
    QCOMPARE(seen, int(cUnzip::euzDoNotOverwrite));
    QCOMPARE(ZipFixture::tree(fixture.path(u"out"_s)).value(u"one.txt"_s), "old"_ba);
}

void TestCUnzip::blankPasswordRefusedOnce()
{
    const ZipFixture fixture;
    cUnzip unzip;
    // zip's -P option encrypts both entries with the same password.
    unzip.setZipFile(fixture.zip(u"locked.zip"_s, {{u"a.txt"_s, "a"}, {u"b.txt"_s, "b"}},
                                 {u"-r"_s, u"-P"_s, u"secret"_s}));
    unzip.setUnzipFolder(fixture.path(u"out"_s));
    // A blank answer of spaces counts as no password. It is asked for once and then applied to
    // both entries.
    QStringList answers{u"   "_s};
    int asked = 0;
    connect(&unzip, &cUnzip::PasswordRequest, this, [&](QString &password, bool &cancel) {
        ++asked;
        password = answers.value(asked - 1);
        cancel = false;
    });
    unzip.setMessageLevel(cUnzip::euzPartialMessages);
    QStringList skipped;
    connect(&unzip, &cUnzip::Progress, this,
            [&](int, const QString &message) { skipped << message; });
    QVERIFY(!unzip.Unzip()); // both entries skipped: nothing extracted
    QCOMPARE(asked, 1);
    QCOMPARE(ZipFixture::tree(fixture.path(u"out"_s)).size(), 0);
    QCOMPARE(unzip.LastResult(), 0);
    QVERIFY2(unzip.LastResultText().startsWith(
                 u"error:  nothing was extracted, 2 entries had problems; the first: "_s),
             qPrintable(unzip.LastResultText()));
    // The summary comes last and equals LastResultText. The skip lines are sorted because their
    // order is not fixed.
    QCOMPARE(skipped.takeLast(), unzip.LastResultText());
    skipped.sort();
    QCOMPARE(skipped, (QStringList{u"skipping: a.txt (no password given)"_s,
                                   u"skipping: b.txt (no password given)"_s}));

    // A new call asks again; a padded right password is trimmed and kept for the next entry.
    answers = QStringList{u"  secret "_s};
    asked = 0;
    // One request covers both entries, since the trimmed password is reused for b.txt.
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
    // Two zip runs append to the same archive, so only locked.txt is encrypted.
    QVERIFY(makeArchive(source, {u"-q"_s, u"-P"_s, u"secret"_s, archive, u"locked.txt"_s}));
    QVERIFY(makeArchive(source, {u"-q"_s, archive, u"open.txt"_s}));

    cUnzip unzip;
    unzip.setZipFile(archive);
    unzip.Directory();
    QCOMPARE(unzip.FileCount(), 2);
    for (int i = 1; i <= 2; ++i)
        QCOMPARE(unzip.FileEncrypted(i), unzip.Filename(i) == u"locked.txt"_s);
}

// A handler may use another object for a call of its own: each object still hears only its own
// call, before and after the other one ran.
void TestCUnzip::callOfAnotherObjectFromAHandler()
{
    const ZipFixture fixture;
    cUnzip outer;
    outer.setZipFile(fixture.zip(u"docs.zip"_s, docsFiles));
    outer.setUnzipFolder(fixture.path(u"out"_s));
    outer.setUseFolderNames(true);
    cUnzip inner;
    inner.setZipFile(fixture.zip(u"other.zip"_s, docsFiles));
    QStringList outerOffered;
    QStringList innerOffered;
    connect(&inner, &cUnzip::Cancel, this,
            [&](const QString &name, bool &) { innerOffered << name; });
    // During the first Cancel of the outer run, the inner object lists its own archive from inside
    // the handler.
    connect(&outer, &cUnzip::Cancel, this, [&](const QString &name, bool &) {
        outerOffered << name;
        if (outerOffered.size() == 1)
            QCOMPARE(inner.Directory(), 0);
    });
    QVERIFY(outer.Unzip());
    // The outer object is still offered all three files. The inner object's Cancel never fires,
    // since it only listed its archive.
    QCOMPARE(outerOffered.size(), 3);
    QVERIFY(innerOffered.isEmpty());
    QCOMPARE(inner.FileCount(), 3);
    // The outer object never called Directory(), so Unzip() did not fill its list.
    QCOMPARE(outer.FileCount(), 0); // the outer call listed nothing into the outer object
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
        // Cancelling at the second offer stops the run after one file, so the count in both
        // Progress lines is 1.
        cancel = offered.size() == 2;
    });
    QVERIFY(!unzip.Unzip());
    QCOMPARE(offered.size(), 2);
    QCOMPARE(progress.size(), 2);
    QVERIFY2(progress.first().startsWith(u"1 inflating: docs/"_s), qPrintable(progress.first()));
    QCOMPARE(progress.last(), u"1 error:  cancelled before "_s + offered.last());
    QCOMPARE(unzip.LastResult(), 0);
    // mid(2) strips the "1 " count prefix that the handler added in front of the message.
    QCOMPARE(unzip.LastResultText(), progress.last().mid(2));
    QCOMPARE(unzip.errorNumber(), 0);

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
    // given must come back unchanged, so the test fills it with a known date and time before the
    // call.
    const QDateTime date(QDate(2001, 2, 3), QTime(4, 5));
    QDateTime given = date;
    QString extra;
    unzip.GetVersion(major, minor, revision, given, extra);
    QCOMPARE(major, 1);
    QVERIFY(minor >= 0 && revision >= 0);
    QCOMPARE(given, date);
    // extra must be exactly 10 characters long.
    QCOMPARE(extra.size(), 10);
}

QTEST_GUILESS_MAIN(TestCUnzip)
#include "tst_cunzip.moc"
