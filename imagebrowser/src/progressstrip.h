#pragma once

#include <QWidget>

namespace imagebrowser {

/**
 * The progress strip laid over a status bar panel: the name of the file being read printed
 * across the whole strip, legible both on the plain part (button colours) and on the filled
 * part (highlight colours).
 */
class ProgressStrip : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int percent READ percent)
    Q_PROPERTY(QString text READ text)

public:
    explicit ProgressStrip(QWidget *parent = nullptr);

    int percent() const { return m_percent; }
    QString text() const { return m_text; }
    /** Width of the filled part in pixels. */
    int filledWidth() const;
    void setProgress(int percent, const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_percent = 0;
    QString m_text;
};

} // namespace imagebrowser
