/*
 * Keeps thumbnails in the freedesktop.org thumbnail cache layout: a picture's absolute path
 * becomes a file URI, whose MD5 names a PNG under normal, large or a failure folder, and tEXt keys
 * in that PNG record the URI and modification time. find and knownFailure reread those keys and
 * compare them with the file's current stat, so an entry for a changed file is ignored. store and
 * storeFailure write through a temporary file renamed into place.
 */
#include "thumbnailcache.h"

#include "imagebrowserlogging.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryFile>

#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <cstring>

namespace imagebrowser {

// Info is the lowest level shown by default, so debug notes stay hidden unless logging rules turn
// them on.
Q_LOGGING_CATEGORY(lcImageBrowser, "halvera.imagebrowser", QtInfoMsg)

namespace {

constexpr int NormalSize = 128;
constexpr int LargeSize = 256;
const char FailureFolder[] = "fail/kvnimagebrowser";

struct FileState
{
    bool exists = false;
    qint64 mtime = 0;
    qint64 size = 0;
};

// Anything that is not a regular file, or cannot be stat'ed, reads as absent, so directories never
// get cache entries.
FileState stateOf(const QByteArray &path)
{
    struct stat info = {};
    if (::stat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    return {true, qint64(info.st_mtime), qint64(info.st_size)};
}

// Relative paths are joined to the current folder without cleaning, so a/../b keeps its dots and
// yields a different URI than b.
QByteArray absolutePath(const QByteArray &path)
{
    if (path.startsWith('/'))
        return path;
    return QFile::encodeName(QDir::currentPath()) + '/' + path;
}

QString folderFor(int size)
{
    return size == LargeSize ? QStringLiteral("large") : QStringLiteral("normal");
}

// The cache's folders are the user's alone, as the standard asks.
bool makeFolder(const QString &folder)
{
    if (QFileInfo(folder).isDir())
        return true;
    if (!QDir().mkpath(folder))
        return false;
    if (!QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        qCWarning(lcImageBrowser, "thumbnail cache folder %s not made private to the user",
                  qUtf8Printable(folder));
    return true;
}

// Reads a cache file and checks that it stands for @p uri as it was at @p mtime.
QImage readEntry(const QString &file, const QByteArray &uri, qint64 mtime, int maxSide)
{
    QImageReader reader(file, "png");
    const QSize size = reader.size();
    // Checked from the header before decoding, so an oversized file costs no full read;
    // knownFailure passes 16 for its one-pixel mark.
    if (!size.isValid() || size.width() > maxSide || size.height() > maxSide)
        return {};
    // Read whole before its text: a writer may put the text after the pixels.
    QImage image = reader.read();
    // Both keys must match exactly, so an entry made before the picture last changed is rejected.
    if (image.text(QStringLiteral("Thumb::URI")).toUtf8() != uri)
        return {};
    bool ok = false;
    const qint64 stamp = image.text(QStringLiteral("Thumb::MTime")).toLongLong(&ok);
    if (!ok || stamp != mtime)
        return {};
    return image;
}

// One PNG chunk: length, type, data and the CRC-32 of type and data.
QByteArray pngChunk(const char *type, const QByteArray &data)
{
    // The 256-entry lookup table for the byte-wise CRC-32 is built once, on the first call.
    static const auto table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    const QByteArray body = QByteArray(type, 4) + data;
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : body)
        crc = table[(crc ^ quint8(c)) & 0xFF] ^ (crc >> 8);
    crc ^= 0xFFFFFFFFu;
    QByteArray chunk;
    const auto appendNumber = [&chunk](quint32 value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            chunk += char((value >> shift) & 0xFF);
    };
    // The length field counts only the data, not the four type bytes; numbers are written
    // big-endian.
    appendNumber(quint32(data.size()));
    chunk += body;
    appendNumber(crc);
    return chunk;
}

// Written under a temporary name beside the target, private to the user, then renamed over
// it: a reader never sees half a thumbnail.
bool writeEntry(const QString &target, const QImage &image,
                const QList<std::pair<QString, QString>> &texts)
{
    if (!makeFolder(QFileInfo(target).path()))
        return false;
    QTemporaryFile file(target + QStringLiteral(".XXXXXX"));
    if (!file.open())
        return false;
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!QImageWriter(&buffer, "png").write(image))
            return false;
    }
    // The keys go in tEXt chunks right after the header, as the standard has them. Qt's writer
    // would compress long values into zTXt and mangle keys holding colons.
    constexpr qsizetype HeaderEnd = 8 + 8 + 13 + 4; // signature, then the IHDR chunk
    // HeaderEnd is 33: the 8-byte signature, then IHDR's length and type (8), its 13 data bytes
    // and its CRC (4).
    if (png.size() < HeaderEnd)
        return false;
    QByteArray chunks;
    for (const auto &[key, value] : texts)
        chunks += pngChunk("tEXt", key.toLatin1() + '\0' + value.toLatin1());
    png.insert(HeaderEnd, chunks);
    if (file.write(png) != png.size() || !file.flush())
        return false;
    file.close();
    // The temporary file sits beside the target so that renaming replaces any older entry in one
    // step on the same file system.
    if (std::rename(QFile::encodeName(file.fileName()).constData(),
                    QFile::encodeName(target).constData()) != 0)
        return false;
    // After the rename the temporary name no longer exists; on each earlier failure the
    // QTemporaryFile removes its half-written file when it goes out of scope.
    file.setAutoRemove(false);
    return true;
}

} // namespace

ThumbnailCache::ThumbnailCache(const QString &root) : m_root(root.isEmpty() ? defaultRoot() : root)
{
}

// A relative or empty XDG_CACHE_HOME is ignored in favour of ~/.cache.
QString ThumbnailCache::defaultRoot()
{
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache))
        cache = QDir::homePath() + QStringLiteral("/.cache");
    return cache + QStringLiteral("/thumbnails");
}

// Picks the cache size for a wanted thumbnail size: 100 gives 128, 200 gives 256, and 300 gives 0,
// meaning no cache size fits.
int ThumbnailCache::cacheSizeFor(int pixels)
{
    if (pixels <= NormalSize)
        return NormalSize;
    return pixels <= LargeSize ? LargeSize : 0;
}

QByteArray ThumbnailCache::fileUri(const QByteArray &path)
{
    // Escaped as GLib escapes a path, so that the names, and so the files, are the ones other
    // programs of the desktop use.
    static const char Kept[] = "-_.!~*'()/&=:@+$,";
    QByteArray uri("file://");
    for (const char c : absolutePath(path)) {
        const auto byte = static_cast<unsigned char>(c);
        // The byte != 0 test is needed because strchr finds the terminating zero of Kept, which
        // would let a zero byte through unescaped.
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
            (byte >= '0' && byte <= '9') || (byte != 0 && std::strchr(Kept, c))) {
            uri += c;
        } else {
            uri += '%';
            uri += QByteArray::number(byte, 16).rightJustified(2, '0').toUpper();
        }
    }
    return uri;
}

QString ThumbnailCache::thumbnailPath(const QByteArray &path, int size) const
{
    // The name is the 32-character lower-case hex MD5 of the URI.
    const QByteArray md5 = QCryptographicHash::hash(fileUri(path), QCryptographicHash::Md5).toHex();
    return m_root + QLatin1Char('/') + folderFor(size) + QLatin1Char('/') +
           QString::fromLatin1(md5) + QStringLiteral(".png");
}

QString ThumbnailCache::failurePath(const QByteArray &path) const
{
    const QByteArray md5 = QCryptographicHash::hash(fileUri(path), QCryptographicHash::Md5).toHex();
    return m_root + QLatin1Char('/') + QLatin1String(FailureFolder) + QLatin1Char('/') +
           QString::fromLatin1(md5) + QStringLiteral(".png");
}

ThumbnailCache::Entry ThumbnailCache::find(const QByteArray &path, int size) const
{
    const FileState state = stateOf(path);
    // Only the two cache sizes are looked up; any other size, or a missing file, yields an empty
    // Entry.
    if (!state.exists || (size != NormalSize && size != LargeSize))
        return {};
    Entry entry;
    const QString file = thumbnailPath(path, size);
    entry.image = readEntry(file, fileUri(path), state.mtime, size);
    if (entry.image.isNull())
        return {};
    bool wide = false;
    bool high = false;
    const int width = entry.image.text(QStringLiteral("Thumb::Image::Width")).toInt(&wide);
    const int height = entry.image.text(QStringLiteral("Thumb::Image::Height")).toInt(&high);
    // A thumbnail is never blown up: one smaller than the cache's size is the picture's own.
    entry.naturalSize =
        wide && high && width > 0 && height > 0 ? QSize(width, height) : entry.image.size();
    return entry;
}

bool ThumbnailCache::knownFailure(const QByteArray &path) const
{
    const FileState state = stateOf(path);
    // A failure mark counts only while its MTime matches the file, so changing the picture lets it
    // be tried again.
    return state.exists && !readEntry(failurePath(path), fileUri(path), state.mtime, 16).isNull();
}

bool ThumbnailCache::store(const QByteArray &path, const QImage &picture, const QSize &naturalSize,
                           int size) const
{
    const FileState state = stateOf(path);
    if (!state.exists || picture.isNull() || (size != NormalSize && size != LargeSize))
        return false;
    QImage image = picture;
    // Only scaled down, keeping aspect ratio: a 1000 by 500 picture stored at 128 becomes 128 by
    // 64, while a 100 by 80 one stays as is.
    if (image.width() > size || image.height() > size)
        image = image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // The stored thumbnail is plain pixels, with no device pixel ratio carried over from the
    // caller's image.
    image.setDevicePixelRatio(1.0);
    return writeEntry(
        thumbnailPath(path, size), image,
        {{QStringLiteral("Thumb::URI"), QString::fromUtf8(fileUri(path))},
         {QStringLiteral("Thumb::MTime"), QString::number(state.mtime)},
         {QStringLiteral("Thumb::Size"), QString::number(state.size)},
         {QStringLiteral("Thumb::Image::Width"), QString::number(naturalSize.width())},
         {QStringLiteral("Thumb::Image::Height"), QString::number(naturalSize.height())},
         {QStringLiteral("Software"), QStringLiteral("kvnimagebrowser")}});
}

bool ThumbnailCache::storeFailure(const QByteArray &path) const
{
    const FileState state = stateOf(path);
    if (!state.exists)
        return false;
    // The mark is a 1 by 1 transparent image; only its URI and MTime keys matter, and those are
    // what knownFailure checks.
    QImage mark(1, 1, QImage::Format_ARGB32);
    mark.fill(Qt::transparent);
    return writeEntry(failurePath(path), mark,
                      {{QStringLiteral("Thumb::URI"), QString::fromUtf8(fileUri(path))},
                       {QStringLiteral("Thumb::MTime"), QString::number(state.mtime)},
                       {QStringLiteral("Software"), QStringLiteral("kvnimagebrowser")}});
}

} // namespace imagebrowser
