/*
 * Draws the button as its bare picture, sizes it exactly to that picture and adds a focus frame
 * while it has focus, while QPushButton keeps handling clicks and keys.
 */
#include "picturebutton.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace plugin {

PictureButton::PictureButton(const QPixmap &picture, QWidget *parent)
    : QPushButton(parent), m_picture(picture)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFlat(true);
}

PictureButton::~PictureButton() = default;

QSize PictureButton::sizeHint() const
{
    // The size is in device-independent pixels, so a 144×60 pixmap at density 2 gives 72×30.
    return m_picture.deviceIndependentSize().toSize();
}

QSize PictureButton::minimumSizeHint() const
{
    // Keeping the minimum equal to the hint stops layouts from squeezing the picture.
    return sizeHint();
}

void PictureButton::paintEvent(QPaintEvent *)
{
    // The picture alone, as the image it stands for; no button face around it.
    QPainter painter(this);
    painter.drawPixmap(QPoint(0, 0), m_picture);
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect();
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

} // namespace plugin
