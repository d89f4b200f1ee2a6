#pragma once

#include "kvncomponentfactory.h"

#include <QObject>

namespace probe {

/** Makes the probe classes of the component tests. */
class ProbeFactory : public QObject, public kvn::ComponentFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID KvnComponentFactory_iid FILE "tst_component_plugin.json")
    Q_INTERFACES(kvn::ComponentFactory)

public:
    QObject *create(const QString &progId, QWidget *parent) override;
};

} // namespace probe
