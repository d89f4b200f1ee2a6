#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace imagebrowser {

/**
 * The desktop's shared thumbnail cache, as the freedesktop.org Thumbnail Managing Standard lays
 * it out: under $XDG_CACHE_HOME/thumbnails (~/.cache/thumbnails), "normal" holds thumbnails of
 * at most 128 pixels a side and "large" of at most 256, each a PNG named after the MD5 of the
 * file's URI and carrying that URI and the file's modification time, by which a stale one is
 * known. Files no reader could decode are noted under "fail/kvnimagebrowser". What one program
 * of the desktop made, every other finds.
 *
 * Every call is self-contained and may run on any thread. Nothing here fails loudly: a cache
 * that cannot be read or written is a cache that is not there.
 */
class ThumbnailCache
{
public:
    /** A cached thumbnail, and the size of the picture it was made from. */
    struct Entry
    {
        QImage image;
        QSize naturalSize;
    };

    /** The cache under @p root; an empty root is the user's cache (see defaultRoot()). */
    explicit ThumbnailCache(const QString &root = QString());

    /** $XDG_CACHE_HOME/thumbnails, or ~/.cache/thumbnails. */
    static QString defaultRoot();
    /** The side of the cache's thumbnails that serve a picture of @p pixels a side: 128 or
     *  256; 0 when even the large ones are too small. */
    static int cacheSizeFor(int pixels);
    /** The file URI of @p path (the bytes of an absolute or relative name) as the standard
     *  writes it. */
    static QByteArray fileUri(const QByteArray &path);
    /** Where the thumbnail of @p path of @p size (128 or 256) is kept. */
    QString thumbnailPath(const QByteArray &path, int size) const;
    QString failurePath(const QByteArray &path) const;

    /** The thumbnail of @p path of @p size when there is one made from the file as it is now;
     *  a null image otherwise. */
    Entry find(const QByteArray &path, int size) const;
    /** True when this program found @p path, as it is now, impossible to decode. */
    bool knownFailure(const QByteArray &path) const;

    /** Keeps @p picture (the whole picture at any size, which is scaled to fit @p size) as the
     *  thumbnail of @p path, made from a picture of @p naturalSize. */
    [[nodiscard]] bool store(const QByteArray &path, const QImage &picture,
                             const QSize &naturalSize, int size) const;
    /** Notes that @p path could not be decoded. */
    [[nodiscard]] bool storeFailure(const QByteArray &path) const;

private:
    QString m_root;
};

} // namespace imagebrowser
