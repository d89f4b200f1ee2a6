#include "resultloader.h"

#include "gridblock.h"
#include "gridmodel.h"

#include "field.h"
#include "recordset.h"

#include <QByteArrayView>

#include <array>
#include <charconv>
#include <cmath>
#include <memory>
#include <vector>

namespace tavolo {

namespace {

const QByteArray NullText = QByteArrayLiteral("NULL");

// Room for the decimal text of any 64-bit integer, sign included.
using Digits = std::array<char, 24>;

// The shortest text that reads back as the same double. Plain decimals while the value is of an
// everyday size (100000, not 1e+05), an exponent only for the very large and very small.
QByteArray realText(double value)
{
    char text[400]; // room for any double in fixed notation
    const double magnitude = std::fabs(value);
    const bool plain = magnitude == 0 || (magnitude >= 1e-6 && magnitude < 1e15);
    const std::to_chars_result end =
        plain ? std::to_chars(text, text + sizeof text, value, std::chars_format::fixed)
              : std::to_chars(text, text + sizeof text, value);
    return QByteArray(text, end.ptr - text);
}

// The text of a cell as the grid shows it, in UTF-8; @p scratch holds texts that had to be made,
// @p digits the text of an integer (written in place: no allocation for the commonest cell).
QByteArrayView cellText(const DbAccess::Field::View &cell, int type, QByteArray *scratch,
                        Digits *digits)
{
    using V = DbAccess::Field::View;
    switch (cell.kind) {
    case V::Null:
        return NullText;
    case V::Integer: {
        if (type == DbAccess::Field::Boolean)
            return cell.integer ? QByteArrayView("True") : QByteArrayView("False");
        const std::to_chars_result end =
            std::to_chars(digits->data(), digits->data() + digits->size(), cell.integer);
        return QByteArrayView(digits->data(), end.ptr - digits->data());
    }
    case V::Real:
        *scratch = realText(cell.real);
        return *scratch;
    case V::Utf8:
        return QByteArrayView(cell.data, cell.size);
    case V::Utf16:
        *scratch = QString::fromUtf16(reinterpret_cast<const char16_t *>(cell.data), cell.size / 2)
                       .toUtf8();
        return *scratch;
    case V::Bytes:
        // Binary values show as hexadecimal; a grid cannot show the bytes themselves.
        *scratch = QByteArrayLiteral("0x") + QByteArray(cell.data, cell.size).toHex().toUpper();
        return *scratch;
    }
    return {};
}

// The texts of one row's cells and their NULL flags, made from typed cells.
class RowTexts
{
public:
    explicit RowTexts(int columns)
        : m_cells(size_t(columns)), m_scratch(size_t(columns)), m_digits(size_t(columns)),
          m_nulls(std::make_unique<bool[]>(size_t(std::max(1, columns))))
    {
    }
    void set(int column, const DbAccess::Field::View &cell, int type)
    {
        const auto c = size_t(column);
        m_nulls[c] = cell.kind == DbAccess::Field::View::Null;
        m_cells[c] = cellText(cell, type, &m_scratch[c], &m_digits[c]);
    }
    const QByteArrayView *cells() const { return m_cells.data(); }
    const bool *nulls() const { return m_nulls.get(); }

private:
    std::vector<QByteArrayView> m_cells;
    std::vector<QByteArray> m_scratch;
    std::vector<Digits> m_digits;
    std::unique_ptr<bool[]> m_nulls;
};

} // namespace

DbAccess::Recordset::BlockReader ResultLoader::gridBlockReader()
{
    // Runs on the data layer's fetch thread: the rows arrive at the grid as finished storage.
    // They are laid out for a model whose rows start at 0, as buildColumns() leaves it.
    // Each block's storage is sized as the one before it was: storage that grows as it fills is
    // copied at each step, which costs most where memory is fragmented by a result let go.
    return [before = std::vector<quint32>()](
               const DbAccess::RowsView &rows) mutable -> std::shared_ptr<void> {
        const int fields = rows.columnCount();
        auto block = std::make_shared<GridBlock>(fields, quint32(rows.firstRow()));
        block->sizeLike(before);
        std::vector<int> types(static_cast<size_t>(fields));
        for (int f = 0; f < fields; ++f)
            types[size_t(f)] = rows.columnType(f);
        RowTexts texts(fields);
        for (int r = 0; r < rows.rowCount(); ++r) {
            for (int f = 0; f < fields; ++f)
                texts.set(f, rows.cell(r, f), types[size_t(f)]);
            block->appendRow(texts.cells(), texts.nulls());
        }
        before = block->blockBytes();
        return block;
    };
}

ResultLoader::ResultLoader(DbAccess::Recordset *records, GridModel *grid)
    : m_records(records), m_grid(grid)
{
}

void ResultLoader::buildColumns()
{
    // The rows come after the header row: the empty row a cleared grid keeps goes.
    m_grid->setMaxRows(0);
    const int fields = m_records->fieldCount();
    if (m_grid->maxCols() < fields)
        m_grid->setMaxCols(fields);
    for (int f = 0; f < fields; ++f) {
        const DbAccess::Field field = m_records->Fields(f);
        m_names.append(field.Name());
        m_types.append(field.Type());
        m_fieldInfo.append(fieldInfoRow(field));
        m_grid->setText(f + 1, 0, field.Name());
        if (isNumericTypeName(AdoTypeName(field.Type()))) {
            m_grid->setNumeric(f + 1, true);
            m_grid->setAlignment(f + 1, Qt::AlignRight | Qt::AlignVCenter);
        }
    }
}

ResultLoader::Step ResultLoader::loadSlice(int sliceMs)
{
    QElapsedTimer clock;
    clock.start();
    const int fields = int(m_names.size());
    std::vector<DbAccess::Field> columns;
    columns.reserve(size_t(std::max(0, fields)));
    for (int f = 0; f < fields; ++f)
        columns.push_back(m_records->Fields(f));
    RowTexts texts(fields);

    Step step = Step::More;
    if (m_advancePending && !m_stopRequested) {
        if (!m_records->nextRowReady())
            return Step::Waiting;
        m_advancePending = false;
        m_records->MoveNext();
    }
    while (true) {
        if (m_stopRequested) {
            m_stopRequested = false;
            step = Step::Stopped;
            break;
        }
        if (m_records->Eof()) {
            step = m_records->lastError().isError() ? Step::Failed : Step::Done;
            if (step == Step::Failed)
                m_error = m_records->lastError().Description();
            break;
        }
        bool check = false;
        if (const std::shared_ptr<void> made = m_records->takeReadBlock()) {
            // A whole block made on the fetch thread: its storage changes hands.
            auto *block = static_cast<GridBlock *>(made.get());
            m_rows += block->rowCount();
            m_grid->appendBlock(std::move(*block));
            check = true;
        } else {
            for (int f = 0; f < fields; ++f)
                texts.set(f, columns[size_t(f)].view(), m_types.at(f));
            m_grid->appendRowUtf8(texts.cells(), texts.nulls(), fields);
            ++m_rows;
            check = (m_rows & 63) == 0;
        }
        if (!m_waitForRows && !m_records->nextRowReady()) {
            m_advancePending = true;
            step = Step::Waiting;
            break;
        }
        m_records->MoveNext();
        if (check && clock.elapsed() >= sliceMs)
            break;
    }
    // Rows loaded before a wait for the database are shown by the caller, when it sees fit: a
    // flush per block of rows would cost the views more than the loading.
    if (step != Step::Waiting)
        m_grid->flushAppended();
    return step;
}

} // namespace tavolo
