// A sheet's commands on the result grid in front: select, deselect, copy, delete and sort rows.
// None of them touches the database: deleting a row removes it from the grid only.
#include "frmmain.h"

#include "cellcopy.h"
#include "frmquery.h"
#include "grid.h"
#include "gridmodel.h"
#include "tavolosettings.h"

#include <QApplication>
#include <QClipboard>
#include <QItemSelectionModel>

#include <algorithm>

namespace tavolo {

namespace {

// Addresses every row of columns 1 to the last and runs @p action on that block.
void actOnAllRows(Grid *grid, int action)
{
    grid->setReDraw(false);
    grid->setCol(1);
    grid->setCol2(grid->MaxCols());
    grid->setRow(-1);
    grid->setRow2(-1);
    grid->Action(action);
    grid->setReDraw(true);
}

// One line of the copied text: the row's cells from column 1, tab-separated.
void appendRow(const GridModel *model, int row, int cols, QString *out)
{
    for (int c = 1; c <= cols; ++c) {
        if (c > 1)
            out->append(QLatin1Char('\t'));
        out->append(model->text(c, row));
    }
    out->append(QLatin1Char('\n'));
}

// The rows and columns the selection touches, in order, without the rows the filter hides;
// every row and column when nothing is selected.
void selectedCells(const Grid *grid, std::vector<int> *rows, std::vector<int> *cols)
{
    const int rowCount = grid->DataRowCnt();
    const int colCount = grid->MaxCols();
    std::vector<bool> rowTaken;
    std::vector<bool> colTaken(size_t(colCount) + 1, false);
    bool any = false;
    if (const QItemSelectionModel *selection = grid->selectionModel()) {
        for (const QItemSelectionRange &range : selection->selection()) {
            if (rowTaken.empty())
                rowTaken.assign(size_t(rowCount) + 1, false);
            const int last = std::min(range.bottom() + 1, rowCount);
            for (int r = range.top() + 1; r <= last; ++r)
                rowTaken[size_t(r)] = true;
            for (int c = range.left() + 1; c <= std::min(range.right() + 1, colCount); ++c)
                colTaken[size_t(c)] = true;
            any = any || last >= range.top() + 1;
        }
    }
    for (int r = 1; r <= rowCount; ++r) {
        if ((!any || rowTaken[size_t(r)]) && !grid->isRowHidden(r - 1))
            rows->push_back(r);
    }
    for (int c = 1; c <= colCount; ++c) {
        if (!any || colTaken[size_t(c)])
            cols->push_back(c);
    }
}

} // namespace

void FrmQuery::copyCells(int format)
{
    Grid *grid = activeGrid();
    if (grid->MaxCols() <= 0 || grid->DataRowCnt() <= 0)
        return;
    CopyOptions options;
    options.nullsEmpty = settings().Export.NullAsEmpty;
    if (CopyFormat(format) == CopyFormat::Insert) {
        options.insertTable = askInsertTable(QStringLiteral("Copy as INSERT Statements"));
        if (options.insertTable.isEmpty())
            return;
        options.identifierQuote = identifierQuote();
    }
    m_main->SetBusy(true);
    std::vector<int> rows;
    std::vector<int> cols;
    selectedCells(grid, &rows, &cols);
    // The text is made whole first and handed over once: a paste never sees part of it.
    const QString text = copyCellsText(*grid->gridModel(), rows, cols, CopyFormat(format), options);
    QApplication::clipboard()->setText(text);
    m_main->SetBusy(false);
}

void FrmQuery::selectAllRows()
{
    m_main->beginBusyPhase();
    actOnAllRows(activeGrid(), Grid::ActionSelectBlock);
    m_main->endBusyPhase();
}

void FrmQuery::cancelSelection()
{
    m_main->beginBusyPhase();
    actOnAllRows(activeGrid(), Grid::ActionDeselectBlock);
    m_main->endBusyPhase();
}

void FrmQuery::sortColumns(bool ascending)
{
    if (activeGrid()->DataRowCnt() <= 0)
        return;
    Grid *grid = activeGrid();
    grid->setCol(1);
    grid->setCol2(grid->MaxCols());
    grid->setRow(0);
    grid->setRow2(grid->DataRowCnt());
    grid->setSortBy(0);
    grid->setSortKey(1, grid->ActiveCol());
    grid->setSortKeyOrder(1, ascending ? Grid::SortAscending : Grid::SortDescending);
    grid->Action(Grid::ActionSort);
}

void FrmQuery::deleteRows()
{
    m_main->SetBusy(true);
    Grid *grid = activeGrid();
    if (grid->ActiveRow() > 0 && grid->IsBlockSelected()) {
        grid->setReDraw(false);
        int first = grid->SelBlockRow();
        int last = grid->SelBlockRow2();
        if (first == -1 && last == -1) {
            first = 1;
            last = grid->MaxRows();
        }
        // The whole block goes in one step: the same rows as deleting them one by one from the
        // bottom up, without moving the rows below once per deleted row.
        if (first >= 1 && last >= first) {
            grid->setRow(first);
            grid->setRow2(last);
            grid->setBlockMode(true);
            grid->Action(Grid::ActionDeleteRow);
            grid->setBlockMode(false);
        }
        grid->setReDraw(true);
        grid->setMaxRows(grid->DataRowCnt());
        setStatusText(2, QStringLiteral("%1 records.").arg(grid->DataRowCnt()));
    }
    m_main->SetBusy(false);
}

void FrmQuery::copyRows()
{
    m_main->SetBusy(true);
    const Grid *grid = activeGrid();
    const GridModel *model = grid->gridModel();
    const int cols = grid->MaxCols();
    const int rows = grid->DataRowCnt();
    // The selected rows, as ranges in row order; every row when nothing is selected.
    QList<std::pair<int, int>> ranges;
    if (const QItemSelectionModel *selection = grid->selectionModel()) {
        for (const QItemSelectionRange &range : selection->selection())
            ranges.append({range.top() + 1, std::min(range.bottom() + 1, rows)});
    }
    if (ranges.isEmpty())
        ranges.append({1, rows});
    std::sort(ranges.begin(), ranges.end());
    QString text;
    appendRow(model, 0, cols, &text);
    int next = 1; // the first row not copied yet, so overlapping ranges copy a row once
    for (const auto &[first, last] : std::as_const(ranges)) {
        for (int r = std::max(first, next); r <= last; ++r)
            appendRow(model, r, cols, &text);
        next = std::max(next, last + 1);
    }
    QClipboard *clipboard = QApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
    m_main->SetBusy(false);
}

void FrmQuery::copyHeader()
{
    const Grid *grid = activeGrid();
    QStringList headers;
    for (int c = 1; c <= grid->MaxCols(); ++c)
        headers.append(grid->GetText(c, 0));
    QClipboard *clipboard = QApplication::clipboard();
    clipboard->clear();
    const QString text = headers.join(QStringLiteral(" , "));
    if (!text.isEmpty())
        clipboard->setText(text);
}

} // namespace tavolo
