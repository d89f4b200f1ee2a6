#pragma once

#include "gridprinter.h"

#include <QString>
#include <QWidget>

#include <memory>

class QPrintPreviewWidget;

namespace tavolo {

class GridData;
class GridPreviewPrivate;

/**
 * The print preview of a result grid (objectName "fpPreview"): every page of the grid as
 * GridPrinter prints it, one page at a time, ignoring the settings' page range.
 *
 * A preview is bound either to a GridData directly (setGrid()) or to a grid's window handle
 * (setGridHandle()); a handle is looked up in the registry that grids fill with registerGrid()
 * each time the preview is drawn, so a grid that unregisters itself is never read afterwards.
 */
class GridPreview : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int viewKind READ viewKind WRITE setViewKind)
    Q_PROPERTY(QString zoom READ zoom WRITE setZoom)
    Q_PROPERTY(quintptr gridHandle READ gridHandle WRITE setGridHandle)

public:
    /** View kinds by number: 0 full page, 1 normal (100 %), 2 the zoom(), 3 page width, 4 page
     * height. Full page and page height both fit the whole page in the view. */
    enum ViewKind : int { FullPage = 0, Normal = 1, Percentage = 2, PageWidth = 3, PageHeight = 4 };

    explicit GridPreview(QWidget *parent = nullptr);
    ~GridPreview() override;

    /** Binds the preview to @p grid, which must outlive the binding; drops a handle binding. */
    void setGrid(const GridData *grid);
    /** The grid shown now: the direct one, or the one registered under the handle. */
    const GridData *grid() const;

    /** Binds the preview to the grid registered under @p handle (0 unbinds). */
    void setGridHandle(quintptr handle);
    quintptr gridHandle() const;

    static void registerGrid(quintptr handle, const GridData *grid);
    static void unregisterGrid(quintptr handle);
    static const GridData *registeredGrid(quintptr handle);

    void setPrintSettings(const GridPrintSettings &settings);
    GridPrintSettings printSettings() const;

    /** A kind outside 0..4 is ignored. */
    void setViewKind(int kind);
    int viewKind() const;

    /**
     * The percentage for the Percentage view kind, as text ("10" … "100"; the number at the
     * start counts, so "50%" is 50). Used at once when that kind is shown, else kept for it.
     * A text without a positive number is ignored.
     */
    void setZoom(const QString &percent);
    QString zoom() const;

    /** Pages of the last drawn preview. */
    int pageCount() const;
    /** The printer the pages are laid out for; its paper size and orientation are used. */
    QPrinter *printer() const;
    QPrintPreviewWidget *previewWidget() const;

public Q_SLOTS:
    /** Draws the pages again, after the grid's data or the settings changed. */
    void updatePreview();

private:
    void paintPreview(QPrinter *printer);

    std::unique_ptr<GridPreviewPrivate> d;
};

} // namespace tavolo
