#pragma once

#include <QPoint>
#include <QSize>

class QWidget;

namespace tavolo {

/** Twips (1/1440 inch) to pixels at the screen's resolution. */
int twipsToPixels(int twips, const QWidget *onScreenOf = nullptr);
QSize twipsToPixels(int width, int height, const QWidget *onScreenOf = nullptr);

/** Places @p window, keeping its size, at the middle of its screen (halves rounded to even). */
void CenterWindow(QWidget *window);

} // namespace tavolo
