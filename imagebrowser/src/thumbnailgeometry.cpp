/*
 * Computes the geometry of the browser's thumbnail sheet: where a picture sits inside its square
 * thumbnail, how a caption is cut to fit its button, how many columns and rows of buttons the
 * viewport holds and where each button goes, and the progress and image-count texts. Each function
 * is a pure calculation on its arguments and shares no state.
 */
#include "thumbnailgeometry.h"

#include <QFontMetrics>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace imagebrowser {

namespace {

// std::nearbyint follows the default rounding mode, which rounds halves to even.
int roundHalfEven(double value)
{
    return static_cast<int>(std::nearbyint(value));
}

} // namespace

QRect thumbnailPlacement(const QSize &imageSize)
{
    const int width = imageSize.width();
    const int height = imageSize.height();
    if (width <= 0 || height <= 0)
        return {};
    float scale = 1.0f;
    // Only a picture larger than the limit on either side shrinks, by its longer side; with a
    // limit of 62, a 200 × 100 picture scales by 0.31 to 62 × 31.
    if (width > ThumbnailImageLimit || height > ThumbnailImageLimit) {
        scale = width > height ? static_cast<float>(double(ThumbnailImageLimit) / width)
                               : static_cast<float>(double(ThumbnailImageLimit) / height);
    }
    // A very thin image must still cover one pixel.
    const int w = std::max(1, roundHalfEven(double(width) * double(scale)));
    const int h = std::max(1, roundHalfEven(double(height) * double(scale)));
    // Flooring leaves an odd spare pixel on the right and bottom.
    const int x = static_cast<int>(std::floor((ThumbnailSize - w) / 2.0));
    const int y = static_cast<int>(std::floor((ThumbnailSize - h) / 2.0));
    return {x, y, w, h};
}

QString shortenCaption(const QString &name, const QFontMetrics &metrics, int buttonWidth)
{
    const QString ellipsis = QStringLiteral("...");
    // 15 pixels are always kept free; the ellipsis's width is kept free only when the name
    // overflows.
    int limit = buttonWidth - 15;
    bool cut = false;
    if (metrics.horizontalAdvance(name) > limit) {
        limit -= metrics.horizontalAdvance(ellipsis);
        cut = true;
    }
    QString text = name;
    // A name too wide for any character ends as the ellipsis alone.
    while (!text.isEmpty() && metrics.horizontalAdvance(text) > limit)
        text.chop(1);
    if (cut)
        text += ellipsis;
    return text;
}

SheetLayout sheetLayout(int count, const QSize &viewportSize, int scrollBarWidth,
                        const QSize &button)
{
    SheetLayout layout;
    // At least one column, even when the viewport is narrower than a button.
    layout.columns = std::max(1, (viewportSize.width() - scrollBarWidth) / button.width());
    layout.rows = (count + layout.columns - 1) / layout.columns;
    layout.sheetSize = QSize(layout.columns * button.width(), layout.rows * button.height());
    const int overflow = layout.sheetSize.height() - viewportSize.height();
    layout.scrollMaximum = std::max(0, overflow);
    // A sheet exactly as tall as the viewport still enables scrolling, with a maximum of 0.
    layout.scrollEnabled = overflow >= 0;
    return layout;
}

QPoint buttonPosition(int index, int columns, const QSize &button)
{
    return {(index % columns) * button.width(), (index / columns) * button.height()};
}

int progressPercent(int index, int count)
{
    if (count <= 0)
        return 0;
    // The index counts from zero, so the last file gives 100; index 0 of 3 gives 33.
    return roundHalfEven(double(index + 1) / count * 100.0);
}

QString imagesCaption(qsizetype count)
{
    // The caption groups thousands with commas whatever the user's locale.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    return QStringLiteral("Image Browser : Images: ") + english.toString(qint64(count));
}

} // namespace imagebrowser
