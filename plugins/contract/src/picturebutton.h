#pragma once

#include <QPixmap>
#include <QPushButton>

namespace plugin {

/**
 * A push button that shows nothing but its picture: the OK control of the plug-in dialogs looks
 * like an image, yet keyboards and screen readers meet a button. A left click released over
 * it, or Space or Enter while it has the focus, emits clicked(); a dashed frame shows the focus.
 */
class PictureButton : public QPushButton
{
    Q_OBJECT

public:
    explicit PictureButton(const QPixmap &picture, QWidget *parent = nullptr);
    ~PictureButton() override;

    QPixmap picture() const { return m_picture; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_picture;
};

} // namespace plugin
