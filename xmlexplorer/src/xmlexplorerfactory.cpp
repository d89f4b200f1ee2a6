/*
 * Creates the explorer object for one progId, matched without regard to case; any other progId
 * gets nullptr.
 */
#include "xmlexplorerfactory.h"

#include "cxmlexplorer.h"

#include <QWidget>

namespace xmlexplorer {

QObject *XmlExplorerFactory::create(const QString &progId, QWidget *parent)
{
    if (progId.compare(QLatin1String("KvnXmlExplorer.cXmlExplorer"), Qt::CaseInsensitive) == 0)
        return new cXmlExplorer(parent);
    return nullptr;
}

} // namespace xmlexplorer
