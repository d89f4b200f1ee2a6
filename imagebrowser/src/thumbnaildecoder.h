#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

namespace imagebrowser {

/**
 * Turns image files into thumbnails. Every call is self-contained and may run on any thread.
 * Pixel formats are decided from the content, whatever the file's extension. Qt's readers run
 * under an allocation limit, so a file declaring huge dimensions is refused at once; metafiles
 * are drawn by libwmf in a child process with time and memory limits, so a hostile metafile
 * cannot take the browser down.
 */
class ThumbnailDecoder
{
public:
    /** The name patterns of the files the browser lists. */
    static QStringList namePatterns();
    /** Names (no folder) of the image files in @p folder, sorted as the file list sorts them. */
    static QStringList listImageFiles(const QString &folder);

    /**
     * The 64 × 64 thumbnail of @p path: white, the image centred within 62 × 62 with a black
     * frame around it. A null image when no reader can decode the file; @p error then says why.
     */
    static QImage makeThumbnail(const QString &path, QString *error = nullptr);

    /** Draws @p picture, already at its placement size or larger, into a 64 × 64 thumbnail;
     *  @p naturalSize is the size the image has in its file. */
    static QImage renderThumbnail(const QImage &picture, const QSize &naturalSize);

    /** Largest image Qt's readers may allocate, in megabytes. */
    static constexpr int AllocationLimitMB = 256;
    /** Time a metafile may take to draw, in milliseconds. */
    static constexpr int MetafileTimeoutMs = 5000;
};

} // namespace imagebrowser
