#pragma once

#include "kvncomponent_export.h"

#include <QtPlugin>

class QObject;
class QString;
class QWidget;

/** Interface id of component factories; plug-ins name it in Q_PLUGIN_METADATA. */
#define KvnComponentFactory_iid "org.halvera.ComponentFactory/1.0"

namespace kvn {

/**
 * What a component library offers: it creates the public classes it lists under "progIds"
 * in its plug-in metadata. Libraries are made with the CMake function kvn_add_component().
 */
class KVNCOMPONENT_EXPORT ComponentFactory
{
public:
    virtual ~ComponentFactory();

    /**
     * A new instance of the class registered as @p progId (spelled as in the metadata), or
     * nullptr when this library does not make it. Controls are QWidgets created with
     * @p parent; other classes take @p parent as their QObject parent.
     */
    virtual QObject *create(const QString &progId, QWidget *parent) = 0;
};

} // namespace kvn

Q_DECLARE_INTERFACE(kvn::ComponentFactory, KvnComponentFactory_iid)
