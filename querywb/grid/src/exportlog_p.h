#pragma once

#include <algorithm>

#include <QString>
#include <QStringList>

#include <cstdint>

namespace tavolo {

class GridData;

// What went wrong or changed while writing one file. Cell changes are counted rather than
// listed one by one: a million cut cells must not become a million log lines.
class ExportLog
{
public:
    enum class CellChange {
        Cut,               // longer than the format allows
        CharactersDropped, // characters the format cannot hold
    };

    ExportLog(const QString &operation, const QString &path, const QString &logFile);

    void note(const QString &message);
    // Rows and columns as the grid counts them, from 1.
    void cellChanged(CellChange change, int row, int col);
    void setCutLength(int length) { m_cutLength = length; }

    // Appends one dated line per problem to the log file. A log that cannot be written
    // never fails the export, so nothing is returned.
    void write() const;

private:
    struct Count
    {
        std::int64_t cells = 0;
        int firstRow = 0;
        int firstCol = 0;
    };

    QString m_operation;
    QString m_path;
    QString m_logFile;
    QStringList m_notes;
    Count m_cut;
    Count m_dropped;
    int m_cutLength = 0;
};

/** How a grid's rows and columns go onto a spreadsheet's sheets, with what does not fit noted. */
struct SheetPlan
{
    int columns = 0;
    int rows = 0;
    int dataRowsPerSheet = 0; // the header row is repeated on every sheet
    int sheets = 1;

    /** The first and last data row of sheet @p s (from 0). */
    int firstRow(int s) const { return s * dataRowsPerSheet + 1; }
    int lastRow(int s) const { return std::min(rows, firstRow(s) + dataRowsPerSheet - 1); }
};

SheetPlan planSheets(const GridData &grid, int maxColumns, int maxSheetRows, ExportLog &log);

} // namespace tavolo
