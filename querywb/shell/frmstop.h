#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace tavolo {

class FrmMain;

/** The stop-loading window: a big Stop button and the count of rows loaded so far. */
class FrmStop : public QDialog
{
    Q_OBJECT
public:
    /** The single instance, created on first use. */
    static FrmStop *instance(FrmMain *main);
    /** Closes and releases the instance, if any. */
    static void release();

    void setRowCount(qint64 rows);

private:
    explicit FrmStop(FrmMain *main);

    FrmMain *m_main;
    QPushButton *m_stop = nullptr;
    QLabel *m_rows = nullptr;
};

} // namespace tavolo
