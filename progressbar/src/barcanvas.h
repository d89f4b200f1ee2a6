#pragma once

#include <QImage>
#include <QRect>

#include <cstdint>

namespace kvnpgb {

/** A colour as the host passes it: red in the low byte; the high bit names a system colour. */
using ColorValue = std::uint32_t;

constexpr ColorValue systemColorFlag = 0x80000000u;
constexpr ColorValue systemHighlight = systemColorFlag | 13u;

/** Nearest integer, halves going to the even neighbour. */
int roundHalfEven(double value);

constexpr ColorValue rgbValue(int red, int green, int blue)
{
    return ColorValue(red) | (ColorValue(green) << 8) | (ColorValue(blue) << 16);
}
constexpr int redOf(ColorValue c)
{
    return int(c & 0xFFu);
}
constexpr int greenOf(ColorValue c)
{
    return int((c >> 8) & 0xFFu);
}
constexpr int blueOf(ColorValue c)
{
    return int((c >> 16) & 0xFFu);
}

/** A plain RGB value: system colours are looked up in the application palette. */
ColorValue resolveColor(ColorValue color);
QRgb toQRgb(ColorValue color);
ColorValue fromQColor(const QColor &color);

ColorValue lighten(ColorValue color, int amount);
ColorValue blend(ColorValue first, ColorValue second, int weight);

/**
 * Drawing on an image with the pixel rules the bar's geometry is written for: rectangles
 * exclude their right and bottom edges, lines exclude their end point, nothing is smoothed.
 */
class BarCanvas
{
public:
    explicit BarCanvas(QImage *image) : m_image(image) {}

    void setPixel(int x, int y, ColorValue color);
    void drawLine(int x1, int y1, int x2, int y2, ColorValue color);
    void fillRect(const QRect &rect, ColorValue color);
    /** @p rect uses right/bottom as exclusive edges: QRect(QPoint(l, t), QPoint(r - 1, b - 1)). */
    void frameRect(const QRect &rect, ColorValue color);
    /** Lines from the end colour (line 0) to the start colour (line N); N is X2 when
     *  @p vertical, else Y2. */
    void gradient(ColorValue endColor, ColorValue startColor, int x, int y, int x2, int y2,
                  bool vertical);

    enum class Edge { Etched, Bump, SunkenOuter };
    void drawEdge(const QRect &rect, Edge edge);

private:
    QImage *m_image;
};

/** Left, top, right, bottom with the right and bottom edges excluded. */
inline QRect edges(int left, int top, int right, int bottom)
{
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

} // namespace kvnpgb
