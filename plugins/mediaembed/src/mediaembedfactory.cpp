/*
 * Creates a cMediaEmbed when the id is plugin.cMediaEmbed in any letter case; any other id gets
 * null.
 */
#include "mediaembedfactory.h"

#include "cmediaembed.h"

#include <QWidget>

namespace mediaembed {

QObject *MediaEmbedFactory::create(const QString &progId, QWidget *parent)
{
    if (progId.compare(QLatin1String("plugin.cMediaEmbed"), Qt::CaseInsensitive) == 0)
        return new cMediaEmbed(parent);
    return nullptr;
}

} // namespace mediaembed
