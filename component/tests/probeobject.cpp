/*
 * Implements the test component. Each property setter emits Changed with all three values. The
 * invokable members cover plain results, a reference argument answered through a signal, the
 * Output buffer and a modal dialog.
 */
#include "probeobject.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace probe {

// Output starts as a buffer the object owns; setOutput can replace it, and the QPointer turns null
// if that buffer is destroyed.
ProbeObject::ProbeObject(QObject *parent) : QObject(parent), m_output(new kvn::TextBuffer(this)) {}

ProbeObject::~ProbeObject() = default;

void ProbeObject::setName(const QString &name)
{
    m_name = name;
    Q_EMIT Changed(m_name, m_count, m_flag);
}

void ProbeObject::setCount(int count)
{
    m_count = count;
    Q_EMIT Changed(m_name, m_count, m_flag);
}

void ProbeObject::setFlag(bool flag)
{
    m_flag = flag;
    Q_EMIT Changed(m_name, m_count, m_flag);
}

void ProbeObject::setOutput(kvn::TextBuffer *output)
{
    m_output = output;
}

int ProbeObject::Add(int a, int b) const
{
    return a + b;
}

QString ProbeObject::Greet(const QString &name) const
{
    return QStringLiteral("Hello, ") + name;
}

bool ProbeObject::Ask(const QString &question)
{
    // The answer stays 0 unless a handler connected to Question writes to the reference, so with
    // no handler Ask returns false.
    int answer = 0;
    Q_EMIT Question(question, answer);
    return answer == 42;
}

void ProbeObject::Fill()
{
    if (m_output)
        m_output->Append(QStringLiteral("filled"));
}

QString ProbeObject::Describe() const
{
    return QStringLiteral("%1 (%2)").arg(m_name).arg(m_count);
}

QString ProbeObject::AskName()
{
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("dlgName"));
    auto *name = new QLineEdit(&dialog);
    name->setObjectName(QStringLiteral("txtName"));
    auto *ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setObjectName(QStringLiteral("cmdOK"));
    connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(name);
    layout->addWidget(ok);
    // exec() blocks until the dialog closes; only OK accepts it, so any other way of closing
    // returns an empty text.
    return dialog.exec() == QDialog::Accepted ? name->text() : QString();
}

} // namespace probe
