#pragma once

#include <QString>

#include <vector>

namespace tavolo {

class GridModel;

/** The layouts the selected cells of a result grid can be copied in. */
enum class CopyFormat {
    Tsv,            ///< tab-separated values, no header line
    TsvWithHeaders, ///< the same below a line of the column names
    Csv,            ///< comma-separated values below a header line, quoted as spreadsheets do
    Markdown,       ///< a Markdown (pipe) table, numeric columns aligned right
    Insert,         ///< one INSERT statement per row
};

/** What a copy writes besides the cells. */
struct CopyOptions
{
    /** NULL cells as empty fields rather than the text NULL (INSERT statements always write
     *  NULL). */
    bool nullsEmpty = false;
    /** The table the INSERT statements go to, quoted already. */
    QString insertTable;
    /** The data source's identifier quote, for the column names of INSERT statements. */
    QString identifierQuote;
};

/**
 * The text of the cells of @p grid at @p rows and @p cols (model rows and columns, from 1, in
 * the order given) laid out as @p format, each line ended by a line feed. In the separated
 * formats a value holding the separator, a double quote or a line break is put in double quotes
 * with its own quotes doubled, which is how spreadsheets read pasted text.
 */
QString copyCellsText(const GridModel &grid, const std::vector<int> &rows,
                      const std::vector<int> &cols, CopyFormat format,
                      const CopyOptions &options = {});

} // namespace tavolo
