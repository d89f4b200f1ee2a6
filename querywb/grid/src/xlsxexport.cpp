#include "xlsxexport_p.h"

#include "cellvalues_p.h"
#include "exportlog_p.h"
#include "griddata.h"
#include "kvnsafefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavolo {

namespace {

// libxlsxwriter writes the workbook by name, so it is made under a name beside the target that
// marks it as an export's: ".<name>.kvnxlsx-<random>". Its export holds a lock on it from its
// creation until it takes the target's name or goes; a process killed half-way leaves it
// unlocked, and the next workbook export into the folder removes it.
const QLatin1String TemporaryMark(".kvnxlsx-");

QString cannotWrite(const QString &path, const QString &reason)
{
    return QCoreApplication::translate("GridExport", "Cannot write %1: %2").arg(path, reason);
}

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
        : grid(data), path(QFileInfo(file).absoluteFilePath()), sheetName(name), cells(log)
    {
    }

    ~XlsxExportPrivate()
    {
        // An export given up half-way: libxlsxwriter only lets go of a workbook by writing it,
        // and the temporary file then goes.
        if (workbook)
            workbook_close(workbook);
        discardTemporary();
    }

    // Makes the locked temporary file the workbook is written to; errno tells a failure.
    bool createTemporary(mode_t mode)
    {
        const QString folder = QFileInfo(path).absolutePath();
        const QString prefix = folder + QLatin1Char('/') + QLatin1Char('.') +
                               QFileInfo(path).fileName() + TemporaryMark;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QByteArray name = QFile::encodeName(
                prefix + QString::number(QRandomGenerator::global()->generate64(), 36));
            lockFd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            if (lockFd < 0 && errno == EEXIST)
                continue;
            if (lockFd < 0)
                return false;
            fileName = name;
            if (::flock(lockFd, LOCK_EX) != 0 || ::fchmod(lockFd, mode) != 0) {
                const int err = errno;
                discardTemporary();
                errno = err;
                return false;
            }
            return true;
        }
        return false;
    }

    void discardTemporary()
    {
        if (!fileName.isEmpty())
            ::unlink(fileName.constData());
        fileName.clear();
        if (lockFd >= 0)
            ::close(lockFd);
        lockFd = -1;
    }

    const GridData &grid;
    const QString path;
    const QString sheetName;
    SheetPlan plan;
    QByteArray fileName; // the temporary file, while there is one
    int lockFd = -1;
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

    static_cast<void>(
        kvn::removeAbandonedFiles(QFileInfo(d->path).absolutePath(),
                                  QStringLiteral(".*") + TemporaryMark + QLatin1Char('*')));
    // The workbook gets the permissions of the file it replaces, or the usual ones.
    struct stat existing = {};
    const mode_t mode = ::stat(QFile::encodeName(d->path).constData(), &existing) == 0
                            ? mode_t(existing.st_mode & 07777)
                            : mode_t(0644);
    if (!d->createTemporary(mode))
        return fail(cannotWrite(d->path, qt_error_string(errno)));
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
    // libxlsxwriter names only its own failure ("Zip generic error ZIP_ERRNO ..."); the system's
    // reason, when a file operation failed, is still in errno.
    errno = 0;
    const lxw_error closed = workbook_close(d->workbook);
    const int closeErrno = errno;
    d->workbook = nullptr;
    if (!sheetsAdded)
        return false; // the sheet that could not be added was the failure
    if (d->cells.status() != LXW_NO_ERROR || closed != LXW_NO_ERROR) {
        const lxw_error status = closed != LXW_NO_ERROR ? closed : d->cells.status();
        const bool fileFailed =
            closeErrno != 0 &&
            (closed == LXW_ERROR_CREATING_XLSX_FILE || closed == LXW_ERROR_CREATING_TMPFILE ||
             closed == LXW_ERROR_READING_TMPFILE || closed == LXW_ERROR_ZIP_FILE_OPERATION ||
             closed == LXW_ERROR_ZIP_FILE_ADD || closed == LXW_ERROR_ZIP_CLOSE);
        return fail(cannotWrite(d->path, fileFailed ? qt_error_string(closeErrno)
                                                    : QString::fromUtf8(lxw_strerror(status))));
    }
    // On the disk before it takes the target's name, so that a crash cannot leave a short file.
    if (::fsync(d->lockFd) != 0 ||
        ::rename(d->fileName.constData(), QFile::encodeName(d->path).constData()) != 0)
        return fail(cannotWrite(d->path, qt_error_string(errno)));
    d->fileName.clear();
    d->discardTemporary();
    return true;
}

} // namespace tavolo
