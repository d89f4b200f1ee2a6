/*
 * Checks ThumbnailDecoder::makeThumbnail against a ThumbnailCache rooted in a fresh temporary
 * folder for each test. ThumbnailDecoder::decodeCount() shows whether a call decoded the file or
 * was answered from the cache, so tests read it before and after each call. Stored thumbnails are
 * PNGs named by the MD5 of the file's URI, carrying the URI, modification time and size as text
 * keys. A Python chunk walk checks those keys outside Qt. The 128 or 256 cache size is picked from
 * the device pixel ratio.
 */
#include "thumbnailcache.h"
#include "thumbnaildecoder.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

using namespace imagebrowser;
using namespace Qt::StringLiterals;

namespace {

QImage picture(const QSize &size, Qt::GlobalColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// True only when the file opened and every byte was written.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Sets a file's modification time, as a copy or an edit that keeps it would leave it.
bool setModified(const QString &path, const QDateTime &when)
{
    // setFileTime works on an open file, and ReadWrite keeps the content as it is.
    QFile file(path);
    return file.open(QIODevice::ReadWrite) &&
           file.setFileTime(when, QFileDevice::FileModificationTime);
}

QColor centre(const QImage &thumb)
{
    // The centre pixel lies far from any edge, so it stands for the picture's colour.
    return QColor(thumb.pixel(thumb.width() / 2, thumb.height() / 2));
}

// The tEXt keys of a PNG as a reader that is not Qt's sees them: the chunks walked in Python.
const char PngTextScript[] = R"(
import struct, sys
data = open(sys.argv[1], 'rb').read()
assert data[:8] == b'\x89PNG\r\n\x1a\n'
at = 8
while at < len(data):
    length, kind = struct.unpack('>I4s', data[at:at + 8])
    body = data[at + 8:at + 8 + length]
    if kind == b'tEXt':
        key, value = body.split(b'\0', 1)
        print(key.decode('latin-1') + '=' + value.decode('latin-1'))
    at += 12 + length
)";

} // namespace

class TestThumbnailCache : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void secondOpenComesFromTheCache_data();
    void secondOpenComesFromTheCache();
    void writtenAsTheStandardSays();
    void usesWhatAnotherProgramMade();
    void cacheSizeFollowsTheDensity_data();
    void cacheSizeFollowsTheDensity();
    void fileUris_data();
    void fileUris();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_root;
};

void TestThumbnailCache::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // The cache root lies inside the temporary folder. Its subfolders are left for the cache to
    // create, except where a test makes them itself.
    m_root = m_dir->filePath(u"cache/thumbnails"_s);
}

void TestThumbnailCache::secondOpenComesFromTheCache_data()
{
    QTest::addColumn<QString>("source"); // a file of the shared test data, or empty: made here
    QTest::newRow("made here") << QString();
    QTest::newRow("camera JPEG") << u"libgdiplus/test-exif.jpg"_s;
    QTest::newRow("grey JPEG") << u"pillow/hopper_gray.jpg"_s;
}

// Seen once, a picture comes from the cache, even when the file's bytes are no longer a
// picture, as long as its time is the same; a new time makes it decoded again.
void TestThumbnailCache::secondOpenComesFromTheCache()
{
    QFETCH(QString, source);
    const QString path = m_dir->filePath(u"picture.jpg"_s);
    if (source.isEmpty()) {
        QVERIFY(picture(QSize(300, 200), Qt::darkGreen).save(path, "jpg"));
    } else {
        const QString data = qEnvironmentVariable("KVN_TESTDATA");
        if (data.isEmpty())
            QSKIP("KVN_TESTDATA is not set: the shared test data is absent");
        QVERIFY(QFile::copy(data + u"/images/"_s + source, path));
    }
    // The same time is set before each check, so on the second call only the content differs, not
    // the time.
    const QDateTime modified = QDateTime::currentDateTime().addSecs(-3600);
    QVERIFY(setModified(path, modified));
    const ThumbnailCache cache(m_root);
    const QByteArray name = QFile::encodeName(path);

    const int before = ThumbnailDecoder::decodeCount();
    const QImage first = ThumbnailDecoder::makeThumbnail(name, nullptr, 1.0, &cache);
    QVERIFY(!first.isNull());
    QCOMPARE(ThumbnailDecoder::decodeCount(), before + 1);
    // The first decode at ratio 1 stores a 128 thumbnail.
    QVERIFY(QFile::exists(cache.thumbnailPath(name, 128)));

    // Junk bytes with the old time restored: the cache answers with the same picture and no new
    // decode.
    QVERIFY(writeBytes(path, "no longer a picture"));
    QVERIFY(setModified(path, modified));
    const QImage second = ThumbnailDecoder::makeThumbnail(name, nullptr, 1.0, &cache);
    QCOMPARE(ThumbnailDecoder::decodeCount(), before + 1);
    QCOMPARE(second.size(), first.size());
    QCOMPARE(centre(second), centre(first));

    // Ten seconds later counts as a change. Decoding is tried again, fails, and the count reaches
    // before + 2.
    QVERIFY(setModified(path, modified.addSecs(10)));
    QVERIFY(ThumbnailDecoder::makeThumbnail(name, nullptr, 1.0, &cache).isNull());
    QCOMPARE(ThumbnailDecoder::decodeCount(), before + 2);
    // What could not be decoded is noted, and not tried again while the file stays the same.
    QVERIFY(cache.knownFailure(name));
    QString error;
    // A known failure still fills error, but nothing is decoded.
    QVERIFY(ThumbnailDecoder::makeThumbnail(name, &error, 1.0, &cache).isNull());
    QVERIFY(!error.isEmpty());
    QCOMPARE(ThumbnailDecoder::decodeCount(), before + 2);
}

void TestThumbnailCache::writtenAsTheStandardSays()
{
    // The space and # in the name exercise the URI's percent-encoding.
    const QString path = m_dir->filePath(u"wide picture #1.png"_s);
    QVERIFY(picture(QSize(400, 100), Qt::darkBlue).save(path));
    const QDateTime modified = QDateTime::fromSecsSinceEpoch(1700000000);
    QVERIFY(setModified(path, modified));
    const ThumbnailCache cache(m_root);
    const QByteArray name = QFile::encodeName(path);
    QVERIFY(!ThumbnailDecoder::makeThumbnail(name, nullptr, 1.0, &cache).isNull());

    const QByteArray uri = QUrl::fromLocalFile(path).toEncoded();
    QCOMPARE(ThumbnailCache::fileUri(name), uri);
    // The expected name is the MD5 of the encoded URI in lowercase hex, under normal/.
    const QString stored =
        m_root + u"/normal/"_s +
        QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex()) +
        u".png"_s;
    QCOMPARE(cache.thumbnailPath(name, 128), stored);
    QVERIFY(QFile::exists(stored));
    // Readable and writable by the user alone (Qt shows the owner's bits twice).
    QCOMPARE(QFile::permissions(stored) & 0x0FFF, QFile::ReadUser | QFile::WriteUser);
    const QFile::Permissions folder = QFile::permissions(m_root + u"/normal"_s);
    QVERIFY(!(folder & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther)));
    // Nothing but the thumbnail is left in the folder.
    QCOMPARE(QDir(m_root + u"/normal"_s).entryList(QDir::Files | QDir::Hidden).size(), 1);

    QImageReader reader(stored);
    const QImage thumbnail = reader.read();
    // 400 × 100 scaled so its long side is 128 gives 128 × 32.
    QCOMPARE(thumbnail.size(), QSize(128, 32));
    QCOMPARE(thumbnail.text(u"Thumb::URI"_s), QString::fromUtf8(uri));
    QCOMPARE(thumbnail.text(u"Thumb::MTime"_s), u"1700000000"_s);
    // Size is the source file's byte count.
    QCOMPARE(thumbnail.text(u"Thumb::Size"_s), QString::number(QFileInfo(path).size()));

    // Another reader finds the same.
    const QString python = QStandardPaths::findExecutable(u"python3"_s);
    if (python.isEmpty())
        QSKIP("python3 is absent: the PNG is not read by another reader");
    QProcess walk;
    // python3 -c runs the chunk walk over the stored file, printing one key=value line per tEXt
    // chunk.
    walk.start(python, {u"-c"_s, QString::fromLatin1(PngTextScript), stored});
    QVERIFY(walk.waitForFinished(30000));
    QCOMPARE(walk.exitCode(), 0);
    const QStringList keys = QString::fromLatin1(walk.readAllStandardOutput()).split(u'\n');
    QVERIFY2(keys.contains(u"Thumb::URI="_s + QString::fromLatin1(uri)),
             qPrintable(keys.join(u'|')));
    QVERIFY(keys.contains(u"Thumb::MTime=1700000000"_s));
    const QString file = QStandardPaths::findExecutable(u"file"_s);
    if (!file.isEmpty()) {
        QProcess kind;
        kind.start(file, {u"-b"_s, stored});
        QVERIFY(kind.waitForFinished(30000));
        // When the file tool exists, it must also see a 128 × 32 PNG.
        QVERIFY(kind.readAllStandardOutput().startsWith("PNG image data, 128 x 32"));
    }
}

// A thumbnail another program left in the cache stands in for the file.
void TestThumbnailCache::usesWhatAnotherProgramMade()
{
    const QString path = m_dir->filePath(u"photo.png"_s);
    QVERIFY(picture(QSize(640, 480), Qt::darkGreen).save(path));
    const ThumbnailCache cache(m_root);
    const QByteArray name = QFile::encodeName(path);
    QVERIFY(QDir().mkpath(m_root + u"/normal"_s));
    // A red 128 × 96 picture saved where the cache would look, with a URI and MTime matching the
    // file, as another program would leave it.
    QImage made = picture(QSize(128, 96), Qt::red);
    made.setText(u"Thumb::URI"_s, QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
    made.setText(u"Thumb::MTime"_s,
                 QString::number(QFileInfo(path).lastModified().toSecsSinceEpoch()));
    QVERIFY(made.save(cache.thumbnailPath(name, 128), "png"));

    const int before = ThumbnailDecoder::decodeCount();
    const QImage thumb = ThumbnailDecoder::makeThumbnail(name, nullptr, 1.0, &cache);
    // The count is unchanged and the centre is the stored red rather than the file's green, so
    // nothing was decoded.
    QCOMPARE(ThumbnailDecoder::decodeCount(), before);
    QCOMPARE(centre(thumb), QColor(Qt::red));
    // Placed as the picture's own proportions say: 62 × 47 (rounded) with its frame.
    QCOMPARE(QColor(thumb.pixel(32, 8)), QColor(Qt::black));
}

void TestThumbnailCache::cacheSizeFollowsTheDensity_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<int>("size");
    // The picture takes 62 × ratio device pixels: 62 and 124 fit in 128, while 186 needs 256.
    QTest::newRow("1x: normal") << qreal(1.0) << 128;
    QTest::newRow("2x: 124 pixels, still normal") << qreal(2.0) << 128;
    QTest::newRow("3x: 186 pixels, large") << qreal(3.0) << 256;
}

void TestThumbnailCache::cacheSizeFollowsTheDensity()
{
    QFETCH(qreal, ratio);
    QFETCH(int, size);
    const QString path = m_dir->filePath(u"big.png"_s);
    QVERIFY(picture(QSize(1000, 500), Qt::darkCyan).save(path));
    const ThumbnailCache cache(m_root);
    const QByteArray name = QFile::encodeName(path);
    const QImage thumb = ThumbnailDecoder::makeThumbnail(name, nullptr, ratio, &cache);
    // The returned image carries the requested ratio.
    QCOMPARE(thumb.devicePixelRatio(), ratio);
    QImage stored(cache.thumbnailPath(name, size));
    // 1000 × 500 is stored with its long side at size, giving size × size / 2.
    QCOMPARE(stored.size(), QSize(size, size / 2));
    // Only the one size chosen for the ratio is written.
    QCOMPARE(QFile::exists(cache.thumbnailPath(name, size == 128 ? 256 : 128)), false);
}

void TestThumbnailCache::fileUris_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("uri");
    QTest::newRow("plain") << QByteArray("/home/u/a.jpg") << QByteArray("file:///home/u/a.jpg");
    // Space, # and % become %20, %23 and %25.
    QTest::newRow("space, hash, percent")
        << QByteArray("/p/a b#c%d.jpg") << QByteArray("file:///p/a%20b%23c%25d.jpg");
    QTest::newRow("UTF-8") << QByteArray("/p/\xc3\xa9t\xc3\xa9.png")
                           << QByteArray("file:///p/%C3%A9t%C3%A9.png");
    // Bytes that are not UTF-8 are percent-encoded as they stand.
    QTest::newRow("not UTF-8") << QByteArray("/p/\xe9t\xe9.png")
                               << QByteArray("file:///p/%E9t%E9.png");
}

void TestThumbnailCache::fileUris()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, uri);
    QCOMPARE(ThumbnailCache::fileUri(path), uri);
}

QTEST_MAIN(TestThumbnailCache)
#include "tst_thumbnailcache.moc"
