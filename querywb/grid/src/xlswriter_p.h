#pragma once

#include <QString>

namespace tavolo {

class ExportLog;
class GridData;

// Excel 97-2003 workbook (BIFF8 in a compound file). A sheet holds 65,536 rows, so the data
// goes on over as many sheets as it needs, each starting with the header row.
class XlsWriter
{
public:
    static constexpr int MaxSheetRows = 65536;
    static constexpr int MaxColumns = 256;
    static constexpr int MaxCellLength = 32767;

    static bool write(const GridData &grid, const QString &path, const QString &sheetName,
                      ExportLog &log, QString *error);
};

} // namespace tavolo
