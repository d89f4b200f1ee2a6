/*
 * Pixel drawing for the progress bar. The colour helpers turn the host's ColorValue, with its
 * system-colour flag, into plain RGB through the application palette. BarCanvas writes those
 * colours straight into a QImage that it only points to. Every drawing call clips to the image, so
 * coordinates out of range draw nothing rather than fail. Rectangles are filled row by row through
 * scan lines and lines are stepped pixel by pixel; gradients and edges are built from those two,
 * and each call resolves its own colours, so callers may pass system colours anywhere.
 */
#include "barcanvas.h"

#include <QGuiApplication>
#include <QPalette>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kvnpgb {

// Example: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2, as long as the rounding mode has not been
// changed.
int roundHalfEven(double value)
{
    // The default floating-point rounding mode is to nearest, ties to even.
    return int(std::nearbyint(value));
}

// Alpha is dropped and red goes into the low byte, the same packing rgbValue uses.
ColorValue fromQColor(const QColor &color)
{
    return rgbValue(color.red(), color.green(), color.blue());
}

ColorValue resolveColor(ColorValue color)
{
    // A plain value keeps only its low three bytes, so any bits above blue are discarded.
    if (!(color & systemColorFlag))
        return color & 0xFFFFFFu;
    const QPalette palette = QGuiApplication::palette();
    auto role = QPalette::Window;
    // Only the low byte of a system value picks the role, and any index above 24 keeps the Window
    // default. Every role except index 17 is read from the Active group.
    switch (color & 0xFFu) {
    case 0:
        role = QPalette::Button;
        break; // scroll bar
    case 1:
        role = QPalette::Dark;
        break; // desktop
    case 2:
        role = QPalette::Highlight;
        break; // active caption
    case 3:
        role = QPalette::Mid;
        break; // inactive caption
    case 4:
        role = QPalette::Window;
        break; // menu
    case 5:
        role = QPalette::Base;
        break; // window
    case 6:
        role = QPalette::Shadow;
        break; // window frame
    case 7:
        role = QPalette::WindowText;
        break; // menu text
    case 8:
        role = QPalette::Text;
        break; // window text
    case 9:
        role = QPalette::HighlightedText;
        break; // caption text
    case 10:
        role = QPalette::Window;
        break; // active border
    case 11:
        role = QPalette::Window;
        break; // inactive border
    case 12:
        role = QPalette::Mid;
        break; // application workspace
    case 13:
        role = QPalette::Highlight;
        break;
    case 14:
        role = QPalette::HighlightedText;
        break;
    case 15:
        role = QPalette::Button;
        break; // button face
    case 16:
        role = QPalette::Dark;
        break; // button shadow
    case 17:
        return fromQColor(palette.color(QPalette::Disabled, QPalette::Text));
    case 18:
        role = QPalette::ButtonText;
        break;
    case 19:
        role = QPalette::WindowText;
        break; // inactive caption text
    case 20:
        role = QPalette::Light;
        break; // button highlight
    case 21:
        role = QPalette::Shadow;
        break; // dark shadow
    case 22:
        role = QPalette::Midlight;
        break; // light
    case 23:
        role = QPalette::ToolTipText;
        break;
    case 24:
        role = QPalette::ToolTipBase;
        break;
    default:
        break;
    }
    return fromQColor(palette.color(QPalette::Active, role));
}

QRgb toQRgb(ColorValue color)
{
    const ColorValue c = resolveColor(color);
    return qRgb(redOf(c), greenOf(c), blueOf(c));
}

ColorValue lighten(ColorValue color, int amount)
{
    const ColorValue c = resolveColor(color);
    auto channel = [amount](int value) {
        // Moves each channel toward white by amount out of 255, with integer division truncating.
        // Example: amount 100 turns 0 into 100, 255 stays 255, and 128 becomes 100 + 19840 / 255 =
        // 177. The min caps amounts above 255.
        return std::min(255, amount + value * (255 - amount) / 255);
    };
    return rgbValue(channel(redOf(c)), channel(greenOf(c)), channel(blueOf(c)));
}

ColorValue blend(ColorValue first, ColorValue second, int weight)
{
    const ColorValue a = resolveColor(first);
    const ColorValue b = resolveColor(second);
    auto channel = [weight](int one, int two) {
        // Weight 255 gives the first colour and 0 the second. Example: weight 200 with channels
        // 255 and 0 gives 200.
        return roundHalfEven(weight * one / 255.0 + two * (255 - weight) / 255.0);
    };
    return rgbValue(channel(redOf(a), redOf(b)), channel(greenOf(a), greenOf(b)),
                    channel(blueOf(a), blueOf(b)));
}

void BarCanvas::setPixel(int x, int y, ColorValue color)
{
    // Points outside the image are ignored.
    if (m_image->valid(x, y))
        m_image->setPixel(x, y, toQRgb(color));
}

void BarCanvas::drawLine(int x1, int y1, int x2, int y2, ColorValue color)
{
    // The colour is resolved once for the whole line, not once per pixel.
    const QRgb rgb = toQRgb(color);
    // Bresenham, stopping short of the end point.
    const int dx = std::abs(x2 - x1);
    // dy is kept negative so that one error term serves every direction of the line.
    const int dy = -std::abs(y2 - y1);
    const int sx = x1 < x2 ? 1 : -1;
    const int sy = y1 < y2 ? 1 : -1;
    int error = dx + dy;
    int x = x1;
    int y = y1;
    // The loop ends on reaching the end point, so the end point itself is never plotted and a line
    // whose start equals its end draws nothing. Example: (0,0) to (3,0) plots x 0, 1 and 2.
    while (x != x2 || y != y2) {
        if (m_image->valid(x, y))
            m_image->setPixel(x, y, rgb);
        // When both tests pass, x and y both step, which gives a diagonal move.
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += sx;
        }
        if (twice <= dx) {
            error += dx;
            y += sy;
        }
    }
}

void BarCanvas::fillRect(const QRect &rect, ColorValue color)
{
    // Only the part of the rectangle inside the image is filled; a rectangle wholly outside draws
    // nothing.
    const QRect clipped = rect.intersected(m_image->rect());
    if (clipped.isEmpty())
        return;
    const QRgb rgb = toQRgb(color);
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        // Each pixel is written as a 32-bit word, so the image must be in a 32-bit-per-pixel
        // format.
        auto *line = reinterpret_cast<QRgb *>(m_image->scanLine(y));
        // right() is inclusive in QRect, hence the + 1 on the end pointer.
        std::fill(line + clipped.left(), line + clipped.right() + 1, rgb);
    }
}

void BarCanvas::frameRect(const QRect &rect, ColorValue color)
{
    if (rect.isEmpty())
        return;
    // The four one-pixel strips overlap at the corners, which are painted twice in the same
    // colour.
    fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), color);
    fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), color);
    fillRect(QRect(rect.left(), rect.top(), 1, rect.height()), color);
    fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), color);
}

void BarCanvas::gradient(ColorValue endColor, ColorValue startColor, int x, int y, int x2, int y2,
                         bool vertical)
{
    // count is the number of steps, not a width. Vertical lines step across x and use y2 as their
    // end, while horizontal lines step down y and use x2 as their end.
    const int count = vertical ? x2 : y2;
    const ColorValue end = resolveColor(endColor);
    const ColorValue start = resolveColor(startColor);
    float stepRed = 0;
    float stepGreen = 0;
    float stepBlue = 0;
    // A count of 0 cannot divide; the steps stay 0 and only the first line is drawn.
    if (count != 0) {
        stepRed = float(redOf(start) - redOf(end)) / float(count);
        stepGreen = float(greenOf(start) - greenOf(end)) / float(count);
        stepBlue = float(blueOf(start) - blueOf(end)) / float(count);
    }
    // count + 1 lines are drawn; a negative count draws none.
    for (int i = 0; i <= count; ++i) {
        const float fi = float(i);
        // Each line's colour is computed from the end colour plus i steps rather than accumulated,
        // so rounding cannot drift. Example: red from 0 to 255 over count 5 steps by 51, giving 0,
        // 51, 102, 153, 204 and 255.
        const ColorValue color = rgbValue(roundHalfEven(float(redOf(end)) + fi * stepRed),
                                          roundHalfEven(float(greenOf(end)) + fi * stepGreen),
                                          roundHalfEven(float(blueOf(end)) + fi * stepBlue));
        // A vertical line runs from y to y2 with y2 itself excluded, so it covers rows y to y2 -
        // 1.
        if (vertical)
            drawLine(x + i, y, x + i, y2, color);
        else
            drawLine(x, y + i, x2, y + i, color);
    }
}

void BarCanvas::drawEdge(const QRect &rect, Edge edge)
{
    // A rectangle under 2 pixels in either direction gets no edge.
    if (rect.width() < 2 || rect.height() < 2)
        return;
    // The palette is read on every call, so the edge follows palette changes.
    const QPalette palette = QGuiApplication::palette();
    const ColorValue light = fromQColor(palette.color(QPalette::Light));
    const ColorValue midlight = fromQColor(palette.color(QPalette::Midlight));
    const ColorValue dark = fromQColor(palette.color(QPalette::Dark));
    const ColorValue shadow = fromQColor(palette.color(QPalette::Shadow));
    // One ring: top and left in one colour, bottom and right in the other.
    auto ring = [this](const QRect &r, ColorValue topLeft, ColorValue bottomRight) {
        fillRect(QRect(r.left(), r.top(), r.width() - 1, 1), topLeft);
        fillRect(QRect(r.left(), r.top(), 1, r.height() - 1), topLeft);
        fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
        fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
    };
    // The second ring sits one pixel inside the first.
    const QRect inner = rect.adjusted(1, 1, -1, -1);
    switch (edge) {
    // The outer ring and the inner ring swap the same two colours, and Bump does the same with its
    // own pair; SunkenOuter draws the outer ring alone.
    case Edge::Etched:
        ring(rect, dark, light);
        ring(inner, light, dark);
        break;
    case Edge::Bump:
        ring(rect, midlight, shadow);
        ring(inner, shadow, midlight);
        break;
    case Edge::SunkenOuter:
        ring(rect, dark, light);
        break;
    }
}

} // namespace kvnpgb
