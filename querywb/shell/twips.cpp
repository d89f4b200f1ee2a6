/*
 * Converts twips to pixels by passing the work to the kvn utility, and centres a window on the
 * screen it is on, falling back to the primary screen when the widget has none. The size form
 * converts width and height separately.
 */
#include "twips.h"

#include "kvnutility.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace tavolo {

namespace {

QScreen *screenOf(const QWidget *widget)
{
    QScreen *screen = widget ? widget->screen() : nullptr;
    return screen ? screen : QGuiApplication::primaryScreen();
}

} // namespace

int twipsToPixels(int twips, const QWidget *onScreenOf)
{
    return kvn::twipsToPixels(twips, onScreenOf);
}

QSize twipsToPixels(int width, int height, const QWidget *onScreenOf)
{
    return QSize(twipsToPixels(width, onScreenOf), twipsToPixels(height, onScreenOf));
}

void CenterWindow(QWidget *window)
{
    if (!window)
        return;
    const QScreen *screen = screenOf(window);
    if (!screen)
        return;
    const QRect area = screen->geometry();
    const QRect frame = window->frameGeometry();
    // caption is the frame's height beyond the client area, and y takes it off once more: a
    // 1080-pixel screen, a 600-pixel frame and a caption of 30 give y = (1080 - 600 - 30) / 2 =
    // 225.
    const int caption = frame.height() - window->height();
    // nearbyint rounds halves to the even neighbour in the default rounding mode.
    const int x = int(std::nearbyint((area.width() - frame.width()) / 2.0));
    const int y = int(std::nearbyint((area.height() - frame.height() - caption) / 2.0));
    window->move(area.x() + x, area.y() + y);
}

} // namespace tavolo
