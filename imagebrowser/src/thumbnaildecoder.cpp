#include "thumbnaildecoder.h"

#include "imagebrowserlogging.h"
#include "imageheaders.h"
#include "thumbnailcache.h"

#include "thumbnailgeometry.h"

#include "kvncoreutility.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTransform>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace imagebrowser {

namespace {

// Icons and cursors show at the desktop's large icon size.
constexpr int LargeIconSize = 32;

// A length in device-independent pixels as device pixels at @p ratio.
int devicePixels(int length, qreal ratio)
{
    return std::max(1, int(std::lround(length * ratio)));
}

// Where the image goes in the thumbnail, in device pixels: thumbnailPlacement() at @p ratio.
QRect devicePlacement(const QSize &naturalSize, qreal ratio)
{
    const QRect placement = thumbnailPlacement(naturalSize);
    if (placement.isEmpty() || ratio == 1.0)
        return placement;
    return {int(std::lround(placement.x() * ratio)), int(std::lround(placement.y() * ratio)),
            devicePixels(placement.width(), ratio), devicePixels(placement.height(), ratio)};
}

// The size a picture is decoded at: its place in a thumbnail at a pixel ratio, or, for the
// shared cache, the picture fitted within the cache's square and never enlarged.
struct DecodeTarget
{
    qreal ratio = 1.0;
    int cacheSide = 0;

    QSize size(const QSize &naturalSize) const
    {
        if (cacheSide <= 0)
            return devicePlacement(naturalSize, ratio).size();
        if (naturalSize.width() <= cacheSide && naturalSize.height() <= cacheSide)
            return naturalSize;
        return naturalSize.scaled(cacheSide, cacheSide, Qt::KeepAspectRatio).expandedTo({1, 1});
    }
    // An embedded picture smaller than this a side is no use.
    int smallestSide(const QSize &naturalSize) const
    {
        if (cacheSide <= 0)
            return devicePixels(ThumbnailSize, ratio);
        const QSize wanted = size(naturalSize);
        return std::max(wanted.width(), wanted.height());
    }
    int iconSide() const { return devicePixels(LargeIconSize, ratio); }
};
// A metafile is drawn no larger than this; the thumbnail needs far less.
constexpr int MetafileMaxSide = 512;
// A camera's EXIF block lies in the first 64 KB of the file.
constexpr qint64 ExifSearchBytes = 65536 + 4;
// Below this many pixels decoding the picture itself is as quick as the embedded thumbnail.
constexpr qint64 ExifWorthwhilePixels = 1024 * 1024;

bool nameHas(const QString &lowerName, const char *suffix)
{
    return lowerName.contains(QLatin1String(suffix));
}

// The reader's allocation limit is process-wide; setting it once is enough.
void ensureAllocationLimit()
{
    static const bool done = [] {
        QImageReader::setAllocationLimit(ThumbnailDecoder::AllocationLimitMB);
        return true;
    }();
    (void)done;
}

// Picks the icon entry nearest the large icon size, the bigger one on a tie, and brings it to
// exactly that size as the desktop's icon loader does.
QImage readIcon(QImageReader &reader, int wanted)
{
    int best = -1;
    int bestDistance = 0;
    int bestSide = 0;
    const int count = std::max(1, reader.imageCount());
    for (int i = 0; i < count; ++i) {
        if (i > 0 && !reader.jumpToImage(i))
            break;
        const QSize size = reader.size();
        const int side = std::max(size.width(), size.height());
        const int distance = std::abs(side - wanted);
        if (best < 0 || distance < bestDistance || (distance == bestDistance && side > bestSide)) {
            best = i;
            bestDistance = distance;
            bestSide = side;
        }
    }
    if (best < 0 || !reader.jumpToImage(best))
        return {};
    QImage icon = reader.read();
    if (icon.isNull())
        return {};
    if (icon.size() != QSize(wanted, wanted))
        icon = icon.scaled(wanted, wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return icon;
}

// The embedded thumbnail stands in for the picture when it shows the same frame (same
// proportions, no letterbox bars) and is at least as large as the thumbnail needs.
QImage exifThumbnail(QByteArray bytes, const QSize &naturalSize, const DecodeTarget &target)
{
    if (bytes.isEmpty())
        return {};
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    const QSize size = reader.size();
    const QRect placement(QPoint(), target.size(naturalSize));
    if (!size.isValid() ||
        std::max(size.width(), size.height()) < target.smallestSide(naturalSize) ||
        size.width() < placement.width() || size.height() < placement.height())
        return {};
    const double aspect = double(naturalSize.width()) / naturalSize.height();
    const double thumbAspect = double(size.width()) / size.height();
    if (std::abs(aspect - thumbAspect) > aspect * 0.02)
        return {};
    reader.setScaledSize(placement.size());
    return reader.read();
}

// Turns a picture read as stored the way up its orientation says: mirrored or flipped first,
// then a quarter turn clockwise, which is how the eight EXIF orientations are made up.
QImage oriented(QImage image, QImageIOHandler::Transformations orientation)
{
    const bool mirror = orientation & QImageIOHandler::TransformationMirror;
    const bool flip = orientation & QImageIOHandler::TransformationFlip;
    if (mirror || flip)
        image = image.mirrored(mirror, flip);
    if (orientation & QImageIOHandler::TransformationRotate90)
        image = image.transformed(QTransform().rotate(90));
    return image;
}

// Reads @p device with Qt's readers, decoding straight to the placement size where the
// format can (JPEG shrinks while it decodes). Sets @p naturalSize to the file's own size.
QImage readWithQt(QIODevice *device, const QByteArray &format, bool asIcon,
                  const DecodeTarget &target, QSize *naturalSize, QString *error)
{
    // Looked for before the reader moves through the file.
    const QByteArray embedded =
        format.isEmpty() ? exifThumbnailBytes(device->peek(ExifSearchBytes)) : QByteArray();
    QImageReader reader(device, format);
    reader.setDecideFormatFromContent(format.isEmpty());
    reader.setAutoTransform(false);
    if (!reader.canRead()) {
        if (error)
            *error = reader.errorString();
        return {};
    }
    if (asIcon && (reader.format() == "ico" || reader.format() == "cur")) {
        QImage icon = readIcon(reader, target.iconSide());
        *naturalSize = icon.isNull() ? QSize() : QSize(LargeIconSize, LargeIconSize);
        if (icon.isNull() && error)
            *error = reader.errorString();
        return icon;
    }
    // Sizes as stored in the file, and as shown once the orientation is applied.
    const QImageIOHandler::Transformations orientation = reader.transformation();
    const bool turned = orientation & QImageIOHandler::TransformationRotate90;
    const QSize stored = reader.size();
    const QSize size = turned ? stored.transposed() : stored;
    if (!embedded.isEmpty() && reader.format() == "jpeg" && stored.isValid() &&
        qint64(stored.width()) * stored.height() >= ExifWorthwhilePixels) {
        const QImage thumbnail = exifThumbnail(embedded, stored, target);
        if (!thumbnail.isNull()) {
            *naturalSize = size;
            return oriented(thumbnail, orientation);
        }
    }
    if (size.isValid()) {
        const QRect placement(QPoint(), target.size(size));
        const QSize scaled = turned ? placement.size().transposed() : placement.size();
        if (placement.isValid() && scaled != stored)
            reader.setScaledSize(scaled);
    }
    // A 64-pixel thumbnail cannot show what the JPEG reader's careful settings add; below
    // quality 50 it uses the fast inverse DCT and plain chroma upsampling.
    reader.setQuality(25);
    QImage image = reader.read();
    if (image.isNull()) {
        if (error)
            *error = reader.errorString();
        return {};
    }
    image = oriented(std::move(image), orientation);
    *naturalSize = size.isValid() ? size : image.size();
    return image;
}

// Opens a file by the bytes of its name: names that are not UTF-8 have no QString that
// QFile could open them by.
bool openFile(QFile &file, const QByteArray &path, QString *error)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

QImage readFile(QFile &file, const QByteArray &path, bool asIcon, const DecodeTarget &target,
                QSize *naturalSize, QString *error)
{
    QImage image = readWithQt(&file, {}, asIcon, target, naturalSize, error);
    if (image.isNull() && path.toLower().endsWith(".dib")) {
        // A clipboard bitmap carries no file header, so nothing in it names its format.
        file.seek(0);
        image = readWithQt(&file, "dib", false, target, naturalSize, error);
    }
    return image;
}

// The child that draws a metafile gets bounded CPU time and memory; the wall-clock limit is
// kept by the caller.
void limitChild()
{
    const rlimit cpu{5, 5};
    setrlimit(RLIMIT_CPU, &cpu);
    const rlim_t memory = rlim_t(1024) * 1024 * 1024;
    const rlimit address{memory, memory};
    setrlimit(RLIMIT_AS, &address);
}

// Our EMF renderer, in the family's libexec folder.
QString enhancedMetafileRenderer()
{
    return kvn::helperProgram(QStringLiteral("kvnimagebrowser-emfrender"),
                              QStringLiteral(KVN_INSTALL_LIBEXECDIR),
                              QStringLiteral(KVN_EMFRENDER_BUILD_PATH));
}

// Draws the metafile at @p path into a PNG of at most MetafileMaxSide pixels a side, in a child
// process, and reads that back. The child is given a link to the file, so that it opens the
// file whatever bytes its name holds.
QImage readMetafile(const QByteArray &path, Metafile kind, const DecodeTarget &decodeTarget,
                    QSize *naturalSize, QString *error)
{
    const QString renderer = kind == Metafile::Windows
                                 ? QStandardPaths::findExecutable(QStringLiteral("wmf2gd"))
                                 : enhancedMetafileRenderer();
    if (renderer.isEmpty()) {
        if (error)
            *error = kind == Metafile::Windows
                         ? QStringLiteral("no metafile renderer (wmf2gd) installed")
                         : QStringLiteral("no metafile renderer (kvnimagebrowser-emfrender) found");
        return {};
    }
    QTemporaryDir work;
    if (!work.isValid()) {
        if (error)
            *error = work.errorString();
        return {};
    }
    const QString input = work.filePath(kind == Metafile::Windows ? QStringLiteral("input.wmf")
                                                                  : QStringLiteral("input.emf"));
    const QByteArray target =
        path.startsWith('/') ? path : QFile::encodeName(QDir::currentPath()) + '/' + path;
    if (::symlink(target.constData(), QFile::encodeName(input).constData()) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return {};
    }
    const QString output = work.filePath(QStringLiteral("metafile.png"));
    const QString maxSide = QString::number(MetafileMaxSide);
    const QStringList arguments = kind == Metafile::Windows
                                      ? QStringList{QStringLiteral("-t"),
                                                    QStringLiteral("png"),
                                                    QStringLiteral("--maxwidth=") + maxSide,
                                                    QStringLiteral("--maxheight=") + maxSide,
                                                    QStringLiteral("-o"),
                                                    output,
                                                    input}
                                      : QStringList{maxSide, input, output};
    QProcess child;
    child.setChildProcessModifier(limitChild);
    // The renderers report their progress on the error channel.
    child.setStandardErrorFile(QProcess::nullDevice());
    child.setStandardOutputFile(QProcess::nullDevice());
    child.start(renderer, arguments);
    if (!child.waitForStarted()) {
        if (error)
            *error = child.errorString();
        return {};
    }
    if (!child.waitForFinished(ThumbnailDecoder::MetafileTimeoutMs)) {
        child.kill();
        child.waitForFinished();
        if (error)
            *error = QStringLiteral("the metafile took too long to draw");
        return {};
    }
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("the metafile could not be drawn");
        return {};
    }
    QFile png(output);
    if (!png.open(QIODevice::ReadOnly)) {
        if (error)
            *error = png.errorString();
        return {};
    }
    return readWithQt(&png, "png", false, decodeTarget, naturalSize, error);
}

} // namespace

QStringList ThumbnailDecoder::namePatterns()
{
    return {QStringLiteral("*.bmp"), QStringLiteral("*.dib"), QStringLiteral("*.rle"),
            QStringLiteral("*.gif"), QStringLiteral("*.jpg"), QStringLiteral("*.wmf"),
            QStringLiteral("*.emf"), QStringLiteral("*.ico"), QStringLiteral("*.cur"),
            QStringLiteral("*.jpeg")};
}

QList<ThumbnailDecoder::ImageFile> ThumbnailDecoder::listImageFiles(const QString &folder)
{
    // Read with readdir rather than QDir, which leaves out names that are not valid UTF-8.
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return {};
    QStringList suffixes = namePatterns();
    for (QString &suffix : suffixes)
        suffix.remove(0, 1); // "*.bmp" -> ".bmp"
    QList<ImageFile> files;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray encoded(entry->d_name);
        // Hidden files stay hidden, as in the classic file list.
        if (encoded.startsWith('.'))
            continue;
        const QString name = QString::fromUtf8(encoded);
        const bool matches = std::any_of(suffixes.cbegin(), suffixes.cend(), [&](const QString &s) {
            return name.endsWith(s, Qt::CaseInsensitive);
        });
        struct stat info;
        // Links count as what they point to; folders and devices are no image files.
        if (!matches || ::fstatat(::dirfd(dir), entry->d_name, &info, 0) != 0 ||
            !S_ISREG(info.st_mode))
            continue;
        files.append({name, encoded});
    }
    ::closedir(dir);
    // Sorted by name without regard to case, as the classic file list shows them.
    std::sort(files.begin(), files.end(), [](const ImageFile &a, const ImageFile &b) {
        const int order = a.name.compare(b.name, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a.encodedName < b.encodedName;
    });
    return files;
}

QImage ThumbnailDecoder::makeThumbnail(const QString &path, QString *error, qreal pixelRatio)
{
    return makeThumbnail(QFile::encodeName(path), error, pixelRatio);
}

QImage ThumbnailDecoder::makeThumbnail(const QByteArray &path, QString *error, qreal pixelRatio)
{
    return makeThumbnail(path, error, pixelRatio, nullptr);
}

QImage ThumbnailDecoder::makeThumbnail(const QByteArray &path, QString *error, qreal pixelRatio,
                                       const ThumbnailCache *cache)
{
    const qreal ratio = pixelRatio > 0 ? pixelRatio : 1.0;
    const QString lowerName = QFile::decodeName(path.mid(path.lastIndexOf('/') + 1)).toLower();
    const bool asIcon = nameHas(lowerName, ".ico") || nameHas(lowerName, ".cur");
    // Icons are read at their own sizes, and quickly: they stay out of the shared cache.
    DecodeTarget target{ratio, 0};
    if (cache && !asIcon)
        target.cacheSide = ThumbnailCache::cacheSizeFor(devicePixels(ThumbnailImageLimit, ratio));
    if (target.cacheSide > 0) {
        const ThumbnailCache::Entry cached = cache->find(path, target.cacheSide);
        if (!cached.image.isNull())
            return renderThumbnail(cached.image, cached.naturalSize, ratio);
        if (cache->knownFailure(path)) {
            if (error)
                *error =
                    QStringLiteral("the file could not be decoded before, and has not changed");
            return {};
        }
    }

    ensureAllocationLimit();
    QFile file;
    if (!openFile(file, path, error))
        return {};
    QSize naturalSize;
    const Metafile kind = metafileKind(file.peek(44));
    QImage picture = kind != Metafile::None
                         ? readMetafile(path, kind, target, &naturalSize, error)
                         : readFile(file, path, asIcon, target, &naturalSize, error);
    decodeCount().fetch_add(1, std::memory_order_relaxed);
    if (target.cacheSide > 0) {
        // A cache that cannot be written only means the next visit decodes again.
        const bool stored = picture.isNull()
                                ? cache->storeFailure(path)
                                : cache->store(path, picture, naturalSize, target.cacheSide);
        if (!stored)
            qCDebug(lcImageBrowser, "%s: not kept in the thumbnail cache", path.constData());
    }
    if (picture.isNull())
        return {};
    return renderThumbnail(picture, naturalSize, ratio);
}

std::atomic<int> &ThumbnailDecoder::decodeCount()
{
    static std::atomic<int> count{0};
    return count;
}

QImage ThumbnailDecoder::renderThumbnail(const QImage &picture, const QSize &naturalSize,
                                         qreal pixelRatio)
{
    const qreal ratio = pixelRatio > 0 ? pixelRatio : 1.0;
    const int side = devicePixels(ThumbnailSize, ratio);
    QImage thumbnail(side, side, QImage::Format_RGB32);
    thumbnail.fill(Qt::white);
    thumbnail.setDevicePixelRatio(ratio);
    const QRect placement = devicePlacement(naturalSize, ratio);
    if (placement.isEmpty())
        return thumbnail;
    QImage scaled = picture;
    if (scaled.size() != placement.size()) {
        // Smooth scaling averages the source area of each pixel, as a halftone stretch does.
        scaled = picture.scaled(placement.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    // Drawn in device pixels: the painter would otherwise scale by the image's ratio.
    thumbnail.setDevicePixelRatio(1.0);
    {
        QPainter painter(&thumbnail);
        painter.drawImage(placement.topLeft(), scaled);
        // The frame runs one pixel outside the image on every side (a pixel as wide as the
        // screen's density makes it).
        const int line = devicePixels(1, ratio);
        const QRect frame = placement.adjusted(-line, -line, line, line);
        painter.fillRect(QRect(frame.left(), frame.top(), frame.width(), line), Qt::black);
        painter.fillRect(QRect(frame.left(), frame.bottom() - line + 1, frame.width(), line),
                         Qt::black);
        painter.fillRect(QRect(frame.left(), frame.top(), line, frame.height()), Qt::black);
        painter.fillRect(QRect(frame.right() - line + 1, frame.top(), line, frame.height()),
                         Qt::black);
    }
    thumbnail.setDevicePixelRatio(ratio);
    return thumbnail;
}

} // namespace imagebrowser
