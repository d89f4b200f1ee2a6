#pragma once

#include "gridprintsettings.h"

#include <QPageLayout>
#include <QRectF>
#include <QString>

#include <memory>

class QPagedPaintDevice;
class QPainter;
class QPrinter;

namespace tavolo {

class GridData;
class GridPrinterPrivate;

/**
 * Lays a grid's contents out in pages and prints them through QPainter, cells as real text.
 *
 * Each page has the page header, the grid's header row, as many data rows as fit and the page
 * footer. Column widths come from the text of the header and the first sampleRows rows, capped
 * at maximumColumnWidthInches; longer texts are elided. Numeric columns are right-aligned. When
 * the columns are wider than the page they are split into bands; pages run down the rows of the
 * first band, then down the rows of the next one.
 */
class GridPrinter
{
public:
    /** Rows measured for the column widths. */
    static constexpr int sampleRows = 1000;
    static constexpr double maximumColumnWidthInches = 2.5;
    /** The smallest scale smart print shrinks the table to. */
    static constexpr double minimumSmartScale = 0.6;
    /** Text size of the cells at scale 1, in points. */
    static constexpr double fontPointSize = 9.0;

    explicit GridPrinter(const GridData *grid = nullptr);
    ~GridPrinter();
    GridPrinter(const GridPrinter &) = delete;
    GridPrinter &operator=(const GridPrinter &) = delete;

    /** The grid must outlive the printer or be replaced first; nullptr prints one empty page. */
    void setGrid(const GridData *grid);
    const GridData *grid() const;

    void setSettings(const GridPrintSettings &settings);
    GridPrintSettings settings() const;

    /**
     * The device's page layout with the settings' orientation and margins. Invalid when the
     * margins leave no room on the paper.
     */
    QPageLayout pageLayout(const QPagedPaintDevice *device) const;
    /** Puts pageLayout() on the printer; false (see errorString()) when it is invalid. */
    [[nodiscard]] bool applyPageLayout(QPrinter *printer);

    /** Pages the whole grid takes on @p device with the settings; 0 when the margins do not fit. */
    int pageCount(const QPagedPaintDevice *device);

    /**
     * Applies the page layout to @p printer and prints the pages of the settings' page range.
     * The printer's own page range is not used. Returns false when nothing could be printed:
     * margins that do not fit, a range that starts after the last page, or a printer that
     * cannot be painted on.
     */
    [[nodiscard]] bool print(QPrinter *printer);

    /**
     * Paints page @p page (counted from 1) into @p pageRect, the printable area of the page in
     * @p painter's coordinates (on a QPrinter with the page layout applied:
     * QRectF(0, 0, printer->width(), printer->height())). Paints nothing for a page outside the
     * document.
     */
    void paintPage(QPainter *painter, int page, const QRectF &pageRect);

    QString errorString() const;

private:
    std::unique_ptr<GridPrinterPrivate> d;
};

} // namespace tavolo
