/*
 * Declares the plugin class that Qt's plugin loader finds through its metadata and casts to
 * kvn::ComponentFactory, whose create makes the code library objects.
 */
#pragma once

#include "kvncomponentfactory.h"

#include <QObject>

namespace codelibrary {

/** Makes KvnCodeLibrary.cCodeLibrary for the component registry. */
class CodeLibraryFactory : public QObject, public kvn::ComponentFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID KvnComponentFactory_iid FILE "kvncodelibrary.json")
    Q_INTERFACES(kvn::ComponentFactory)

public:
    QObject *create(const QString &progId, QWidget *parent) override;
};

} // namespace codelibrary
