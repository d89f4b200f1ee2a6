/*
 * Creates the cMediaObject component when asked for its program id, ignoring letter case; any
 * other id gives null.
 */
#include "mediaobjectfactory.h"

#include "cmediaobject.h"

#include <QWidget>

namespace mediaobject {

QObject *MediaObjectFactory::create(const QString &progId, QWidget *parent)
{
    if (progId.compare(QLatin1String("plugin.cMediaObject"), Qt::CaseInsensitive) == 0)
        return new cMediaObject(parent);
    return nullptr;
}

} // namespace mediaobject
