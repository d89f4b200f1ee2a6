#pragma once

#include "kvncomponent_export.h"
#include "kvnpropertybag.h"

#include <QVariantMap>

#include <memory>

namespace kvn {

/** A property bag held in memory as a QVariantMap, e.g. to save into a form file. */
class KVNCOMPONENT_EXPORT VariantPropertyBag : public PropertyBag
{
public:
    VariantPropertyBag();
    explicit VariantPropertyBag(const QVariantMap &values);
    VariantPropertyBag(const VariantPropertyBag &other);
    VariantPropertyBag &operator=(const VariantPropertyBag &other);
    ~VariantPropertyBag() override;

    QVariant readProperty(const QString &name, const QVariant &defaultValue) const override;
    void writeProperty(const QString &name, const QVariant &value,
                       const QVariant &defaultValue) override;

    bool contains(const QString &name) const;
    /** The stored values: only those that differ from their defaults. */
    QVariantMap toMap() const;
    void setMap(const QVariantMap &values);
    void clear();

private:
    class Private;
    std::unique_ptr<Private> d;
};

} // namespace kvn
