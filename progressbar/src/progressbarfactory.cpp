/*
 * Creates a ucProgressBar parented to the given widget when asked for exactly
 * kvnprgbar.ucProgressBar, and returns null for any other ID.
 */
#include "progressbarfactory.h"

#include "ucprogressbar.h"

namespace kvnpgb {

QObject *ProgressBarFactory::create(const QString &progId, QWidget *parent)
{
    if (progId == QLatin1String("kvnprgbar.ucProgressBar"))
        return new ucProgressBar(parent);
    return nullptr;
}

} // namespace kvnpgb
