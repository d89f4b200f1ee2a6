/*
 * QtTest cases for the profile reader and writer. Each case writes exact bytes into a file in a
 * per-object temporary directory, calls a profile function, and compares the returned value or the
 * file's resulting bytes. Data-driven tables cover name case, trimming, line-end styles,
 * byte-order marks, duplicates and long values for reading, and placement and line-end
 * preservation for writing. Further cases check readSection, refusal of line breaks, kept
 * permissions, failure on a full disk, and key removal in an in-memory document.
 */
#include "kvnprofile.h"
#include "kvnsmallfs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class tst_Profile : public QObject
{
    Q_OBJECT

private:
    // One directory per test object, removed with it. Cases reuse fixed file names, so each
    // data-driven case deletes its file first.
    QTemporaryDir m_dir;
    QString file(const QString &name) const { return m_dir.filePath(name); }
    // Creates or truncates the file. A failed open is recorded as a test failure.
    static void writeFile(const QString &path, const QByteArray &content)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // A missing or unreadable file gives an empty array, so byte comparisons fail instead of
    // erroring.
    static QByteArray readFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private Q_SLOTS:
    void read_data();
    void read();
    void write_data();
    void write();
    void readSection();
    void writeRefusesLineBreaks();
    void writeKeepsPermissionsAndLeavesNoTemporaryFile();
    void writeOnFullDiskKeepsFileAndSaysWhy();
    void removeKeyTouchesOnlyItsLines();
};

void tst_Profile::read_data()
{
    // An empty expected value stands for "nothing found", whether the key, the section or the
    // whole file is missing.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    // Shared fixture: CR LF line ends, a leading comment, a value with surrounding spaces, a blank
    // line between sections, and Size in both sections with different values.
    const QByteArray ini = "; settings\r\n[Editor]\r\nLetra = Courier New \r\nSize=10\r\n\r\n"
                           "[Historial]\r\nPath=/tmp/\r\nSize=99\r\n";
    QTest::newRow("exact names") << ini << "Editor"
                                 << "Size"
                                 << "10";
    QTest::newRow("section and key in other case") << ini << "eDITOR"
                                                   << "letra"
                                                   << "Courier New";
    QTest::newRow("value trimmed") << ini << "Editor"
                                   << "Letra"
                                   << "Courier New";
    QTest::newRow("same key in another section") << ini << "Historial"
                                                 << "Size"
                                                 << "99";
    QTest::newRow("missing key") << ini << "Editor"
                                 << "BackColor"
                                 << "";
    QTest::newRow("missing section") << ini << "General"
                                     << "timeout"
                                     << "";
    // A null array tells read not to create the file at all, unlike an empty file.
    QTest::newRow("missing file") << QByteArray() << "Editor"
                                  << "Size"
                                  << "";
    QTest::newRow("LF line ends") << QByteArray("[A]\nk=v\n") << "A"
                                  << "k"
                                  << "v";
    QTest::newRow("no final line end") << QByteArray("[A]\r\nk=v") << "A"
                                       << "k"
                                       << "v";
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF[A]\r\nk=v\r\n") << "A"
                                     << "k"
                                     << "v";
    // The header holds both the mark and a space inside the brackets, yet still matches "B".
    QTest::newRow("byte-order mark inside a section header")
        << QByteArray("[A]\nk=1\n[\xEF\xBB\xBF B]\nk=2\n") << "B"
        << "k"
        << "2";
    QTest::newRow("value holding =") << QByteArray("[A]\nk=a=b\n") << "A"
                                     << "k"
                                     << "a=b";
    QTest::newRow("commented key ignored") << QByteArray("[A]\n;k=x\nk=y\n") << "A"
                                           << "k"
                                           << "y";
    // With a key repeated in one section, the first value wins.
    QTest::newRow("first of duplicate keys") << QByteArray("[A]\nk=1\nk=2\n") << "A"
                                             << "k"
                                             << "1";
    // Lines before any header belong to no section, so they are not found in A.
    QTest::newRow("key before any section ignored") << QByteArray("k=1\n[A]\n") << "A"
                                                    << "k"
                                                    << "";
    QTest::newRow("UTF-8 value") << QByteArray("[A]\nk=Año ñandú\n") << "A"
                                 << "k" << QStringLiteral("Año ñandú");
    const QString longPath =
        QStringLiteral("/home/user/") + QString(300, QLatin1Char('x')) + QStringLiteral(".mdb");
    // The 300 x's push the value well past 254 characters to check that it is not cut short.
    QTest::newRow("value longer than 254 characters read whole")
        << QByteArray("[ArchivosMDB]\r\nArchivo1=") + longPath.toUtf8() + "\r\n"
        << "ArchivosMDB"
        << "Archivo1" << longPath;
}

void tst_Profile::read()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);

    const QString path = file(QStringLiteral("read.ini"));
    // Removing the file first keeps the previous row's content from leaking into a row that
    // expects no file.
    QFile::remove(path);
    if (!content.isNull())
        writeFile(path, content);
    QCOMPARE(kvn::Profile::readValue(path, section, key), expected);
}

void tst_Profile::write_data()
{
    // after holds the exact expected bytes: new lines follow the file's existing line ends, and a
    // new file uses CR LF.
    QTest::addColumn<QByteArray>("before"); // null: no file yet
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("new file created with CR LF")
        << QByteArray() << "Comandos"
        << "ncomandos"
        << "4" << QByteArray("[Comandos]\r\nncomandos=4\r\n");
    // The matching line is rewritten as key=value, keeping the key's spelling from the file
    // ("timeout", not "Timeout") and dropping its spaces. Other lines stay byte for byte.
    QTest::newRow("update in place keeps comments and foreign lines")
        << QByteArray("; mine\r\n[General]\r\n  timeout = 5 \r\nfoo bar\r\n\r\n[Other]\r\nx=1\r\n")
        << "GENERAL"
        << "Timeout"
        << "30"
        << QByteArray("; mine\r\n[General]\r\ntimeout=30\r\nfoo bar\r\n\r\n[Other]\r\nx=1\r\n");
    // The new key goes after the section's last non-blank line, so the blank line still separates
    // the sections.
    QTest::newRow("new key after the section's last line, before blank lines")
        << QByteArray("[A]\r\nk=1\r\n\r\n[B]\r\nz=9\r\n") << "a"
        << "m"
        << "2" << QByteArray("[A]\r\nk=1\r\nm=2\r\n\r\n[B]\r\nz=9\r\n");
    QTest::newRow("new key in the last section") << QByteArray("[A]\nk=1\n") << "A"
                                                 << "m"
                                                 << "2" << QByteArray("[A]\nk=1\nm=2\n");
    QTest::newRow("new section appended, LF kept") << QByteArray("[A]\nk=1\n") << "B"
                                                   << "m"
                                                   << "2" << QByteArray("[A]\nk=1\n[B]\nm=2\n");
    // The missing final line end is supplied as CR LF, the style already used in the file.
    QTest::newRow("file without final line end") << QByteArray("[A]\r\nk=1") << "A"
                                                 << "m"
                                                 << "2" << QByteArray("[A]\r\nk=1\r\nm=2\r\n");
    QTest::newRow("empty value") << QByteArray("[A]\nk=1\n") << "A"
                                 << "k"
                                 << "" << QByteArray("[A]\nk=\n");
    QTest::newRow("commented twin left alone") << QByteArray("[A]\n;k=old\n") << "A"
                                               << "k"
                                               << "new" << QByteArray("[A]\n;k=old\nk=new\n");
    // A 400-byte value, longer than the read table's long path, checks that writing stores it
    // whole.
    const QByteArray longValue(400, 'v');
    QTest::newRow("long value stored whole")
        << QByteArray() << "S"
        << "k" << QString::fromLatin1(longValue) << QByteArray("[S]\r\nk=") + longValue + "\r\n";
}

void tst_Profile::write()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);

    const QString path = file(QStringLiteral("write.ini"));
    QFile::remove(path);
    if (!before.isNull())
        writeFile(path, before);
    QString error;
    QVERIFY2(kvn::Profile::writeValue(path, section, key, value, &error), qPrintable(error));
    QCOMPARE(readFile(path), after);
    // Reading back checks the round trip, including the empty-value row.
    QCOMPARE(kvn::Profile::readValue(path, section, key), value);
}

void tst_Profile::readSection()
{
    const QString path = file(QStringLiteral("section.ini"));
    // The section mixes a comment, spaces around '=', a blank line and a line with no '='. The
    // expected list shows comments and blanks dropped, spaces around '=' removed, plain lines
    // kept, and reading stopping at [X]. The section name is given in another case.
    writeFile(path, "[Comandos]\r\nncomandos=2\r\n; note\r\n comando1 = DELETE,1 \r\n\r\nloose "
                    "line\r\n[X]\r\na=1\r\n");
    QCOMPARE(kvn::Profile::readSection(path, QStringLiteral("comandos")),
             QStringList({QStringLiteral("ncomandos=2"), QStringLiteral("comando1=DELETE,1"),
                          QStringLiteral("loose line")}));
    QVERIFY(kvn::Profile::readSection(path, QStringLiteral("Missing")).isEmpty());
}

void tst_Profile::writeRefusesLineBreaks()
{
    // A line break would turn the rest of the value into lines of their own.
    const QString path = file(QStringLiteral("breaks.ini"));
    writeFile(path, "[A]\nk=1\n");
    QString error;
    QVERIFY(!kvn::Profile::writeValue(path, QStringLiteral("A"), QStringLiteral("k"),
                                      QStringLiteral("a\n[B]"), &error));
    QVERIFY(!error.isEmpty());
    // A key containing '=' is refused too, and the error pointer may be omitted.
    QVERIFY(!kvn::Profile::writeValue(path, QStringLiteral("A"), QStringLiteral("x=y"),
                                      QStringLiteral("1")));
    // Neither refused write may change the file.
    QCOMPARE(readFile(path), QByteArray("[A]\nk=1\n"));
}

void tst_Profile::writeKeepsPermissionsAndLeavesNoTemporaryFile()
{
    // A separate directory, so the listing below sees only this test's file.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("perm.ini"));
    writeFile(path, "[A]\nk=1\n");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    QVERIFY(kvn::Profile::writeValue(path, QStringLiteral("A"), QStringLiteral("k"),
                                     QStringLiteral("2")));
    // The rewritten file must keep owner read and write and must not gain read for others.
    QCOMPARE(QFile::permissions(path) & (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther),
             QFile::ReadOwner | QFile::WriteOwner);
    // Exactly one file left means no temporary or backup file remains beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("perm.ini")});
}

void tst_Profile::removeKeyTouchesOnlyItsLines()
{
    // ProfileDocument works on bytes in memory, with no file involved.
    kvn::ProfileDocument doc(QByteArray("; head\r\n[A]\r\nk = 1\r\n;k=c\r\nK=2\r\nx=3\r\n\r\n"
                                        "[B]\r\nk=4\r\n"));
    // Removal is case-insensitive and removes both "k = 1" and "K=2". The second call finds
    // nothing left and returns false, as does the call for the absent section C.
    QVERIFY(doc.removeKey(QStringLiteral("a"), QStringLiteral("K")));
    QVERIFY(!doc.removeKey(QStringLiteral("A"), QStringLiteral("k")));
    QVERIFY(!doc.removeKey(QStringLiteral("C"), QStringLiteral("k")));
    // Both settings of the key go; the commented one and the other section's stay.
    QCOMPARE(doc.toBytes(), QByteArray("; head\r\n[A]\r\n;k=c\r\nx=3\r\n\r\n[B]\r\nk=4\r\n"));
    // After removal, setting the key adds it back, and it is readable again.
    QVERIFY(doc.setValue(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("5")));
    QCOMPARE(doc.value(QStringLiteral("A"), QStringLiteral("k")), QStringLiteral("5"));
}

void tst_Profile::writeOnFullDiskKeepsFileAndSaysWhy()
{
    KVN_REQUIRE_SMALL_FS(fs);
    // fs supplies a path on the small file system that fill() can exhaust.
    const QString path = fs.path(QStringLiteral("TAVOLO.INI"));
    const QByteArray before = "[Editor]\r\nFontName=Courier New\r\n[Export]\r\nSeparator=;\r\n";
    writeFile(path, before);
    QVERIFY(fs.fill());
    QString error;
    // The value would need a new section and key, which cannot fit once the file system is full.
    QVERIFY(!kvn::Profile::writeValue(path, QStringLiteral("Window"), QStringLiteral("Left"),
                                      QStringLiteral("120"), &error));
    // The message must end with the system's own text for "no space left", so the user learns why
    // it failed.
    QVERIFY2(error.endsWith(qt_error_string(ENOSPC)), qPrintable(error));
    // The failed write must leave the original bytes intact.
    QCOMPARE(readFile(path), before);
}

QTEST_GUILESS_MAIN(tst_Profile)
#include "tst_profile.moc"
