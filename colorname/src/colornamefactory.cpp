/*
 * Creates kvnColorName for its one program id, matched without regard to case; any other id gives
 * nullptr.
 */
#include "colornamefactory.h"

#include "kvncolorname.h"

namespace colorname {

QObject *ColorNameFactory::create(const QString &progId, QWidget *parent)
{
    if (progId.compare(QLatin1String("kvncolname.kvnColorName"), Qt::CaseInsensitive) == 0)
        return new kvnColorName(parent);
    return nullptr;
}

} // namespace colorname
