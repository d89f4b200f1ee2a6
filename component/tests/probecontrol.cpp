/*
 * Gives the test control its Caption and Value, and saves or restores both through a property bag,
 * each against its default.
 */
#include "probecontrol.h"

#include "kvnpropertybag.h"

namespace probe {

namespace {
const QString defaultCaption = QStringLiteral("ucProbe");
}

ProbeControl::ProbeControl(QWidget *parent) : QWidget(parent), m_caption(defaultCaption)
{
    setObjectName(QStringLiteral("ucProbe"));
}

ProbeControl::~ProbeControl() = default;

void ProbeControl::readProperties(const kvn::PropertyBag &bag)
{
    // A missing name gives the default, so reading an empty bag resets Caption to "ucProbe" and
    // Value to 0.
    m_caption = bag.readProperty(QStringLiteral("Caption"), defaultCaption).toString();
    m_value = bag.readProperty(QStringLiteral("Value"), 0).toInt();
}

void ProbeControl::writeProperties(kvn::PropertyBag &bag) const
{
    bag.writeProperty(QStringLiteral("Caption"), m_caption, defaultCaption);
    bag.writeProperty(QStringLiteral("Value"), m_value, 0);
}

} // namespace probe
