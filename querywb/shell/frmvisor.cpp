#include "frmvisor.h"

#include "twips.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavolo {

FrmVisor::FrmVisor(const QString &value, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmVisor"));
    setWindowTitle(QStringLiteral("Quick Info"));
    setFixedSize(twipsToPixels(6615, 3900, parent));

    m_value = new QPlainTextEdit(this);
    m_value->setObjectName(QStringLiteral("txtValor"));
    m_value->setReadOnly(true);
    m_value->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_value->setPlainText(value);

    auto *ok = new QPushButton(QStringLiteral("&Ok"), this);
    ok->setObjectName(QStringLiteral("cmdOk"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_value, 1);
    layout->addLayout(buttons);
    CenterWindow(this);
}

QString FrmVisor::value() const
{
    return m_value->toPlainText();
}

} // namespace tavolo
