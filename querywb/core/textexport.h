#pragma once

#include <QString>

#include <memory>

namespace tavolo {

class GridModel;
class RowFormat;
class TextExportPrivate;

/**
 * Writes a result grid as text in UTF-8, laid out by a RowFormat: separated text (see
 * SeparatedFormat), JSON or SQL statements. The format sees data rows 1 to DataRowCnt.
 *
 * The text goes to a temporary file beside @p path that replaces it only once complete: after
 * a cancel or an error a previous file at @p path is left as it was and nothing else remains.
 * Rows are read from the grid as they are written, so memory stays flat whatever the size;
 * the grid must not change shape while the export runs.
 */
class TextExport
{
public:
    enum class Step {
        More,      ///< the slice is over; call writeSlice() again
        Done,      ///< the file is complete and in place
        Cancelled, ///< cancel() was called; nothing was written at the path
        Failed,    ///< writing failed; errorNumber() and errorString() say why
    };

    /** Writes @p grid to @p path as @p format lays it out. With @p byteOrderMark the file
     *  starts with the UTF-8 byte order mark. */
    TextExport(const GridModel &grid, const QString &path, std::unique_ptr<RowFormat> format,
               bool byteOrderMark = false);
    /** Separated text: @p separator is an ASCII character (";" or tab); NULL cells are written
     *  as the grid shows them. */
    TextExport(const GridModel &grid, const QString &path, char separator,
               bool byteOrderMark = false);
    ~TextExport();

    /** Writes for about @p sliceMs milliseconds (at least a few rows). */
    Step writeSlice(int sliceMs = 16);
    /** Writes to the end without pausing. */
    Step writeAll();
    /** Drops what was written; a later writeSlice() returns Cancelled. */
    void cancel();

    Step step() const;
    /** Data rows written so far, and how many there are in all. */
    int rowsWritten() const;
    int rowCount() const;
    /** Progress from 0 to 100. */
    int percent() const;
    /** The file error (a QFileDevice::FileError value) when writing failed; 0 otherwise. */
    int errorNumber() const;
    QString errorString() const;

private:
    std::unique_ptr<TextExportPrivate> d;
    Q_DISABLE_COPY(TextExport)
};

} // namespace tavolo
