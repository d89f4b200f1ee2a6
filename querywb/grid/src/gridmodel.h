#pragma once

#include "griddata.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

#include <memory>
#include <vector>

namespace tavolo {

class CellColumn;
class GridBlock;

/**
 * The cells of a result grid, made for large results: each column keeps its cells as compact
 * UTF-8 text, rows are appended in bulk, and sorting and deleting move row numbers, not cells.
 * Rows and columns count from 1 here, as the grid addresses them; row 0 is the header row.
 */
class GridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    /** data() for this role is true for a NULL cell, so views can draw it apart from a text. */
    static constexpr int NullRole = Qt::UserRole + 1;

    explicit GridModel(QObject *parent = nullptr);
    ~GridModel() override;

    // Grid addressing (from 1; row 0 is the header row).
    int maxRows() const { return int(m_rowMap.size()); }
    void setMaxRows(int rows);
    int maxCols() const { return int(m_columns.size()); }
    void setMaxCols(int cols);
    /** The last row holding any text; 0 when none. */
    int DataRowCnt() const;
    void setText(int col, int row, const QString &text);
    void setNull(int col, int row);
    QString text(int col, int row) const;
    void setNumeric(int col, bool numeric);
    void setAlignment(int col, Qt::Alignment alignment);
    Qt::Alignment alignment(int col) const;

    /** Rows added by appendRow() stay hidden from views until flushAppended(). */
    void appendRow(const QStringList &cells, const std::vector<bool> &nulls = {});
    /** The same from UTF-8 texts, for loaders that have them already: no conversion. */
    void appendRowUtf8(const QByteArrayView *cells, const bool *nulls, int count);
    void flushAppended();
    /** Appends the rows of @p block, made on any thread (see GridBlock), hidden from views until
     *  flushAppended() like appended rows. When the block was laid out for the model's current
     *  physicalRowCount() its storage is taken as it is; otherwise its cells are copied. */
    void appendBlock(GridBlock &&block);
    /** The rows ever stored, deleted and sorted ones included: where the next row goes. */
    quint32 physicalRowCount() const { return m_physicalRows; }

    void deleteRows(int first, int last);
    /** Stable sort of rows @p first..@p last on column @p col: numbers by value in numeric
     *  columns, text by the locale's collation, NULL cells last. */
    void sortRows(int first, int last, int col, bool ascending);
    /** Bytes the cells take, for the memory bench. */
    quint64 memoryBytes() const;

    QString headerText(int col) const;
    bool isNull(int col, int row) const;
    bool isNumeric(int col) const;
    /** The contents as the writers and the printer read them. */
    const GridData &contents() const;

    // QAbstractTableModel
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    struct Column;
    class Contents;
    void compactIfSparse();
    void invalidateDataRows() { m_dataRowsKnown = false; }

    std::vector<std::unique_ptr<Column>> m_columns;
    // model row - 1 -> physical row. A QList grows by reallocating in place where it can (a
    // million rows' map is moved by the system, not copied, each time it doubles).
    QList<quint32> m_rowMap;
    quint32 m_physicalRows = 0;
    int m_visibleRows = 0; // rows the views know of
    mutable int m_dataRows = 0;
    mutable bool m_dataRowsKnown = true;
    std::unique_ptr<Contents> m_contents;
};

} // namespace tavolo
