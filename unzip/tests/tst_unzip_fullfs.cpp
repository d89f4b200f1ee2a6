#include "cunzip.h"
#include "zipfixture.h"

#include "kvnsmallfs.h"

#include <QRandomGenerator>
#include <QTest>

using namespace Qt::StringLiterals;
using kvnunzip::cUnzip;

// Extraction onto a file system that is really full: run through ctest, which gives the test a
// small file system of its own.
class TestUnzipFullFs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void fullDisk_data();
    void fullDisk();
};

void TestUnzipFullFs::initTestCase()
{
    if (!ZipFixture::haveTools())
        QSKIP("zip or python3 not installed");
}

void TestUnzipFullFs::fullDisk_data()
{
    QTest::addColumn<qint64>("room");   ///< bytes left free
    QTest::addColumn<bool>("returned"); ///< what Unzip() returns
    QTest::addColumn<int>("lastResult");
    QTest::addColumn<QStringList>("kept");   ///< the files extracted
    QTest::addColumn<QString>("resultText"); ///< LastResultText, "…" at its end matches any end

    QTest::newRow("full: nothing extracted is a failure")
        << qint64(0) << false << 0 << QStringList()
        << u"error:  nothing was extracted, 3 entries had problems; the first: cannot …"_s;
    QTest::newRow("room for the small entry: done with problems")
        << qint64(64 << 10) << true << 2 << QStringList{u"docs/small.txt"_s}
        << u"warning:  2 entries had problems"_s;
}

// Every entry that does not fit fails, saying the system's reason, and leaves nothing behind,
// no temporary file either; a run that extracted nothing says it failed.
void TestUnzipFullFs::fullDisk()
{
    QFETCH(qint64, room);
    QFETCH(bool, returned);
    QFETCH(int, lastResult);
    QFETCH(QStringList, kept);
    QFETCH(QString, resultText);

    KVN_REQUIRE_SMALL_FS(fs);
    QByteArray noise(400 << 10, '\0');
    QRandomGenerator(11).fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    const QMap<QString, QByteArray> files{{u"docs/small.txt"_s, "small\n"},
                                          {u"docs/big1.bin"_s, noise},
                                          {u"docs/big2.bin"_s, noise.left(300 << 10)}};
    const ZipFixture fixture;
    const QString archive = fixture.zip(u"docs.zip"_s, files);
    const QString target = fs.path(u"out/"_s);
    QVERIFY(fs.fill());
    if (room > 0) {
        QFile filler(fs.path(u".filler"_s));
        QVERIFY(filler.resize(filler.size() - room));
    }

    cUnzip unzip;
    unzip.setZipFile(archive);
    unzip.setUnzipFolder(target);
    unzip.setUseFolderNames(true);
    unzip.setMessageLevel(cUnzip::euzPartialMessages);
    QStringList said;
    connect(&unzip, &cUnzip::Progress, this, [&](int, const QString &text) { said << text; });
    QCOMPARE(unzip.Unzip(), returned);
    QCOMPARE(unzip.LastResult(), lastResult);
    const QString text = unzip.LastResultText();
    QVERIFY2(resultText.endsWith(u'…') ? text.startsWith(resultText.chopped(1))
                                       : text == resultText,
             qPrintable(text));

    // Each failed entry said why, in the system's words.
    QStringList failed;
    for (const QString &message : std::as_const(said)) {
        if (message.startsWith(u"error:  cannot "_s))
            failed << message;
    }
    QCOMPARE(failed.size(), files.size() - kept.size());
    for (const QString &message : failed)
        QVERIFY2(message.contains(u"(No space left on device)"_s), qPrintable(message));
    if (!returned) {
        QCOMPARE(said.last(), text);
        QVERIFY2(text.contains(u"(No space left on device)"_s), qPrintable(text));
    }

    QMap<QString, QByteArray> expected;
    for (const QString &name : kept)
        expected.insert(name, files.value(name));
    QCOMPARE(ZipFixture::tree(target), expected);
}

QTEST_GUILESS_MAIN(TestUnzipFullFs)
#include "tst_unzip_fullfs.moc"
