#pragma once

#include <QLabel>

namespace plugin {

/**
 * A picture that acts when clicked: the OK control of the plug-in dialogs is an image, not a
 * push button. A left click released over it, or Space or Enter while it has the focus, emits
 * clicked().
 */
class PictureButton : public QLabel
{
    Q_OBJECT

public:
    explicit PictureButton(const QPixmap &picture, QWidget *parent = nullptr);
    ~PictureButton() override;

Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_pressed = false;
};

} // namespace plugin
