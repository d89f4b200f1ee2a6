#pragma once

#include <QWidget>

class QLabel;

namespace tavolo {

/** The please-wait banner shown while a data source opens. */
class FrmInfo : public QWidget
{
    Q_OBJECT
public:
    /** The single instance, created on first use, with the default text. */
    static FrmInfo *instance(QWidget *owner);
    /** Closes and releases the instance, if any. */
    static void release();

    void setText(const QString &text);
    QString text() const;

private:
    explicit FrmInfo(QWidget *owner);
    QLabel *m_label = nullptr;
};

} // namespace tavolo
