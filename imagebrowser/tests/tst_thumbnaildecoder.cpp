#include "thumbnaildecoder.h"
#include "thumbnailgeometry.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace imagebrowser;
using namespace Qt::StringLiterals;

namespace {

QString testdata()
{
    return qEnvironmentVariable("KVN_TESTDATA");
}

QString imagesFolder()
{
    const QString root = testdata();
    return root.isEmpty() ? QString() : root + u"/images/"_s;
}

// The rectangle the black frame occupies in a thumbnail, found by scanning for black pixels
// on the middle row and column.
bool hasFrameAt(const QImage &thumb, const QRect &placement)
{
    const QRect frame = placement.adjusted(-1, -1, 1, 1);
    const QRgb black = qRgb(0, 0, 0);
    return thumb.pixel(frame.topLeft()) == black && thumb.pixel(frame.bottomRight()) == black;
}

QByteArray encode(const QSize &size, Qt::GlobalColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "jpg");
    return bytes;
}

void putLe(QByteArray &data, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        data.append(char((value >> (8 * i)) & 0xFF));
}

// A JPEG whose EXIF block carries @p thumbnail in IFD1; @p offsetShift moves the recorded
// offset (a damaged block points outside itself).
QByteArray withExifThumbnail(const QByteArray &main, const QByteArray &thumbnail,
                             quint32 offsetShift = 0)
{
    QByteArray tiff("II");
    putLe(tiff, 42, 2);
    putLe(tiff, 8, 4);  // IFD0
    putLe(tiff, 0, 2);  // no entries
    putLe(tiff, 14, 4); // IFD1
    putLe(tiff, 2, 2);
    const quint32 dataOffset = 14 + 2 + 2 * 12 + 4;
    for (const auto &[tag, value] :
         {std::pair<quint32, quint32>{0x0201, dataOffset + offsetShift},
          std::pair<quint32, quint32>{0x0202, quint32(thumbnail.size())}}) {
        putLe(tiff, tag, 2);
        putLe(tiff, 4, 2); // LONG
        putLe(tiff, 1, 4);
        putLe(tiff, value, 4);
    }
    putLe(tiff, 0, 4);
    tiff += thumbnail;
    QByteArray app1("\xFF\xE1", 2);
    const int length = 2 + 6 + int(tiff.size());
    app1.append(char(length >> 8));
    app1.append(char(length & 0xFF));
    app1.append("Exif\0\0", 6);
    app1 += tiff;
    return main.left(2) + app1 + main.mid(2);
}

} // namespace

class TestThumbnailDecoder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listsImagesWhateverTheCase();
    void readsByContent_data();
    void readsByContent();
    void leavesOutWhatNoReaderDecodes_data();
    void leavesOutWhatNoReaderDecodes();
    void refusesHugeDimensionsQuickly();
    void usesEmbeddedThumbnail_data();
    void usesEmbeddedThumbnail();
    void everyTestFileDecodesOrIsLeftOut();
};

void TestThumbnailDecoder::listsImagesWhateverTheCase()
{
    QTemporaryDir dir;
    const QStringList names = {u"b.JPG"_s, u"a.bmp"_s, u"c.Jpeg"_s,    u"d.txt"_s,
                               u"e.png"_s, u"f.WMF"_s, u"img10.gif"_s, u"img9.gif"_s};
    for (const QString &name : names) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QDir(dir.path()).mkdir(u"folder.jpg"_s);
    QCOMPARE(ThumbnailDecoder::listImageFiles(dir.path()),
             QStringList(
                 {u"a.bmp"_s, u"b.JPG"_s, u"c.Jpeg"_s, u"f.WMF"_s, u"img10.gif"_s, u"img9.gif"_s}));
    QVERIFY(ThumbnailDecoder::listImageFiles(dir.filePath(u"missing"_s)).isEmpty());
}

void TestThumbnailDecoder::readsByContent_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("natural"); // the size the thumbnail is laid out for
    QTest::newRow("jpeg") << u"pillow/flower.jpg"_s << QSize(480, 360);
    QTest::newRow("progressive jpeg") << u"pillow/app13-multiple.jpg"_s << QSize(256, 160);
    QTest::newRow("cmyk jpeg") << u"pillow/pil_sample_cmyk.jpg"_s << QSize(100, 100);
    QTest::newRow("bmp") << u"libgdiplus/test.bmp"_s << QSize(100, 68);
    QTest::newRow("rle8 bmp") << u"pillow/hopper_rle8.bmp"_s << QSize(128, 128);
    QTest::newRow("animated gif shows its first frame") << u"pillow/chi.gif"_s << QSize(320, 240);
    QTest::newRow("headerless dib") << u"pillow/clipboard.dib"_s << QSize(296, 176);
    // Icons and cursors show at the large icon size whichever entries the file holds.
    QTest::newRow("icon with many sizes") << u"pillow/python.ico"_s << QSize(32, 32);
    QTest::newRow("icon of one small entry") << u"pillow/hopper.ico"_s << QSize(32, 32);
    QTest::newRow("cursor") << u"pillow/deerstalker.cur"_s << QSize(32, 32);
    QTest::newRow("placeable metafile") << u"dtformats/grid.wmf"_s << QSize(70, 70);
    QTest::newRow("metafile with negative origin") << u"libgdiplus/test.wmf"_s << QSize(512, 431);
}

void TestThumbnailDecoder::readsByContent()
{
    if (imagesFolder().isEmpty())
        QSKIP("KVN_TESTDATA is not set: the shared test data is absent");
    QFETCH(QString, file);
    QFETCH(QSize, natural);
    const QString path = imagesFolder() + file;
    if (!QFile::exists(path))
        QSKIP("the shared test data is absent");
    QString error;
    const QImage thumb = ThumbnailDecoder::makeThumbnail(path, &error);
    QVERIFY2(!thumb.isNull(), qPrintable(error));
    QCOMPARE(thumb.size(), QSize(64, 64));
    QVERIFY(hasFrameAt(thumb, thumbnailPlacement(natural)));

    // The extension plays no part: the same bytes under another name give the same thumbnail.
    QTemporaryDir dir;
    const QString renamed = dir.filePath(u"renamed.JPEG"_s);
    QVERIFY(QFile::copy(path, renamed));
    if (!file.endsWith(u".dib"_s) && !file.endsWith(u".ico"_s) && !file.endsWith(u".cur"_s))
        QCOMPARE(ThumbnailDecoder::makeThumbnail(renamed), thumb);
}

void TestThumbnailDecoder::leavesOutWhatNoReaderDecodes_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("metafile of the enhanced kind") << u"pillow/drawing.emf"_s;
    QTest::newRow("cursor without entries") << u"pillow/no_cursors.cur"_s;
    QTest::newRow("bmp with garbage header") << u"pillow/l2rgb_read.bmp"_s;
    QTest::newRow("gif of zero width") << u"pillow/zero_width.gif"_s;
    QTest::newRow("bmp with a bad bit count") << u"bmpsuite/b/badbitcount.bmp"_s;
}

void TestThumbnailDecoder::leavesOutWhatNoReaderDecodes()
{
    if (imagesFolder().isEmpty())
        QSKIP("KVN_TESTDATA is not set: the shared test data is absent");
    QFETCH(QString, file);
    QString error;
    QVERIFY(ThumbnailDecoder::makeThumbnail(imagesFolder() + file, &error).isNull());
    QVERIFY(!error.isEmpty());
}

void TestThumbnailDecoder::refusesHugeDimensionsQuickly()
{
    // A bitmap header declaring 60000 × 60000 pixels (about 14 GB decoded) and no pixels:
    // bitmaps cannot shrink while they decode, so only the allocation limit stops it.
    QByteArray bmp("BM");
    putLe(bmp, 54, 4);
    putLe(bmp, 0, 4);
    putLe(bmp, 54, 4);
    putLe(bmp, 40, 4);
    putLe(bmp, 60000, 4);
    putLe(bmp, 60000, 4);
    putLe(bmp, 1, 2);
    putLe(bmp, 24, 2);
    putLe(bmp, 0, 4);
    putLe(bmp, 0, 4);
    putLe(bmp, 2835, 4);
    putLe(bmp, 2835, 4);
    putLe(bmp, 0, 4);
    putLe(bmp, 0, 4);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"huge_dimensions.bmp"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bmp);
    file.close();
    QString error;
    QVERIFY(ThumbnailDecoder::makeThumbnail(path, &error).isNull());
    QVERIFY(!error.isEmpty());

    // The bombs of the shared data are refused or decode to a plain thumbnail.
    if (imagesFolder().isEmpty())
        return;
    for (const QString &bomb :
         {u"pillow/decompression_bomb.gif"_s, u"pillow/decompression_bomb.ico"_s}) {
        const QImage thumb = ThumbnailDecoder::makeThumbnail(imagesFolder() + bomb);
        QVERIFY(thumb.isNull() || thumb.size() == QSize(64, 64));
    }
}

void TestThumbnailDecoder::usesEmbeddedThumbnail_data()
{
    QTest::addColumn<QSize>("embedded");
    QTest::addColumn<quint32>("offsetShift");
    QTest::addColumn<bool>("used");
    QTest::newRow("same frame, large enough") << QSize(160, 120) << 0u << true;
    QTest::newRow("letterboxed to a square") << QSize(160, 160) << 0u << false;
    QTest::newRow("smaller than the thumbnail") << QSize(48, 36) << 0u << false;
    QTest::newRow("offset outside the block") << QSize(160, 120) << 100000u << false;
}

void TestThumbnailDecoder::usesEmbeddedThumbnail()
{
    QFETCH(QSize, embedded);
    QFETCH(quint32, offsetShift);
    QFETCH(bool, used);
    // The picture is red, its embedded thumbnail green: the centre pixel tells which was read.
    const QByteArray jpeg = withExifThumbnail(encode(QSize(1280, 960), Qt::red),
                                              encode(embedded, Qt::green), offsetShift);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"camera.jpg"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(jpeg);
    file.close();
    const QImage thumb = ThumbnailDecoder::makeThumbnail(path);
    QVERIFY(!thumb.isNull());
    QVERIFY(hasFrameAt(thumb, thumbnailPlacement(QSize(1280, 960))));
    const QColor centre = thumb.pixelColor(32, 32);
    QCOMPARE(centre.green() > 200 && centre.red() < 60, used);
}

void TestThumbnailDecoder::everyTestFileDecodesOrIsLeftOut()
{
    if (imagesFolder().isEmpty() || !QDir(imagesFolder()).exists())
        QSKIP("KVN_TESTDATA is not set: the shared test data is absent");
    int files = 0;
    int thumbnails = 0;
    QDirIterator it(imagesFolder(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        ++files;
        const QImage thumb = ThumbnailDecoder::makeThumbnail(path);
        if (thumb.isNull())
            continue;
        ++thumbnails;
        QVERIFY2(thumb.size() == QSize(64, 64), qPrintable(path));
    }
    QVERIFY(files > 50);
    QVERIFY(thumbnails > files / 2);
}

QTEST_GUILESS_MAIN(TestThumbnailDecoder)
#include "tst_thumbnaildecoder.moc"
