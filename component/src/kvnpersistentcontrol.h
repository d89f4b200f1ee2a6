#pragma once

#include "kvncomponent_export.h"

#include <QtPlugin>

namespace kvn {

class PropertyBag;

/**
 * A control whose design-time properties are saved with the window that holds it.
 * The container hands it a bag to read when the control is loaded and one to fill when the
 * window is saved. Reach it with qobject_cast<kvn::PersistentControl *>(widget).
 */
class KVNCOMPONENT_EXPORT PersistentControl
{
public:
    virtual ~PersistentControl();

    /** Takes the saved properties from @p bag; missing ones take their defaults. */
    virtual void readProperties(const PropertyBag &bag) = 0;
    /** Stores the properties in @p bag, each with its default so defaults are not stored. */
    virtual void writeProperties(PropertyBag &bag) const = 0;
};

} // namespace kvn

Q_DECLARE_INTERFACE(kvn::PersistentControl, "org.halvera.PersistentControl/1.0")
