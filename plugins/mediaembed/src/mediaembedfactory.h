/*
 * Qt plugin that exposes the component factory interface, with metadata read from mediaembed.json,
 * so the component registry can load it and call create().
 */
#pragma once

#include "kvncomponentfactory.h"

#include <QObject>

namespace mediaembed {

/** Makes plugin.cMediaEmbed for the component registry. */
class MediaEmbedFactory : public QObject, public kvn::ComponentFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID KvnComponentFactory_iid FILE "mediaembed.json")
    Q_INTERFACES(kvn::ComponentFactory)

public:
    QObject *create(const QString &progId, QWidget *parent) override;
};

} // namespace mediaembed
