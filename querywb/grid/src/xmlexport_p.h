#pragma once

#include <QString>

namespace tavolo {

class ExportLog;
class GridData;

// The grid as an XML document; see exportToXML() for the layout.
class XmlExport
{
public:
    static bool write(const GridData &grid, const QString &path, const QString &rootElement,
                      const QString &collectionElement, ExportLog &log, QString *error);
};

} // namespace tavolo
