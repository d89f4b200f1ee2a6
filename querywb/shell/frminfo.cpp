/*
 * Shows a frameless, always-on-top banner that holds a single centred bold label, kept as one
 * shared window behind a guarded pointer. `instance()` builds it on first use, and `release()`
 * closes it. Because it deletes itself on close, the guarded pointer then goes null and the next
 * `instance()` call builds a fresh banner with the default text.
 */
#include "frminfo.h"

#include "twips.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace tavolo {

namespace {
QPointer<FrmInfo> g_info;
}

FrmInfo *FrmInfo::instance(QWidget *owner)
{
    // The owner passed in counts only when the banner is created; later calls return the existing
    // banner whatever owner they pass.
    if (!g_info)
        g_info = new FrmInfo(owner);
    return g_info;
}

void FrmInfo::release()
{
    if (g_info)
        g_info->close();
}

FrmInfo::FrmInfo(QWidget *owner)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmInfo"));
    // Closing therefore deletes the widget, which is what clears `g_info`.
    setAttribute(Qt::WA_DeleteOnClose);
    // The banner appears without taking focus from the window the user is working in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(twipsToPixels(6135, 540, owner));
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(0, 0, 192));
    colours.setColor(QPalette::WindowText, QColor(255, 255, 192));
    setPalette(colours);

    m_label = new QLabel(QStringLiteral("Loading DataSource Information. Please Wait ..."), this);
    m_label->setObjectName(QStringLiteral("lblInfo"));
    m_label->setAlignment(Qt::AlignCenter);
    QFont bold = m_label->font();
    bold.setBold(true);
    bold.setPointSizeF(9.75);
    m_label->setFont(bold);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    CenterWindow(this);
}

void FrmInfo::setText(const QString &text)
{
    m_label->setText(text);
}

QString FrmInfo::text() const
{
    return m_label->text();
}

} // namespace tavolo
