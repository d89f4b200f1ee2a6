/*
 * Paints a bar whose filled left part grows with a 0 to 100 percent value, with one line of text
 * drawn across both parts in contrasting colours.
 */
#include "progressstrip.h"

#include <QPainter>

#include <algorithm>

namespace imagebrowser {

namespace {

constexpr int TextIndent = 3;

} // namespace

ProgressStrip::ProgressStrip(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("picProgress"));
    // paintEvent covers the whole rectangle itself, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Width 200 at 37 percent gives 74 pixels; at 0 percent it still gives 1.
int ProgressStrip::filledWidth() const
{
    // The filled part is never narrower than one pixel, so the strip shows it has started.
    return std::max(1, width() * m_percent / 100);
}

void ProgressStrip::setProgress(int percent, const QString &text)
{
    m_percent = std::clamp(percent, 0, 100);
    m_text = text;
    update();
}

void ProgressStrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect all = rect();
    const QRect textRect = all.adjusted(TextIndent, 0, 0, 0);
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;

    painter.fillRect(all, palette().color(QPalette::Button));
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.drawText(textRect, flags, m_text);

    const QRect filled(0, 0, filledWidth(), height());
    // The text is drawn a second time clipped to the filled part, so letters over the bar switch
    // to highlight colours exactly at its edge.
    painter.setClipRect(filled);
    painter.fillRect(filled, palette().color(QPalette::Highlight));
    painter.setPen(palette().color(QPalette::HighlightedText));
    painter.drawText(textRect, flags, m_text);
}

} // namespace imagebrowser
