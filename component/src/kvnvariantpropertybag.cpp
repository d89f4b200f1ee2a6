/*
 * Keeps a control's saved properties in a QVariantMap behind a private pointer. Only values that
 * differ from their defaults are stored, and stored values are converted to the default's type on
 * reading.
 */
#include "kvnvariantpropertybag.h"

namespace kvn {

class VariantPropertyBag::Private
{
public:
    QVariantMap m_values;
};

VariantPropertyBag::VariantPropertyBag() : d(std::make_unique<Private>()) {}

VariantPropertyBag::VariantPropertyBag(const QVariantMap &values) : d(std::make_unique<Private>())
{
    d->m_values = values;
}

// The other bag's map is copied into a fresh Private, so the two bags change independently.
VariantPropertyBag::VariantPropertyBag(const VariantPropertyBag &other)
    : PropertyBag(other), d(std::make_unique<Private>(*other.d))
{
}

VariantPropertyBag &VariantPropertyBag::operator=(const VariantPropertyBag &other)
{
    *d = *other.d;
    return *this;
}

VariantPropertyBag::~VariantPropertyBag() = default;

QVariant VariantPropertyBag::readProperty(const QString &name, const QVariant &defaultValue) const
{
    const auto it = d->m_values.constFind(name);
    if (it == d->m_values.constEnd())
        return defaultValue;
    QVariant value = it.value();
    // Maps read back from text files hold strings; give callers the type they asked for.
    if (defaultValue.isValid() && value.metaType() != defaultValue.metaType()) {
        QVariant converted = value;
        if (converted.convert(defaultValue.metaType()))
            return converted;
    }
    return value;
}

void VariantPropertyBag::writeProperty(const QString &name, const QVariant &value,
                                       const QVariant &defaultValue)
{
    // QVariant equality decides here: an empty QString value against a null QString default
    // compares equal, so nothing is kept.
    if (value == defaultValue)
        d->m_values.remove(name);
    else
        d->m_values.insert(name, value);
}

bool VariantPropertyBag::contains(const QString &name) const
{
    return d->m_values.contains(name);
}

QVariantMap VariantPropertyBag::toMap() const
{
    return d->m_values;
}

void VariantPropertyBag::setMap(const QVariantMap &values)
{
    d->m_values = values;
}

void VariantPropertyBag::clear()
{
    d->m_values.clear();
}

} // namespace kvn
