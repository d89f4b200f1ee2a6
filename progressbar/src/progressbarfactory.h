/*
 * Declares the component factory plugin, exported through Q_PLUGIN_METADATA with its metadata in
 * kvnpgbbar.json; its one create method maps a prog ID to a new control.
 */
#pragma once

#include "kvncomponentfactory.h"

#include <QObject>

namespace kvnpgb {

/** Makes kvnprgbar.ucProgressBar for the component registry. */
class ProgressBarFactory : public QObject, public kvn::ComponentFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID KvnComponentFactory_iid FILE "kvnpgbbar.json")
    Q_INTERFACES(kvn::ComponentFactory)

public:
    QObject *create(const QString &progId, QWidget *parent) override;
};

} // namespace kvnpgb
