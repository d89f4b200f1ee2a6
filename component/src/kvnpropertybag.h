#pragma once

#include "kvncomponent_export.h"

#include <QVariant>

class QString;

namespace kvn {

/**
 * Named values a control saves and restores. Only values that differ from their default are
 * kept: writing a value equal to its default stores nothing and drops a stored one, and
 * reading a name that is not stored gives the default.
 */
class KVNCOMPONENT_EXPORT PropertyBag
{
public:
    virtual ~PropertyBag();

    /** The value stored under @p name, converted to the type of @p defaultValue when that is
     *  valid and the conversion works; @p defaultValue when nothing is stored. */
    virtual QVariant readProperty(const QString &name, const QVariant &defaultValue) const = 0;
    virtual void writeProperty(const QString &name, const QVariant &value,
                               const QVariant &defaultValue) = 0;

protected:
    PropertyBag() = default;
    PropertyBag(const PropertyBag &) = default;
    PropertyBag &operator=(const PropertyBag &) = default;
};

} // namespace kvn
