#pragma once

#include <QString>

namespace tavolo {

class ExportLog;
class GridData;

// The grid as an HTML5 table; see exportToHTML() for the layout.
class HtmlExport
{
public:
    static bool write(const GridData &grid, const QString &path, bool append, ExportLog &log,
                      QString *error);
};

} // namespace tavolo
