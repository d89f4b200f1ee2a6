/*
 * Hands out a cImageBrowser for the one program id it knows, compared without regard to case, and
 * nothing otherwise.
 */
#include "imagebrowserfactory.h"

#include "cimagebrowser.h"

#include <QWidget>

namespace imagebrowser {

QObject *ImageBrowserFactory::create(const QString &progId, QWidget *parent)
{
    if (progId.compare(QLatin1String("KVNImageBrowser.cImageBrowser"), Qt::CaseInsensitive) == 0)
        return new cImageBrowser(parent);
    return nullptr;
}

} // namespace imagebrowser
