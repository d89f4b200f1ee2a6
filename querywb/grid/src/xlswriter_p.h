#pragma once

#include "gridfilewriter_p.h"

#include <memory>

namespace tavolo {

class GridData;
class XlsWriterPrivate;

// Excel 97-2003 workbook (BIFF8 in a compound file). A sheet holds 65,536 rows, so the data
// goes on over as many sheets as it needs, each starting with the header row.
class XlsWriter : public GridFileWriter
{
public:
    static constexpr int MaxSheetRows = 65536;
    static constexpr int MaxColumns = 256;
    static constexpr int MaxCellLength = 32767;

    XlsWriter(const GridData &grid, const QString &path, const QString &sheetName, ExportLog &log);
    ~XlsWriter() override;

    bool begin() override;
    void writeRow(int row) override;
    bool finish() override;
    int rowCount() const override;

private:
    void startSheet(int sheet);
    void endSheet();

    std::unique_ptr<XlsWriterPrivate> d;
};

} // namespace tavolo
