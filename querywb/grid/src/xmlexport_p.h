#pragma once

#include "gridfilewriter_p.h"

#include <memory>

namespace tavolo {

class GridData;
class XmlExportPrivate;

// The grid as an XML document; see exportToXML() for the layout.
class XmlExport : public GridFileWriter
{
public:
    XmlExport(const GridData &grid, const QString &path, const QString &rootElement,
              const QString &collectionElement, ExportLog &log);
    ~XmlExport() override;

    bool begin() override;
    void writeRow(int row) override;
    bool finish() override;
    int rowCount() const override;

private:
    std::unique_ptr<XmlExportPrivate> d;
};

} // namespace tavolo
