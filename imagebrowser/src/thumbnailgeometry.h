#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QFontMetrics;

namespace imagebrowser {

/** Side of a thumbnail picture, and of the area the image may cover inside its frame. */
constexpr int ThumbnailSize = 64;
constexpr int ThumbnailImageLimit = 62;
/** A thumbnail button: picture above a caption. */
constexpr QSize ThumbnailButtonSize(80, 96);

/**
 * Where an image of @p imageSize is drawn inside a 64 × 64 thumbnail: it fits within 62 × 62,
 * keeps its aspect ratio, is never enlarged and is centred. The scale is held in single
 * precision and sizes round halves to even, so that thumbnails match the classic renderer
 * pixel for pixel. An empty size gives an empty rectangle.
 */
QRect thumbnailPlacement(const QSize &imageSize);

/**
 * @p name cut to fit a button of @p buttonWidth pixels (15 pixels go to the button's edges),
 * ending in "..." when it was cut.
 */
QString shortenCaption(const QString &name, const QFontMetrics &metrics, int buttonWidth);

/** The thumbnail sheet laid out in a viewport. */
struct SheetLayout
{
    int columns = 1;
    int rows = 0;
    QSize sheetSize;
    int scrollMaximum = 0;
    bool scrollEnabled = false;
};

/**
 * Lays out @p count buttons of @p button size in columns across a viewport of
 * @p viewportSize whose right edge holds a scroll bar @p scrollBarWidth pixels wide.
 */
SheetLayout sheetLayout(int count, const QSize &viewportSize, int scrollBarWidth,
                        const QSize &button = ThumbnailButtonSize);
/** Top-left corner of button @p index in a sheet of @p columns columns. */
QPoint buttonPosition(int index, int columns, const QSize &button = ThumbnailButtonSize);

/** Percentage done after item @p index (0-based) of @p count, rounded half to even. */
int progressPercent(int index, int count);

/** The window caption for a folder of @p count image files: "Image Browser : Images: 1,204". */
QString imagesCaption(qsizetype count);

} // namespace imagebrowser
