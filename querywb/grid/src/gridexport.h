#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace tavolo {

class GridData;
class GridExportPrivate;

/** Told the progress (0 to 100) every few hundred rows; returning false cancels the export. */
using ExportProgress = std::function<bool(int percent)>;

/**
 * The grid's own file exports: a spreadsheet, an HTML table and an XML document. Each returns
 * true on success; on failure @p error (when given) receives the reason.
 *
 * @p logFile receives one dated line per problem met: the file could not be written, cells
 * were cut or lost characters the format cannot hold, rows went on to further sheets,
 * columns beyond the format's limit were left out. It is created when missing; a log that
 * cannot be written never fails the export. The log names files and counts, never cell text.
 *
 * Files are replaced only once complete, an HTML table appended to an existing document
 * included: after a failure or a cancel, a previous file at the path is as it was and nothing
 * else is left. When @p progress is given, a cancel makes the call return false.
 */

/**
 * Writes the grid as a workbook. A name ending in ".xlsx" (any case) gives an Office Open
 * XML workbook; any other name an Excel 97-2003 (BIFF8) workbook.
 *
 * Row 1 of each sheet holds the column headers (bold); numeric columns' cells that read as
 * numbers are written as numbers, all other cells as text, NULL cells stay empty. Rows beyond
 * a sheet's capacity (65,536 rows in .xls, 1,048,576 in .xlsx, header row included) go on to
 * further sheets, each starting with the header row again, named @p sheetName, then
 * "@p sheetName (2)", "@p sheetName (3)" and so on. Sheet names are made valid (at most 31
 * characters, none of []:*?/\). Cells longer than 32,767 characters are cut; columns beyond
 * 256 (.xls) or 16,384 (.xlsx) are left out.
 */
bool exportToExcel(const GridData &grid, const QString &path, const QString &sheetName,
                   const QString &logFile, QString *error = nullptr,
                   const ExportProgress &progress = {});

/**
 * Writes the grid as an HTML5 document in UTF-8 whose title is the file name, holding one
 * table: a header row of @c th cells in @c thead, then one @c tr of @c td cells per data row
 * in @c tbody. Cells of numeric columns carry class "num" (right-aligned); NULL cells are
 * empty. With @p append set and a non-empty file at @p path, the table is added before that
 * document's closing body tag (or at its end when it has none); otherwise a new document is
 * written.
 */
bool exportToHTML(const GridData &grid, const QString &path, bool append, const QString &logFile,
                  QString *error = nullptr, const ExportProgress &progress = {});

/**
 * Writes the grid as an XML 1.0 document in UTF-8:
 *
 * @code
 * <?xml version="1.0" encoding="UTF-8"?>
 * <root_element>
 *   <collection_element>
 *     <id>1</id>
 *     <column name="unit price">2.50</column>
 *     <note null="true"/>
 *   </collection_element>
 *   ...
 * </root_element>
 * @endcode
 *
 * The document element is named @p rootElement; it holds one @p collectionElement per data
 * row, in order, and each of those one child per column, in column order. A child is named
 * after its column header when the header is a valid element name (an XML name without
 * colons, not starting with "xml"); otherwise it is a @c column element whose @c name
 * attribute holds the header. A NULL cell is an empty element with null="true"; an empty
 * text is an empty element without it. Characters XML 1.0 cannot hold (control characters
 * other than tab, line feed and carriage return) are left out. Fails when either element
 * name is not valid. @p flags is reserved: pass 0 (other values are ignored).
 */
bool exportToXML(const GridData &grid, const QString &path, const QString &rootElement,
                 const QString &collectionElement, int flags, const QString &logFile,
                 QString *error = nullptr, const ExportProgress &progress = {});

/**
 * One of the exports above written a slice at a time, for a window that stays live meanwhile
 * and lets the user cancel: call writeSlice() until it returns something other than More.
 * The grid must not change while the export runs.
 */
class GridExport
{
public:
    enum class Step {
        More,      ///< the slice is over; call writeSlice() again
        Done,      ///< the file is complete and in place
        Cancelled, ///< cancel() was called; nothing was written at the path
        Failed,    ///< writing failed; errorString() says why
    };

    /** The export of exportToExcel(), exportToHTML() or exportToXML() with the same
     *  arguments. */
    static std::unique_ptr<GridExport> excel(const GridData &grid, const QString &path,
                                             const QString &sheetName, const QString &logFile);
    static std::unique_ptr<GridExport> html(const GridData &grid, const QString &path, bool append,
                                            const QString &logFile);
    static std::unique_ptr<GridExport> xml(const GridData &grid, const QString &path,
                                           const QString &rootElement,
                                           const QString &collectionElement,
                                           const QString &logFile);
    ~GridExport();

    /** Writes for about @p sliceMs milliseconds; the last slice also completes the file. */
    Step writeSlice(int sliceMs = 16);
    /** Writes to the end, telling @p progress as it goes. */
    Step writeAll(const ExportProgress &progress = {});
    /** Drops what was written; a later writeSlice() returns Cancelled. */
    void cancel();

    Step step() const;
    /** Progress from 0 to 100; 100 only once the file is complete. */
    int percent() const;
    QString errorString() const;

private:
    explicit GridExport(std::unique_ptr<GridExportPrivate> dd);
    std::unique_ptr<GridExportPrivate> d;
};

} // namespace tavolo
