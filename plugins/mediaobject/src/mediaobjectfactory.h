/*
 * Declares the Qt plug-in that the component registry loads through its metadata and then asks,
 * through create(), for the one component it offers by program id.
 */
#pragma once

#include "kvncomponentfactory.h"

#include <QObject>

namespace mediaobject {

/** Makes plugin.cMediaObject for the component registry. */
class MediaObjectFactory : public QObject, public kvn::ComponentFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID KvnComponentFactory_iid FILE "mediaobject.json")
    Q_INTERFACES(kvn::ComponentFactory)

public:
    QObject *create(const QString &progId, QWidget *parent) override;
};

} // namespace mediaobject
