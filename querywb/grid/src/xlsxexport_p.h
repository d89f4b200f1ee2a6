#pragma once

#include "gridfilewriter_p.h"

#include <memory>

namespace tavolo {

class GridData;
class XlsxExportPrivate;

// Office Open XML workbook through libxlsxwriter, in its constant-memory mode: rows are
// written out as they come. Rows beyond a sheet's 1,048,576 go on to further sheets.
class XlsxExport : public GridFileWriter
{
public:
    static constexpr int MaxSheetRows = 1048576;
    static constexpr int MaxColumns = 16384;
    static constexpr int MaxCellLength = 32767;

    XlsxExport(const GridData &grid, const QString &path, const QString &sheetName, ExportLog &log);
    ~XlsxExport() override;

    bool begin() override;
    void writeRow(int row) override;
    bool finish() override;
    int rowCount() const override;

private:
    bool startSheet(int sheet);

    std::unique_ptr<XlsxExportPrivate> d;
};

} // namespace tavolo
