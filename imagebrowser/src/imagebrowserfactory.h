/*
 * Qt plugin whose metadata comes from kvnimagebrowser.json; the component registry reaches it
 * through the kvn::ComponentFactory interface and calls create with a program id.
 */
#pragma once

#include "kvncomponentfactory.h"

#include <QObject>

namespace imagebrowser {

/** Makes KVNImageBrowser.cImageBrowser for the component registry. */
class ImageBrowserFactory : public QObject, public kvn::ComponentFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID KvnComponentFactory_iid FILE "kvnimagebrowser.json")
    Q_INTERFACES(kvn::ComponentFactory)

public:
    QObject *create(const QString &progId, QWidget *parent) override;
};

} // namespace imagebrowser
