/*
 * Writes the grid as an Excel 97-2003 workbook: a BIFF8 Workbook stream inside a compound file.
 * The worksheets are written first, row by row, to a temporary file through SheetWriter, which
 * adds each text cell to SharedStrings and logs cut texts. A row past a sheet's planned last row
 * starts a new sheet with its own header row. finish() then builds the workbook globals and
 * measures the string table with a null writer to learn where the sheets will land. It patches
 * each BOUNDSHEET with its sheet's offset and streams the globals, the table, an EOF and the
 * temporary file into the target through CompoundFileWriter and a kvn::SafeFile.
 */
#include "xlswriter_p.h"

#include "bytewriter_p.h"
#include "cellvalues_p.h"
#include "cfbwriter_p.h"
#include "exportlog_p.h"
#include "griddata.h"
#include "sharedstrings_p.h"

#include "kvnsafefile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QTemporaryFile>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace tavolo {

namespace {

namespace Record {
constexpr std::uint16_t Bof = 0x0809;
constexpr std::uint16_t Eof = 0x000A;
constexpr std::uint16_t CodePage = 0x0042;
constexpr std::uint16_t Window1 = 0x003D;
constexpr std::uint16_t DateMode = 0x0022;
constexpr std::uint16_t Font = 0x0031;
constexpr std::uint16_t Xf = 0x00E0;
constexpr std::uint16_t Style = 0x0293;
constexpr std::uint16_t BoundSheet = 0x0085;
constexpr std::uint16_t Dimensions = 0x0200;
constexpr std::uint16_t Window2 = 0x023E;
constexpr std::uint16_t LabelSst = 0x00FD;
constexpr std::uint16_t Number = 0x0203;
constexpr std::uint16_t Rk = 0x027E;
constexpr std::uint16_t Blank = 0x0201;
} // namespace Record

constexpr std::uint16_t BofWorkbookGlobals = 0x0005;
constexpr std::uint16_t BofWorksheet = 0x0010;
// Indexes into the XF table written by writeGlobals(): 15 style XFs come first.
constexpr std::uint16_t CellXf = 15;
// The same as the cell XF, but with the bold font 5.
constexpr std::uint16_t HeaderXf = 16;

// Every BIFF record starts with its type and the byte count of the data that follows these 4
// bytes.
void header(ByteWriter &out, std::uint16_t type, std::uint16_t size)
{
    out.u16(type);
    out.u16(size);
}

void bof(ByteWriter &out, std::uint16_t kind)
{
    // BOF data is 16 bytes; kind tells the workbook globals from a worksheet.
    header(out, Record::Bof, 16);
    out.u16(0x0600); // BIFF8
    out.u16(kind);
    out.u16(0x0DBB); // build
    out.u16(0x07CC); // year
    out.u32(0x00000041);
    out.u32(0x00000006);
}

void eof(ByteWriter &out)
{
    header(out, Record::Eof, 0);
}

// A short Unicode string as BOUNDSHEET and FONT take it: length byte, flags, characters.
void shortString(ByteWriter &out, const QString &text)
{
    // One width flag covers the whole string: a single character above 0xFF stores every character
    // as 2 bytes.
    const bool wide =
        std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() > 0xFF; });
    out.u8(std::uint8_t(text.size()));
    out.u8(wide ? 1 : 0);
    for (const QChar c : text) {
        if (wide)
            out.u16(c.unicode());
        else
            out.u8(std::uint8_t(c.unicode()));
    }
}

std::uint16_t shortStringSize(const QString &text)
{
    const bool wide =
        std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() > 0xFF; });
    // Matches what shortString() writes: 2 header bytes plus 1 or 2 per character, so "Arial"
    // gives 7.
    return std::uint16_t(2 + (wide ? 2 : 1) * text.size());
}

void font(ByteWriter &out, bool bold)
{
    const QString name = QStringLiteral("Arial");
    // 14 fixed bytes come before the name, 21 in all for "Arial".
    header(out, Record::Font, std::uint16_t(14 + shortStringSize(name)));
    out.u16(200);    // 10 points, in twips
    out.u16(0);      // no italic, strike-out, outline
    out.u16(0x7FFF); // the window text colour
    out.u16(bold ? 700 : 400);
    out.u16(0); // no super- or subscript
    out.u8(0);  // no underline
    out.u8(0);  // family
    out.u8(0);  // character set
    out.u8(0);
    shortString(out, name);
}

void xf(ByteWriter &out, std::uint16_t fontIndex, bool style, std::uint8_t usedAttributes)
{
    header(out, Record::Xf, 20);
    out.u16(fontIndex);
    out.u16(0);                       // "General" number format
    out.u16(style ? 0xFFF5 : 0x0001); // locked; a style's parent is 0xFFF, a cell's is XF 0
    out.u8(0x20);                     // bottom aligned, general horizontal alignment
    out.u8(0);                        // no rotation
    out.u8(0);                        // no indent
    out.u8(usedAttributes);
    out.u32(0);      // no borders
    out.u32(0);      // no pattern
    out.u16(0x20C0); // automatic pattern colours
}

// Everything of the globals before the SST; BOUNDSHEET offsets are patched in later, so their
// positions in the returned bytes are given in @p sheetOffsetPositions.
QByteArray globalsHead(const QStringList &sheetNames, std::vector<qsizetype> *sheetOffsetPositions)
{
    // Built in memory so that the BOUNDSHEET offsets can be overwritten in place once the string
    // table size is known.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ByteWriter out(&buffer);

    bof(out, BofWorkbookGlobals);
    header(out, Record::CodePage, 2);
    out.u16(1200); // UTF-16
    header(out, Record::Window1, 18);
    out.u16(0);
    out.u16(0);
    out.u16(0x3A5C);
    out.u16(0x23BE);
    out.u16(0x0038); // horizontal and vertical scroll bars, sheet tabs
    out.u16(0);      // active sheet
    out.u16(0);      // first visible tab
    out.u16(1);      // selected sheets
    out.u16(600);    // tab bar width ratio
    header(out, Record::DateMode, 2);
    out.u16(0); // 1900 date system

    // Font index 4 does not exist in BIFF, so the fifth font, the bold one, is index 5.
    for (int i = 0; i < 4; ++i)
        font(out, false);
    font(out, true);

    // XF 0 is the parent of the cell XFs. XFs 1 to 14 complete the 15 style XFs, so the cell XF
    // lands at 15 and the header XF at 16, as CellXf and HeaderXf expect.
    xf(out, 0, true, 0x00);
    for (int i = 1; i < 15; ++i)
        xf(out, 0, true, 0xF4);
    xf(out, 0, false, 0x00);
    xf(out, 5, false, 0x08); // the header row: its font differs from the style's
    header(out, Record::Style, 4);
    out.u16(0x8000); // built-in style on XF 0
    out.u8(0);       // "Normal"
    out.u8(0xFF);

    for (const QString &name : sheetNames) {
        // 6 bytes come before the name: the 4-byte offset and the two state bytes.
        header(out, Record::BoundSheet, std::uint16_t(6 + shortStringSize(name)));
        out.flush();
        // Recorded as the position of the four bytes written next; finish() overwrites them there.
        sheetOffsetPositions->push_back(qsizetype(out.position()));
        out.u32(0); // offset of the sheet's BOF, patched
        out.u8(0);  // visible
        out.u8(0);  // worksheet
        shortString(out, name);
    }
    // Flushed so that bytes holds every record before it is returned.
    out.flush();
    return bytes;
}

void window2(ByteWriter &out, bool active)
{
    header(out, Record::Window2, 18);
    // Grid lines, headers, zeros, default header colour, outline symbols; the first sheet is
    // also selected and shown.
    out.u16(active ? 0x06B6 : 0x00B6);
    out.u16(0); // top row
    out.u16(0); // left column
    out.u16(0x40);
    out.u16(0);
    out.u16(0);
    out.u16(0);
    out.u32(0);
}

// A number as an RK value when one holds it exactly (an integer, or an integer of hundredths,
// in 30 bits): 10 bytes instead of 14 in every numeric cell.
bool rkValue(double value, std::uint32_t *rk)
{
    constexpr double Limit = 536870912.0; // 2^29
    // Integers in [-2^29, 2^29) take the integer form: 42 becomes (42 << 2) | 0x2 = 170. A
    // negative value keeps its two's-complement bits.
    if (value >= -Limit && value < Limit && value == std::floor(value)) {
        *rk = (std::uint32_t(std::int32_t(value)) << 2) | 0x2;
        return true;
    }
    // Otherwise hundredths are tried. 12.34 rounds to 1234 and 1234 / 100.0 equals 12.34, so rk is
    // (1234 << 2) | 0x3. 0.125 gives 12.5, which rounds to 13 and fails the check, so the value
    // goes out as NUMBER.
    const double hundredths = std::round(value * 100.0);
    if (hundredths >= -Limit && hundredths < Limit && hundredths / 100.0 == value) {
        *rk = (std::uint32_t(std::int32_t(hundredths)) << 2) | 0x3;
        return true;
    }
    return false;
}

class SheetWriter
{
public:
    SheetWriter(const GridData &grid, int columns, SharedStrings &strings, ExportLog &log)
        : m_grid(grid), m_columns(columns), m_strings(strings), m_log(log)
    {
    }

    // Writes the BOF, the DIMENSIONS of the whole sheet and the header row at sheet row 0.
    // firstRow is kept so that data rows can be renumbered from 1.
    void begin(ByteWriter &out, int firstRow, int lastRow)
    {
        m_firstRow = firstRow;
        // The header plus grid rows firstRow to lastRow: rows 1 to 100 give 101.
        const int sheetRows = 1 + lastRow - firstRow + 1;
        bof(out, BofWorksheet);
        header(out, Record::Dimensions, 14);
        out.u32(0);
        // The last row and column are stored one past the end; a grid with no columns declares no
        // rows.
        out.u32(m_columns > 0 ? std::uint32_t(sheetRows) : 0);
        out.u16(0);
        out.u16(std::uint16_t(m_columns));
        out.u16(0);

        for (int c = 0; c < m_columns; ++c) {
            const QString text = fitted(m_grid.headerText(c + 1), 0, c + 1);
            // Empty headers are left out rather than written as blank cells.
            if (!text.isEmpty())
                label(out, 0, c, HeaderXf, text);
        }
    }

    void row(ByteWriter &out, int r)
    {
        // Data rows of every sheet start at sheet row 1, under its header. With firstRow 65536,
        // grid row 65540 goes to sheet row 5.
        const auto sheetRow = std::uint16_t(r - m_firstRow + 1);
        for (int c = 0; c < m_columns; ++c)
            cell(out, r, sheetRow, c);
    }

    void end(ByteWriter &out, bool active)
    {
        window2(out, active);
        eof(out);
    }

private:
    QString fitted(const QString &text, int row, int col)
    {
        bool wasCut = false;
        // Texts longer than MaxCellLength are cut, and the cell is logged with its grid row (0 for
        // headers) and its 1-based column.
        QString result = cellvalues::cut(text, XlsWriter::MaxCellLength, &wasCut);
        if (wasCut)
            m_log.cellChanged(ExportLog::CellChange::Cut, row, col);
        return result;
    }

    void label(ByteWriter &out, std::uint16_t row, int col, std::uint16_t xfIndex,
               const QString &text)
    {
        header(out, Record::LabelSst, 10);
        out.u16(row);
        out.u16(std::uint16_t(col));
        out.u16(xfIndex);
        // The cell holds the text's index in the shared table; equal texts share one entry.
        out.u32(m_strings.add(text));
    }

    void cell(ByteWriter &out, int row, std::uint16_t sheetRow, int col)
    {
        // Grid columns are 1-based; sheet columns are 0-based.
        const auto column = std::uint16_t(col);
        const QString text =
            m_grid.isNull(row, col + 1) ? QString() : m_grid.cellText(row, col + 1);
        // Null texts and empty texts both become BLANK cells with the cell XF.
        if (text.isEmpty()) {
            header(out, Record::Blank, 6);
            out.u16(sheetRow);
            out.u16(column);
            out.u16(CellXf);
            return;
        }
        // Only numeric columns are tried as numbers. Text there that cellvalues::number() rejects
        // falls through to a label.
        if (m_grid.isNumeric(col + 1)) {
            if (const std::optional<double> value = cellvalues::number(text)) {
                std::uint32_t rk = 0;
                // RK takes 10 bytes; NUMBER takes 14 and keeps the full double.
                if (rkValue(*value, &rk)) {
                    header(out, Record::Rk, 10);
                    out.u16(sheetRow);
                    out.u16(column);
                    out.u16(CellXf);
                    out.u32(rk);
                } else {
                    header(out, Record::Number, 14);
                    out.u16(sheetRow);
                    out.u16(column);
                    out.u16(CellXf);
                    out.f64(*value);
                }
                return;
            }
        }
        label(out, sheetRow, col, CellXf, fitted(text, row, col + 1));
    }

    const GridData &m_grid;
    const int m_columns;
    SharedStrings &m_strings;
    ExportLog &m_log;
    int m_firstRow = 1;
};

bool copyDevice(QIODevice *from, ByteWriter &out)
{
    // Copies in 1 MiB blocks until read() returns 0; a negative read is a failure.
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const qint64 n = from->read(buffer.data(), qint64(buffer.size()));
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        out.bytes(buffer.data(), std::size_t(n));
    }
}

} // namespace

class XlsWriterPrivate
{
public:
    XlsWriterPrivate(const GridData &data, const QString &file, const QString &name)
        : grid(data), path(file), sheetName(name)
    {
    }

    const GridData &grid;
    const QString path;
    const QString sheetName;
    SheetPlan plan;
    // The sheets go first to a temporary file: the globals before them need the string
    // table, which is complete only once every cell has been seen.
    QTemporaryFile sheetData;
    SharedStrings strings;
    std::unique_ptr<ByteWriter> out;
    std::unique_ptr<SheetWriter> sheetWriter;
    // The position in the temporary file of each sheet's BOF, in sheet order.
    std::vector<std::uint64_t> sheetStarts;
    QStringList sheetNames;
    // The sheet being written, -1 until begin() starts the first.
    int sheet = -1;
};

XlsWriter::XlsWriter(const GridData &grid, const QString &path, const QString &sheetName,
                     ExportLog &log)
    : GridFileWriter(log), d(std::make_unique<XlsWriterPrivate>(grid, path, sheetName))
{
}

XlsWriter::~XlsWriter() = default;

int XlsWriter::rowCount() const
{
    // Clamped so that a negative count from the grid gives no rows.
    return std::max(0, d->grid.dataRowCount());
}

bool XlsWriter::begin()
{
    m_log.setCutLength(MaxCellLength);
    d->plan = planSheets(d->grid, MaxColumns, MaxSheetRows, m_log);
    if (!d->sheetData.open())
        return fail(QCoreApplication::translate("GridExport", "Cannot create a temporary file: %1")
                        .arg(d->sheetData.errorString()));
    d->out = std::make_unique<ByteWriter>(&d->sheetData);
    d->sheetWriter = std::make_unique<SheetWriter>(d->grid, d->plan.columns, d->strings, m_log);
    // The first sheet starts at once, so after a successful begin() finish() has a sheet to end
    // and sheetNames is not empty.
    startSheet(0);
    return true;
}

void XlsWriter::startSheet(int s)
{
    d->sheet = s;
    d->sheetStarts.push_back(d->out->position());
    d->sheetNames.append(cellvalues::sheetName(d->sheetName, s));
    d->sheetWriter->begin(*d->out, d->plan.firstRow(s), d->plan.lastRow(s));
}

void XlsWriter::endSheet()
{
    d->sheetWriter->end(*d->out, d->sheet == 0);
}

void XlsWriter::writeRow(int r)
{
    // A loop rather than one step, so a planned sheet that the rows skip over is still written,
    // with just its header.
    while (r > d->plan.lastRow(d->sheet) && d->sheet + 1 < d->plan.sheets) {
        endSheet();
        startSheet(d->sheet + 1);
    }
    d->sheetWriter->row(*d->out, r);
}

bool XlsWriter::finish()
{
    // Sheets the rows never reached are still written, so the workbook has every planned sheet.
    while (d->sheet + 1 < d->plan.sheets) {
        endSheet();
        startSheet(d->sheet + 1);
    }
    endSheet();
    if (!d->out->flush())
        return fail(QCoreApplication::translate("GridExport", "Cannot write a temporary file: %1")
                        .arg(d->out->errorString()));
    // Released before the temporary file is read back.
    d->out.reset();
    const QStringList &sheetNames = d->sheetNames;
    // cellvalues::sheetName() can alter the given name, for sheet 0 too; any change is logged.
    if (sheetNames.first() != d->sheetName)
        m_log.note(QStringLiteral("the sheet name \"%1\" was changed to \"%2\"")
                       .arg(d->sheetName, sheetNames.first()));

    std::vector<qsizetype> offsetPositions;
    QByteArray head = globalsHead(sheetNames, &offsetPositions);
    const auto headSize = std::uint64_t(head.size());
    // A measuring pass with a null writer, since only the size is needed to place the sheets.
    const std::uint64_t sstSize = d->strings.write(nullptr, headSize);
    // The 4 is the globals' EOF record, written between the string table and the sheets. With a
    // 900-byte head and a 300-byte table, the sheets begin at 1204.
    const std::uint64_t sheetsStart = headSize + sstSize + 4;
    const std::uint64_t streamSize = sheetsStart + std::uint64_t(d->sheetData.size());
    for (std::size_t s = 0; s < offsetPositions.size(); ++s) {
        // Each BOUNDSHEET gets its sheet's stream offset, the BOF position within the temporary
        // file plus sheetsStart, stored little-endian at the recorded position.
        const auto offset = std::uint32_t(sheetsStart + d->sheetStarts[s]);
        for (int i = 0; i < 4; ++i)
            head[offsetPositions[s] + i] = char((offset >> (8 * i)) & 0xFF);
    }

    // Rewound because writing left the position at the file's end.
    if (!d->sheetData.seek(0))
        return fail(d->sheetData.errorString());
    kvn::SafeFile file(d->path);
    if (!file.open())
        return fail(QCoreApplication::translate("GridExport", "Cannot write %1: %2")
                        .arg(d->path, file.errorString()));
    bool copied = true;
    QString message;
    // The callback writes the streamSize bytes measured above, in the same order: head, string
    // table, EOF, then the sheets.
    const bool written = CompoundFileWriter::write(
        file.device(), QStringLiteral("Workbook"), streamSize,
        [&](ByteWriter &out) {
            out.bytes(head.constData(), std::size_t(head.size()));
            d->strings.write(&out, headSize);
            eof(out);
            copied = copyDevice(&d->sheetData, out);
        },
        &message);
    // A read failure is reported before the write result, so the message names the temporary file
    // rather than the target.
    if (!copied)
        return fail(QCoreApplication::translate("GridExport", "Cannot read a temporary file: %1")
                        .arg(d->sheetData.errorString()));
    if (!written || !file.commit())
        return fail(QCoreApplication::translate("GridExport", "Cannot write %1: %2")
                        .arg(d->path, written ? file.errorString() : message));
    return true;
}

} // namespace tavolo
