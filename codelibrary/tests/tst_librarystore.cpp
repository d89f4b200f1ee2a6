/*
 * Tests LibraryStore, the static layer that lists, creates, renames, removes and copies into the
 * library's folders, and NameCheck, which decides which names are accepted. The library root is
 * the stored data path followed by DATA/, and a LibraryFixture points it at a fresh folder that
 * does not exist until first listed. Listings return names that are not hidden, sorted without
 * regard to case. Folder operations take an operation code (0 create, 1 rename, 2 remove) with the
 * selected name and the new name, and return whether they succeeded. Paths built from names must
 * stay below the root, which the path tests check against dot parts, slashes, absolute parts and
 * links.
 */
#include "libraryfixture.h"

#include "librarystore.h"
#include "namecheck.h"

#include <QTest>

using namespace codelibrary;
using namespace Qt::StringLiterals;

class TestLibraryStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void nameCheck_data();
    void nameCheck();
    void rejectionTextShowsListWithBlanks();

    void dataPathReadsRoot_data();
    void dataPathReadsRoot();
    void rootCreatedOnFirstList();
    void noDataPathNoLibrary();
    void listingOrderAndHiddenEntries();

    void languageOperations_data();
    void languageOperations();
    void categoryOperations_data();
    void categoryOperations();
    void removeTakesEverythingBelow();
    void operationRefusedByFileSystem();

    void pathsStayBelowRoot_data();
    void pathsStayBelowRoot();
    void linkOutOfLibraryRefused();

    void copyReplacesTarget();
    void failedCopyLeavesTarget();
};

void TestLibraryStore::nameCheck_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");

    QTest::newRow("plain") << u"Utilities"_s << true;
    // An empty name passes this check; callers that need a name test for it themselves, as the
    // save dialog's own empty-name message shows.
    QTest::newRow("empty passes") << QString() << true;
    QTest::newRow("period passes") << u"string.h"_s << true;
    // Pieces match as whole strings: ',' alone passes, ',/' is a forbidden piece, and '/' alone is
    // also refused.
    QTest::newRow("comma alone passes") << u"a,b"_s << true;
    // Backslash is not among the forbidden pieces, so it passes as an ordinary character.
    QTest::newRow("backslash is a plain character here") << u"a\\b"_s << true;
    QTest::newRow("letter x is no separator") << u"xxx"_s << true;
    QTest::newRow("comma slash is one piece") << u"a,/b"_s << false;
    QTest::newRow("slash alone now rejected") << u"a/b"_s << false;
    QTest::newRow("question mark") << u"what?"_s << false;
    QTest::newRow("double quote") << u"say\"hi\""_s << false;
    QTest::newRow("last single piece: backquote") << u"a`b"_s << false;
    QTest::newRow("colon") << u"c:"_s << false;
    // '.' and '..' are refused as whole names, while '...' is an ordinary name.
    QTest::newRow("dot") << u"."_s << false;
    QTest::newRow("dot dot") << u".."_s << false;
    QTest::newRow("three dots are a name") << u"..."_s << true;
    // A path that climbs is refused because it contains a slash.
    QTest::newRow("climbing path") << u"a/../b"_s << false;
    // An embedded NUL character is refused.
    QTest::newRow("NUL") << u"a"_s + QChar(0) + u"b"_s << false;
}

void TestLibraryStore::nameCheck()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QCOMPARE(NameCheck::isValid(name), valid);
}

void TestLibraryStore::rejectionTextShowsListWithBlanks()
{
    // The message lists the forbidden pieces separated by blanks, the same line the language
    // window shows after the three header lines.
    QCOMPARE(NameCheck::forbiddenPieces().size(), 16);
    QCOMPARE(NameCheck::rejectionText(u"Language"_s),
             u"Invalid Language Name.\n"
             "---------------------------------------------------\n"
             "a filename must not consist of any of the following\n"
             ". ,/ < > ? : ; ' [ ] { } = * ~ ` \""_s);
    // The File wording produces Invalid FileName., with no space, unlike Invalid Language Name.
    QVERIFY(NameCheck::rejectionText(u"File"_s).startsWith(u"Invalid FileName.\n"_s));
}

void TestLibraryStore::dataPathReadsRoot_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("read");

    // The stored path is kept exactly as given, while dataPath adds a missing separator and then
    // appends DATA/.
    QTest::newRow("with separator") << u"/srv/lib/"_s << u"/srv/lib/DATA/"_s;
    QTest::newRow("separator added") << u"/srv/lib"_s << u"/srv/lib/DATA/"_s;
}

void TestLibraryStore::dataPathReadsRoot()
{
    QFETCH(QString, stored);
    QFETCH(QString, read);
    LibraryStore::setDataPath(stored);
    QCOMPARE(LibraryStore::dataPath(), read);
    QCOMPARE(LibraryStore::storedDataPath(), stored);
}

void TestLibraryStore::rootCreatedOnFirstList()
{
    const LibraryFixture library;
    // The fixture's root does not exist until something lists it.
    QVERIFY(!QFileInfo::exists(library.root()));
    bool ok = false;
    // Listing the root creates it, then reports success with an empty list.
    QCOMPARE(LibraryStore::GetDirectories(LibraryStore::root(), &ok), QStringList());
    QVERIFY(ok);
    QVERIFY(QFileInfo(library.root()).isDir());
}

void TestLibraryStore::noDataPathNoLibrary()
{
    // With no data path there is no root: every path resolves to empty and nothing is created, not
    // even a DATA folder in the working directory.
    LibraryStore::setDataPath(QString());
    QCOMPARE(LibraryStore::root(), QString());
    QCOMPARE(LibraryStore::pathBelowRoot({u"C++"_s}), QString());
    QVERIFY(!LibraryStore::languageFolder(FolderOperation::Create, QString(), u"C++"_s));
    QVERIFY(!QFileInfo::exists(u"DATA"_s));
}

void TestLibraryStore::listingOrderAndHiddenEntries()
{
    const LibraryFixture library;
    // Hidden folders, files lying in the root and hidden files are left out; names sort without
    // regard to case, so Alpha comes before beta and A.txt before b.txt.
    for (const char *name : {"beta", "Alpha", "gamma", ".hidden"})
        library.addFolder(QString::fromLatin1(name));
    library.addFile(u"stray.txt"_s); // a file in the root is no language
    library.addFile(u"Alpha/b.txt"_s);
    library.addFile(u"Alpha/A.txt"_s);
    library.addFile(u"Alpha/.secret"_s);
    library.addFolder(u"Alpha/sub"_s);

    QCOMPARE(LibraryStore::GetDirectories(LibraryStore::root()),
             QStringList({u"Alpha"_s, u"beta"_s, u"gamma"_s}));
    // A path without its separator lists the same folder.
    QCOMPARE(LibraryStore::GetFiles(library.root() + u"Alpha"_s),
             QStringList({u"A.txt"_s, u"b.txt"_s}));
    // ok starts true, so the call must actively report failure for the missing folder.
    bool ok = true;
    QCOMPARE(LibraryStore::GetDirectories(library.root() + u"missing"_s, &ok), QStringList());
    QVERIFY(!ok);
    // GetFolderName returns the last part of a path, or the whole string when it has no slash.
    QCOMPARE(LibraryStore::GetFolderName(u"/a/b/c"_s), u"c"_s);
    QCOMPARE(LibraryStore::GetFolderName(u"plain"_s), u"plain"_s);
}

// Operations: 0 create, 1 rename, 2 remove; "selected" and "newName" as the windows pass them.
void TestLibraryStore::languageOperations_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("newName");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("languagesAfter");

    const QStringList before = {u"C++"_s, u"Java"_s};
    QTest::newRow("create") << 0 << QString() << u"Python"_s << true
                            << QStringList({u"C++"_s, u"Java"_s, u"Python"_s});
    QTest::newRow("create existing") << 0 << QString() << u"Java"_s << false << before;
    // A new name containing .. is refused and creates nothing next to the library; the check on
    // evil below guards this row.
    QTest::newRow("create outside") << 0 << QString() << u"../evil"_s << false << before;
    QTest::newRow("rename") << 1 << u"Java"_s << u"Kotlin"_s << true
                            << QStringList({u"C++"_s, u"Kotlin"_s});
    QTest::newRow("rename onto existing") << 1 << u"Java"_s << u"C++"_s << false << before;
    // Renaming a language that has no folder fails.
    QTest::newRow("rename missing") << 1 << u"Go"_s << u"Rust"_s << false << before;
    // A rename that changes only letter case succeeds, so JAVA is not treated as clashing with
    // Java.
    QTest::newRow("rename letter case")
        << 1 << u"Java"_s << u"JAVA"_s << true << QStringList({u"C++"_s, u"JAVA"_s});
    QTest::newRow("remove") << 2 << u"Java"_s << QString() << true << QStringList({u"C++"_s});
    // None, which the windows pass when nothing is selected, is taken as a name and fails because
    // no such folder exists.
    QTest::newRow("remove missing None") << 2 << u"None"_s << QString() << false << before;
    // '.' would name the root itself and is refused.
    QTest::newRow("remove the root itself") << 2 << u"."_s << QString() << false << before;
}

void TestLibraryStore::languageOperations()
{
    QFETCH(int, operation);
    QFETCH(QString, selected);
    QFETCH(QString, newName);
    QFETCH(bool, result);
    QFETCH(QStringList, languagesAfter);

    const LibraryFixture library;
    library.addFile(u"C++/Strings/trim.cpp"_s);
    library.addFile(u"Java/Io/read.java"_s);
    // The int column is cast to FolderOperation using the codes given in the comment above the
    // data.
    QCOMPARE(LibraryStore::languageFolder(FolderOperation(operation), selected, newName), result);
    QCOMPARE(LibraryStore::GetDirectories(LibraryStore::root()), languagesAfter);
    // Guards the create outside row on every run.
    QVERIFY(!QFileInfo::exists(library.folder() + u"evil"_s));
}

void TestLibraryStore::categoryOperations_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("operation");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("newName");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("categoriesAfter");

    const QStringList before = {u"Io"_s, u"Net"_s};
    QTest::newRow("create") << u"Java"_s << 0 << QString() << u"Gui"_s << true
                            << QStringList({u"Gui"_s, u"Io"_s, u"Net"_s});
    QTest::newRow("create existing") << u"Java"_s << 0 << QString() << u"Net"_s << false << before;
    QTest::newRow("create in missing language")
        << u"Go"_s << 0 << QString() << u"Gui"_s << false << before;
    // Creating a category fails in any language that has no folder, including one called Language
    // List.
    QTest::newRow("create in the prompt's text")
        << u"Language List"_s << 0 << QString() << u"Gui"_s << false << before;
    QTest::newRow("rename") << u"Java"_s << 1 << u"Net"_s << u"Web"_s << true
                            << QStringList({u"Io"_s, u"Web"_s});
    QTest::newRow("rename onto existing")
        << u"Java"_s << 1 << u"Net"_s << u"Io"_s << false << before;
    QTest::newRow("rename missing") << u"Java"_s << 1 << u"Gui"_s << u"Web"_s << false << before;
    QTest::newRow("remove") << u"Java"_s << 2 << u"Net"_s << QString() << true
                            << QStringList({u"Io"_s});
    QTest::newRow("remove None") << u"Java"_s << 2 << u"None"_s << QString() << false << before;
    // '..' as the language with DATA as the category would resolve to the root itself, and the
    // path check refuses it.
    QTest::newRow("language climbing out")
        << u".."_s << 2 << u"DATA"_s << QString() << false << before;
}

void TestLibraryStore::categoryOperations()
{
    QFETCH(QString, language);
    QFETCH(int, operation);
    QFETCH(QString, selected);
    QFETCH(QString, newName);
    QFETCH(bool, result);
    QFETCH(QStringList, categoriesAfter);

    const LibraryFixture library;
    library.addFile(u"Java/Io/read.java"_s);
    library.addFile(u"Java/Net/get.java"_s);
    QCOMPARE(LibraryStore::categoryFolder(language, FolderOperation(operation), selected, newName),
             result);
    QCOMPARE(LibraryStore::GetDirectories(library.root() + u"Java"_s), categoriesAfter);
    // The root survives every row, including the row that climbs out.
    QVERIFY(QFileInfo(library.root()).isDir());
}

void TestLibraryStore::removeTakesEverythingBelow()
{
    const LibraryFixture library;
    library.addFile(u"Java/Io/read.java"_s);
    library.addFile(u"Java/Io/deeper/notes.txt"_s);
    library.addFile(u"Java/Net/.hidden"_s);
    library.addFile(u"Java/Net/locked.java"_s);
    // A read-only file inside does not stop the removal either.
    QFile::setPermissions(library.root() + u"Java/Net/locked.java"_s, QFile::ReadOwner);
    // A read-only folder inside does not stop the removal.
    QFile::setPermissions(library.root() + u"Java/Io/deeper"_s, QFile::ReadOwner | QFile::ExeOwner);
    library.addFile(u"C++/Strings/trim.cpp"_s);

    // Only Java and everything below it are removed; C++ is untouched.
    QVERIFY(LibraryStore::languageFolder(FolderOperation::Remove, u"Java"_s, QString()));
    QVERIFY(!library.exists(u"Java"_s));
    QVERIFY(library.exists(u"C++/Strings/trim.cpp"_s));
}

void TestLibraryStore::operationRefusedByFileSystem()
{
    // Root may write anywhere, so the refusal is made with a library root that cannot exist:
    // its parent is a regular file.
    const QTemporaryDir dir;
    QFile file(dir.filePath(u"plain-file"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // With a regular file as the data path's parent the root cannot be made, so root() is empty
    // and both create calls fail.
    LibraryStore::setDataPath(file.fileName() + u'/');
    QCOMPARE(LibraryStore::root(), QString());
    QVERIFY(!LibraryStore::languageFolder(FolderOperation::Create, QString(), u"C++"_s));
    QVERIFY(!LibraryStore::categoryFolder(u"C++"_s, FolderOperation::Create, QString(), u"Io"_s));
    bool ok = true;
    // Listing fails as well and reports this through ok.
    QCOMPARE(LibraryStore::GetDirectories(LibraryStore::root(), &ok), QStringList());
    QVERIFY(!ok);
}

void TestLibraryStore::pathsStayBelowRoot_data()
{
    QTest::addColumn<QStringList>("parts");
    QTest::addColumn<bool>("allowed");

    // Paths need not exist yet, so the path for a snippet about to be saved is allowed.
    QTest::newRow("language") << QStringList{u"Java"_s} << true;
    QTest::newRow("snippet not yet there")
        << QStringList{u"Java"_s, u"Io"_s, u"new.java"_s} << true;
    QTest::newRow("dot dot") << QStringList{u".."_s} << false;
    QTest::newRow("dot") << QStringList{u"."_s} << false;
    // An empty part is refused, as are '.', '..', a part containing a slash and an absolute part.
    QTest::newRow("empty part") << QStringList{u"Java"_s, QString()} << false;
    QTest::newRow("slash inside") << QStringList{u"Java/../.."_s} << false;
    QTest::newRow("absolute") << QStringList{u"/etc"_s} << false;
}

void TestLibraryStore::pathsStayBelowRoot()
{
    QFETCH(QStringList, parts);
    QFETCH(bool, allowed);

    const LibraryFixture library;
    library.addFolder(u"Java/Io"_s);
    const QString path = LibraryStore::pathBelowRoot(parts);
    // An empty string means refusal; an allowed path is the root followed by the parts joined with
    // '/'.
    QCOMPARE(!path.isEmpty(), allowed);
    if (allowed)
        QCOMPARE(path, library.root() + parts.join(u'/'));
}

void TestLibraryStore::linkOutOfLibraryRefused()
{
    const LibraryFixture library;
    const QTemporaryDir elsewhere;
    library.addFolder(u"Java"_s);
    // Outside links to a folder outside the library, while Alias links to Java inside it.
    QVERIFY(QFile::link(elsewhere.path(), library.root() + u"Java/Outside"_s));
    QVERIFY(QFile::link(library.root() + u"Java"_s, library.root() + u"Alias"_s));

    // A path through a link that leads out of the library is refused even though a.txt does not
    // exist, while a link that stays inside is allowed.
    QCOMPARE(LibraryStore::pathBelowRoot({u"Java"_s, u"Outside"_s, u"a.txt"_s}), QString());
    QVERIFY(!LibraryStore::pathBelowRoot({u"Alias"_s}).isEmpty());
    // Removing a link never reaches through it.
    QVERIFY(!LibraryStore::languageFolder(FolderOperation::Remove, u"Alias"_s, QString()));
    QVERIFY(library.exists(u"Java"_s));
}

void TestLibraryStore::copyReplacesTarget()
{
    const LibraryFixture library;
    library.addFile(u"Java/Io/read.java"_s, "old");
    library.addFile(u"incoming.tmp"_s, "new text\r\n");
    QString error;
    // The source's bytes replace the target exactly, CRLF included.
    QVERIFY(LibraryStore::copyIntoLibrary(library.root() + u"incoming.tmp"_s,
                                          library.root() + u"Java/Io/read.java"_s, &error));
    QCOMPARE(library.read(u"Java/Io/read.java"_s), QByteArray("new text\r\n"));
    // Io still holds only read.java after the replacement.
    QCOMPARE(LibraryStore::GetFiles(library.root() + u"Java/Io"_s), QStringList{u"read.java"_s});
}

void TestLibraryStore::failedCopyLeavesTarget()
{
    const LibraryFixture library;
    library.addFile(u"Java/Io/read.java"_s, "good snippet");
    QString error;
    // A missing source fails and fills in the error text.
    QVERIFY(!LibraryStore::copyIntoLibrary(library.root() + u"vanished.tmp"_s,
                                           library.root() + u"Java/Io/read.java"_s, &error));
    QVERIFY(!error.isEmpty());
    // A source that breaks off while it is read: a folder opens but cannot be read as a file.
    QVERIFY(!LibraryStore::copyIntoLibrary(library.root() + u"Java"_s,
                                           library.root() + u"Java/Io/read.java"_s, &error));
    // After both failures the target keeps its old bytes and no other file appears in Io.
    QCOMPARE(library.read(u"Java/Io/read.java"_s), QByteArray("good snippet"));
    QCOMPARE(LibraryStore::GetFiles(library.root() + u"Java/Io"_s), QStringList{u"read.java"_s});
}

// QTEST_GUILESS_MAIN is enough here, since these tests create no widgets.
QTEST_GUILESS_MAIN(TestLibraryStore)
#include "tst_librarystore.moc"
