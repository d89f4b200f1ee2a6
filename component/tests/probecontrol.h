/*
 * Declares the test control, which the registry creates as a widget. Its two properties can be
 * reached by name, and qobject_cast finds its PersistentControl interface.
 */
#pragma once

#include "kvnpersistentcontrol.h"

#include <QString>
#include <QWidget>

namespace probe {

/** HalveraTest.ucProbe: a control that saves Caption and Value. */
class ProbeControl : public QWidget, public kvn::PersistentControl
{
    Q_OBJECT
    Q_INTERFACES(kvn::PersistentControl)
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
    Q_PROPERTY(int Value READ value WRITE setValue)

public:
    explicit ProbeControl(QWidget *parent = nullptr);
    ~ProbeControl() override;

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption) { m_caption = caption; }
    int value() const { return m_value; }
    void setValue(int value) { m_value = value; }

    void readProperties(const kvn::PropertyBag &bag) override;
    void writeProperties(kvn::PropertyBag &bag) const override;

private:
    // Starts at the default caption set by the constructor; a bag stores it only when it differs
    // from that default.
    QString m_caption;
    int m_value = 0;
};

} // namespace probe
