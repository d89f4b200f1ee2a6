/*
 * Checks XmlSourceFile's round trip: load finds an encoding from a byte-order mark or the XML
 * declaration and exposes the decoded text and an encodingName, and save writes text back in that
 * encoding. Data rows cover unchanged text saved byte for byte, and edited text, where characters
 * the encoding cannot hold come out as hexadecimal character references. Other tests check that
 * failed loads and saves set errorString, and that a save onto a full file system fails with the
 * system's no-space message while the old file stays and nothing is left beside it. Save uses the
 * encoding recorded by the preceding load.
 */
#include "xmlsourcefile.h"

#include "kvnsmallfs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using xmlexplorer::XmlSourceFile;

namespace {

// An empty array on open failure, so a missing copy differs from any non-empty expected bytes.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A short write counts as failure, not only a failed open.
bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestXmlSourceFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void savesSameBytes_data();
    void savesSameBytes();
    void editedTextKeepsEncoding_data();
    void editedTextKeepsEncoding();
    void reportsUnwritableFile();
    void fullDiskKeepsFile();
};

void TestXmlSourceFile::savesSameBytes_data()
{
    // Raw file bytes, the text load must yield, and the name encodingName must report.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("encoding");

    QTest::newRow("UTF-8 without mark, CR LF")
        << "<a>\xC3\xA9</a>\r\n"_ba << u"<a>\u00e9</a>\r\n"_s << u"UTF-8"_s;
    QTest::newRow("UTF-8 with mark")
        << "\xEF\xBB\xBF<a>\xE2\x82\xAC</a>\n"_ba << u"<a>\u20ac</a>\n"_s << u"UTF-8"_s;
    // The explicit length is needed because the UTF-16 data holds zero bytes, which would end a
    // plain C string.
    QTest::newRow("UTF-16LE with mark")
        << QByteArray("\xFF\xFE<\0a\0/\0>\0", 10) << u"<a/>"_s << u"UTF-16LE"_s;
    QTest::newRow("UTF-16BE with mark")
        << QByteArray("\xFE\xFF\0<\0a\0/\0>", 10) << u"<a/>"_s << u"UTF-16BE"_s;
    // Without a mark the bytes alone must lead load to UTF-16LE; the text then starts with the
    // declaration.
    QTest::newRow("UTF-16LE declared, no mark")
        << QByteArray("<\0?\0x\0m\0l\0 \0?\0>\0", 16) << u"<?xml ?>"_s << u"UTF-16LE"_s;
    QTest::newRow("ISO-8859-15 declared: euro sign")
        << "<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?><a>\xA4</a>"_ba
        << u"<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?><a>\u20ac</a>"_s << u"ISO-8859-15"_s;
    // The reported name is upper-cased: 'windows-1252' becomes WINDOWS-1252 here and Shift_JIS
    // becomes SHIFT_JIS below.
    QTest::newRow("windows-1252 declared, single quotes")
        << "<?xml version='1.0' encoding='windows-1252'?><a>\x80\x93</a>"_ba
        << u"<?xml version='1.0' encoding='windows-1252'?><a>\u20ac\u201c</a>"_s
        << u"WINDOWS-1252"_s;
    QTest::newRow("Shift_JIS declared")
        << "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><a>\x82\xA0</a>"_ba
        << u"<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><a>\u3042</a>"_s << u"SHIFT_JIS"_s;
    // Bytes windows-1252 leaves undefined, and broken UTF-8, are kept one to one.
    QTest::newRow("windows-1252 with an undefined byte")
        << "<?xml version='1.0' encoding='windows-1252'?><a>\x81</a>"_ba
        << u"<?xml version='1.0' encoding='windows-1252'?><a>\u0081</a>"_s << u"bytes"_s;
    // The lone lead byte shows up as the character of the same value, U+00C3, and the mode is
    // reported as "bytes".
    QTest::newRow("invalid UTF-8") << "<a>\xC3(</a>"_ba << u"<a>\u00c3(</a>"_s << u"bytes"_s;
    // An encoding name that is not recognised does not make load fail; it falls back to "bytes"
    // like the rows above.
    QTest::newRow("unknown encoding name")
        << "<?xml version='1.0' encoding='x-no-such'?><a>\xE9</a>"_ba
        << u"<?xml version='1.0' encoding='x-no-such'?><a>\u00e9</a>"_s << u"bytes"_s;
}

void TestXmlSourceFile::savesSameBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(QString, encoding);

    QTemporaryDir dir;
    const QString path = dir.filePath(u"file.xml"_s);
    QVERIFY(writeAll(path, bytes));
    XmlSourceFile source;
    QVERIFY(source.load(path));
    QCOMPARE(source.text(), text);
    QCOMPARE(source.encodingName(), encoding);
    const QString copy = dir.filePath(u"copy.xml"_s);
    // Unchanged text must give back the exact bytes, mark, CR LF and one-to-one bytes included.
    QVERIFY(source.save(copy, source.text()));
    QCOMPARE(readAll(copy), bytes);
}

void TestXmlSourceFile::editedTextKeepsEncoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("edited");
    QTest::addColumn<QByteArray>("saved");

    // Each letter the encoding has is written as a single byte, not as a reference.
    QTest::newRow("ISO-8859-15 keeps one byte per letter")
        << "<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?><a/>"_ba
        << u"<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?><a>\u20ac\u00e9</a>"_s
        << "<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?><a>\xA4\xE9</a>"_ba;
    // ISO-8859-1 lacks the euro sign and the emoji, so they become &#x20AC; and &#x1F600;, the
    // full code point rather than two UTF-16 halves, while é stays one byte.
    QTest::newRow("a letter the encoding lacks becomes a reference")
        << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>"_ba
        << u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\u20ac\U0001F600\u00e9</a>"_s
        << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>&#x20AC;&#x1F600;\xE9</a>"_ba;
    // The byte-order mark is not part of text(); save restores it from the load even though the
    // edited text has none.
    QTest::newRow("UTF-8 mark stays")
        << "\xEF\xBB\xBF<a/>"_ba << u"<b>\u20ac</b>"_s << "\xEF\xBB\xBF<b>\xE2\x82\xAC</b>"_ba;
}

void TestXmlSourceFile::editedTextKeepsEncoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, edited);
    QFETCH(QByteArray, saved);

    QTemporaryDir dir;
    const QString path = dir.filePath(u"file.xml"_s);
    QVERIFY(writeAll(path, bytes));
    XmlSourceFile source;
    QVERIFY(source.load(path));
    // Saving over the very file that was loaded.
    QVERIFY(source.save(path, edited));
    QCOMPARE(readAll(path), saved);
}

void TestXmlSourceFile::reportsUnwritableFile()
{
    QTemporaryDir dir;
    XmlSourceFile source;
    // A missing file fails to load and leaves a message; a save into folders that do not exist
    // fails too and sets a new one.
    QVERIFY(!source.load(dir.filePath(u"missing.xml"_s)));
    QVERIFY(!source.errorString().isEmpty());
    QVERIFY(!source.save(dir.filePath(u"no/such/folder/file.xml"_s), u"<a/>"_s));
    QVERIFY(!source.errorString().isEmpty());
}

void TestXmlSourceFile::fullDiskKeepsFile()
{
    // Provides fs, a small file system the test can fill.
    KVN_REQUIRE_SMALL_FS(fs);
    const QString path = fs.path(u"doc.xml"_s);
    const QByteArray before("<?xml version=\"1.0\"?>\n<doc>earlier</doc>\n");
    QVERIFY(writeAll(path, before));
    XmlSourceFile source;
    QVERIFY(source.load(path));
    // Uses up the remaining space, so the save below cannot write its bytes.
    QVERIFY(fs.fill());
    QVERIFY(!source.save(path, u"<?xml version=\"1.0\"?>\n<doc>later</doc>\n"_s));
    // The message is the system's text for ENOSPC, as qt_error_string gives it.
    QCOMPARE(source.errorString(), qt_error_string(ENOSPC));
    QCOMPARE(readAll(path), before);
    // Only the filler and the original remain: the failed save leaves no temporary or partial
    // file. QDir::Hidden is needed to list the dot-named .filler.
    QCOMPARE(QDir(fs.path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{u".filler"_s, u"doc.xml"_s}));
}

QTEST_GUILESS_MAIN(TestXmlSourceFile)
#include "tst_xmlsourcefile.moc"
