#pragma once

#include "gridfilewriter_p.h"

#include <memory>

namespace tavolo {

class GridData;
class HtmlExportPrivate;

// The grid as an HTML5 table; see exportToHTML() for the layout.
class HtmlExport : public GridFileWriter
{
public:
    HtmlExport(const GridData &grid, const QString &path, bool append, ExportLog &log);
    ~HtmlExport() override;

    bool begin() override;
    void writeRow(int row) override;
    bool finish() override;
    int rowCount() const override;

private:
    std::unique_ptr<HtmlExportPrivate> d;
};

} // namespace tavolo
