/*
 * Declares a Qt plugin implementing kvn::ComponentFactory, with metadata from kvnxmlexplorer.json;
 * create() is its one entry point and may return nullptr.
 */
#pragma once

#include "kvncomponentfactory.h"

#include <QObject>

namespace xmlexplorer {

/** Makes KvnXmlExplorer.cXmlExplorer for the component registry. */
class XmlExplorerFactory : public QObject, public kvn::ComponentFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID KvnComponentFactory_iid FILE "kvnxmlexplorer.json")
    Q_INTERFACES(kvn::ComponentFactory)

public:
    QObject *create(const QString &progId, QWidget *parent) override;
};

} // namespace xmlexplorer
