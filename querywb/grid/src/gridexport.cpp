#include "gridexport.h"

#include "exportlog_p.h"
#include "htmlexport_p.h"
#include "xlswriter_p.h"
#include "xlsxexport_p.h"
#include "xmlexport_p.h"

namespace tavolo {

bool exportToExcel(const GridData &grid, const QString &path, const QString &sheetName,
                   const QString &logFile, QString *error)
{
    ExportLog log(QStringLiteral("ExportToExcel"), path, logFile);
    const bool ok = path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive)
                        ? XlsxExport::write(grid, path, sheetName, log, error)
                        : XlsWriter::write(grid, path, sheetName, log, error);
    log.write();
    return ok;
}

bool exportToHTML(const GridData &grid, const QString &path, bool append, const QString &logFile,
                  QString *error)
{
    ExportLog log(QStringLiteral("ExportToHTML"), path, logFile);
    const bool ok = HtmlExport::write(grid, path, append, log, error);
    log.write();
    return ok;
}

bool exportToXML(const GridData &grid, const QString &path, const QString &rootElement,
                 const QString &collectionElement, int flags, const QString &logFile,
                 QString *error)
{
    Q_UNUSED(flags) // reserved
    ExportLog log(QStringLiteral("ExportToXML"), path, logFile);
    const bool ok = XmlExport::write(grid, path, rootElement, collectionElement, log, error);
    log.write();
    return ok;
}

} // namespace tavolo
