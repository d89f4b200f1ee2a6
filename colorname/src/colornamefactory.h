/*
 * Declares the component-factory plugin that builds kvnColorName; its metadata is read from
 * kvncolorname.json.
 */
#pragma once

#include "kvncomponentfactory.h"

#include <QObject>

namespace colorname {

/** Makes kvncolname.kvnColorName for the component registry. */
class ColorNameFactory : public QObject, public kvn::ComponentFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID KvnComponentFactory_iid FILE "kvncolorname.json")
    Q_INTERFACES(kvn::ComponentFactory)

public:
    QObject *create(const QString &progId, QWidget *parent) override;
};

} // namespace colorname
