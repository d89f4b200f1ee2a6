#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>

namespace imagebrowser {

class ThumbnailCache;

/**
 * Turns image files into thumbnails. Every call is self-contained and may run on any thread.
 * Pixel formats are decided from the content, whatever the file's extension. Qt's readers run
 * under an allocation limit, so a file declaring huge dimensions is refused at once; metafiles
 * (libwmf for WMF, a helper program of ours on libemf2svg for EMF) are drawn in a child process
 * with time and memory limits, so a hostile metafile cannot take the browser down. Pictures are
 * shown the way up their EXIF orientation says.
 */
class ThumbnailDecoder
{
public:
    /** A file of a folder, by the name shown and the name the file system holds. */
    struct ImageFile
    {
        /** The name as text; bytes that are not UTF-8 show as replacement characters. */
        QString name;
        /** The name's bytes, which open the file whatever they are. */
        QByteArray encodedName;

        friend bool operator==(const ImageFile &, const ImageFile &) = default;
    };

    /** The name patterns of the files the browser lists. */
    static QStringList namePatterns();
    /** The image files in @p folder, sorted as the file list sorts them, names that are not
     *  valid UTF-8 included. */
    static QList<ImageFile> listImageFiles(const QString &folder);

    /**
     * The 64 × 64 thumbnail of the file at @p path (the bytes of its name, which need not be
     * UTF-8): white, the image centred within 62 × 62 with a black frame around it. A null image
     * when no reader can decode the file; @p error then says why.
     *
     * The sizes are in device-independent pixels: the image has @p pixelRatio times as many
     * pixels a side, decoded at that size, and carries the ratio as its device pixel ratio, so
     * that it is drawn crisp on a screen of that density.
     */
    static QImage makeThumbnail(const QByteArray &path, QString *error = nullptr,
                                qreal pixelRatio = 1.0);
    static QImage makeThumbnail(const QString &path, QString *error = nullptr,
                                qreal pixelRatio = 1.0);
    /**
     * The same through the desktop's shared thumbnail cache: a thumbnail kept there for the file
     * as it is now is used instead of the file, and one that had to be decoded is kept there
     * for next time (a file that cannot be decoded is noted as such).
     */
    static QImage makeThumbnail(const QByteArray &path, QString *error, qreal pixelRatio,
                                const ThumbnailCache *cache);
    /** How many files have been decoded since the program started, the cache's work not
     *  counted. */
    static std::atomic<int> &decodeCount();

    /** Draws @p picture, already at its placement size or larger, into a 64 × 64 thumbnail at
     *  @p pixelRatio; @p naturalSize is the size the image has in its file. */
    static QImage renderThumbnail(const QImage &picture, const QSize &naturalSize,
                                  qreal pixelRatio = 1.0);

    /** Largest image Qt's readers may allocate, in megabytes. */
    static constexpr int AllocationLimitMB = 256;
    /** Time a metafile may take to draw, in milliseconds. */
    static constexpr int MetafileTimeoutMs = 5000;
};

} // namespace imagebrowser
