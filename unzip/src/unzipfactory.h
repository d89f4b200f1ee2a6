#pragma once

#include "kvncomponentfactory.h"

#include <QObject>

namespace kvnunzip {

/** Makes kvnUnzip.cUnzip for the component registry. */
class UnzipFactory : public QObject, public kvn::ComponentFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID KvnComponentFactory_iid FILE "kvnUnzip.json")
    Q_INTERFACES(kvn::ComponentFactory)

public:
    QObject *create(const QString &progId, QWidget *parent) override;
};

} // namespace kvnunzip
