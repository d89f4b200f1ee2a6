#pragma once

#include "gridprintsettings.h"

#include <QTableView>

#include <utility>

class QPrinter;

namespace tavolo {

class GridData;
class GridModel;

/**
 * The result grid: a table view with the addressing operations of a spreadsheet grid. Rows and
 * columns count from 1; row 0 is the header row; -1 in Row/Row2 or Col/Col2 means all of them.
 * Operations act on the current cell (Col, Row) or, with BlockMode, on the block Col..Col2 ×
 * Row..Row2.
 */
class Grid : public QTableView
{
    Q_OBJECT
    Q_PROPERTY(int MaxRows READ MaxRows WRITE setMaxRows)
    Q_PROPERTY(int MaxCols READ MaxCols WRITE setMaxCols)
    Q_PROPERTY(int DataRowCnt READ DataRowCnt)
    Q_PROPERTY(int Row READ Row WRITE setRow)
    Q_PROPERTY(int Col READ Col WRITE setCol)
    Q_PROPERTY(int Row2 READ Row2 WRITE setRow2)
    Q_PROPERTY(int Col2 READ Col2 WRITE setCol2)
    Q_PROPERTY(bool BlockMode READ BlockMode WRITE setBlockMode)
    Q_PROPERTY(QString Text READ Text WRITE setText)
    Q_PROPERTY(QString Clip READ Clip)
    Q_PROPERTY(int CellType READ CellType WRITE setCellType)
    Q_PROPERTY(int TypeHAlign READ TypeHAlign WRITE setTypeHAlign)
    Q_PROPERTY(int TypeVAlign READ TypeVAlign WRITE setTypeVAlign)
    Q_PROPERTY(int SortBy READ SortBy WRITE setSortBy)
    Q_PROPERTY(int ActiveCol READ ActiveCol)
    Q_PROPERTY(int ActiveRow READ ActiveRow)
    Q_PROPERTY(bool IsBlockSelected READ IsBlockSelected)
    Q_PROPERTY(int SelBlockRow READ SelBlockRow)
    Q_PROPERTY(int SelBlockRow2 READ SelBlockRow2)
    Q_PROPERTY(bool ReDraw READ ReDraw WRITE setReDraw)
    Q_PROPERTY(QString PrintHeader READ printHeader WRITE setPrintHeader)
    Q_PROPERTY(QString PrintFooter READ printFooter WRITE setPrintFooter)
    Q_PROPERTY(int PrintPageStart READ printPageStart WRITE setPrintPageStart)
    Q_PROPERTY(int PrintPageEnd READ printPageEnd WRITE setPrintPageEnd)
    Q_PROPERTY(int PrintOrientation READ printOrientation WRITE setPrintOrientation)
    Q_PROPERTY(double PrintMarginTop READ printMarginTop WRITE setPrintMarginTop)
    Q_PROPERTY(double PrintMarginBottom READ printMarginBottom WRITE setPrintMarginBottom)
    Q_PROPERTY(double PrintMarginLeft READ printMarginLeft WRITE setPrintMarginLeft)
    Q_PROPERTY(double PrintMarginRight READ printMarginRight WRITE setPrintMarginRight)
    Q_PROPERTY(bool PrintGrid READ printGrid WRITE setPrintGrid)
    Q_PROPERTY(bool PrintSmartPrint READ printSmartPrint WRITE setPrintSmartPrint)
    Q_PROPERTY(quintptr hwnd READ hwnd)

public:
    enum ActionCode : int {
        ActionSelectBlock = 2,
        ActionDeleteRow = 5,
        ActionDeselectBlock = 14,
        ActionSort = 25,
        ActionPrint = 32,
    };
    enum SortOrder : int { SortAscending = 1, SortDescending = 2 };

    explicit Grid(QWidget *parent = nullptr);
    ~Grid() override;

    GridModel *gridModel() const { return m_model; }
    const GridData &contents() const;

    int MaxRows() const;
    void setMaxRows(int rows);
    int MaxCols() const;
    void setMaxCols(int cols);
    int DataRowCnt() const;
    int Row() const { return m_row; }
    void setRow(int row) { m_row = row; }
    int Col() const { return m_col; }
    void setCol(int col) { m_col = col; }
    int Row2() const { return m_row2; }
    void setRow2(int row) { m_row2 = row; }
    int Col2() const { return m_col2; }
    void setCol2(int col) { m_col2 = col; }
    bool BlockMode() const { return m_blockMode; }
    void setBlockMode(bool on) { m_blockMode = on; }
    QString Text() const;
    /** Text of the current cell (Col, Row); row 0 is the column's header. */
    void setText(const QString &text);
    Q_INVOKABLE void SetText(int col, int row, const QString &value);
    Q_INVOKABLE QString GetText(int col, int row) const;
    /** The addressed block: cells separated by tabs, each row ended by a line break. */
    QString Clip() const;
    int CellType() const { return m_cellType; }
    void setCellType(int type);
    int TypeHAlign() const { return m_hAlign; }
    /** 0 left, 1 right, 2 centre, for the addressed columns. */
    void setTypeHAlign(int align);
    int TypeVAlign() const { return m_vAlign; }
    void setTypeVAlign(int align);
    /** Runs an action (see ActionCode) on the addressed cells. @return false for an unknown one. */
    Q_INVOKABLE bool Action(int action);
    int SortBy() const { return m_sortBy; }
    void setSortBy(int by) { m_sortBy = by; }
    Q_INVOKABLE int SortKey(int index) const;
    Q_INVOKABLE void setSortKey(int index, int col);
    Q_INVOKABLE int SortKeyOrder(int index) const;
    Q_INVOKABLE void setSortKeyOrder(int index, int order);
    int ActiveCol() const;
    int ActiveRow() const;
    bool IsBlockSelected() const;
    int SelBlockRow() const;
    int SelBlockRow2() const;
    bool ReDraw() const { return m_redraw; }
    void setReDraw(bool on);
    /** Paints now what the views show, even with ReDraw off, without showing rows appended to
     *  the model since they were last told (GridModel::flushAppended()): a large grid's views
     *  take new rows and a paint each at a cost that grows with the rows, so a loader tells them
     *  of rows and paints at different times. */
    void paintShown();
    Q_INVOKABLE void Refresh();
    quintptr hwnd() const;
    /**
     * Prints with the Print* settings on the printer of setPrinter(), or writes the pages to
     * @p pdfFile when one is given. Fails (see printError()) when the print would go to a PDF
     * file that nobody named, as it does on a system without printers.
     */
    [[nodiscard]] bool print(const QString &pdfFile = QString());
    /**
     * Prints on @p printer's device and set-up (its printer or output file, paper, orientation,
     * copies, duplex, colour, paper source) instead of the system's default printer; nullptr
     * goes back to the default. @p printer is only read, and must outlive the grid or be
     * replaced first. The page layout still comes from the Print* settings.
     */
    void setPrinter(const QPrinter *printer) { m_printer = printer; }
    const QPrinter *printer() const { return m_printer; }
    GridPrintSettings printSettings() const { return m_print; }
    QString printHeader() const { return m_print.header; }
    void setPrintHeader(const QString &value) { m_print.header = value; }
    QString printFooter() const { return m_print.footer; }
    void setPrintFooter(const QString &value) { m_print.footer = value; }
    int printPageStart() const { return m_print.pageStart; }
    void setPrintPageStart(int value) { m_print.pageStart = value; }
    int printPageEnd() const { return m_print.pageEnd; }
    void setPrintPageEnd(int value) { m_print.pageEnd = value; }
    int printOrientation() const { return m_print.orientation; }
    void setPrintOrientation(int value) { m_print.orientation = value; }
    double printMarginTop() const { return m_print.marginTop; }
    void setPrintMarginTop(double value) { m_print.marginTop = value; }
    double printMarginBottom() const { return m_print.marginBottom; }
    void setPrintMarginBottom(double value) { m_print.marginBottom = value; }
    double printMarginLeft() const { return m_print.marginLeft; }
    void setPrintMarginLeft(double value) { m_print.marginLeft = value; }
    double printMarginRight() const { return m_print.marginRight; }
    void setPrintMarginRight(double value) { m_print.marginRight = value; }
    bool printGrid() const { return m_print.printGrid; }
    void setPrintGrid(bool value) { m_print.printGrid = value; }
    bool printSmartPrint() const { return m_print.smartPrint; }
    void setPrintSmartPrint(bool value) { m_print.smartPrint = value; }
    /** Why the last print failed. */
    QString printError() const { return m_printError; }

    /** Writes the grid as a spreadsheet (.xlsx by that extension, else Excel 97-2003). */
    Q_INVOKABLE bool ExportToExcel(const QString &fileName, const QString &sheetName,
                                   const QString &logFile);
    /** Writes the grid as an HTML table; @p append adds it to an existing document. */
    Q_INVOKABLE bool ExportToHTML(const QString &fileName, bool append, const QString &logFile);
    /** Writes the grid as XML: @p rootElement holds one @p collectionElement per row. */
    Q_INVOKABLE bool ExportToXML(const QString &fileName, const QString &rootElement,
                                 const QString &collectionElement, int flags,
                                 const QString &logFile);
    /** Why the last export failed. */
    QString exportError() const { return m_exportError; }

    /** Sets each column's width to its header and the texts of its first @p sampleRows rows,
     *  at most @p maxWidth pixels (at least the width a header needs to be told apart). */
    void fitColumnsToContents(int sampleRows = 200, int maxWidth = 360);
    /** Finds @p text (letter case aside) in the cells after the current one (before it when
     *  not @p forward), row by row, round past the end; selects the cell it is in.
     *  @return false when no cell holds it. Rows the filter hides are passed over. */
    bool findText(const QString &text, bool forward = true);
    /** Shows only the rows with a cell holding @p text (letter case aside); an empty text
     *  shows every row. Nothing is reloaded. @return the rows shown. */
    int setRowFilter(const QString &text);
    QString rowFilter() const { return m_filter; }

Q_SIGNALS:
    /** A mouse button went down on a cell: button 1 left, 2 right, 4 middle. */
    void MouseDown(int button, int shift, int x, int y);
    void Click(int col, int row);
    void DblClick(int col, int row);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    struct Block
    {
        int col1, col2, row1, row2;
    };
    Block block() const;
    void registerForPreview();
    void unregisterForPreview();
    std::pair<int, int> selectedRows() const;

    GridModel *m_model = nullptr;
    int m_row = 1;
    int m_col = 1;
    int m_row2 = 1;
    int m_col2 = 1;
    bool m_blockMode = false;
    int m_cellType = 1;
    int m_hAlign = 0;
    int m_vAlign = 0;
    int m_sortBy = 0;
    int m_sortKey = 1;
    int m_sortOrder = SortAscending;
    bool m_redraw = true;
    GridPrintSettings m_print; // the Print* properties
    const QPrinter *m_printer = nullptr;
    QString m_printError;
    QString m_exportError;
    QString m_filter;
};

} // namespace tavolo
