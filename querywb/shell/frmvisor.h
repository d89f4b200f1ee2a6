#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace tavolo {

/** "Quick Info": shows one value in full, read-only. */
class FrmVisor : public QDialog
{
    Q_OBJECT
public:
    FrmVisor(const QString &value, QWidget *parent);
    QString value() const;

private:
    QPlainTextEdit *m_value = nullptr;
};

} // namespace tavolo
