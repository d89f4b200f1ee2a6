#include "xlsxexport_p.h"

#include "cellvalues_p.h"
#include "exportlog_p.h"
#include "griddata.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

namespace tavolo {

namespace {

class CellWriter
{
public:
    explicit CellWriter(ExportLog &log) : m_log(log) {}

    // libxlsxwriter escapes markup but passes control characters through into the XML,
    // which no reader accepts; they are dropped here.
    QByteArray text(const QString &text, int row, int col)
    {
        bool changed = false;
        QString result = cellvalues::xmlSafe(text, &changed);
        if (changed)
            m_log.cellChanged(ExportLog::CellChange::CharactersDropped, row, col);
        result = cellvalues::cut(result, XlsxExport::MaxCellLength, &changed);
        if (changed)
            m_log.cellChanged(ExportLog::CellChange::Cut, row, col);
        return result.toUtf8();
    }

    void check(lxw_error status)
    {
        if (status != LXW_NO_ERROR && m_status == LXW_NO_ERROR)
            m_status = status;
    }
    lxw_error status() const { return m_status; }

private:
    ExportLog &m_log;
    lxw_error m_status = LXW_NO_ERROR;
};

} // namespace

class XlsxExportPrivate
{
public:
    XlsxExportPrivate(const GridData &data, const QString &file, const QString &name,
                      ExportLog &log)
        : grid(data), path(file), sheetName(name), target(file + QStringLiteral(".XXXXXX")),
          cells(log)
    {
    }

    ~XlsxExportPrivate()
    {
        // An export given up half-way: libxlsxwriter only lets go of a workbook by writing it,
        // and the temporary file then goes.
        if (workbook)
            workbook_close(workbook);
    }

    const GridData &grid;
    const QString path;
    const QString sheetName;
    SheetPlan plan;
    QTemporaryFile target;
    QByteArray fileName;
    lxw_workbook *workbook = nullptr;
    lxw_format *bold = nullptr;
    lxw_worksheet *sheet = nullptr;
    int sheetIndex = -1;
    CellWriter cells;
};

XlsxExport::XlsxExport(const GridData &grid, const QString &path, const QString &sheetName,
                       ExportLog &log)
    : GridFileWriter(log), d(std::make_unique<XlsxExportPrivate>(grid, path, sheetName, log))
{
}

XlsxExport::~XlsxExport() = default;

int XlsxExport::rowCount() const
{
    return std::max(0, d->grid.dataRowCount());
}

bool XlsxExport::begin()
{
    m_log.setCutLength(MaxCellLength);
    d->plan = planSheets(d->grid, MaxColumns, MaxSheetRows, m_log);

    // libxlsxwriter writes beside the target under a temporary name, replacing the target
    // only once the workbook is complete.
    if (!d->target.open())
        return fail(QCoreApplication::translate("GridExport", "Cannot write %1: %2")
                        .arg(d->path, d->target.errorString()));
    // A temporary file is private to its owner; the workbook gets the usual permissions, or
    // those of the file it replaces.
    d->target.setPermissions(QFile::exists(d->path) ? QFile::permissions(d->path)
                                                    : QFile::ReadOwner | QFile::WriteOwner |
                                                          QFile::ReadGroup | QFile::ReadOther);
    d->target.close();
    d->fileName = QFile::encodeName(d->target.fileName());
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    // ZIP64 only where needed: Excel 2010 cannot open files that use it.
    options.use_zip64 = qint64(d->plan.rows) * d->plan.columns > 20'000'000 ? LXW_TRUE : LXW_FALSE;
    d->workbook = workbook_new_opt(d->fileName.constData(), &options);
    if (!d->workbook)
        return fail(QCoreApplication::translate("GridExport", "Cannot write %1").arg(d->path));

    d->bold = workbook_add_format(d->workbook);
    format_set_bold(d->bold);
    return startSheet(0);
}

bool XlsxExport::startSheet(int s)
{
    const QString name = cellvalues::sheetName(d->sheetName, s);
    if (s == 0 && name != d->sheetName)
        m_log.note(
            QStringLiteral("the sheet name \"%1\" was changed to \"%2\"").arg(d->sheetName, name));
    d->sheetIndex = s;
    d->sheet = workbook_add_worksheet(d->workbook, name.toUtf8().constData());
    if (!d->sheet)
        return fail(QCoreApplication::translate("GridExport", "Cannot add the sheet %1").arg(name));
    for (int c = 0; c < d->plan.columns; ++c) {
        const QByteArray text = d->cells.text(d->grid.headerText(c + 1), 0, c + 1);
        if (!text.isEmpty())
            d->cells.check(
                worksheet_write_string(d->sheet, 0, lxw_col_t(c), text.constData(), d->bold));
    }
    return true;
}

void XlsxExport::writeRow(int r)
{
    while (d->sheet && r > d->plan.lastRow(d->sheetIndex) && d->sheetIndex + 1 < d->plan.sheets)
        startSheet(d->sheetIndex + 1);
    // A sheet that could not be added was noted; its rows have nowhere to go.
    if (!d->sheet)
        return;
    const auto sheetRow = lxw_row_t(r - d->plan.firstRow(d->sheetIndex) + 1);
    for (int c = 0; c < d->plan.columns; ++c) {
        if (d->grid.isNull(r, c + 1))
            continue;
        const QString text = d->grid.cellText(r, c + 1);
        if (text.isEmpty())
            continue;
        if (d->grid.isNumeric(c + 1)) {
            if (const std::optional<double> value = cellvalues::number(text)) {
                d->cells.check(
                    worksheet_write_number(d->sheet, sheetRow, lxw_col_t(c), *value, nullptr));
                continue;
            }
        }
        d->cells.check(worksheet_write_string(d->sheet, sheetRow, lxw_col_t(c),
                                              d->cells.text(text, r, c + 1).constData(), nullptr));
    }
}

bool XlsxExport::finish()
{
    while (d->sheet && d->sheetIndex + 1 < d->plan.sheets)
        startSheet(d->sheetIndex + 1);
    const bool sheetsAdded = d->sheet != nullptr;
    const lxw_error closed = workbook_close(d->workbook);
    d->workbook = nullptr;
    if (!sheetsAdded)
        return false; // the sheet that could not be added was the failure
    if (d->cells.status() != LXW_NO_ERROR || closed != LXW_NO_ERROR) {
        const lxw_error status = closed != LXW_NO_ERROR ? closed : d->cells.status();
        return fail(QCoreApplication::translate("GridExport", "Cannot write %1: %2")
                        .arg(d->path, QString::fromUtf8(lxw_strerror(status))));
    }
    if (std::rename(d->fileName.constData(), QFile::encodeName(d->path).constData()) != 0)
        return fail(QCoreApplication::translate("GridExport", "Cannot write %1: %2")
                        .arg(d->path, QString::fromLocal8Bit(std::strerror(errno))));
    d->target.setAutoRemove(false);
    return true;
}

} // namespace tavolo
