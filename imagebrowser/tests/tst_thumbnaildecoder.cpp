/*
 * Tests ThumbnailDecoder end to end. Each case builds or loads an image file, writes it into a
 * QTemporaryDir, and calls makeThumbnail or listImageFiles. It then checks the result's size, the
 * black frame laid out by thumbnailPlacement, and sampled colours. Helpers in the anonymous
 * namespace assemble inputs byte by byte: JPEGs carrying a hand-built little-endian EXIF APP1
 * block, enhanced metafiles with chosen record sizes, and a bitmap header with huge dimensions.
 * Cases that read the shared corpus take its root from KVN_TESTDATA and skip when it is unset;
 * refusal cases expect a null image together with a non-empty error string.
 */
#include "thumbnaildecoder.h"
#include "thumbnailgeometry.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>

using namespace imagebrowser;
using namespace Qt::StringLiterals;

namespace {

QString testdata()
{
    // An unset variable gives an empty string, which imagesFolder and every corpus test treat as
    // meaning the shared data is not available.
    return qEnvironmentVariable("KVN_TESTDATA");
}

QString imagesFolder()
{
    const QString root = testdata();
    // Keeps the result empty rather than returning a bare "/images/", so callers can test isEmpty
    // before appending a relative path.
    return root.isEmpty() ? QString() : root + u"/images/"_s;
}

// The rectangle the black frame occupies in a thumbnail, found by scanning for black pixels
// on the middle row and column.
bool hasFrameAt(const QImage &thumb, const QRect &placement)
{
    // The frame sits one pixel outside the placement on every side, so only two opposite corners
    // are checked; e.g. placement (12, 17, 40, 30) gives corners (11, 16) and (52, 47).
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
    // Saved as JPEG at the default quality, so the flat colour comes back only roughly; callers
    // compare channels against thresholds, not exact values.
    image.save(&buffer, "jpg");
    return bytes;
}

void putLe(QByteArray &data, quint32 value, int bytes)
{
    // Appends the low @p bytes bytes of value, least significant first, matching the little-endian
    // order the EXIF ("II") and metafile builders use; e.g. putLe(d, 0x0112, 2) appends 0x12 then
    // 0x01.
    for (int i = 0; i < bytes; ++i)
        data.append(char((value >> (8 * i)) & 0xFF));
}

// @p jpeg with an EXIF block: IFD0 holds @p orientation unless it is 0, IFD1 carries
// @p thumbnail unless it is empty; @p offsetShift moves the thumbnail's recorded offset (a
// damaged block points outside itself).
QByteArray withExif(const QByteArray &jpeg, const QByteArray &thumbnail, int orientation = 0,
                    quint32 offsetShift = 0)
{
    // TIFF header: byte-order mark, magic 42, then the offset of IFD0, which is 8, right after
    // these eight bytes.
    QByteArray tiff("II");
    putLe(tiff, 42, 2);
    putLe(tiff, 8, 4); // IFD0
    const int entries0 = orientation ? 1 : 0;
    putLe(tiff, entries0, 2);
    if (orientation) {
        putLe(tiff, 0x0112, 2);
        putLe(tiff, 3, 2); // SHORT
        putLe(tiff, 1, 4);
        putLe(tiff, quint32(orientation), 4);
    }
    // IFD1 follows IFD0: 8-byte header, 2-byte entry count, 12 bytes per entry, 4-byte next link;
    // with an orientation entry that is 8 + 2 + 12 + 4 = 26, without one 14.
    const quint32 ifd1 = 8 + 2 + 12 * entries0 + 4;
    // IFD0's link to the next directory; 0 ends the chain when there is no thumbnail.
    putLe(tiff, thumbnail.isEmpty() ? 0 : ifd1, 4);
    if (!thumbnail.isEmpty()) {
        putLe(tiff, 2, 2);
        // The thumbnail bytes start right after IFD1's count, two entries and zero link: 26 + 2 +
        // 24 + 4 = 56 with an orientation, 44 without. Offsets count from the start of the TIFF
        // header.
        const quint32 dataOffset = ifd1 + 2 + 2 * 12 + 4;
        // The offset entry adds offsetShift so a test can point it past the end of the block; the
        // length entry carries the thumbnail's byte size.
        for (const auto &[tag, value] :
             {std::pair<quint32, quint32>{0x0201, dataOffset + offsetShift},
              std::pair<quint32, quint32>{0x0202, quint32(thumbnail.size())}}) {
            putLe(tiff, tag, 2);
            putLe(tiff, 4, 2); // LONG
            putLe(tiff, 1, 4);
            putLe(tiff, value, 4);
        }
        // Zero link: IFD1 is the last directory, and the thumbnail bytes follow it directly.
        putLe(tiff, 0, 4);
        tiff += thumbnail;
    }
    QByteArray app1("\xFF\xE1", 2);
    // The big-endian segment length counts its own two bytes, the six-byte Exif marker and the
    // TIFF body, but not the FF E1 marker.
    const int length = 2 + 6 + int(tiff.size());
    app1.append(char(length >> 8));
    app1.append(char(length & 0xFF));
    app1.append("Exif\0\0", 6);
    app1 += tiff;
    // Inserts the segment right after the two-byte start-of-image marker, ahead of every segment
    // the encoder wrote.
    return jpeg.left(2) + app1 + jpeg.mid(2);
}

// A picture of four coloured quarters: red, green above blue, yellow.
const QList<QColor> QuarterColours = {Qt::red, Qt::green, Qt::blue, Qt::yellow};

QByteArray encodeQuarters(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    // Integer halves; the right and bottom quarters take the remainder, so odd sizes leave no
    // unpainted column or row.
    const int w = size.width() / 2;
    const int h = size.height() / 2;
    QPainter painter(&image);
    painter.fillRect(0, 0, w, h, QuarterColours.at(0));
    painter.fillRect(w, 0, size.width() - w, h, QuarterColours.at(1));
    painter.fillRect(0, h, w, size.height() - h, QuarterColours.at(2));
    painter.fillRect(w, h, size.width() - w, size.height() - h, QuarterColours.at(3));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // High quality keeps compression from smearing the quarter colours across their edges before
    // they are sampled.
    image.save(&buffer, "jpg", 95);
    return bytes;
}

// Which of the quarter colours @p colour is nearest to.
QChar quarterAt(const QImage &thumb, const QPoint &point)
{
    const QColor colour = thumb.pixelColor(point);
    int best = 0;
    int bestDistance = INT_MAX;
    for (int i = 0; i < QuarterColours.size(); ++i) {
        const QColor &c = QuarterColours.at(i);
        // Sum of absolute channel differences; the strict comparison below lets the earlier colour
        // win a tie.
        const int distance = std::abs(c.red() - colour.red()) +
                             std::abs(c.green() - colour.green()) +
                             std::abs(c.blue() - colour.blue());
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    // Letters follow QuarterColours' order, so index 2 (blue) gives 'B'.
    return QStringLiteral("RGBY").at(best);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // Reports failure on a short write as well as when the file cannot be opened.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// An enhanced metafile: the header record, then @p records, then the end-of-file record
// unless @p withEnd is false. The header's byte and record counts describe what is written.
QByteArray enhancedMetafile(const QByteArray &records, bool withEnd = true)
{
    // The end record is five 32-bit fields, 20 bytes in all, and is counted in the header's byte
    // total.
    QByteArray end;
    if (withEnd) {
        putLe(end, 14, 4); // EMR_EOF
        putLe(end, 20, 4);
        putLe(end, 0, 4);
        putLe(end, 16, 4);
        putLe(end, 20, 4);
    }
    QByteArray header;
    // The header record declares 88 bytes, the size of the fields written here.
    putLe(header, 1, 4); // EMR_HEADER
    putLe(header, 88, 4);
    for (const quint32 v : {0u, 0u, 99u, 99u})
        putLe(header, v, 4); // bounds in device units
    for (const quint32 v : {0u, 0u, 2600u, 2600u})
        putLe(header, v, 4); // frame in 0.01 mm
    header.append(" EMF");
    putLe(header, 0x10000, 4);
    // Total bytes are header plus records plus end record, so the header always matches what is
    // written and only the record under test is inconsistent.
    putLe(header, quint32(88 + records.size() + end.size()), 4);
    putLe(header, 3, 4); // records
    putLe(header, 1, 2); // handles
    putLe(header, 0, 2);
    putLe(header, 0, 4); // no description
    putLe(header, 0, 4);
    putLe(header, 0, 4); // no palette
    for (const quint32 v : {1024u, 768u, 320u, 240u})
        putLe(header, v, 4); // device in pixels and millimetres
    return header + records + end;
}

// EMR_RECTANGLE over (10, 10) to (90, 90), its size field as given.
QByteArray rectangleRecord(quint32 size = 24)
{
    QByteArray record;
    // Type 43, then the given size; 24 is exactly type, size and four coordinates, so any other
    // value makes the record disagree with its own contents.
    putLe(record, 43, 4);
    putLe(record, size, 4);
    for (const quint32 v : {10u, 10u, 90u, 90u})
        putLe(record, v, 4);
    return record;
}

} // namespace

// Qt Test runs the private slots in declaration order; each _data slot fills the table its
// same-named test reads with QFETCH, one run per row.
class TestThumbnailDecoder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decodesAtThePixelDensity_data();
    void decodesAtThePixelDensity();
    void listsImagesWhateverTheCase();
    void listsAndOpensNamesThatAreNotUtf8();
    void appliesExifOrientation_data();
    void appliesExifOrientation();
    void drawsEnhancedMetafiles_data();
    void drawsEnhancedMetafiles();
    void readsByContent_data();
    void readsByContent();
    void leavesOutWhatNoReaderDecodes_data();
    void leavesOutWhatNoReaderDecodes();
    void refusesHugeDimensionsQuickly();
    void usesEmbeddedThumbnail_data();
    void usesEmbeddedThumbnail();
    void passesOverDamagedExifBlockQuickly();
    void everyTestFileDecodesOrIsLeftOut();
};

void TestThumbnailDecoder::decodesAtThePixelDensity_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<bool>("stripesSeen"); // 1-pixel stripes of a 124-pixel picture survive
    // The picture is 124 pixels across, twice the space inside the frame at 1x, so only at 2x does
    // each 1-pixel stripe get a whole device pixel.
    QTest::newRow("1x: stripes average to grey") << qreal(1.0) << false;
    QTest::newRow("1.5x") << qreal(1.5) << false;
    QTest::newRow("2x: every stripe drawn") << qreal(2.0) << true;
}

// On a dense screen the picture is decoded at the screen's pixels, not blown up from 64.
void TestThumbnailDecoder::decodesAtThePixelDensity()
{
    QFETCH(qreal, ratio);
    QFETCH(bool, stripesSeen);
    QImage stripes(124, 124, QImage::Format_RGB32);
    for (int x = 0; x < stripes.width(); ++x) {
        for (int y = 0; y < stripes.height(); ++y)
            stripes.setPixel(x, y, x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(u"stripes.png"_s);
    QVERIFY(stripes.save(path));

    const QImage thumb = ThumbnailDecoder::makeThumbnail(path, nullptr, ratio);
    // Device side is ThumbnailSize logical pixels times the ratio, rounded to whole device pixels.
    const int side = int(std::lround(ThumbnailSize * ratio));
    QCOMPARE(thumb.size(), QSize(side, side));
    QCOMPARE(thumb.devicePixelRatio(), ratio);
    QCOMPARE(thumb.deviceIndependentSize(), QSizeF(ThumbnailSize, ThumbnailSize));
    // The frame is a logical pixel wide, just outside the picture's logical place.
    const int line = std::max(1, int(std::lround(ratio)));
    const int inside = int(std::lround(1 * ratio)); // the picture's logical place starts at 1
    // Samples the outermost frame column on the middle row, then the frame row just above the
    // picture on the middle column.
    QCOMPARE(QColor(thumb.pixel(inside - line, side / 2)), QColor(Qt::black));
    QCOMPARE(QColor(thumb.pixel(side / 2, inside - 1)), QColor(Qt::black));
    int contrast = 0;
    // Largest grey-level jump between neighbouring pixels across the central half of the middle
    // row; alternating black and white columns give about 255, blended ones far less.
    for (int x = side / 4; x < side * 3 / 4; ++x)
        contrast = std::max(contrast, std::abs(qGray(thumb.pixel(x, side / 2)) -
                                               qGray(thumb.pixel(x + 1, side / 2))));
    QVERIFY2((contrast > 200) == stripesSeen, qPrintable(QString::number(contrast)));

    // The 1× thumbnail is as it always was.
    if (ratio == 1.0)
        QCOMPARE(thumb, ThumbnailDecoder::makeThumbnail(path));
}

void TestThumbnailDecoder::listsImagesWhateverTheCase()
{
    QTemporaryDir dir;
    // Mixed-case extensions, a non-image name, and two numbered names whose order shows how the
    // list is sorted.
    const QStringList names = {u"b.JPG"_s, u"a.bmp"_s, u"c.Jpeg"_s,    u"d.txt"_s,
                               u"e.png"_s, u"f.WMF"_s, u"img10.gif"_s, u"img9.gif"_s};
    for (const QString &name : names) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // A directory with an image extension must not be listed as a file.
    QDir(dir.path()).mkdir(u"folder.jpg"_s);
    QStringList listed;
    for (const ThumbnailDecoder::ImageFile &file : ThumbnailDecoder::listImageFiles(dir.path())) {
        // For these ASCII names the encoded form is just the UTF-8 of the display name.
        QCOMPARE(file.encodedName, file.name.toUtf8());
        listed.append(file.name);
    }
    // img10.gif before img9.gif shows the order is by characters, not by number; d.txt and e.png
    // are absent from the list.
    QCOMPARE(listed, QStringList({u"a.bmp"_s, u"b.JPG"_s, u"c.Jpeg"_s, u"f.WMF"_s, u"img10.gif"_s,
                                  u"img9.gif"_s}));
    // A folder that does not exist gives an empty list.
    QVERIFY(ThumbnailDecoder::listImageFiles(dir.filePath(u"missing"_s)).isEmpty());
}

void TestThumbnailDecoder::listsAndOpensNamesThatAreNotUtf8()
{
    // "café.jpg" as Latin-1 writes it: the lone 0xE9 is not UTF-8.
    QTemporaryDir dir;
    // The path stays in raw bytes throughout, since this file name cannot round-trip through
    // QString.
    const QByteArray folder = QFile::encodeName(dir.path()) + '/';
    const QByteArray encoded("caf\xE9.jpg");
    // POSIX open passes the name to the file system byte for byte; O_EXCL fails if the file
    // already exists.
    const int fd = ::open((folder + encoded).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    QVERIFY(fd >= 0);
    const QByteArray jpeg = encode(QSize(40, 30), Qt::blue);
    QCOMPARE(::write(fd, jpeg.constData(), size_t(jpeg.size())), ssize_t(jpeg.size()));
    ::close(fd);
    QVERIFY(writeFile(dir.filePath(u"plain.jpg"_s), jpeg));

    const QList<ThumbnailDecoder::ImageFile> files = ThumbnailDecoder::listImageFiles(dir.path());
    QCOMPARE(files.size(), 2);
    // The display name carries U+FFFD for the invalid byte, while encodedName keeps the original
    // bytes so the file can still be opened.
    QCOMPARE(files.at(0).name, u"caf\uFFFD.jpg"_s);
    QCOMPARE(files.at(0).encodedName, encoded);
    QString error;
    const QImage thumb = ThumbnailDecoder::makeThumbnail(folder + encoded, &error);
    QVERIFY2(!thumb.isNull(), qPrintable(error));
    // 40 × 30 fits inside the frame, so it is drawn unscaled and centred, and the centre pixel
    // (32, 32) falls inside the blue picture.
    QVERIFY(hasFrameAt(thumb, thumbnailPlacement(QSize(40, 30))));
    QVERIFY(thumb.pixelColor(32, 32).blue() > 200);
    // QTemporaryDir cannot see the name to remove it.
    QCOMPARE(::unlink((folder + encoded).constData()), 0);
}

void TestThumbnailDecoder::appliesExifOrientation_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<bool>("embedded");    // through the camera's embedded thumbnail
    QTest::addColumn<QString>("quarters"); // colours shown top-left, top-right, bottom-left,
                                           // bottom-right
    QTest::newRow("1 as stored") << 1 << false << u"RGBY"_s;
    QTest::newRow("2 mirrored") << 2 << false << u"GRYB"_s;
    QTest::newRow("3 half turn") << 3 << false << u"YBGR"_s;
    QTest::newRow("4 flipped") << 4 << false << u"BYRG"_s;
    QTest::newRow("5 transposed") << 5 << false << u"RBGY"_s;
    QTest::newRow("6 quarter turn clockwise") << 6 << false << u"BRYG"_s;
    QTest::newRow("7 transversed") << 7 << false << u"YGBR"_s;
    QTest::newRow("8 quarter turn anticlockwise") << 8 << false << u"GYRB"_s;
    QTest::newRow("6 through the embedded thumbnail") << 6 << true << u"BRYG"_s;
    QTest::newRow("3 through the embedded thumbnail") << 3 << true << u"YBGR"_s;
}

void TestThumbnailDecoder::appliesExifOrientation()
{
    QFETCH(int, orientation);
    QFETCH(bool, embedded);
    QFETCH(QString, quarters);
    // A wide picture; from a camera, a large grey one whose embedded thumbnail has the quarters.
    const QSize stored = embedded ? QSize(1600, 800) : QSize(128, 64);
    const QByteArray jpeg =
        embedded ? withExif(encode(stored, Qt::gray), encodeQuarters(QSize(160, 80)), orientation)
                 : withExif(encodeQuarters(stored), {}, orientation);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"phone.jpg"_s);
    QVERIFY(writeFile(path, jpeg));
    const QImage thumb = ThumbnailDecoder::makeThumbnail(path);
    QVERIFY(!thumb.isNull());
    // Orientations 5 to 8 swap width and height, so the frame is laid out for the transposed size.
    const bool turned = orientation >= 5;
    const QRect placement = thumbnailPlacement(turned ? stored.transposed() : stored);
    QVERIFY(hasFrameAt(thumb, placement));
    // Samples a quarter of the way in from each corner, the middle of each coloured quarter.
    const int qx = placement.width() / 4;
    const int qy = placement.height() / 4;
    QString shown;
    for (const QPoint &point :
         {placement.topLeft() + QPoint(qx, qy), placement.topRight() + QPoint(-qx, qy),
          placement.bottomLeft() + QPoint(qx, -qy), placement.bottomRight() + QPoint(-qx, -qy)})
        shown += quarterAt(thumb, point);
    QCOMPARE(shown, quarters);
}

void TestThumbnailDecoder::drawsEnhancedMetafiles_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("shown");
    // Each later row damages one thing: a record size far beyond the file, a size of zero, a
    // missing end record, and a header cut at 60 of its 88 bytes.
    QTest::newRow("whole") << enhancedMetafile(rectangleRecord()) << true;
    QTest::newRow("record longer than the file")
        << enhancedMetafile(rectangleRecord(0x7FFFFFF0)) << false;
    QTest::newRow("record of size zero") << enhancedMetafile(rectangleRecord(0)) << false;
    QTest::newRow("cut before the end record")
        << enhancedMetafile(rectangleRecord(), false) << false;
    QTest::newRow("header cut short") << enhancedMetafile({}).left(60) << false;
}

void TestThumbnailDecoder::drawsEnhancedMetafiles()
{
    QFETCH(QByteArray, contents);
    QFETCH(bool, shown);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"drawing.emf"_s);
    QVERIFY(writeFile(path, contents));
    QString error;
    const QImage thumb = ThumbnailDecoder::makeThumbnail(path, &error);
    // Passes only when a thumbnail exists exactly for the rows marked shown.
    QVERIFY2(thumb.isNull() != shown, qPrintable(error));
    if (shown) {
        // The 100 × 100 pixel drawing fills 62 × 62: white round the rectangle, whose black
        // outline (10 to 90 of 100) crosses the middle row at about 7 and 56.
        QVERIFY(hasFrameAt(thumb, thumbnailPlacement(QSize(100, 100))));
        // x = 4 and x = 59 lie inside the picture but outside the rectangle's outline; the darkest
        // pixel among x 5 to 9 finds the outline itself.
        QCOMPARE(thumb.pixelColor(4, 32), QColor(Qt::white));
        QCOMPARE(thumb.pixelColor(59, 32), QColor(Qt::white));
        int darkest = 255;
        for (int x = 5; x <= 9; ++x)
            darkest = std::min(darkest, thumb.pixelColor(x, 32).lightness());
        QVERIFY(darkest < 100);
    } else {
        // Every refused file must give a reason through the error string.
        QVERIFY(!error.isEmpty());
    }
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
    QTest::newRow("enhanced metafile") << u"pillow/drawing.emf"_s << QSize(1625, 1625);
    QTest::newRow("enhanced metafile with a bitmap") << u"libgdiplus/test.emf"_s << QSize(99, 99);
    QTest::newRow("enhanced metafile of many records")
        << u"dtformats/Memo.emf"_s << QSize(1036, 1264);
}

void TestThumbnailDecoder::readsByContent()
{
    if (imagesFolder().isEmpty())
        QSKIP("KVN_TESTDATA is not set: the shared test data is absent");
    QFETCH(QString, file);
    QFETCH(QSize, natural);
    const QString path = imagesFolder() + file;
    // Checked per row, so a partial copy of the corpus skips only the files it lacks.
    if (!QFile::exists(path))
        QSKIP("the shared test data is absent");
    QString error;
    const QImage thumb = ThumbnailDecoder::makeThumbnail(path, &error);
    QVERIFY2(!thumb.isNull(), qPrintable(error));
    // Default pixel ratio, so the thumbnail is 64 device pixels square.
    QCOMPARE(thumb.size(), QSize(64, 64));
    QVERIFY(hasFrameAt(thumb, thumbnailPlacement(natural)));

    // The extension plays no part: the same bytes under another name give the same thumbnail.
    QTemporaryDir dir;
    const QString renamed = dir.filePath(u"renamed.JPEG"_s);
    QVERIFY(QFile::copy(path, renamed));
    // DIB, icon and cursor files are not compared after renaming; for every other row the renamed
    // copy must give an identical image.
    if (!file.endsWith(u".dib"_s) && !file.endsWith(u".ico"_s) && !file.endsWith(u".cur"_s))
        QCOMPARE(ThumbnailDecoder::makeThumbnail(renamed), thumb);
}

void TestThumbnailDecoder::leavesOutWhatNoReaderDecodes_data()
{
    QTest::addColumn<QString>("file");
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
    // Each row is a corpus file damaged as its row name says; a null image with an error message
    // is the expected result.
    QVERIFY(ThumbnailDecoder::makeThumbnail(imagesFolder() + file, &error).isNull());
    QVERIFY(!error.isEmpty());
}

void TestThumbnailDecoder::refusesHugeDimensionsQuickly()
{
    // A bitmap header declaring 60000 × 60000 pixels (about 14 GB decoded) and no pixels:
    // bitmaps cannot shrink while they decode, so only the allocation limit stops it.
    QByteArray bmp("BM");
    // File header: total size 54 and pixel data offset 54, right after the 14-byte file header and
    // the 40-byte info header, so no pixel bytes follow.
    putLe(bmp, 54, 4);
    putLe(bmp, 0, 4);
    putLe(bmp, 54, 4);
    // Info header: size 40, width and height 60000, one plane, 24 bits, no compression, image size
    // 0, 2835 pixels per metre each way, no palette counts.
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
    QVERIFY(writeFile(path, bmp));
    QString error;
    QVERIFY(ThumbnailDecoder::makeThumbnail(path, &error).isNull());
    QVERIFY(!error.isEmpty());

    // The bombs of the shared data are refused or decode to a plain thumbnail.
    if (imagesFolder().isEmpty())
        return;
    for (const QString &bomb :
         {u"pillow/decompression_bomb.gif"_s, u"pillow/decompression_bomb.ico"_s}) {
        const QImage thumb = ThumbnailDecoder::makeThumbnail(imagesFolder() + bomb);
        // A bomb passes either way, so long as any image that does come back has the standard
        // thumbnail size.
        QVERIFY(thumb.isNull() || thumb.size() == QSize(64, 64));
    }
}

void TestThumbnailDecoder::usesEmbeddedThumbnail_data()
{
    QTest::addColumn<QSize>("embedded");
    QTest::addColumn<quint32>("offsetShift");
    QTest::addColumn<bool>("used");
    // Only an embedded picture with the main picture's 4:3 frame and large enough for the space it
    // fills is used; an offset pointing past the block must fall back to the main picture.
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
    const QByteArray jpeg =
        withExif(encode(QSize(1280, 960), Qt::red), encode(embedded, Qt::green), 0, offsetShift);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"camera.jpg"_s);
    QVERIFY(writeFile(path, jpeg));
    const QImage thumb = ThumbnailDecoder::makeThumbnail(path);
    QVERIFY(!thumb.isNull());
    // The frame is laid out for the main picture's size whichever source was decoded.
    QVERIFY(hasFrameAt(thumb, thumbnailPlacement(QSize(1280, 960))));
    const QColor centre = thumb.pixelColor(32, 32);
    // A green, not red, centre means the embedded thumbnail was read.
    QCOMPARE(centre.green() > 200 && centre.red() < 60, used);
}

// An EXIF block whose first directory lies outside it: the out-of-range reads must end the walk,
// not be taken as a directory of four billion entries.
void TestThumbnailDecoder::passesOverDamagedExifBlockQuickly()
{
    // The explicit length of 20 keeps the embedded zero bytes, which the C-string constructor
    // would otherwise stop at.
    const QByteArray damaged("\xFF\xD8\xFF\xE1\x02\x3D"
                             "Exif\0\0MMxif\x04\x00\xFF",
                             20);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"exif_directory_outside_block.jpg"_s);
    QVERIFY(writeFile(path, damaged));
    QElapsedTimer timer;
    timer.start();
    QString error;
    QVERIFY(ThumbnailDecoder::makeThumbnail(path, &error).isNull());
    // A walk that stops at the first out-of-range read finishes far inside this bound.
    QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
}

void TestThumbnailDecoder::everyTestFileDecodesOrIsLeftOut()
{
    if (imagesFolder().isEmpty() || !QDir(imagesFolder()).exists())
        QSKIP("KVN_TESTDATA is not set: the shared test data is absent");
    int files = 0;
    int thumbnails = 0;
    // Visits every regular file under the corpus, recursively and whatever its extension.
    QDirIterator it(imagesFolder(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        ++files;
        const QImage thumb = ThumbnailDecoder::makeThumbnail(path);
        if (thumb.isNull())
            continue;
        ++thumbnails;
        // A null result is allowed, but any thumbnail produced must have the standard size.
        QVERIFY2(thumb.size() == QSize(64, 64), qPrintable(path));
    }
    // Keeps a nearly empty corpus from passing vacuously, and requires more than half of the files
    // to decode.
    QVERIFY(files > 50);
    QVERIFY(thumbnails > files / 2);
}

// Runs under a QCoreApplication, with no GUI application object.
QTEST_GUILESS_MAIN(TestThumbnailDecoder)
#include "tst_thumbnaildecoder.moc"
