/*
 * Shows a small always-on-top dialog with a Stop button and a count of rows loaded, kept as a
 * single instance in a guarded pointer. instance() builds the dialog on first use and returns the
 * same one until it is closed. release() closes it. Because the dialog deletes itself on close,
 * the next instance() call builds a fresh one. A click on Stop forwards the request to the main
 * window's requestStop().
 */
#include "frmstop.h"

#include "frmmain.h"
#include "twips.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>

namespace tavolo {

namespace {
// QPointer clears itself when the dialog is deleted, so instance() and release() never touch a
// freed dialog.
QPointer<FrmStop> g_stop;
}

FrmStop *FrmStop::instance(FrmMain *main)
{
    if (!g_stop)
        g_stop = new FrmStop(main);
    return g_stop;
}

void FrmStop::release()
{
    if (g_stop)
        g_stop->close();
}

FrmStop::FrmStop(FrmMain *main)
    : QDialog(main, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowStaysOnTopHint),
      m_main(main)
{
    setObjectName(QStringLiteral("frmStop"));
    // Deletion on close is what empties g_stop after release().
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QApplication::applicationDisplayName());
    setFixedSize(twipsToPixels(2655, 1110, main));

    m_stop = new QPushButton(this);
    m_stop->setObjectName(QStringLiteral("cmdStop"));
    m_stop->setIcon(QIcon::fromTheme(QStringLiteral("process-stop"),
                                     style()->standardIcon(QStyle::SP_MediaStop)));
    m_stop->setIconSize(QSize(32, 32));
    m_stop->setText(QStringLiteral("Stop"));
    m_stop->setToolTip(QStringLiteral("Stop Records Loading"));
    m_stop->setGeometry(QRect(QPoint(twipsToPixels(45, main), twipsToPixels(30, main)),
                              twipsToPixels(2550, 765, main)));
    connect(m_stop, &QPushButton::clicked, this, [this] { m_main->requestStop(); });

    m_rows = new QLabel(QStringLiteral("0"), this);
    m_rows->setObjectName(QStringLiteral("lblRegistros"));
    m_rows->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont bold = m_rows->font();
    bold.setBold(true);
    bold.setPointSizeF(9.75);
    m_rows->setFont(bold);
    // The label's top edge sits below the button: 30 twips of margin plus 765 twips of height plus
    // a 15-twip gap, which is 810 twips.
    const int top = twipsToPixels(30 + 765 + 15, main);
    m_rows->setGeometry(0, top, width() - twipsToPixels(60, main), height() - top);

    CenterWindow(this);
}

void FrmStop::setRowCount(qint64 rows)
{
    m_rows->setText(QString::number(rows));
}

} // namespace tavolo
