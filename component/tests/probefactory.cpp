/*
 * Makes the two probe classes by exact identifier.
 */
#include "probefactory.h"

#include "probecontrol.h"
#include "probeobject.h"

namespace probe {

QObject *ProbeFactory::create(const QString &progId, QWidget *parent)
{
    // The comparison is case-sensitive; the registry passes the metadata's spelling, so callers
    // using other cases still get a match here.
    if (progId == QLatin1String("HalveraTest.cProbe"))
        return new ProbeObject(parent);
    if (progId == QLatin1String("HalveraTest.ucProbe"))
        return new ProbeControl(parent);
    return nullptr;
}

} // namespace probe
