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

bool XlsxExport::write(const GridData &grid, const QString &path, const QString &sheetName,
                       ExportLog &log, QString *error)
{
    log.setCutLength(MaxCellLength);
    auto fail = [&](const QString &message) {
        if (error)
            *error = message;
        log.note(message);
        return false;
    };

    const SheetPlan plan = planSheets(grid, MaxColumns, MaxSheetRows, log);
    const int columns = plan.columns;
    const int rows = plan.rows;
    const int sheets = plan.sheets;

    // libxlsxwriter writes beside the target under a temporary name, replacing the target
    // only once the workbook is complete.
    QTemporaryFile target(path + QStringLiteral(".XXXXXX"));
    if (!target.open())
        return fail(QCoreApplication::translate("GridExport", "Cannot write %1: %2")
                        .arg(path, target.errorString()));
    // A temporary file is private to its owner; the workbook gets the usual permissions, or
    // those of the file it replaces.
    target.setPermissions(QFile::exists(path) ? QFile::permissions(path)
                                              : QFile::ReadOwner | QFile::WriteOwner |
                                                    QFile::ReadGroup | QFile::ReadOther);
    target.close();
    const QByteArray fileName = QFile::encodeName(target.fileName());
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    // ZIP64 only where needed: Excel 2010 cannot open files that use it.
    options.use_zip64 = qint64(rows) * columns > 20'000'000 ? LXW_TRUE : LXW_FALSE;
    lxw_workbook *workbook = workbook_new_opt(fileName.constData(), &options);
    if (!workbook)
        return fail(QCoreApplication::translate("GridExport", "Cannot write %1").arg(path));

    lxw_format *bold = workbook_add_format(workbook);
    format_set_bold(bold);
    CellWriter cells(log);
    for (int s = 0; s < sheets; ++s) {
        const QString name = cellvalues::sheetName(sheetName, s);
        if (s == 0 && name != sheetName)
            log.note(
                QStringLiteral("the sheet name \"%1\" was changed to \"%2\"").arg(sheetName, name));
        lxw_worksheet *sheet = workbook_add_worksheet(workbook, name.toUtf8().constData());
        if (!sheet) {
            workbook_close(workbook);
            return fail(
                QCoreApplication::translate("GridExport", "Cannot add the sheet %1").arg(name));
        }
        for (int c = 0; c < columns; ++c) {
            const QByteArray text = cells.text(grid.headerText(c + 1), 0, c + 1);
            if (!text.isEmpty())
                cells.check(worksheet_write_string(sheet, 0, lxw_col_t(c), text.constData(), bold));
        }
        const int first = plan.firstRow(s);
        const int last = plan.lastRow(s);
        for (int r = first; r <= last; ++r) {
            const auto sheetRow = lxw_row_t(r - first + 1);
            for (int c = 0; c < columns; ++c) {
                if (grid.isNull(r, c + 1))
                    continue;
                const QString text = grid.cellText(r, c + 1);
                if (text.isEmpty())
                    continue;
                if (grid.isNumeric(c + 1)) {
                    if (const std::optional<double> value = cellvalues::number(text)) {
                        cells.check(
                            worksheet_write_number(sheet, sheetRow, lxw_col_t(c), *value, nullptr));
                        continue;
                    }
                }
                cells.check(worksheet_write_string(sheet, sheetRow, lxw_col_t(c),
                                                   cells.text(text, r, c + 1).constData(),
                                                   nullptr));
            }
        }
    }

    const lxw_error closed = workbook_close(workbook);
    if (cells.status() != LXW_NO_ERROR || closed != LXW_NO_ERROR) {
        const lxw_error status = closed != LXW_NO_ERROR ? closed : cells.status();
        return fail(QCoreApplication::translate("GridExport", "Cannot write %1: %2")
                        .arg(path, QString::fromUtf8(lxw_strerror(status))));
    }
    if (std::rename(fileName.constData(), QFile::encodeName(path).constData()) != 0)
        return fail(QCoreApplication::translate("GridExport", "Cannot write %1: %2")
                        .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    target.setAutoRemove(false);
    return true;
}

} // namespace tavolo
