// The grid's file exports.
#include "grid.h"

#include "gridexport.h"

namespace tavolo {

// Clears the previous reason first, so m_exportError holds only this call's failure and stays
// empty on success.
bool Grid::ExportToExcel(const QString &fileName, const QString &sheetName, const QString &logFile)
{
    m_exportError.clear();
    return exportToExcel(contents(), fileName, sheetName, logFile, &m_exportError);
}

// Same pattern: the last error is cleared, then filled only if the export fails.
bool Grid::ExportToHTML(const QString &fileName, bool append, const QString &logFile)
{
    m_exportError.clear();
    return exportToHTML(contents(), fileName, append, logFile, &m_exportError);
}

// flags goes through unchanged; the export ignores it.
bool Grid::ExportToXML(const QString &fileName, const QString &rootElement,
                       const QString &collectionElement, int flags, const QString &logFile)
{
    m_exportError.clear();
    return exportToXML(contents(), fileName, rootElement, collectionElement, flags, logFile,
                       &m_exportError);
}

} // namespace tavolo
