#include "unzipfactory.h"

#include "cunzip.h"

namespace kvnunzip {

QObject *UnzipFactory::create(const QString &progId, QWidget *parent)
{
    // cUnzip is no control, so it takes no parent window; the host owns it.
    Q_UNUSED(parent)
    if (progId.compare(QLatin1String("kvnUnzip.cUnzip"), Qt::CaseInsensitive) == 0)
        return new cUnzip;
    return nullptr;
}

} // namespace kvnunzip
