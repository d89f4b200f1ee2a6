#pragma once

#include <QString>

namespace tavolo {

class ExportLog;
class GridData;

// Office Open XML workbook through libxlsxwriter, in its constant-memory mode: rows are
// written out as they come. Rows beyond a sheet's 1,048,576 go on to further sheets.
class XlsxExport
{
public:
    static constexpr int MaxSheetRows = 1048576;
    static constexpr int MaxColumns = 16384;
    static constexpr int MaxCellLength = 32767;

    static bool write(const GridData &grid, const QString &path, const QString &sheetName,
                      ExportLog &log, QString *error);
};

} // namespace tavolo
