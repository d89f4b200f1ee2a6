/*
 * Implements the result grid, a QTableView over a GridModel that adds 1-based spreadsheet
 * addressing on top of the view's 0-based indexes. Most properties forward to the model. The Col,
 * Row, Col2, Row2 and BlockMode fields are turned by block() into a rectangle that Clip, the
 * alignment setters and Action work on. A delegate marks NULL cells, and a vertical header sizes
 * itself from only its first and last labels. Search and the row filter read texts through the
 * model and work through the view's row hiding, so neither changes the model.
 */
#include "grid.h"

#include "gridmodel.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>

namespace tavolo {

namespace {

// A NULL cell keeps its text but is drawn apart from a cell holding that text: italic, in the
// palette's placeholder colour, so it follows light and dark themes.
class NullCellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Only cells the model flags through NullRole are restyled; every other cell keeps the
        // base class's options.
        if (!index.data(GridModel::NullRole).toBool())
            return;
        option->font.setItalic(true);
        option->palette.setColor(QPalette::Text, option->palette.color(QPalette::PlaceholderText));
    }
};

// The row numbers. The base class sizes itself from the labels of the first and the last hundred
// rows, again each time rows come; the labels are the row numbers, so the last one is the
// widest and the first one is enough for the height.
class RowNumberHeader : public QHeaderView
{
public:
    explicit RowNumberHeader(QWidget *parent) : QHeaderView(Qt::Vertical, parent)
    {
        // As the table view sets up its own row header.
        setSectionsClickable(true);
        setHighlightSections(true);
    }

    QSize sizeHint() const override
    {
        const int sections = count();
        if (sections <= 0)
            return QHeaderView::sizeHint();
        // Only two sections are measured, so the hint costs the same however many rows there are.
        // With no sections the base class answers.
        return sectionSizeFromContents(0).expandedTo(sectionSizeFromContents(sections - 1));
    }
};

} // namespace

Grid::Grid(QWidget *parent) : QTableView(parent), m_model(new GridModel(this))
{
    setVerticalHeader(new RowNumberHeader(this));
    setModel(m_model);
    setItemDelegate(new NullCellDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    // Fixed row heights keep scrolling through a million rows smooth.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Row height is the font's line height plus 6 pixels, fixed for every row.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setDefaultSectionSize(110);
    // The model starts with one row and one column until the caller sets MaxRows and MaxCols.
    m_model->setMaxRows(1);
    m_model->setMaxCols(1);
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        // Signals give the 1-based column first, then the row, matching the addressing properties;
        // a header click reports row 0, the header row.
        Q_EMIT Click(index.column() + 1, index.row() + 1);
    });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        Q_EMIT DblClick(index.column() + 1, index.row() + 1);
    });
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { Q_EMIT Click(section + 1, 0); });
    // Paired with unregisterForPreview() in the destructor.
    registerForPreview();
}

Grid::~Grid()
{
    unregisterForPreview();
}

const GridData &Grid::contents() const
{
    return m_model->contents();
}

int Grid::MaxRows() const
{
    return m_model->maxRows();
}

void Grid::setMaxRows(int rows)
{
    m_model->setMaxRows(rows);
}

int Grid::MaxCols() const
{
    return m_model->maxCols();
}

void Grid::setMaxCols(int cols)
{
    m_model->setMaxCols(cols);
}

int Grid::DataRowCnt() const
{
    return m_model->DataRowCnt();
}

QString Grid::Text() const
{
    return m_model->text(m_col, m_row);
}

void Grid::setText(const QString &text)
{
    m_model->setText(m_col, m_row, text);
}

void Grid::SetText(int col, int row, const QString &value)
{
    m_model->setText(col, row, value);
}

QString Grid::GetText(int col, int row) const
{
    return m_model->text(col, row);
}

Grid::Block Grid::block() const
{
    Block b;
    // A -1 in a first coordinate means the whole range from 1. A -1 in either coordinate extends
    // the block to MaxCols or MaxRows. A second coordinate below the first is raised to it: Col 3
    // with Col2 1 gives columns 3..3, and Col -1 gives 1..MaxCols.
    b.col1 = m_col == -1 ? 1 : m_col;
    b.col2 = m_col == -1 || m_col2 == -1 ? MaxCols() : std::max(m_col2, b.col1);
    b.row1 = m_row == -1 ? 1 : m_row;
    b.row2 = m_row == -1 || m_row2 == -1 ? MaxRows() : std::max(m_row2, b.row1);
    return b;
}

QString Grid::Clip() const
{
    const Block b = block();
    // Every row ends with a line break, the last one included, so a 1×2 block holding a and b
    // gives "a\tb\n".
    QString out;
    for (int r = b.row1; r <= b.row2; ++r) {
        for (int c = b.col1; c <= b.col2; ++c) {
            if (c > b.col1)
                out += QLatin1Char('\t');
            out += m_model->text(c, r);
        }
        out += QLatin1Char('\n');
    }
    return out;
}

void Grid::setCellType(int type)
{
    // Cells are static text whatever the type: the grid shows results, it does not edit them.
    m_cellType = type;
}

void Grid::setTypeHAlign(int align)
{
    m_hAlign = align;
    const Block b = block();
    for (int c = b.col1; c <= b.col2; ++c) {
        // Only the horizontal part of each addressed column's alignment is replaced, and any value
        // other than 1 or 2 means left.
        const Qt::Alignment vertical = m_model->alignment(c) & Qt::AlignVertical_Mask;
        const Qt::Alignment horizontal = align == 1   ? Qt::AlignRight
                                         : align == 2 ? Qt::AlignHCenter
                                                      : Qt::AlignLeft;
        m_model->setAlignment(c, horizontal | vertical);
    }
}

void Grid::setTypeVAlign(int align)
{
    m_vAlign = align;
    const Block b = block();
    for (int c = b.col1; c <= b.col2; ++c) {
        // Only the vertical part is replaced, and any value other than 1 or 2 means top.
        const Qt::Alignment horizontal = m_model->alignment(c) & Qt::AlignHorizontal_Mask;
        const Qt::Alignment vertical = align == 1   ? Qt::AlignBottom
                                       : align == 2 ? Qt::AlignVCenter
                                                    : Qt::AlignTop;
        m_model->setAlignment(c, horizontal | vertical);
    }
}

bool Grid::Action(int action)
{
    const Block b = block();
    switch (action) {
    case ActionSelectBlock: {
        if (MaxRows() < 1 || MaxCols() < 1)
            return true;
        // Row 0 addresses the header, which has no model row, so the selection starts at the first
        // data row. Model indexes are 1-based addresses minus one.
        const QModelIndex topLeft = m_model->index(std::max(1, b.row1) - 1, b.col1 - 1);
        const QModelIndex bottomRight = m_model->index(b.row2 - 1, b.col2 - 1);
        selectionModel()->select(QItemSelection(topLeft, bottomRight),
                                 QItemSelectionModel::ClearAndSelect);
        return true;
    }
    case ActionDeselectBlock:
        selectionModel()->clearSelection();
        return true;
    case ActionDeleteRow:
        // Without BlockMode only the first row of the addressed block is deleted.
        if (m_blockMode)
            m_model->deleteRows(b.row1, b.row2);
        else
            m_model->deleteRows(b.row1, b.row1);
        return true;
    // Sorting happens only when SortBy is 0; any other value does nothing but still reports
    // success. Every order other than SortDescending sorts ascending.
    case ActionSort:
        // The header row never moves: it is not a data row.
        if (m_sortBy == 0)
            m_model->sortRows(std::max(1, b.row1), b.row2, m_sortKey,
                              m_sortOrder != SortDescending);
        return true;
    case ActionPrint:
        return print();
    default:
        return false;
    }
}

int Grid::SortKey(int index) const
{
    // Only sort key 1 is stored: any other index reads 0, and writes to it are ignored.
    return index == 1 ? m_sortKey : 0;
}

void Grid::setSortKey(int index, int col)
{
    if (index == 1)
        m_sortKey = col;
}

int Grid::SortKeyOrder(int index) const
{
    return index == 1 ? m_sortOrder : 0;
}

void Grid::setSortKeyOrder(int index, int order)
{
    if (index == 1)
        m_sortOrder = order;
}

int Grid::ActiveCol() const
{
    const QModelIndex current = currentIndex();
    // With no current cell, column 1 is reported, and likewise row 1 below.
    return current.isValid() ? current.column() + 1 : 1;
}

int Grid::ActiveRow() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() + 1 : 1;
}

bool Grid::IsBlockSelected() const
{
    return selectionModel() && selectionModel()->hasSelection();
}

std::pair<int, int> Grid::selectedRows() const
{
    const QItemSelection selection = selectionModel()->selection();
    if (selection.isEmpty())
        return {0, 0};
    // The bounds span all selected ranges, so a selection with gaps reports its outer rows; no
    // selection at all reports 0, 0.
    int top = INT_MAX;
    int bottom = -1;
    for (const QItemSelectionRange &range : selection) {
        top = std::min(top, range.top());
        bottom = std::max(bottom, range.bottom());
    }
    // A selection of every row reads as -1, -1.
    if (top == 0 && bottom == MaxRows() - 1)
        return {-1, -1};
    return {top + 1, bottom + 1};
}

int Grid::SelBlockRow() const
{
    return selectedRows().first;
}

int Grid::SelBlockRow2() const
{
    return selectedRows().second;
}

void Grid::setReDraw(bool on)
{
    m_redraw = on;
    setUpdatesEnabled(on);
    // Turning redraw on first hands the views the rows the model held back, then repaints.
    if (on) {
        m_model->flushAppended();
        viewport()->update();
    }
}

void Grid::paintShown()
{
    // The previous update state is restored, so a loader that has ReDraw off keeps it off after
    // this forced paint.
    const bool enabled = updatesEnabled();
    setUpdatesEnabled(true);
    repaint();
    setUpdatesEnabled(enabled);
}

void Grid::Refresh()
{
    // Delivers held-back rows and schedules a repaint; with updates disabled the repaint request
    // has no effect.
    m_model->flushAppended();
    viewport()->update();
}

quintptr Grid::hwnd() const
{
    // A handle the preview can find this grid by; no native window is needed for it.
    return reinterpret_cast<quintptr>(this);
}

void Grid::mousePressEvent(QMouseEvent *event)
{
    // Every button other than left and right reports 4; the modifier bits combine as 1 Shift, 2
    // Control and 4 Alt.
    const int button = event->button() == Qt::LeftButton    ? 1
                       : event->button() == Qt::RightButton ? 2
                                                            : 4;
    const Qt::KeyboardModifiers m = event->modifiers();
    const int shift = (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) |
                      (m & Qt::AltModifier ? 4 : 0);
    // Emitted before the base class handles the press, so receivers run before the view moves its
    // current cell.
    Q_EMIT MouseDown(button, shift, int(event->position().x()), int(event->position().y()));
    QTableView::mousePressEvent(event);
}

void Grid::fitColumnsToContents(int sampleRows, int maxWidth)
{
    const QFontMetrics cells(font());
    const QFontMetrics headers(horizontalHeader()->font());
    // The padding is twice the focus frame margin plus 8 pixels.
    const int padding = 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 8;
    const int rows = std::min(sampleRows, m_model->DataRowCnt());
    // The upper bound is never below 40, so the clamp's range stays valid even for a tiny
    // maxWidth.
    const int widest = std::max(40, maxWidth);
    // No glyph of the font is wider than this: a short text in scripts the font itself covers
    // cannot widen the column and is not measured.
    const int glyph = cells.maxWidth();
    // A text can be skipped when its length times the widest glyph fits the room and all its
    // characters are below U+0300. With a 12-pixel glyph and 100 pixels of room, such texts of up
    // to 8 characters are never measured.
    const auto cannotWiden = [glyph](const QString &text, int room) {
        if (qint64(text.size()) * glyph > room)
            return false;
        return std::all_of(text.cbegin(), text.cend(),
                           [](QChar c) { return c.unicode() < 0x0300; });
    };
    for (int col = 1; col <= m_model->maxCols(); ++col) {
        int width = headers.horizontalAdvance(m_model->headerText(col)) + padding + 8;
        // Sampling stops as soon as the column reaches the upper bound.
        for (int row = 1; row <= rows && width < widest; ++row) {
            const QString text = m_model->text(col, row);
            if (!cannotWiden(text, width - padding))
                width = std::max(width, cells.horizontalAdvance(text) + padding);
        }
        setColumnWidth(col - 1, std::clamp(width, 40, widest));
    }
}

bool Grid::findText(const QString &text, bool forward)
{
    const int rows = m_model->DataRowCnt();
    const int cols = m_model->maxCols();
    if (text.isEmpty() || rows <= 0 || cols <= 0)
        return false;
    // Cells are numbered row by row from 0; the search starts next to the current one.
    const qint64 count = qint64(rows) * cols;
    const QModelIndex current = currentIndex();
    // With no current cell, the start sits just outside the range (-1 or count), so the first step
    // lands on cell 0 or on the last cell.
    qint64 at = current.isValid() ? qint64(current.row()) * cols + current.column()
                                  : (forward ? -1 : count);
    for (qint64 step = 0; step < count; ++step) {
        // The double modulo keeps the index in 0..count-1 when stepping back from 0: (-1 % count +
        // count) % count = count - 1.
        at = ((forward ? at + 1 : at - 1) % count + count) % count;
        const int row = int(at / cols);
        // The index jumps to the hidden row's last cell going forward or its first going back, so
        // the next step enters the neighbouring row. The step counter absorbs the skipped cells,
        // so the loop still ends after count cells.
        if (isRowHidden(row)) {
            // the whole row is passed over at once
            at = forward ? qint64(row) * cols + cols - 1 : qint64(row) * cols;
            step += cols - 1;
            continue;
        }
        const int col = int(at % cols);
        // Model texts take 1-based addresses, while the view's indexes are 0-based.
        if (m_model->text(col + 1, row + 1).contains(text, Qt::CaseInsensitive)) {
            const QModelIndex found = model()->index(row, col);
            setCurrentIndex(found);
            scrollTo(found);
            return true;
        }
    }
    return false;
}

int Grid::setRowFilter(const QString &text)
{
    m_filter = text;
    const int rows = m_model->DataRowCnt();
    const int cols = m_model->maxCols();
    int shown = 0;
    // Updates stay off while rows are hidden, so many changes cost one repaint.
    setUpdatesEnabled(false);
    for (int row = 1; row <= rows; ++row) {
        // An empty filter matches every row; otherwise a row matches when any column's text
        // contains the filter.
        bool match = text.isEmpty();
        for (int col = 1; !match && col <= cols; ++col)
            match = m_model->text(col, row).contains(text, Qt::CaseInsensitive);
        // setRowHidden is called only when a row's state actually changes.
        if (isRowHidden(row - 1) == match)
            setRowHidden(row - 1, !match);
        shown += match ? 1 : 0;
    }
    setUpdatesEnabled(true);
    // The count covers every matching row, whether or not its visibility changed.
    return shown;
}

} // namespace tavolo
