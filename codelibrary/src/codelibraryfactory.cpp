/*
 * Creates a cCodeLibrary, as a child of parent, for KvnCodeLibrary.cCodeLibrary matched without
 * regard to case; any other name gives nullptr.
 */
#include "codelibraryfactory.h"

#include "ccodelibrary.h"

#include <QWidget>

namespace codelibrary {

QObject *CodeLibraryFactory::create(const QString &progId, QWidget *parent)
{
    if (progId.compare(QLatin1String("KvnCodeLibrary.cCodeLibrary"), Qt::CaseInsensitive) == 0)
        return new cCodeLibrary(parent);
    return nullptr;
}

} // namespace codelibrary
