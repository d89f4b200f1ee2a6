/*
 * Checks UnzipEngine::run on archives that ZipFixture builds with zip, Python, bsdtar or 7zz, or
 * that come from the shared test data named by KVN_TESTDATA. Each test makes its own ZipFixture
 * for scratch paths, fills UnzipOptions (mostly through extractTo) and UnzipCallbacks, and then
 * compares several results: the return code, the fields handed to the listing callback, the lines
 * handed to print and the files written. Many cases also run the unzip command on the same archive
 * and require the same tree, times or listing. Whole cases skip when an archiver they need is
 * missing.
 */
#include "unzipengine.h"
#include "unzipextract.h"
#include "zipfixture.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

// Lets QList<ZipFixture::StoredName> serve as a QTest data column, as namesThatMeetStayApart_data
// needs.
Q_DECLARE_METATYPE(ZipFixture::StoredName)

using namespace Qt::StringLiterals;
using kvnunzip::ListedEntry;
using kvnunzip::UnzipCallbacks;
using kvnunzip::UnzipEngine;
using kvnunzip::UnzipOptions;

namespace {

// For example, repeated("plain text line\n", 200) gives 16 × 200 = 3200 bytes, the size that
// listsEntriesWithoutFolders expects for c.txt.
QByteArray repeated(const char *text, int times)
{
    return QByteArray(text).repeated(times);
}

// Entries shared by many tests: nested folders, a zero-length file, a name holding wildcard
// characters, binary bytes and the folder entry docs/. Listings leave docs/ out, and extraction
// makes it as an empty folder.
const QMap<QString, QByteArray> mixedFiles{
    {u"c.txt"_s, repeated("plain text line\n", 200)},
    {u"a/b/c.txt"_s, "deep"},
    {u"empty.dat"_s, QByteArray()},
    {u"odd [1].txt"_s, "odd"},
    {u"bin/noise.bin"_s, QByteArray::fromHex("00ff10ee20dd30cc40bb50aa60997088")},
    {u"docs/"_s, QByteArray()},
};

// Options to extract archive into folder with stored folder names kept; tests change further
// fields on the returned copy.
UnzipOptions extractTo(const QString &archive, const QString &folder)
{
    UnzipOptions options;
    options.zipFile = archive;
    options.targetFolder = folder;
    options.useFolderNames = 1;
    return options;
}

} // namespace

class TestUnzipEngine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void listsEntriesWithoutFolders();
    void extractsSameTreeAsUnzip_data();
    void extractsSameTreeAsUnzip();
    void listingMatchesUnzip_data();
    void listingMatchesUnzip();
    void extractsSelectedNames_data();
    void extractsSelectedNames();
    void nameListLimit();
    void neverWritesOutsideTarget_data();
    void neverWritesOutsideTarget();
    void backslashesSeparateFolders_data();
    void backslashesSeparateFolders();
    void passwords_data();
    void passwords();
    void aesEntries_data();
    void aesEntries();
    void overwriting_data();
    void overwriting();
    void repeatedNameInOneRun_data();
    void repeatedNameInOneRun();
    void testOnlyWritesNothing();
    void damagedArchives_data();
    void damagedArchives();
    void prefixedArchives_data();
    void prefixedArchives();
    void expansionLimitStopsRun();
    void nameOptions();
    void serviceCancels();
    void linksNeverLeadOutside();
    void decodesNames_data();
    void decodesNames();
    void codePageNames_data();
    void codePageNames();
    void namesThatMeetStayApart_data();
    void namesThatMeetStayApart();
    void sharedArchivesStayInside();
    void sharedArchivesMatchUnzip_data();
    void sharedArchivesMatchUnzip();
    void findsEveryLocalHeader();
};

namespace {

QString sharedArchives()
{
    // Empty when KVN_TESTDATA is unset; every caller tests for that before trusting a path built
    // from it.
    const QString root = qEnvironmentVariable("KVN_TESTDATA");
    return root.isEmpty() ? QString() : root + u"/zip"_s;
}

} // namespace

void TestUnzipEngine::initTestCase()
{
    if (!ZipFixture::haveTools())
        QSKIP("zip or python3 not installed");
}

void TestUnzipEngine::listsEntriesWithoutFolders()
{
    const ZipFixture fixture;
    const QString archive = fixture.zip(u"mixed.zip"_s, mixedFiles);
    UnzipOptions options;
    options.zipFile = archive;
    options.listOnly = 1;
    // A QMap orders by name, so the expected keys below are sorted, not in archive order; docs/
    // must not appear.
    QMap<QString, ListedEntry> listed;
    UnzipCallbacks callbacks;
    callbacks.listing = [&](const ListedEntry &entry) { listed.insert(entry.name, entry); };

    UnzipEngine engine;
    // Empty include and exclude lists select every entry.
    QCOMPARE(engine.run({}, {}, options, callbacks), kvnunzip::UnzipOk);
    QCOMPARE(listed.keys(), (QStringList{u"a/b/c.txt"_s, u"bin/noise.bin"_s, u"c.txt"_s,
                                         u"empty.dat"_s, u"odd [1].txt"_s}));
    const ListedEntry text = listed.value(u"c.txt"_s);
    QCOMPARE(text.size, 3200);
    // 3200 bytes of one repeated line deflate to a small fraction, so the share saved is above 90
    // percent.
    QVERIFY(text.packedSize < text.size);
    QCOMPARE(text.method, u"Deflated"_s);
    QVERIFY(text.ratio > 90);
    QCOMPARE(text.crc, 0xdbdff541u);
    QVERIFY(!text.encrypted);
    // An entry of zero bytes lists a ratio of 0.
    QCOMPARE(listed.value(u"empty.dat"_s).ratio, 0);
    QVERIFY(listed.value(u"c.txt"_s).date.isValid());
}

void TestUnzipEngine::extractsSameTreeAsUnzip_data()
{
    QTest::addColumn<bool>("byZip");
    QTest::newRow("made by zip") << true;
    // zipfile deflates even empty entries, and keeps DOS times only.
    QTest::newRow("made by Python's zipfile, all deflated") << false;
}

void TestUnzipEngine::extractsSameTreeAsUnzip()
{
    QFETCH(bool, byZip);
    if (QStandardPaths::findExecutable(u"unzip"_s).isEmpty())
        QSKIP("unzip not installed");
    const ZipFixture fixture;
    // rawZip takes an ordered list, so the map's entries are copied in key order.
    QList<QPair<QString, QByteArray>> entries;
    for (auto it = mixedFiles.cbegin(); it != mixedFiles.cend(); ++it)
        entries.append({it.key(), it.value()});
    const QString archive = byZip ? fixture.zip(u"mixed.zip"_s, mixedFiles)
                                  : fixture.rawZip(u"mixed.zip"_s, entries, true);
    QProcess reference;
    // unzip's own extraction into reference gives the tree that ours must match.
    reference.start(u"unzip"_s, {u"-q"_s, archive, u"-d"_s, fixture.path(u"reference"_s)});
    QVERIFY(reference.waitForFinished());

    QStringList messages;
    UnzipCallbacks callbacks;
    callbacks.print = [&](const QString &message) { messages << message; };
    UnzipEngine engine;
    QCOMPARE(engine.run({}, {}, extractTo(archive, fixture.path(u"ours"_s)), callbacks),
             kvnunzip::UnzipOk);
    QCOMPARE(ZipFixture::tree(fixture.path(u"ours"_s)),
             ZipFixture::tree(fixture.path(u"reference"_s)));
    // print receives unzip-style progress lines such as this one.
    QVERIFY(messages.contains(u"inflating: a/b/c.txt"_s));
    // The same times to the second (from the extended-timestamp field), and the empty folder.
    QCOMPARE(ZipFixture::times(fixture.path(u"ours"_s)),
             ZipFixture::times(fixture.path(u"reference"_s)));
    // The empty folder entry docs/ must exist as a folder, checked on its own here.
    QVERIFY(QFileInfo(fixture.path(u"ours/docs"_s)).isDir());
}

void TestUnzipEngine::listingMatchesUnzip_data()
{
    QTest::addColumn<QString>("archive");
    // This row builds its archive here; the named rows read archives under the shared test data
    // and skip without them.
    QTest::newRow("made here") << QString();
    for (const char *name : {"libzip/test.zip", "libzip/testbzip2.zip", "libzip/zip64.zip",
                             "libzip/encrypt-aes128.zip", "zt-zip/demo-dirs.zip"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// Each listed entry against the same line of `unzip -v`: sizes, method, ratio, date and time
// to the minute, CRC and name; unzip's folder lines have no counterpart.
void TestUnzipEngine::listingMatchesUnzip()
{
    QFETCH(QString, archive);
    if (QStandardPaths::findExecutable(u"unzip"_s).isEmpty())
        QSKIP("unzip not installed");
    const ZipFixture fixture;
    QString path = sharedArchives() + u'/' + archive;
    if (archive.isEmpty()) {
        QMap<QString, QByteArray> files = mixedFiles;
        files.insert(u"stored.bin"_s, QByteArray::fromHex("1122334455"));
        // zip's -n .bin keeps the .bin entries stored, so the listing has Stored lines beside
        // deflated ones.
        path = fixture.zip(u"mixed.zip"_s, files, {u"-r"_s, u"-n"_s, u".bin"_s});
    } else if (sharedArchives().isEmpty() || !QFileInfo::exists(path)) {
        QSKIP("../shared/testdata/zip is absent");
    }
    QProcess unzip;
    unzip.start(u"unzip"_s, {u"-v"_s, path});
    QVERIFY(unzip.waitForFinished());
    // Groups: 1 size, 2 method, 3 packed size, 4 ratio (which may be negative), 5 date and time, 6
    // CRC, 7 name. The name may not end in a slash, so unzip's folder lines fail to match and are
    // skipped, as are its header and total lines.
    static const QRegularExpression line(
        uR"(^\s*(\d+)\s+(\S+)\s+(\d+)\s+(-?\d+)%\s+(\S+ \S+)\s+([0-9a-f]{8})  (.*[^/])$)"_s);
    QList<QStringList> expected;
    QList<int> expectedRatios;
    for (const QString &text : QString::fromUtf8(unzip.readAllStandardOutput()).split(u'\n')) {
        const QRegularExpressionMatch match = line.match(text);
        if (!match.hasMatch())
            continue;
        // unzip names the deflate levels: Defl:N, Defl:X...
        const QString method =
            match.captured(2).startsWith(u"Defl"_s) ? u"Deflated"_s : match.captured(2);
        // Fields go in the order the listing callback builds them, so whole rows compare at once.
        expected << QStringList{match.captured(1), method,
                                match.captured(3), match.captured(5),
                                match.captured(6), match.captured(7)};
        // The ratio is kept apart for a looser check. unzip's -3% clamps to 0 and our 0 passes;
        // unzip's 99% against our 98 passes; a gap of 2 fails and prints that row.
        expectedRatios << match.captured(4).toInt();
    }
    // Fails when unzip's -v output no longer matches the pattern at all.
    QVERIFY(!expected.isEmpty());

    QList<QStringList> listed;
    QList<int> ratios;
    UnzipOptions options;
    options.zipFile = path;
    options.listOnly = 1;
    UnzipCallbacks callbacks;
    callbacks.listing = [&](const ListedEntry &entry) {
        // The date is turned to local time and cut to the minute, and the CRC is written as eight
        // lowercase hex digits with leading zeros, both as unzip prints them.
        listed << QStringList{QString::number(entry.size),
                              entry.method,
                              QString::number(entry.packedSize),
                              entry.date.toLocalTime().toString(u"yyyy-MM-dd HH:mm"_s),
                              u"%1"_s.arg(entry.crc, 8, 16, QLatin1Char('0')),
                              entry.name};
        // For encrypted entries unzip shows the size less a 12-byte header, and the AES
        // wrapper's method (Unk:099) where we give the method inside.
        if (entry.encrypted)
            listed.last()[1] = listed.last()[2] = u"-"_s;
        ratios << entry.ratio;
    };
    UnzipEngine engine;
    QCOMPARE(engine.run({}, {}, options, callbacks), kvnunzip::UnzipOk);
    QCOMPARE(listed.size(), expected.size());
    // Where our entry is encrypted, unzip's method and packed size are blanked too, so such rows
    // compare by size, date, CRC and name only.
    for (qsizetype i = 0; i < listed.size(); ++i) {
        if (listed.at(i).at(1) == u"-"_s)
            expected[i][1] = expected[i][2] = u"-"_s;
        QCOMPARE(listed.at(i), expected.at(i));
    }
    // unzip rounds the ratio and lets it go negative; ours is whole percent saved, 0 to 100.
    for (qsizetype i = 0; i < ratios.size(); ++i)
        QVERIFY2(qAbs(ratios.at(i) - std::clamp(expectedRatios.at(i), 0, 100)) <= 1,
                 qPrintable(listed.at(i).join(u" | "_s)));
}

void TestUnzipEngine::extractsSelectedNames_data()
{
    QTest::addColumn<QStringList>("include");
    QTest::addColumn<QStringList>("exclude");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<QStringList>("written");

    // Both names are written; each pattern without wildcards selects its own entry.
    QTest::newRow("exact names") << QStringList{u"c.txt"_s, u"a/b/c.txt"_s} << QStringList{} << true
                                 << QStringList{u"a/b/c.txt"_s, u"c.txt"_s};
    QTest::newRow("wildcard less excluded") << QStringList{u"*.txt"_s} << QStringList{u"a/*"_s}
                                            << true << QStringList{u"c.txt"_s, u"odd [1].txt"_s};
    // The brackets in the pattern still select the literal name odd [1].txt.
    QTest::newRow("name with wildcard characters")
        << QStringList{u"odd [1].txt"_s} << QStringList{} << true << QStringList{u"odd [1].txt"_s};
    QTest::newRow("case differs, sensitive")
        << QStringList{u"C.TXT"_s} << QStringList{} << true << QStringList{};
    // C.TXT selects c.txt only, not a/b/c.txt, so even when case is ignored the name must match
    // whole, folders included.
    QTest::newRow("case differs, insensitive")
        << QStringList{u"C.TXT"_s} << QStringList{} << false << QStringList{u"c.txt"_s};
}

void TestUnzipEngine::extractsSelectedNames()
{
    QFETCH(QStringList, include);
    QFETCH(QStringList, exclude);
    QFETCH(bool, caseSensitive);
    QFETCH(QStringList, written);

    const ZipFixture fixture;
    UnzipOptions options =
        extractTo(fixture.zip(u"mixed.zip"_s, mixedFiles), fixture.path(u"out"_s));
    // caseSensitive is an int flag, like the other options.
    options.caseSensitive = caseSensitive ? 1 : 0;
    UnzipEngine engine;
    QCOMPARE(engine.run(include, exclude, options, {}), kvnunzip::UnzipOk);
    QCOMPARE(ZipFixture::tree(fixture.path(u"out"_s)).keys(), written);
}

void TestUnzipEngine::nameListLimit()
{
    const ZipFixture fixture;
    const UnzipOptions options =
        extractTo(fixture.zip(u"mixed.zip"_s, mixedFiles), fixture.path(u"out"_s));
    UnzipEngine engine;
    // Exactly MaxNames names pass, all of them the same name, so duplicates count toward the
    // limit. One more fails with the message below, and an exclude list of that length fails the
    // same way.
    QStringList names(UnzipEngine::MaxNames, u"c.txt"_s);
    QCOMPARE(engine.run(names, {}, options, {}), kvnunzip::UnzipOk);
    names << u"c.txt"_s;
    QCOMPARE(engine.run(names, {}, options, {}), kvnunzip::UnzipFailed);
    QCOMPARE(engine.errorString(), u"error:  more than 1023 names to extract or exclude"_s);
    QCOMPARE(engine.run({}, names, options, {}), kvnunzip::UnzipFailed);
}

// Each name would leave the target folder. The engine must skip that entry with a warning and
// still extract the entries before and after it.
void TestUnzipEngine::neverWritesOutsideTarget_data()
{
    QTest::addColumn<QString>("evilName");

    QTest::newRow("parent steps") << u"../evil.txt"_s;
    QTest::newRow("parent steps deeper") << u"a/../../evil.txt"_s;
    QTest::newRow("absolute path") << u"/tmp/kvn-unzip-evil.txt"_s;
    QTest::newRow("drive letter") << u"C:/evil.txt"_s;
    // Backslashes separate folders as slashes do, so these leave the target the same ways.
    QTest::newRow("backslash parent steps") << u"..\\evil.txt"_s;
    QTest::newRow("backslash parent steps deeper") << u"a\\..\\..\\evil.txt"_s;
    QTest::newRow("backslash absolute path") << u"\\tmp\\kvn-unzip-evil.txt"_s;
    QTest::newRow("backslash drive letter") << u"C:\\evil.txt"_s;
}

void TestUnzipEngine::neverWritesOutsideTarget()
{
    QFETCH(QString, evilName);

    const ZipFixture fixture;
    const QString archive = fixture.rawZip(
        u"slip.zip"_s, {{u"good.txt"_s, "good"}, {evilName, "evil"}, {u"after.txt"_s, "after"}});
    QStringList messages;
    UnzipCallbacks callbacks;
    callbacks.print = [&](const QString &message) { messages << message; };
    UnzipEngine engine;
    // Skipping the bad entry yields warnings, not failure, and the run goes on to after.txt.
    QCOMPARE(engine.run({}, {}, extractTo(archive, fixture.path(u"out/target"_s)), callbacks),
             kvnunzip::UnzipWarnings);
    // The tree is read from out, the target's parent, so a file written one level up through ../
    // would show here.
    QCOMPARE(ZipFixture::tree(fixture.path(u"out"_s)).keys(),
             (QStringList{u"target/after.txt"_s, u"target/good.txt"_s}));
    // The absolute row's name would land here if it were followed.
    QVERIFY(!QFile::exists(u"/tmp/kvn-unzip-evil.txt"_s));
    // The expected message shows the name with each backslash turned into a slash.
    const QString shown = QString(evilName).replace(u'\\', u'/');
    QVERIFY2(messages.contains(u"skipping: %1 (outside the target folder)"_s.arg(shown)),
             qPrintable(messages.join(u'\n')));
}

void TestUnzipEngine::backslashesSeparateFolders_data()
{
    QTest::addColumn<int>("useFolderNames");
    QTest::addColumn<QStringList>("written");

    QTest::newRow("with folders") << 1
                                  << QStringList{u"dir/file.txt"_s, u"dir/sub/deep.txt"_s,
                                                 u"top.txt"_s};
    QTest::newRow("without folders")
        << 0 << QStringList{u"deep.txt"_s, u"file.txt"_s, u"top.txt"_s};
}

// Names as Windows archivers write them, "\" between folders.
void TestUnzipEngine::backslashesSeparateFolders()
{
    QFETCH(int, useFolderNames);
    QFETCH(QStringList, written);

    const ZipFixture fixture;
    const QString archive = fixture.cp437Zip(u"windows.zip"_s, {{u"dir\\"_s, QByteArray()},
                                                                {u"dir\\file.txt"_s, "file"},
                                                                {u"dir\\sub\\deep.txt"_s, "deep"},
                                                                {u"top.txt"_s, "top"}});
    UnzipOptions options;
    options.zipFile = archive;
    options.listOnly = 1;
    QStringList listed;
    UnzipCallbacks callbacks;
    callbacks.listing = [&](const ListedEntry &entry) { listed << entry.name; };
    UnzipEngine engine;
    QCOMPARE(engine.run({}, {}, options, callbacks), kvnunzip::UnzipOk);
    // The listing turns backslashes into slashes and leaves the folder entry out.
    QCOMPARE(listed, (QStringList{u"dir/file.txt"_s, u"dir/sub/deep.txt"_s, u"top.txt"_s}));

    options = extractTo(archive, fixture.path(u"out"_s));
    options.useFolderNames = useFolderNames;
    // The selection uses slash names and a slash pattern, which must match the backslash names as
    // stored. Without folder names, the same entries land flat in out.
    QCOMPARE(engine.run({u"dir/file.txt"_s, u"dir/sub/*"_s, u"top.txt"_s}, {}, options, {}),
             kvnunzip::UnzipOk);
    QCOMPARE(ZipFixture::tree(fixture.path(u"out"_s)).keys(), written);
}

void TestUnzipEngine::passwords_data()
{
    QTest::addColumn<QStringList>("zipArguments");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<qint32>("result");
    QTest::addColumn<bool>("written");

    // zip -P writes the traditional encryption. The AES rows need bsdtar or 7zz, and the tool's
    // name leads their argument list.
    const QStringList traditional{u"-r"_s, u"-P"_s, u"secret"_s};
    const QStringList aes{u"bsdtar"_s, u"--options"_s, u"zip:encryption=aes256"_s,
                          u"--passphrase"_s, u"secret"_s};
    QTest::newRow("aes256, right") << aes << "secret"_ba << qint32(kvnunzip::UnzipOk) << true;
    for (const QString &strength : {u"AES128"_s, u"AES192"_s}) {
        const QStringList sevenZip{u"7zz"_s, u"-mem="_s + strength, u"-psecret"_s};
        QTest::addRow("%s, right", qPrintable(strength))
            << sevenZip << "secret"_ba << qint32(kvnunzip::UnzipOk) << true;
        QTest::addRow("%s, wrong", qPrintable(strength))
            << sevenZip << "wrong"_ba << qint32(kvnunzip::UnzipFailed) << false;
    }
    QTest::newRow("aes256, wrong") << aes << "wrong"_ba << qint32(kvnunzip::UnzipFailed) << false;
    QTest::newRow("traditional, right")
        << traditional << "secret"_ba << qint32(kvnunzip::UnzipOk) << true;
    QTest::newRow("traditional, wrong")
        << traditional << "wrong"_ba << qint32(kvnunzip::UnzipFailed) << false;
    // An empty answer makes the callback return 1, refusing to give a password; the run fails and
    // writes nothing.
    QTest::newRow("traditional, refused")
        << traditional << QByteArray() << qint32(kvnunzip::UnzipFailed) << false;
}

void TestUnzipEngine::passwords()
{
    QFETCH(QStringList, zipArguments);
    QFETCH(QByteArray, answer);
    QFETCH(qint32, result);
    QFETCH(bool, written);

    const ZipFixture fixture;
    const QByteArray content = repeated("locked away\n", 500);
    const QMap<QString, QByteArray> files{{u"secret.txt"_s, content}};
    QString archive;
    const QString tool = zipArguments.first();
    if (tool == u"bsdtar"_s || tool == u"7zz"_s) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            QSKIP("the archiver is not installed");
        // mid(1) drops the tool name. For zip rows, the whole list is passed as zip's arguments.
        archive = tool == u"7zz"_s ? fixture.sevenZip(u"locked.zip"_s, files, zipArguments.mid(1))
                                   : fixture.bsdtar(u"locked.zip"_s, files, zipArguments.mid(1));
    } else {
        archive = fixture.zip(u"locked.zip"_s, files, zipArguments);
    }
    int asked = 0;
    UnzipCallbacks callbacks;
    // QCOMPARE returns from the function it sits in, and that function must return void. It
    // therefore runs inside a lambda called at once: a mismatch is recorded, yet the callback
    // still returns its qint32.
    callbacks.password = [&](QByteArray &password, const QString &entry) -> qint32 {
        ++asked;
        [&] { QCOMPARE(entry, u"secret.txt"_s); }();
        password = answer;
        return answer.isEmpty() ? 1 : 0;
    };
    UnzipEngine engine;
    QCOMPARE(engine.run({}, {}, extractTo(archive, fixture.path(u"out"_s)), callbacks), result);
    // Only a lower bound on the number of asks is checked.
    QVERIFY(asked >= 1);
    const QMap<QString, QByteArray> expected =
        written ? QMap<QString, QByteArray>{{u"secret.txt"_s, content}}
                : QMap<QString, QByteArray>{};
    QCOMPARE(ZipFixture::tree(fixture.path(u"out"_s)), expected);
}

void TestUnzipEngine::aesEntries_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("kind");    ///< AE-1 or AE-2, as the archiver writes it
    QTest::addColumn<bool>("random"); ///< random data, which the archiver stores
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<qint64>("flip");  ///< the stored byte flipped: from the start, or -1 the last
    QTest::addColumn<QString>("said"); ///< the entry's message, "" for none

    const QString none;
    const QString altered = u"error:  r.bin (authentication failed: damaged or altered), "
                            u"nothing kept"_s;
    // libzip checks the code of what it reads, and says so as of a CRC.
    const QString libzipAltered = u"error:  r.bin (CRC error), nothing kept"_s;
    const qint64 intact = 0;
    // 7-Zip writes AE-2 (no CRC) and stores what does not shrink.
    for (const QString &strength : {u"AES128"_s, u"AES192"_s, u"AES256"_s}) {
        QTest::addRow("7zz %s stored, right password", qPrintable(strength))
            << u"7zz"_s << QStringList{u"-mem="_s + strength, u"-mx=0"_s, u"-psecret"_s} << 2
            << true << "secret"_ba << intact << none;
    }
    const QStringList stored{u"-mem=AES256"_s, u"-mx=0"_s, u"-psecret"_s};
    QTest::newRow("7zz AES256 stored, wrong password")
        << u"7zz"_s << stored << 2 << true << "wrong"_ba << intact
        << u"skipping: r.bin (Wrong password provided)"_s;
    QTest::newRow("7zz AES256 stored, data byte altered")
        << u"7zz"_s << stored << 2 << true << "secret"_ba << qint64(100) << altered;
    QTest::newRow("7zz AES256 stored, code altered")
        << u"7zz"_s << stored << 2 << true << "secret"_ba << qint64(-1) << altered;
    const QStringList deflated{u"-mem=AES256"_s, u"-psecret"_s};
    QTest::newRow("7zz AES256 deflated, right password")
        << u"7zz"_s << deflated << 2 << false << "secret"_ba << intact << none;
    QTest::newRow("7zz AES256 deflated, code altered")
        << u"7zz"_s << deflated << 2 << false << "secret"_ba << qint64(-1) << libzipAltered;
    // bsdtar writes AE-1, with a CRC.
    const QStringList tarStored{u"--options"_s, u"zip:encryption=aes256,zip:compression=store"_s,
                                u"--passphrase"_s, u"secret"_s};
    const QStringList tarDeflated{u"--options"_s, u"zip:encryption=aes128"_s, u"--passphrase"_s,
                                  u"secret"_s};
    QTest::newRow("bsdtar AES256 stored, right password")
        << u"bsdtar"_s << tarStored << 1 << true << "secret"_ba << intact << none;
    QTest::newRow("bsdtar AES256 stored, code altered")
        << u"bsdtar"_s << tarStored << 1 << true << "secret"_ba << qint64(-1) << libzipAltered;
    QTest::newRow("bsdtar AES128 deflated, right password")
        << u"bsdtar"_s << tarDeflated << 1 << false << "secret"_ba << intact << none;
    QTest::newRow("bsdtar AES128 deflated, code altered")
        << u"bsdtar"_s << tarDeflated << 1 << false << "secret"_ba << qint64(-1) << libzipAltered;
}

// Entries in WinZip AES come out whole with the right password, and never when their data or
// their authentication code was altered: only that code tells, as AE-2 entries carry no CRC.
void TestUnzipEngine::aesEntries()
{
    QFETCH(QString, tool);
    QFETCH(QStringList, arguments);
    QFETCH(int, kind);
    QFETCH(bool, random);
    QFETCH(QByteArray, answer);
    QFETCH(qint64, flip);
    QFETCH(QString, said);

    if (QStandardPaths::findExecutable(tool).isEmpty())
        QSKIP("the archiver is not installed");
    QByteArray content;
    if (random) {
        // A fixed seed gives the same 300000 bytes on every run; fillRange writes 300000 / 4 =
        // 75000 words, which fill the whole buffer.
        QRandomGenerator generator(7);
        content.resize(300000);
        generator.fillRange(reinterpret_cast<quint32 *>(content.data()), content.size() / 4);
    } else {
        // 12 bytes × 20000 = 240000 bytes of text, which compresses well, unlike the random
        // content.
        content = repeated("locked away\n", 20000);
    }
    const ZipFixture fixture;
    const QMap<QString, QByteArray> files{{u"r.bin"_s, content}};
    const QString archive = tool == u"7zz"_s ? fixture.sevenZip(u"aes.zip"_s, files, arguments)
                                             : fixture.bsdtar(u"aes.zip"_s, files, arguments);
    // The entry must carry the AES kind from the row; the second value is expected to be true for
    // the text content and false for the random content.
    QCOMPARE(ZipFixture::aesEntry(archive), (QPair<int, bool>{kind, !random}));
    // A nonzero flip alters one stored byte: at that offset from the start, or the last byte when
    // it is -1.
    if (flip != 0)
        QVERIFY(ZipFixture::flipStoredByte(archive, flip));

    QStringList problems;
    UnzipCallbacks callbacks;
    // The row's answer is given on every ask and is never refused.
    callbacks.password = [&](QByteArray &password, const QString &) -> qint32 {
        password = answer;
        return 0;
    };
    callbacks.print = [&](const QString &message) { problems << message; };
    // Each archive is tested, then extracted. A sole entry that cannot be opened or checked gives
    // warnings when testing and failure when extracting, since then nothing was extracted.
    // quietLevel 1 keeps progress lines out, so a good run prints nothing at all.
    for (const int testOnly : {1, 0}) {
        problems.clear();
        UnzipOptions options = extractTo(archive, fixture.path(u"out"_s));
        options.testOnly = testOnly;
        options.quietLevel = 1;
        UnzipEngine engine;
        const qint32 result = engine.run({}, {}, options, callbacks);
        if (said.isEmpty()) {
            QCOMPARE(result, kvnunzip::UnzipOk);
            QCOMPARE(problems, QStringList());
        } else {
            QCOMPARE(result, testOnly ? kvnunzip::UnzipWarnings : kvnunzip::UnzipFailed);
            QVERIFY2(!problems.isEmpty() && problems.first() == said,
                     qPrintable(problems.join(u'\n')));
        }
    }
    // Both runs share out, and the test run writes nothing, so only the extraction's result can
    // show here.
    const QMap<QString, QByteArray> expected =
        said.isEmpty() ? QMap<QString, QByteArray>{{u"r.bin"_s, content}}
                       : QMap<QString, QByteArray>{};
    // Nothing unchecked is left behind either, under its name or a temporary one.
    QCOMPARE(ZipFixture::tree(fixture.path(u"out"_s)), expected);
}

void TestUnzipEngine::overwriting_data()
{
    QTest::addColumn<int>("overwriteAll");
    QTest::addColumn<int>("prompt");
    QTest::addColumn<qint32>("answer");
    QTest::addColumn<QByteArray>("kept");
    QTest::addColumn<int>("asked");

    // As the row names give them, 100 means do not overwrite, 102 this file, 103 all files and 104
    // none. 100 and 102 settle one file, so both files are asked about; 103 and 104 settle the
    // second file too, so only one ask. overwriteAll replaces the files without asking even with
    // prompting on.
    QTest::newRow("no option keeps the file") << 0 << 0 << qint32(0) << "old"_ba << 0;
    QTest::newRow("overwrite without asking") << 1 << 1 << qint32(0) << "new"_ba << 0;
    QTest::newRow("prompt, do not overwrite") << 0 << 1 << qint32(100) << "old"_ba << 2;
    QTest::newRow("prompt, this file") << 0 << 1 << qint32(102) << "new"_ba << 2;
    QTest::newRow("prompt, all files") << 0 << 1 << qint32(103) << "new"_ba << 1;
    QTest::newRow("prompt, none") << 0 << 1 << qint32(104) << "old"_ba << 1;
}

void TestUnzipEngine::overwriting()
{
    QFETCH(int, overwriteAll);
    QFETCH(int, prompt);
    QFETCH(qint32, answer);
    QFETCH(QByteArray, kept);
    QFETCH(int, asked);

    const ZipFixture fixture;
    const QString archive =
        fixture.zip(u"two.zip"_s, {{u"one.txt"_s, "new"}, {u"two.txt"_s, "new"}});
    QDir().mkpath(fixture.path(u"out"_s));
    // Both files hold "old" before the run; each QFile closes as its loop pass ends.
    for (const QString &name : {u"one.txt"_s, u"two.txt"_s}) {
        QFile old(fixture.path(u"out/"_s + name));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    UnzipOptions options = extractTo(archive, fixture.path(u"out"_s));
    options.overwriteAll = overwriteAll;
    options.promptToOverwrite = prompt;
    QStringList prompts;
    UnzipCallbacks callbacks;
    callbacks.replace = [&](const QString &file) -> qint32 {
        prompts << QFileInfo(file).fileName();
        return answer;
    };
    UnzipEngine engine;
    // Skipped files may make the run report warnings, so any result short of failure is accepted.
    QVERIFY(engine.run({}, {}, options, callbacks) != kvnunzip::UnzipFailed);
    QCOMPARE(prompts.size(), asked);
    const QMap<QString, QByteArray> tree = ZipFixture::tree(fixture.path(u"out"_s));
    QCOMPARE(tree.value(u"one.txt"_s), kept);
    QCOMPARE(tree.value(u"two.txt"_s), kept);
}

// The same name twice in one archive, in a folder the run makes: the second entry finds the
// first one's file, whichever worker wrote it, exactly as a run of one entry at a time would.
void TestUnzipEngine::repeatedNameInOneRun_data()
{
    QTest::addColumn<int>("overwriteAll");
    QTest::addColumn<qint32>("answer");
    QTest::addColumn<QByteArray>("kept");
    QTest::addColumn<int>("asked");

    QTest::newRow("asked, do not overwrite") << 0 << qint32(100) << "first"_ba << 1;
    QTest::newRow("asked, this file") << 0 << qint32(102) << "second"_ba << 1;
    QTest::newRow("overwrite all, as unzip -o") << 1 << qint32(0) << "second"_ba << 0;
}

void TestUnzipEngine::repeatedNameInOneRun()
{
    QFETCH(int, overwriteAll);
    QFETCH(qint32, answer);
    QFETCH(QByteArray, kept);
    QFETCH(int, asked);

    const ZipFixture fixture;
    QList<QPair<QString, QByteArray>> entries;
    // The two same.txt entries go in at index 3 and at the end: 42 entries with 41 distinct names,
    // hence 41 files.
    for (int i = 0; i < 40; ++i)
        entries.append({u"dir/other%1.txt"_s.arg(i), QByteArray::number(i)});
    entries.insert(3, {u"dir/same.txt"_s, "first"});
    entries.append({u"dir/same.txt"_s, "second"});
    const QString archive = fixture.rawZip(u"twice.zip"_s, entries);
    UnzipOptions options = extractTo(archive, fixture.path(u"out"_s));
    options.overwriteAll = overwriteAll;
    // Prompting is on in every row; with overwriteAll 1 the second entry replaces the first
    // without asking.
    options.promptToOverwrite = 1;
    int prompts = 0;
    UnzipCallbacks callbacks;
    callbacks.replace = [&](const QString &) -> qint32 {
        ++prompts;
        return answer;
    };
    UnzipEngine engine;
    QVERIFY(engine.run({}, {}, options, callbacks) != kvnunzip::UnzipFailed);
    // Only the second same.txt finds a file already there, so there is at most one ask.
    QCOMPARE(prompts, asked);
    const QMap<QString, QByteArray> tree = ZipFixture::tree(fixture.path(u"out"_s));
    QCOMPARE(tree.size(), 41);
    QCOMPARE(tree.value(u"dir/same.txt"_s), kept);
}

void TestUnzipEngine::testOnlyWritesNothing()
{
    const ZipFixture fixture;
    UnzipOptions options =
        extractTo(fixture.zip(u"mixed.zip"_s, mixedFiles), fixture.path(u"out"_s));
    options.testOnly = 1;
    QStringList messages;
    UnzipCallbacks callbacks;
    callbacks.print = [&](const QString &message) { messages << message; };
    UnzipEngine engine;
    QCOMPARE(engine.run({}, {}, options, callbacks), kvnunzip::UnzipOk);
    // Testing must not even create the target folder.
    QVERIFY(!QFileInfo::exists(fixture.path(u"out"_s)));
    QVERIFY(messages.contains(u"testing: a/b/c.txt"_s));
}

void TestUnzipEngine::damagedArchives_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<qint32>("result");
    QTest::addColumn<QString>("message"); ///< %1: the archive; a trailing "…" matches any end

    QTest::newRow("truncated") << u"truncate"_s << qint32(kvnunzip::UnzipFailed)
                               << u"error:  %1 is cut short: its central directory is missing"_s;
    QTest::newRow("end record cut")
        << u"cut end"_s << qint32(kvnunzip::UnzipFailed)
        << u"error:  %1 is cut short: its central directory is missing"_s;
    // Its only entry failing, nothing was extracted: the run failed, and says why once more.
    QTest::newRow("flipped data byte")
        << u"flip"_s << qint32(kvnunzip::UnzipFailed) << u"error:  data.txt (…"_s;
    QTest::newRow("not a zip") << u"garbage"_s << qint32(kvnunzip::UnzipFailed)
                               << u"error:  %1 is not a zip archive"_s;
    QTest::newRow("zero bytes") << u"empty"_s << qint32(kvnunzip::UnzipFailed)
                                << u"error:  %1 is empty, not a zip archive"_s;
    QTest::newRow("missing") << u"missing"_s << qint32(kvnunzip::UnzipFailed)
                             << u"error:  cannot open %1 (No such file or directory)"_s;
}

// Every failure and every damaged entry is told once, among the problems; none is told when no
// message is wanted. A failed run's message is also its errorString().
void TestUnzipEngine::damagedArchives()
{
    QFETCH(QString, damage);
    QFETCH(qint32, result);
    QFETCH(QString, message);

    const ZipFixture fixture;
    const QString archive =
        fixture.zip(u"one.zip"_s, {{u"data.txt"_s, repeated("0123456789abcdef", 4096)}});
    QFile file(archive);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // The single entry is damaged in one way: halved, its last 10 bytes dropped, byte 120 XORed
    // with 0x55, or emptied. Any other row, missing included, writes plain text instead.
    if (damage == u"truncate"_s)
        bytes.truncate(bytes.size() / 2);
    else if (damage == u"cut end"_s)
        bytes.chop(10);
    else if (damage == u"flip"_s)
        bytes[120] = char(bytes.at(120) ^ 0x55);
    else if (damage == u"empty"_s)
        bytes.clear();
    else
        bytes = "this is not an archive";
    // The damaged bytes replace the file's content in place.
    file.resize(0);
    file.write(bytes);
    file.close();
    // The missing row then removes the file, so the text written above plays no part.
    if (damage == u"missing"_s)
        file.remove();

    // quietLevel 2 must silence every message, errors included. quietLevel 1 keeps the problems:
    // one message, or two for the flipped entry (its own error, then the run's summary).
    for (const qint32 quietLevel : {1, 2}) {
        UnzipOptions options = extractTo(archive, fixture.path(u"out"_s));
        options.quietLevel = quietLevel;
        QStringList messages;
        UnzipCallbacks callbacks;
        callbacks.print = [&](const QString &text) { messages << text; };
        UnzipEngine engine;
        QCOMPARE(engine.run({}, {}, options, callbacks), result);
        QVERIFY(!QFile::exists(fixture.path(u"out/data.txt"_s)));
        if (quietLevel == 2) {
            QCOMPARE(messages, QStringList());
            continue;
        }
        const bool entryFailed = damage == u"flip"_s;
        QCOMPARE(messages.size(), entryFailed ? 2 : 1);
        // %1 takes the archive path; a trailing … means only the start of the message is compared.
        const QString expected = message.arg(archive);
        if (expected.endsWith(u'…'))
            QVERIFY2(messages.first().startsWith(expected.chopped(1)),
                     qPrintable(messages.first()));
        else
            QCOMPARE(messages.first(), expected);
        QCOMPARE(engine.errorString(), result == kvnunzip::UnzipFailed
                                           ? messages.last()
                                           : u"warning:  1 entry had problems"_s);
        // "error:  " is 8 characters, so mid(8) drops it from the entry's message, and the summary
        // wraps the rest.
        if (entryFailed)
            QCOMPARE(engine.errorString(),
                     u"error:  nothing was extracted: "_s + messages.first().mid(8));
    }
}

void TestUnzipEngine::prefixedArchives_data()
{
    QTest::addColumn<bool>("adjusted");
    QTest::newRow("stub put in front") << false;
    QTest::newRow("stub put in front, offsets adjusted by zip -A") << true;
}

// Self-extracting archives: a program stub before the archive, whose offsets either leave the
// stub out or were adjusted to count it.
void TestUnzipEngine::prefixedArchives()
{
    QFETCH(bool, adjusted);

    const ZipFixture fixture;
    // Below, -n .txt keeps both .txt entries stored and -Z bzip2 packs the rest, so deep/c.bz is
    // the one bzip2 entry.
    const QMap<QString, QByteArray> files{
        {u"a.txt"_s, "alpha"},
        {u"deep/b.txt"_s, repeated("bravo\n", 2000)},
        {u"deep/c.bz"_s, repeated("charlie\n", 2000)},
    };
    // bzip2 entries are read through libzip on the workers, the others by the workers alone.
    const QString plain =
        fixture.zip(u"plain.zip"_s, files, {u"-r"_s, u"-Z"_s, u"bzip2"_s, u"-n"_s, u".txt"_s});
    QFile source(plain);
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QString archive = fixture.path(u"setup.exe"_s);
    QFile prefixed(archive);
    QVERIFY(prefixed.open(QIODevice::WriteOnly));
    // A stub of 2 + 4094 = 4096 bytes goes before the archive's bytes. Without -A, the archive's
    // offsets still count from its own start.
    prefixed.write(QByteArray("MZ") + QByteArray(4094, '\x90') + source.readAll());
    prefixed.close();
    if (adjusted) {
        QProcess zipper;
        // zip -A rewrites the offsets so that they count the stub.
        zipper.start(u"zip"_s, {u"-q"_s, u"-A"_s, archive});
        QVERIFY(zipper.waitForFinished() && zipper.exitCode() == 0);
    }

    UnzipOptions options;
    options.zipFile = archive;
    options.listOnly = 1;
    QStringList listed;
    UnzipCallbacks callbacks;
    callbacks.listing = [&](const ListedEntry &entry) { listed << entry.name; };
    UnzipEngine engine;
    QCOMPARE(engine.run({}, {}, options, callbacks), kvnunzip::UnzipOk);
    // Sorted to match the map's key order.
    listed.sort();
    QCOMPARE(listed, files.keys());

    QCOMPARE(engine.run({}, {}, extractTo(archive, fixture.path(u"out"_s)), {}), kvnunzip::UnzipOk);
    QCOMPARE(ZipFixture::tree(fixture.path(u"out"_s)), files);
}

void TestUnzipEngine::expansionLimitStopsRun()
{
    const ZipFixture fixture;
    const QString archive = fixture.zip(
        u"big.zip"_s, {{u"a.txt"_s, QByteArray(1000, 'a')}, {u"b.txt"_s, QByteArray(1000, 'b')}});
    UnzipEngine engine;
    // 1500 bytes admits the first 1000-byte file but not both files, which make 2000 bytes.
    engine.setExpansionLimit(1500);
    QStringList messages;
    UnzipCallbacks callbacks;
    callbacks.print = [&](const QString &message) { messages << message; };
    QCOMPARE(engine.run({}, {}, extractTo(archive, fixture.path(u"out"_s)), callbacks),
             kvnunzip::UnzipFailed);
    const QString refused =
        u"error:  the archive expands beyond the expansion limit of 1500 bytes; "
        u"set ExpansionLimit higher to extract it"_s;
    QCOMPARE(engine.errorString(), refused);
    // The refusal is printed once, as the last line, and is also the errorString.
    QCOMPARE(messages.last(), refused);
    QCOMPARE(messages.count(refused), 1);
    const QMap<QString, QByteArray> written = ZipFixture::tree(fixture.path(u"out"_s));
    QCOMPARE(written.size(), 1);
    // Exactly one 1000-byte file was written before the run stopped; which of the two is not
    // checked.
    QCOMPARE(written.first().size(), 1000);
}

void TestUnzipEngine::nameOptions()
{
    const ZipFixture fixture;
    const QString archive =
        fixture.zip(u"names.zip"_s, {{u"my docs/read me.txt"_s, "one\r\ntwo\r\n"},
                                     {u"x/flat.bin"_s, "a\r\n"},
                                     {u"x/binary.bin"_s, QByteArray("\0\r\n", 3)}});
    UnzipOptions options = extractTo(archive, fixture.path(u"out"_s));
    // With folder names dropped, my docs/read me.txt becomes read_me.txt once the space is
    // changed.
    options.useFolderNames = 0;
    options.spaceToUnderscore = 1;
    options.translateLineEnds = 1;
    UnzipEngine engine;
    QCOMPARE(engine.run({}, {}, options, {}), kvnunzip::UnzipOk);
    // CRLF becomes LF in read_me.txt and in flat.bin, but binary.bin, which holds a zero byte,
    // keeps its bytes. The choice therefore follows the content, not the .bin suffix.
    QCOMPARE(ZipFixture::tree(fixture.path(u"out"_s)),
             (QMap<QString, QByteArray>{{u"read_me.txt"_s, "one\ntwo\n"},
                                        {u"flat.bin"_s, "a\n"},
                                        {u"binary.bin"_s, QByteArray("\0\r\n", 3)}}));

    // Only entries newer than what is already there replace it.
    QFile::remove(fixture.path(u"out/flat.bin"_s));
    QFile::remove(fixture.path(u"out/binary.bin"_s));
    options.translateLineEnds = 0;
    QFile old(fixture.path(u"out/read_me.txt"_s));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("kept");
    old.flush(); // a later flush would stamp the file again
    old.setFileTime(QDateTime::currentDateTime().addDays(1), QFileDevice::FileModificationTime);
    old.close();
    options.extractOnlyNewer = 1;
    options.overwriteAll = 1;
    QCOMPARE(engine.run({}, {}, options, {}), kvnunzip::UnzipOk);
    // The removed files come back, because nothing is there to be newer, and now keep CRLF since
    // translation is off. read_me.txt, dated a day ahead, keeps "kept" even with overwriteAll on.
    QCOMPARE(ZipFixture::tree(fixture.path(u"out"_s)),
             (QMap<QString, QByteArray>{{u"read_me.txt"_s, "kept"},
                                        {u"flat.bin"_s, "a\r\n"},
                                        {u"binary.bin"_s, QByteArray("\0\r\n", 3)}}));
}

void TestUnzipEngine::serviceCancels()
{
    const ZipFixture fixture;
    const QString archive = fixture.zip(u"two.zip"_s, {{u"one.txt"_s, "1"}, {u"two.txt"_s, "2"}});
    QStringList seen;
    UnzipCallbacks callbacks;
    // Called with each entry's name; returning 1 on the second call cancels the run.
    callbacks.service = [&](const QString &name, qint64) -> qint32 {
        seen << name;
        return seen.size() == 2 ? 1 : 0;
    };
    UnzipEngine engine;
    QCOMPARE(engine.run({}, {}, extractTo(archive, fixture.path(u"out"_s)), callbacks),
             kvnunzip::UnzipFailed);
    // No call follows the cancel, and only one entry's file was written.
    QCOMPARE(seen.size(), 2);
    QCOMPARE(ZipFixture::tree(fixture.path(u"out"_s)).size(), 1);
}

void TestUnzipEngine::linksNeverLeadOutside()
{
    const ZipFixture fixture;
    const QString source = fixture.path(u"src"_s);
    QDir().mkpath(source);
    QVERIFY(QFile::link(fixture.path(u"outside"_s), source + u"/link"_s));
    QFile plain(source + u"/plain.txt"_s);
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.write("plain");
    plain.close();
    QProcess zipper;
    zipper.setWorkingDirectory(source);
    // zip -y stores the link itself rather than what it points to; the link's target, outside,
    // does not exist yet.
    zipper.start(u"zip"_s,
                 {u"-q"_s, u"-y"_s, fixture.path(u"links.zip"_s), u"link"_s, u"plain.txt"_s});
    QVERIFY(zipper.waitForFinished() && zipper.exitCode() == 0);

    // A stored link is never made.
    UnzipEngine engine;
    QCOMPARE(
        engine.run({}, {}, extractTo(fixture.path(u"links.zip"_s), fixture.path(u"out"_s)), {}),
        kvnunzip::UnzipWarnings);
    // Skipping the link entry gives warnings, and plain.txt is still written.
    QCOMPARE(ZipFixture::tree(fixture.path(u"out"_s)).keys(), QStringList{u"plain.txt"_s});

    // A link already in the target folder is not followed out of it.
    QDir().mkpath(fixture.path(u"outside"_s));
    QDir().mkpath(fixture.path(u"out2"_s));
    // out2/a points at outside, so writing a/evil.txt through it would land outside the target.
    QVERIFY(QFile::link(fixture.path(u"outside"_s), fixture.path(u"out2/a"_s)));
    const QString archive = fixture.rawZip(u"through.zip"_s, {{u"a/evil.txt"_s, "evil"}});
    // With its only entry refused, the run fails, and outside stays empty.
    QCOMPARE(engine.run({}, {}, extractTo(archive, fixture.path(u"out2"_s)), {}),
             kvnunzip::UnzipFailed);
    QVERIFY(QDir(fixture.path(u"outside"_s)).isEmpty());
}

void TestUnzipEngine::decodesNames_data()
{
    QTest::addColumn<QString>("archive");
    QTest::addColumn<QString>("name");

    // The first two rows read shared archives, one with flagged UTF-8 names and one unflagged in
    // code page 437; the third is built here in code page 437.
    QTest::newRow("flagged UTF-8") << u"libzip/testfile-UTF8.zip"_s << u"ÄÖÜßäöü"_s;
    QTest::newRow("unflagged, CP437") << u"libzip/testfile-cp437.zip"_s << u"üéâäàåçêëèïîìÄÅÉ"_s;
    QTest::newRow("unflagged, CP437, made here") << QString() << u"Grüße, Ça ñ ½.txt"_s;
}

void TestUnzipEngine::decodesNames()
{
    QFETCH(QString, archive);
    QFETCH(QString, name);
    const ZipFixture fixture;
    QString path = sharedArchives() + u'/' + archive;
    if (archive.isEmpty())
        path = fixture.cp437Zip(u"dos.zip"_s, {{name, "from DOS"}});
    else if (sharedArchives().isEmpty() || !QFileInfo::exists(path))
        QSKIP("../shared/testdata/zip is absent");
    UnzipOptions options;
    options.zipFile = path;
    options.listOnly = 1;
    QStringList names;
    UnzipCallbacks callbacks;
    callbacks.listing = [&](const ListedEntry &entry) { names << entry.name; };
    UnzipEngine engine;
    QCOMPARE(engine.run({}, {}, options, callbacks), kvnunzip::UnzipOk);
    QCOMPARE(names, QStringList{name});

    QCOMPARE(engine.run({}, {}, extractTo(path, fixture.path(u"out"_s)), {}), kvnunzip::UnzipOk);
    // The extracted file carries the decoded name.
    QCOMPARE(ZipFixture::tree(fixture.path(u"out"_s)).keys(), QStringList{name});
}

namespace {

using Files = QMap<QString, QByteArray>;

// The bytes of each name in @p folder, and what each file holds.
QMap<QByteArray, QByteArray> storedTree(const QString &folder)
{
    QMap<QByteArray, QByteArray> found;
    const QByteArray path = QFile::encodeName(folder);
    // Opens the folder by its encoded bytes; a missing folder yields an empty map.
    DIR *dir = ::opendir(path.constData());
    if (!dir)
        return found;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        // Skips the folder's own . and .. entries; the walk goes one level only.
        if (name == "." || name == "..")
            continue;
        QByteArray content;
        // A file that cannot be opened is recorded with empty content; others are read in 256-byte
        // pieces.
        if (FILE *file = std::fopen((path + '/' + name).constData(), "rb")) {
            char buffer[256];
            size_t got = 0;
            while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
                content.append(buffer, qsizetype(got));
            std::fclose(file);
        }
        found.insert(name, content);
    }
    ::closedir(dir);
    return found;
}

// Removes the files of @p folder by their bytes, which QDir cannot name when they are no UTF-8.
void removeStored(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
    for (const QByteArray &name : storedTree(folder).keys())
        ::unlink((path + '/' + name).constData());
}

} // namespace

void TestUnzipEngine::codePageNames_data()
{
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QStringList>("listed");

    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QStringList cp437{u"≡åêè.TXT"_s, u"≡åêï.TXT"_s, u"≡åêî.TXT"_s};
    const QStringList cp866{u"ЁЖИК.TXT"_s, u"ЁЖИЛ.TXT"_s, u"ЁЖИМ.TXT"_s};
    // Without nameEncoding, unflagged names decode as code page 437.
    QTest::newRow("code page 437 unless told") << QString() << english << cp437;
    QTest::newRow("code page named") << u"IBM866"_s << english << cp866;
    // OEM, in either case, takes the code page from the default locale: 866 for Russian and
    // Ukrainian, 437 for English.
    QTest::newRow("OEM, Russian") << u"OEM"_s << QLocale(QLocale::Russian) << cp866;
    QTest::newRow("OEM, Ukrainian") << u"oem"_s << QLocale(QLocale::Ukrainian) << cp866;
    QTest::newRow("OEM, English") << u"OEM"_s << english << cp437;
    // Not UTF-8: each byte above 127 stands as U+DC80 to U+DCFF, and is the file's name as it is.
    QStringList kept;
    for (const char last : {'\x8a', '\x8b', '\x8c'}) {
        // Each kept character is 0xdc00 plus its byte. The first three stored bytes give the first
        // three characters here, and the last one varies with the name.
        const QChar bytes[] = {QChar(0xdcf0), QChar(0xdc86), QChar(0xdc88),
                               QChar(char16_t(0xdc00 + uchar(last)))};
        kept << QString(bytes, 4) + u".TXT"_s;
    }
    // UTF-8 is named, yet the stored names are not valid UTF-8, so they are listed with their
    // bytes kept.
    QTest::newRow("names that are no UTF-8 keep their bytes") << u"UTF-8"_s << english << kept;
}

// Three names in code page 866 without the UTF-8 flag, from DOS: three files, never one.
void TestUnzipEngine::codePageNames()
{
    QFETCH(QString, encoding);
    QFETCH(QLocale, locale);
    QFETCH(QStringList, listed);

    // The default locale, which OEM follows, is set for this row and restored by the guard, even
    // when a QCOMPARE returns early.
    const QLocale previous;
    QLocale::setDefault(locale);
    const auto restore = qScopeGuard([&] { QLocale::setDefault(previous); });
    const ZipFixture fixture;
    const QList<QByteArray> stored{"\xf0\x86\x88\x8a.TXT", "\xf0\x86\x88\x8b.TXT",
                                   "\xf0\x86\x88\x8c.TXT"};
    const QString archive = fixture.storedNames(u"cp866.zip"_s, {{stored[0], "one", 0, false},
                                                                 {stored[1], "two", 0, false},
                                                                 {stored[2], "three", 0, false}});
    QFile made(archive);
    QVERIFY(made.open(QIODevice::ReadOnly));
    // The raw name bytes must appear in the archive as given, so they reached the file undecoded.
    QVERIFY(made.readAll().contains(stored[2]));

    UnzipOptions options;
    options.zipFile = archive;
    options.listOnly = 1;
    if (!encoding.isEmpty())
        options.nameEncoding = encoding;
    QStringList names;
    UnzipCallbacks callbacks;
    callbacks.listing = [&](const ListedEntry &entry) { names << entry.name; };
    UnzipEngine engine;
    QCOMPARE(engine.run({}, {}, options, callbacks), kvnunzip::UnzipOk);
    QCOMPARE(names, listed);

    options.listOnly = 0;
    options.targetFolder = fixture.path(u"out"_s);
    QCOMPARE(engine.run({}, {}, options, {}), kvnunzip::UnzipOk);
    QMap<QByteArray, QByteArray> expected;
    const QList<QByteArray> contents{"one", "two", "three"};
    // Kept names, told apart by U+DCF0, must be written under their original bytes; decoded names
    // must be written under the UTF-8 of the listed name.
    for (qsizetype i = 0; i < listed.size(); ++i) {
        const bool kept = listed.at(i).contains(QChar(0xdcf0));
        expected.insert(kept ? stored.at(i) : listed.at(i).toUtf8(), contents.at(i));
    }
    // The guard removes the written files by their bytes when the test ends, whichever check
    // fails.
    const auto clean = qScopeGuard([&] { removeStored(fixture.path(u"out"_s)); });
    QCOMPARE(storedTree(fixture.path(u"out"_s)), expected);

    // The selection finds each name as listed, kept bytes included.
    removeStored(fixture.path(u"out"_s));
    // Selecting the second listed name, kept bytes or not, extracts only its file.
    QCOMPARE(engine.run({listed.at(1)}, {}, options, {}), kvnunzip::UnzipOk);
    QCOMPARE(storedTree(fixture.path(u"out"_s)).values(), QList<QByteArray>{"two"});
}

void TestUnzipEngine::namesThatMeetStayApart_data()
{
    using Stored = ZipFixture::StoredName;
    QTest::addColumn<QList<Stored>>("entries");
    QTest::addColumn<int>("useFolderNames");
    QTest::addColumn<Files>("tree");
    QTest::addColumn<QString>("said");

    const QByteArray flagged = u"é.txt"_s.toUtf8();
    // In these rows the stored names differ but decode or flatten to one name, and the second
    // entry is skipped with a message naming entry 1. The last field is true on the entry the row
    // calls flagged.
    QTest::newRow("flagged UTF-8 and code page 437 decode alike")
        << QList<Stored>{{flagged, "first", 0, true}, {"\x82.txt", "second", 0, false}} << 1
        << QMap<QString, QByteArray>{{u"é.txt"_s, "first"}}
        << u"skipping: é.txt (the name é.txt is taken by entry 1, é.txt)"_s;
    QTest::newRow("backslash and slash")
        << QList<Stored>{{"d/x.txt", "first", 3, false}, {"d\\x.txt", "second", 0, false}} << 1
        << QMap<QString, QByteArray>{{u"d/x.txt"_s, "first"}}
        << u"skipping: d/x.txt (the name d/x.txt is taken by entry 1, d/x.txt)"_s;
    // Without folder names, a/x.txt and b/x.txt both become x.txt.
    QTest::newRow("folders left out")
        << QList<Stored>{{"a/x.txt", "first", 3, false}, {"b/x.txt", "second", 3, false}} << 0
        << QMap<QString, QByteArray>{{u"x.txt"_s, "first"}}
        << u"skipping: b/x.txt (the name x.txt is taken by entry 1, a/x.txt)"_s;
    // Archivers on Linux and macOS store UTF-8 without the flag.
    QTest::newRow("UTF-8 from Unix without the flag")
        << QList<Stored>{{flagged, "unix", 3, false}, {"\x82.TXT", "dos", 0, false}} << 1
        << QMap<QString, QByteArray>{{u"é.txt"_s, "unix"}, {u"é.TXT"_s, "dos"}} << QString();
}

// Entries stored under different names never end in one file: the second is skipped and said.
void TestUnzipEngine::namesThatMeetStayApart()
{
    QFETCH(QList<ZipFixture::StoredName>, entries);
    QFETCH(int, useFolderNames);
    QFETCH(Files, tree);
    QFETCH(QString, said);

    const ZipFixture fixture;
    UnzipOptions options =
        extractTo(fixture.storedNames(u"meet.zip"_s, entries), fixture.path(u"out"_s));
    options.useFolderNames = useFolderNames;
    // overwriteAll is on, so the skip does not come from the overwrite rules: the second entry is
    // refused even when replacing is allowed.
    options.overwriteAll = 1;
    QStringList problems;
    UnzipCallbacks callbacks;
    callbacks.print = [&](const QString &message) { problems << message; };
    // quietLevel 1 leaves only problems among the print lines.
    options.quietLevel = 1;
    UnzipEngine engine;
    // Rows with nothing said, such as the last one, where é.txt and é.TXT decode apart, must
    // return UnzipOk and write every entry.
    QCOMPARE(engine.run({}, {}, options, callbacks),
             said.isEmpty() ? kvnunzip::UnzipOk : kvnunzip::UnzipWarnings);
    QCOMPARE(problems, said.isEmpty() ? QStringList() : QStringList{said});
    QCOMPARE(ZipFixture::tree(fixture.path(u"out"_s)), tree);
}

void TestUnzipEngine::sharedArchivesStayInside()
{
    const QString folder = sharedArchives();
    if (folder.isEmpty() || !QFileInfo::exists(folder))
        QSKIP("../shared/testdata/zip is absent");
    QStringList archives;
    // Every .zip file one folder below the shared zip folder.
    for (const QString &sub : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        for (const QString &name : QDir(folder + u'/' + sub).entryList({u"*.zip"_s}, QDir::Files))
            archives << folder + u'/' + sub + u'/' + name;
    }
    // More than 40 archives must be found, so a mostly missing data set fails instead of passing.
    QVERIFY(archives.size() > 40);
    for (const QString &archive : std::as_const(archives)) {
        const ZipFixture fixture;
        UnzipCallbacks callbacks;
        // Encrypted archives get the password 1234. The run's result is ignored, so any failure is
        // allowed as long as nothing is written outside.
        callbacks.password = [](QByteArray &password, const QString &) -> qint32 {
            password = "1234";
            return 0;
        };
        UnzipEngine engine;
        // Extracting into sandbox/target lets the check below see anything written beside target.
        engine.run({}, {}, extractTo(archive, fixture.path(u"sandbox/target"_s)), callbacks);
        const QStringList written = ZipFixture::tree(fixture.path(u"sandbox"_s)).keys();
        for (const QString &file : written)
            QVERIFY2(file.startsWith(u"target/"_s), qPrintable(archive + u": "_s + file));
    }
}

void TestUnzipEngine::sharedArchivesMatchUnzip_data()
{
    QTest::addColumn<QString>("archive");
    for (const char *name :
         {"libzip/test.zip", "libzip/testdir.zip", "libzip/teststored.zip",
          "libzip/testdeflated.zip", "libzip/testbzip2.zip", "libzip/zip64.zip",
          "libzip/encrypt-none.zip", "libzip/manyfiles-zip.zip", "zt-zip/demo-dirs.zip"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestUnzipEngine::sharedArchivesMatchUnzip()
{
    QFETCH(QString, archive);
    const QString folder = sharedArchives();
    if (folder.isEmpty() || !QFileInfo::exists(folder + u'/' + archive))
        QSKIP("../shared/testdata/zip is absent");
    if (QStandardPaths::findExecutable(u"unzip"_s).isEmpty())
        QSKIP("unzip not installed");
    const ZipFixture fixture;
    const QString path = folder + u'/' + archive;
    QProcess reference;
    // -o replaces files without asking, so the reference run never waits on a prompt; large
    // archives get two minutes.
    reference.start(u"unzip"_s, {u"-q"_s, u"-o"_s, path, u"-d"_s, fixture.path(u"reference"_s)});
    QVERIFY(reference.waitForFinished(120000));

    UnzipEngine engine;
    QCOMPARE(engine.run({}, {}, extractTo(path, fixture.path(u"ours"_s)), {}), kvnunzip::UnzipOk);
    QCOMPARE(ZipFixture::tree(fixture.path(u"ours"_s)),
             ZipFixture::tree(fixture.path(u"reference"_s)));
    QCOMPARE(ZipFixture::times(fixture.path(u"ours"_s)),
             ZipFixture::times(fixture.path(u"reference"_s)));
}

// The workers find entries through their own reading of the central directory; libzip's reading
// would hide a miss, as the workers then fall back on it. Every entry must be found, local
// header at the place given, including the archives whose entry count wrapped or is missing.
void TestUnzipEngine::findsEveryLocalHeader()
{
    const QString shared = sharedArchives();
    if (shared.isEmpty() || !QFileInfo::exists(shared + u"/libzip/manyfiles-zip.zip"_s))
        QSKIP("../shared/testdata/zip is absent");
    if (QStandardPaths::findExecutable(u"unzip"_s).isEmpty())
        QSKIP("unzip not installed");
    const ZipFixture fixture;
    QProcess unzip;
    // manyfiles-zip.zip holds the archives checked below, extracted into inner.
    unzip.start(u"unzip"_s, {u"-q"_s, shared + u"/libzip/manyfiles-zip.zip"_s, u"-d"_s,
                             fixture.path(u"inner"_s)});
    QVERIFY(unzip.waitForFinished(60000));
    QStringList archives{shared + u"/libzip/zip64.zip"_s, shared + u"/libzip/zip64-3mf.zip"_s,
                         fixture.zip(u"made.zip"_s, mixedFiles)};
    for (const char *name :
         {"manyfiles.zip", "manyfiles-65536.zip", "manyfiles-133000.zip", "manyfiles-zip64.zip"})
        archives << fixture.path(u"inner/"_s + QLatin1String(name));
    for (const QString &archive : std::as_const(archives)) {
        QProcess names;
        // -Z1 prints one entry name per line, so the newline count is the number of entries.
        names.start(u"unzip"_s, {u"-Z1"_s, archive});
        QVERIFY(names.waitForFinished(60000));
        const qsizetype count = names.readAllStandardOutput().count('\n');
        QFile file(archive);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The offsets come from reading the open file's descriptor, not through libzip.
        const std::vector<quint64> offsets = kvnunzip::localHeaderOffsets(file.handle());
        QVERIFY2(qsizetype(offsets.size()) == count,
                 qPrintable(u"%1: %2 of %3"_s.arg(archive).arg(offsets.size()).arg(count)));
        // The first, middle and last offsets must each point at the local header signature.
        for (const quint64 offset :
             {offsets.front(), offsets.at(offsets.size() / 2), offsets.back()}) {
            QVERIFY(file.seek(qint64(offset)));
            QCOMPARE(file.read(4), QByteArray("PK\x03\x04"));
        }
    }
}

QTEST_GUILESS_MAIN(TestUnzipEngine)
#include "tst_unzipengine.moc"
