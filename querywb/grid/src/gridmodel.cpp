/*
 * Stores a result grid's cells column by column as UTF-8 in CellColumn storage. m_rowMap maps each
 * model row to a physical storage row, so deleting and sorting rewrite only that map, and
 * compactIfSparse rebuilds the columns once most stored rows are unreferenced. Rows appended
 * through appendRow, appendRowUtf8 or appendBlock extend storage and the map but stay hidden from
 * views until flushAppended announces them, so m_visibleRows can lag behind maxRows. DataRowCnt is
 * cached: setters keep it current or invalidate it for a backward rescan. Contents adapts the
 * model to GridData for the writers and the printer.
 */
#include "gridmodel.h"

#include "cellcolumn_p.h"
#include "gridblock.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>

#include <QHash>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace tavolo {

namespace {

// Frees a column's cells. Those of many rows are freed on a thread of their own, which runs only
// when nothing else wants the processor: dropping the storage of millions of rows would hold the
// window up for longer than a frame, and would slow the load that follows.
void dispose(CellColumn &&cells)
{
    // Columns with fewer than 65,536 stored rows are freed inline; larger ones go to the
    // background thread.
    constexpr quint32 kRowsFreedHere = 64 * 1024;
    if (cells.rowCount() < kRowsFreedHere) {
        cells.clear();
        return;
    }
    // Moves the storage out, leaving the caller's column empty and usable at once.
    auto gone = std::make_shared<CellColumn>(std::exchange(cells, CellColumn()));
    // The task holds the only reference: the cells cannot end up freed here after all.
    static QThreadPool freeing;
    // A single thread, so large frees run one after another instead of competing with each other.
    freeing.setMaxThreadCount(1);
    freeing.start([gone = std::move(gone)]() mutable {
        QThread::currentThread()->setPriority(QThread::IdlePriority);
        gone.reset();
    });
}

} // namespace

// numeric drives sortRows' ordering and the exporters; alignment is what views get for
// TextAlignmentRole.
struct GridModel::Column
{
    QString header;
    bool numeric = false;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    CellColumn cells;
};

// Forwards each call to the model, swapping GridData's (row, col) argument order for the model's
// (col, row).
class GridModel::Contents : public GridData
{
public:
    // m is the owning model; Contents lives in the model's m_contents, so it never outlives it.
    explicit Contents(const GridModel *model) : m(model) {}
    int columnCount() const override { return m->maxCols(); }
    int dataRowCount() const override { return m->DataRowCnt(); }
    QString headerText(int col) const override { return m->headerText(col); }
    QString cellText(int row, int col) const override { return m->text(col, row); }
    bool isNull(int row, int col) const override { return m->isNull(col, row); }
    bool isNumeric(int col) const override { return m->isNumeric(col); }

private:
    const GridModel *m;
};

GridModel::GridModel(QObject *parent)
    : QAbstractTableModel(parent), m_contents(std::make_unique<Contents>(this))
{
}

GridModel::~GridModel() = default;

const GridData &GridModel::contents() const
{
    return *m_contents;
}

void GridModel::setMaxRows(int rows)
{
    // Negative counts become 0, which clears every row.
    rows = std::max(0, rows);
    const int old = maxRows();
    if (rows == old)
        return;
    // Shown first, so the removal range below matches the row count that views know.
    flushAppended();
    if (rows < old) {
        // Views take the removal of many rows one by one; told of a reset instead they start
        // again from the rows that are left, at once.
        const bool reset = old - rows > 50000;
        // For example, shrinking from 100,000 to 10,000 removes 90,000 rows, which is more than
        // 50,000, so views get a reset.
        if (reset)
            beginResetModel();
        else
            beginRemoveRows(QModelIndex(), rows, old - 1);
        // Only the map shrinks; the cut rows' cells stay in storage until compactIfSparse or the
        // rows == 0 case frees them.
        m_rowMap.resize(rows);
        m_visibleRows = rows;
        if (reset)
            endResetModel();
        else
            endRemoveRows();
        invalidateDataRows();
        if (rows == 0) {
            // No row is left: storage starts again from its first row, so that blocks of rows
            // laid out for a fresh model fit (GridBlock).
            for (auto &column : m_columns)
                dispose(std::move(column->cells));
            // Resetting the counter lets a GridBlock laid out from physical row 0 be adopted
            // whole.
            m_physicalRows = 0;
        }
        compactIfSparse();
        return;
    }
    // Growth always takes fresh physical rows, never numbers left behind by a shrink, so new rows
    // read as empty.
    beginInsertRows(QModelIndex(), old, rows - 1);
    // New rows are empty: physical rows no cell has been written to yet.
    for (int r = old; r < rows; ++r)
        m_rowMap.push_back(m_physicalRows++);
    m_visibleRows = rows;
    endInsertRows();
}

void GridModel::setMaxCols(int cols)
{
    cols = std::max(0, cols);
    const int old = maxCols();
    if (cols == old)
        return;
    if (cols < old) {
        beginRemoveColumns(QModelIndex(), cols, old - 1);
        m_columns.resize(size_t(cols));
        endRemoveColumns();
        invalidateDataRows();
        return;
    }
    beginInsertColumns(QModelIndex(), old, cols - 1);
    for (int c = old; c < cols; ++c)
        m_columns.push_back(std::make_unique<Column>());
    endInsertColumns();
}

// Scans from the last row backward for the first row where any column has non-empty text; NULL
// cells read as empty. With 10 rows and text only in row 4, the result is 4. The cost is up to
// rows times columns, so the result is cached until a change invalidates it.
int GridModel::DataRowCnt() const
{
    if (!m_dataRowsKnown) {
        int row = maxRows();
        for (; row > 0; --row) {
            const quint32 physical = m_rowMap[size_t(row - 1)];
            const bool any =
                std::any_of(m_columns.begin(), m_columns.end(), [physical](const auto &column) {
                    return !column->cells.text(physical).isEmpty();
                });
            if (any)
                break;
        }
        m_dataRows = row;
        m_dataRowsKnown = true;
    }
    return m_dataRows;
}

void GridModel::setText(int col, int row, const QString &text)
{
    // Row 0 addresses the header; out-of-range cells are ignored silently.
    if (col < 1 || col > maxCols() || row < 0 || row > maxRows())
        return;
    Column &column = *m_columns[size_t(col - 1)];
    if (row == 0) {
        column.header = text;
        Q_EMIT headerDataChanged(Qt::Horizontal, col - 1, col - 1);
        return;
    }
    column.cells.set(m_rowMap[size_t(row - 1)], text.toUtf8(), false);
    // Non-empty text can only raise the count. Emptying the last data row invalidates it, because
    // the new last row is unknown; emptying an earlier row changes nothing.
    if (m_dataRowsKnown) {
        if (!text.isEmpty())
            m_dataRows = std::max(m_dataRows, row);
        else if (row == m_dataRows)
            invalidateDataRows();
    }
    // Appended rows not yet flushed are unknown to views, so no signal is sent for them.
    if (row <= m_visibleRows)
        Q_EMIT dataChanged(index(row - 1, col - 1), index(row - 1, col - 1));
}

void GridModel::setNull(int col, int row)
{
    // Row 0 is rejected: a header cannot be NULL.
    if (col < 1 || col > maxCols() || row < 1 || row > maxRows())
        return;
    m_columns[size_t(col - 1)]->cells.set(m_rowMap[size_t(row - 1)], QByteArrayView(), true);
    // A NULL cell has no text, so if it was on the last data row, the count may drop.
    if (m_dataRowsKnown && row == m_dataRows)
        invalidateDataRows();
    if (row <= m_visibleRows)
        Q_EMIT dataChanged(index(row - 1, col - 1), index(row - 1, col - 1));
}

QString GridModel::text(int col, int row) const
{
    if (col < 1 || col > maxCols() || row < 0 || row > maxRows())
        return QString();
    const Column &column = *m_columns[size_t(col - 1)];
    if (row == 0)
        return column.header;
    return QString::fromUtf8(column.cells.text(m_rowMap[size_t(row - 1)]));
}

QString GridModel::headerText(int col) const
{
    return text(col, 0);
}

bool GridModel::isNull(int col, int row) const
{
    // Out-of-range cells and the header row both read as not NULL.
    if (col < 1 || col > maxCols() || row < 1 || row > maxRows())
        return false;
    return m_columns[size_t(col - 1)]->cells.isNull(m_rowMap[size_t(row - 1)]);
}

bool GridModel::isNumeric(int col) const
{
    return col >= 1 && col <= maxCols() && m_columns[size_t(col - 1)]->numeric;
}

void GridModel::setNumeric(int col, bool numeric)
{
    if (col >= 1 && col <= maxCols())
        m_columns[size_t(col - 1)]->numeric = numeric;
}

void GridModel::setAlignment(int col, Qt::Alignment alignment)
{
    if (col < 1 || col > maxCols())
        return;
    m_columns[size_t(col - 1)]->alignment = alignment;
    // Tells views to re-read only the alignment role, for every visible row of the column.
    if (m_visibleRows > 0)
        Q_EMIT dataChanged(index(0, col - 1), index(m_visibleRows - 1, col - 1),
                           {Qt::TextAlignmentRole});
}

Qt::Alignment GridModel::alignment(int col) const
{
    return col >= 1 && col <= maxCols() ? m_columns[size_t(col - 1)]->alignment
                                        : Qt::AlignLeft | Qt::AlignVCenter;
}

void GridModel::appendRow(const QStringList &cells, const std::vector<bool> &nulls)
{
    const int count = int(cells.size());
    const auto size = static_cast<size_t>(count);
    // The UTF-8 copies are held here so the views into them stay valid until appendRowUtf8
    // returns.
    std::vector<QByteArray> bytes(size);
    std::vector<QByteArrayView> views(size);
    std::unique_ptr<bool[]> nullFlags = std::make_unique<bool[]>(std::max<size_t>(1, size));
    for (int c = 0; c < count; ++c) {
        bytes[size_t(c)] = cells.at(c).toUtf8();
        views[size_t(c)] = bytes[size_t(c)];
        // Entries past the end of nulls count as not NULL.
        nullFlags[size_t(c)] = size_t(c) < nulls.size() && nulls[size_t(c)];
    }
    appendRowUtf8(views.data(), nullFlags.get(), count);
}

void GridModel::appendRowUtf8(const QByteArrayView *cells, const bool *nulls, int count)
{
    // A new row always takes the next physical row and goes at the end of the map.
    const quint32 physical = m_physicalRows++;
    m_rowMap.push_back(physical);
    bool any = false;
    // Cells beyond maxCols() are dropped; a shorter row leaves its remaining columns empty.
    count = std::min(count, maxCols());
    for (int c = 0; c < count; ++c) {
        any = any || !cells[c].isEmpty();
        m_columns[size_t(c)]->cells.set(physical, cells[c], nulls && nulls[c]);
    }
    // A row with any non-empty cell becomes the last data row. An empty row leaves the count
    // alone, and an unknown count stays unknown.
    if (any && m_dataRowsKnown)
        m_dataRows = maxRows();
}

void GridModel::appendBlock(GridBlock &&block)
{
    if (block.rowCount() <= 0)
        return;
    const int count = std::min(block.columnCount(), maxCols());
    // The block's first row's position inside its first storage chunk.
    const quint32 offset = block.m_firstRow % CellColumn::ChunkRows;
    // The block's storage fits when it starts where the model's next row goes. The rows that
    // finish the model's last, partly filled, storage block are copied; whole blocks after them
    // change hands as they are.
    const bool fits = block.m_firstRow == m_physicalRows && count == maxCols() &&
                      block.columnCount() == maxCols();
    // If the block starts on a chunk boundary, offset is 0 and (ChunkRows - 0) % ChunkRows is 0,
    // so nothing is copied and every chunk is adopted. A block smaller than the gap is copied
    // entirely, leaving rest at 0.
    const quint32 head =
        fits ? std::min<quint32>(quint32(block.rowCount()),
                                 (CellColumn::ChunkRows - offset) % CellColumn::ChunkRows)
             : quint32(block.rowCount());
    std::vector<QByteArrayView> cells(size_t(std::max(1, count)));
    std::unique_ptr<bool[]> nulls = std::make_unique<bool[]>(size_t(std::max(1, count)));
    for (quint32 r = 0; r < head; ++r) {
        for (int c = 0; c < count; ++c) {
            const CellColumn &column = *block.m_columns[size_t(c)];
            // Block rows are read at offset + r because the block's storage begins partway into
            // its first chunk.
            cells[size_t(c)] = column.text(offset + r);
            nulls[size_t(c)] = column.isNull(offset + r);
        }
        appendRowUtf8(cells.data(), nulls.get(), count);
    }
    const quint32 rest = quint32(block.rowCount()) - head;
    if (rest > 0) {
        // The block's first storage block was the one just finished by copying: drop it, then
        // take the others whole.
        for (int c = 0; c < count; ++c) {
            CellColumn &from = *block.m_columns[size_t(c)];
            // With offset > 0, the first chunk held the rows just copied into the model's partial
            // chunk, so it must not be adopted again.
            if (offset > 0)
                from.dropFirstChunk();
            // m_physicalRows now sits on a chunk boundary after the copied head, which is where
            // the adopted chunks belong.
            m_columns[size_t(c)]->cells.adopt(std::move(from), m_physicalRows);
        }
        // Adopted rows get map entries matching the physical rows they now occupy.
        for (quint32 r = 0; r < rest; ++r)
            m_rowMap.push_back(m_physicalRows++);
    }
    // For example, a 100-row block whose last text row is 60, bringing maxRows to 500, sets the
    // count to 500 - 40 = 460. A block with no text leaves it unchanged.
    if (block.m_lastRowWithText > 0 && m_dataRowsKnown)
        m_dataRows = maxRows() - (block.rowCount() - block.m_lastRowWithText);
}

// Announces every row appended since the last flush in one insert, from m_visibleRows to
// maxRows().
void GridModel::flushAppended()
{
    const int rows = maxRows();
    if (rows <= m_visibleRows)
        return;
    beginInsertRows(QModelIndex(), m_visibleRows, rows - 1);
    m_visibleRows = rows;
    endInsertRows();
}

void GridModel::deleteRows(int first, int last)
{
    flushAppended();
    // Clamped to existing rows: deleteRows(0, 1000000) on 10 rows deletes rows 1 to 10, and an
    // empty range does nothing.
    first = std::max(1, first);
    last = std::min(maxRows(), last);
    if (first > last)
        return;
    beginRemoveRows(QModelIndex(), first - 1, last - 1);
    // Only map entries go; their cells stay stored until compactIfSparse.
    m_rowMap.erase(m_rowMap.begin() + (first - 1), m_rowMap.begin() + last);
    m_visibleRows = maxRows();
    endRemoveRows();
    invalidateDataRows();
    compactIfSparse();
}

// For example, 10,000 physical rows with 4,000 mapped gives 8,000 < 10,000, so the columns are
// rebuilt. Below 4,096 physical rows, nothing is rebuilt.
void GridModel::compactIfSparse()
{
    // After deletions the cells of rows no longer shown are still stored: rebuild the columns
    // once they hold more than twice what is shown.
    if (m_physicalRows < 4096 || quint64(m_rowMap.size()) * 2 >= m_physicalRows)
        return;
    for (auto &column : m_columns) {
        CellColumn compact;
        for (quint32 r = 0; r < quint32(m_rowMap.size()); ++r) {
            const quint32 physical = m_rowMap[r];
            // Copies in model order, so model row r lands at physical row r.
            compact.set(r, column->cells.text(physical), column->cells.isNull(physical));
        }
        // The old storage goes to dispose, which frees it in the background when it is large.
        dispose(std::exchange(column->cells, std::move(compact)));
    }
    for (quint32 r = 0; r < quint32(m_rowMap.size()); ++r)
        m_rowMap[r] = r;
    m_physicalRows = quint32(m_rowMap.size());
}

void GridModel::sortRows(int first, int last, int col, bool ascending)
{
    flushAppended();
    first = std::max(1, first);
    last = std::min(maxRows(), last);
    // A range of one row or none, or an invalid column, leaves the order unchanged.
    if (first >= last || col < 1 || col > maxCols())
        return;
    const Column &column = *m_columns[size_t(col - 1)];
    const size_t count = size_t(last) - size_t(first) + 1;
    auto begin = m_rowMap.begin() + (first - 1);

    // Each row's key: 0 a number, 1 a text, 2 NULL (NULL cells sort last either way).
    struct Key
    {
        quint8 kind;
        double number;
        quint32 row;
    };
    std::vector<Key> keys(count);
    // Collation keys are made once per distinct text: results repeat values a lot.
    std::vector<QCollatorSortKey> distinctKeys;
    std::vector<quint32> textKey; // row -> index into distinctKeys
    QCollator collator{QLocale()};
    bool anyText = false;
    for (size_t i = 0; i < count; ++i) {
        const quint32 physical = begin[qsizetype(i)];
        Key &k = keys[i];
        k.row = physical;
        if (column.cells.isNull(physical)) {
            k.kind = 2;
            continue;
        }
        if (column.numeric) {
            bool ok = false;
            const QByteArrayView bytes = column.cells.text(physical);
            // Parses the bytes without copying them. In a numeric column, a cell that does not
            // parse, or parses as NaN, is sorted as text after the numbers; for example, "n/a".
            k.number = QByteArray::fromRawData(bytes.data(), bytes.size()).toDouble(&ok);
            if (ok && !std::isnan(k.number)) {
                k.kind = 0;
                continue;
            }
        }
        k.kind = 1;
        anyText = true;
    }
    if (anyText) {
        textKey.resize(count);
        // Keyed by raw bytes, so equal cells share one collation key and the collator runs once
        // per distinct value.
        QHash<QByteArray, quint32> seen;
        for (size_t i = 0; i < count; ++i) {
            if (keys[i].kind != 1)
                continue;
            const QByteArrayView bytes = column.cells.text(keys[i].row);
            // The cells do not move while sorting: their bytes can be used in place.
            const QByteArray text = QByteArray::fromRawData(bytes.data(), bytes.size());
            auto it = seen.constFind(text);
            if (it == seen.constEnd()) {
                it = seen.insert(text, quint32(distinctKeys.size()));
                distinctKeys.push_back(collator.sortKey(QString::fromUtf8(bytes)));
            }
            textKey[i] = *it;
        }
    }
    std::vector<quint32> order(count);
    for (size_t i = 0; i < count; ++i)
        order[i] = quint32(i);
    // Sorts indices into keys; stable_sort keeps rows with equal keys in their original relative
    // order.
    std::stable_sort(order.begin(), order.end(), [&](quint32 a, quint32 b) {
        const Key &ka = keys[a];
        const Key &kb = keys[b];
        if (ka.kind != kb.kind) {
            // Numbers before texts before NULLs; descending reverses the first two, never NULLs.
            if (ka.kind == 2 || kb.kind == 2)
                return kb.kind == 2;
            return ascending ? ka.kind < kb.kind : ka.kind > kb.kind;
        }
        if (ka.kind == 2)
            return false;
        if (ka.kind == 0)
            return ascending ? ka.number < kb.number : kb.number < ka.number;
        // The same distinct text compares equal without calling the collator.
        if (textKey[a] == textKey[b])
            return false;
        const int cmp = distinctKeys[textKey[a]].compare(distinctKeys[textKey[b]]);
        return ascending ? cmp < 0 : cmp > 0;
    });

    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Writes the sorted physical rows back into the map range; the cells themselves never move.
    for (size_t i = 0; i < count; ++i)
        begin[qsizetype(i)] = keys[order[i]].row;
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    // The last row holding text may now sit elsewhere, so the cached count is recomputed on the
    // next read.
    invalidateDataRows();
}

quint64 GridModel::memoryBytes() const
{
    // The map is counted by capacity, meaning its reserved space rather than only the entries in
    // use.
    quint64 total = quint64(m_rowMap.capacity()) * sizeof(quint32);
    for (const auto &column : m_columns)
        total += column->cells.memoryBytes() + sizeof(Column);
    return total;
}

int GridModel::rowCount(const QModelIndex &parent) const
{
    // Views see m_visibleRows, not maxRows(), so unflushed rows stay hidden.
    return parent.isValid() ? 0 : m_visibleRows;
}

int GridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : maxCols();
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return text(index.column() + 1, index.row() + 1);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(alignment(index.column() + 1));
    if (role == NullRole)
        return isNull(index.column() + 1, index.row() + 1);
    return QVariant();
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Horizontal)
        return headerText(section + 1);
    // The vertical header shows grid row numbers, starting at 1.
    return section + 1;
}

} // namespace tavolo
