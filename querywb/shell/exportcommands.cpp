// The Export menu: the result grid written as a spreadsheet, HTML, XML or separated text.
#include "frmmain.h"

namespace tavolo {

void FrmMain::ExportGrid(ExportFormat format)
{
    Q_UNUSED(format);
}

bool FrmMain::CheckExportable()
{
    return false;
}

bool FrmMain::CSVExport(const QString &path)
{
    Q_UNUSED(path);
    return false;
}

bool FrmMain::TABExport(const QString &path)
{
    Q_UNUSED(path);
    return false;
}

} // namespace tavolo
