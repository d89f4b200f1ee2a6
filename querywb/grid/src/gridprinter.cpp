/*
 * Turns a grid's text into printed pages. pageLayout folds the settings' orientation and
 * centimetre margins into the device's page layout. makeLayout measures fonts and text on the
 * target device to get column widths, column bands, rows per page and the header and footer
 * blocks, and caches them in Layout. paintPage rebuilds that cache whenever layoutFits sees a
 * different resolution, page size, grid or row and column count, then paints the header text, the
 * table and the footer. Pages run band by band: index / rowPages picks the band and index %
 * rowPages the slice of rows. print applies the layout, clamps the page range and calls paintPage
 * once per page.
 */
#include "gridprinter.h"

#include "griddata.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinter>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tavolo {

namespace {

// These are the values of GridPrintSettings::orientation; any other value keeps the device's
// orientation.
constexpr int orientationPortrait = 1;
constexpr int orientationLandscape = 2;

// Distances in inches, turned into device pixels with the device's resolution so that a print
// looks the same at 300 and at 1200 dpi.
constexpr double cellPaddingX = 0.03;
// For example, at 300 dpi the horizontal padding is 0.03 * 300 = 9 pixels and a grid line is 2
// pixels; at 1200 dpi they are 36 and 8.
constexpr double cellPaddingY = 0.012;
constexpr double pageTextGap = 0.08;
constexpr double gridLineWidth = 1.0 / 150;
// Page text is drawn outside the table's scaling, so this size holds whatever smart print does.
constexpr double pageTextPointSize = 10.0;

// A run of adjacent columns printed side by side. last < first marks an empty band, as the default
// {1, 0} does.
struct Band
{
    int first = 1; // columns, counted from 1 as the grid counts them
    int last = 0;
};

struct Layout
{
    // What the layout was made for.
    QSizeF pageSize;
    // dpi starts at 0 and rows and columns at -1, so a default Layout, as setGrid and setSettings
    // install, never passes layoutFits and is rebuilt before painting.
    int dpi = 0;
    const GridData *grid = nullptr;
    int rows = -1;
    int columns = -1;

    // Table geometry in table units: device pixels before the smart-print scale.
    double scale = 1.0;
    std::vector<double> columnWidths; // index 0 is column 1
    std::vector<Band> bands;
    double paddingX = 0;
    double rowHeight = 0;
    double headerRowHeight = 0;
    // rowsPerPage counts the data rows under the repeated header row on one page; rowPages is how
    // many pages one band needs for all rows.
    int rowsPerPage = 1;
    int rowPages = 1;

    // Page header and footer, in device pixels.
    QStringList headerLines;
    QStringList footerLines;
    // Each block is the height of its lines plus pageTextGap, or 0 when there is no text.
    double headerBlock = 0;
    double footerBlock = 0;

    // Every band repeats all row pages, so 3 bands with 4 row pages each make 12 pages.
    int pageCount() const { return int(bands.size()) * rowPages; }
};

QFont cellFont()
{
    // Metrics are taken with the paint device, so every measured width is in that device's pixels.
    QFont font = QGuiApplication::font();
    font.setPointSizeF(GridPrinter::fontPointSize);
    return font;
}

QFont headerRowFont()
{
    QFont font = cellFont();
    font.setBold(true);
    return font;
}

QFont pageTextFont()
{
    QFont font = QGuiApplication::font();
    font.setPointSizeF(pageTextPointSize);
    return font;
}

// A cell is printed on one line.
QString oneLine(QString text)
{
    for (QChar &c : text) {
        if (c == u'\n' || c == u'\r' || c == u'\t')
            c = u' ';
    }
    return text;
}

QStringList pageTextLines(const QString &text)
{
    // Empty text gives no lines and so no block. "\r\n" and a lone "\r" are made "\n" first so
    // each break counts once: "a\r\nb\rc" gives three lines, and "a\n" gives two, the second
    // empty.
    if (text.isEmpty())
        return {};
    QString unified = text;
    unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    unified.replace(u'\r', u'\n');
    return unified.split(u'\n');
}

} // namespace

class GridPrinterPrivate
{
public:
    const GridData *grid = nullptr;
    GridPrintSettings settings;
    QString errorString;
    Layout layout;

    void makeLayout(const QPaintDevice *device, const QSizeF &pageSize);
    bool layoutFits(const QPaintDevice *device, const QSizeF &pageSize) const;
    void paintPageText(QPainter *painter, const QStringList &lines, const QRectF &rect) const;
    void paintTable(QPainter *painter, int page, const QRectF &tableRect) const;
};

// A cached layout is reused only for the same resolution, page size, grid pointer and current
// counts. Cell text is not compared, so widths follow the text measured at the last rebuild.
bool GridPrinterPrivate::layoutFits(const QPaintDevice *device, const QSizeF &pageSize) const
{
    const int rows = grid ? grid->dataRowCount() : 0;
    const int columns = grid ? grid->columnCount() : 0;
    return layout.dpi == device->logicalDpiY() && layout.pageSize == pageSize &&
           layout.grid == grid && layout.rows == rows && layout.columns == columns;
}

void GridPrinterPrivate::makeLayout(const QPaintDevice *device, const QSizeF &pageSize)
{
    Layout l;
    l.pageSize = pageSize;
    l.dpi = device->logicalDpiY();
    l.grid = grid;
    // Negative counts from the grid become 0, and with no grid both are 0, so the column loop
    // never reads it.
    l.rows = grid ? std::max(0, grid->dataRowCount()) : 0;
    l.columns = grid ? std::max(0, grid->columnCount()) : 0;

    const double dpi = l.dpi;
    const QFontMetricsF cellMetrics(cellFont(), device);
    const QFontMetricsF headerMetrics(headerRowFont(), device);
    const QFontMetricsF pageMetrics(pageTextFont(), device);

    l.headerLines = pageTextLines(settings.header);
    l.footerLines = pageTextLines(settings.footer);
    // For example, two header lines with a line spacing of 50 px at 300 dpi give a headerBlock of
    // 2 * 50 + 24 = 124 px.
    const double gap = pageTextGap * dpi;
    if (!l.headerLines.isEmpty())
        l.headerBlock = l.headerLines.size() * pageMetrics.lineSpacing() + gap;
    if (!l.footerLines.isEmpty())
        l.footerBlock = l.footerLines.size() * pageMetrics.lineSpacing() + gap;

    l.paddingX = cellPaddingX * dpi;
    const double paddingY = cellPaddingY * dpi;
    l.rowHeight = cellMetrics.height() + 2 * paddingY;
    l.headerRowHeight = headerMetrics.height() + 2 * paddingY;

    // Every column is at least two digits wide plus padding and at most maximumColumnWidthInches,
    // which is 750 px at 300 dpi.
    const double minimumWidth = 2 * l.paddingX + cellMetrics.horizontalAdvance(u'0') * 2;
    const double maximumWidth = GridPrinter::maximumColumnWidthInches * dpi;
    // Only the first sampleRows rows are measured, and longer cells further down are elided when
    // painted.
    const int sampled = std::min(l.rows, GridPrinter::sampleRows);
    double totalWidth = 0;
    l.columnWidths.reserve(size_t(l.columns));
    for (int col = 1; col <= l.columns; ++col) {
        double text = headerMetrics.horizontalAdvance(oneLine(grid->headerText(col)));
        for (int row = 1; row <= sampled; ++row)
            text = std::max(text, cellMetrics.horizontalAdvance(oneLine(grid->cellText(row, col))));
        // For example, text 100 px wide at 300 dpi gives 100 + 18 = 118 px, then clamped into the
        // minimum and 750.
        const double width = std::clamp(text + 2 * l.paddingX, minimumWidth, maximumWidth);
        l.columnWidths.push_back(width);
        totalWidth += width;
    }

    const double pageWidth = pageSize.width();
    const double tableHeight = pageSize.height() - l.headerBlock - l.footerBlock;
    // The table shrinks only when it is too wide and the scale would stay at or above
    // minimumSmartScale. A total of 1500 px on a 1200 px page gives 0.8, but on an 800 px page
    // 0.53 is too small, so the scale stays 1 and the columns split into bands.
    if (settings.smartPrint && totalWidth > pageWidth &&
        pageWidth / totalWidth >= GridPrinter::minimumSmartScale) {
        l.scale = pageWidth / totalWidth;
    }

    // This is the band width in table units. Cutting any wider column to it makes every band hold
    // at least one column.
    const double bandWidth = pageWidth / l.scale;
    for (double &width : l.columnWidths)
        width = std::min(width, bandWidth);
    Band band;
    double used = 0;
    for (int col = 1; col <= l.columns; ++col) {
        const double width = l.columnWidths[size_t(col - 1)];
        // A new band starts only once the current one has a column. For example, widths 500, 500
        // and 400 in a band 1200 wide give 1000 for the first two; adding 400 exceeds 1200, so the
        // bands are {1,2} and {3,3}.
        if (band.last >= band.first && used + width > bandWidth) {
            l.bands.push_back(band);
            // The band starts empty (last = col - 1), and the next line sets last to col.
            band = Band{col, col - 1};
            used = 0;
        }
        band.last = col;
        used += width;
    }
    l.bands.push_back(band); // with no columns, one empty band still gives a page

    // A page too short for a single row still prints one, clipped.
    const double rowSpace = tableHeight / l.scale - l.headerRowHeight;
    l.rowsPerPage = std::max(1, int(std::floor(rowSpace / l.rowHeight)));
    // Integer ceiling division; with no rows there is still one page, so the header row prints.
    l.rowPages = std::max(1, (l.rows + l.rowsPerPage - 1) / l.rowsPerPage);

    layout = std::move(l);
}

// Each line gets a strip one line spacing high, starting at the rect's top, centred and elided at
// the right to fit the width.
void GridPrinterPrivate::paintPageText(QPainter *painter, const QStringList &lines,
                                       const QRectF &rect) const
{
    const QFont font = pageTextFont();
    painter->setFont(font);
    const QFontMetricsF metrics(font, painter->device());
    double y = rect.top();
    for (const QString &line : lines) {
        const QString shown = metrics.elidedText(line, Qt::ElideRight, rect.width());
        painter->drawText(QRectF(rect.left(), y, rect.width(), metrics.lineSpacing()),
                          Qt::AlignHCenter | Qt::AlignVCenter, shown);
        y += metrics.lineSpacing();
    }
}

void GridPrinterPrivate::paintTable(QPainter *painter, int page, const QRectF &tableRect) const
{
    const Layout &l = layout;
    // For example, page 5 with rowPages 3 is index 4, which is band 1 (the second band), rows from
    // (4 % 3) * 53 + 1 = 54 when rowsPerPage is 53.
    const int index = page - 1;
    const Band band = l.bands[size_t(index / l.rowPages)];
    const int firstRow = (index % l.rowPages) * l.rowsPerPage + 1;
    // The last row page of a band stops at the grid's row count. With no rows, lastRow is 0, and
    // only the header row is drawn.
    const int lastRow = std::min(l.rows, firstRow + l.rowsPerPage - 1);

    painter->save();
    // Everything below is in table units; the painter's scale maps the widths from makeLayout onto
    // the page.
    painter->translate(tableRect.topLeft());
    painter->scale(l.scale, l.scale);

    double tableWidth = 0;
    for (int col = band.first; col <= band.last; ++col)
        tableWidth += l.columnWidths[size_t(col - 1)];
    const double tableBottom = l.headerRowHeight + (lastRow - firstRow + 1) * l.rowHeight;

    const QFont headerFont = headerRowFont();
    const QFont bodyFont = cellFont();
    const QFontMetricsF headerMetrics(headerFont, painter->device());
    const QFontMetricsF bodyMetrics(bodyFont, painter->device());

    // Draws the band's columns for one row, each text elided to the cell less its padding, with
    // numeric columns aligned right. textOf gives the header text or the cell text for a column.
    auto drawRow = [&](double top, double height, const QFontMetricsF &metrics, auto textOf) {
        double x = 0;
        for (int col = band.first; col <= band.last; ++col) {
            const double width = l.columnWidths[size_t(col - 1)];
            const QRectF textRect(x + l.paddingX, top, width - 2 * l.paddingX, height);
            const Qt::Alignment horizontal = grid->isNumeric(col) ? Qt::AlignRight : Qt::AlignLeft;
            const QString text =
                metrics.elidedText(oneLine(textOf(col)), Qt::ElideRight, textRect.width());
            painter->drawText(textRect, horizontal | Qt::AlignVCenter, text);
            x += width;
        }
    };

    // An empty band, as with no columns, paints none of the table.
    if (band.last >= band.first) {
        painter->fillRect(QRectF(0, 0, tableWidth, l.headerRowHeight), QColor(225, 225, 225));
        painter->setPen(Qt::black);
        painter->setFont(headerFont);
        drawRow(0, l.headerRowHeight, headerMetrics,
                [this](int col) { return grid->headerText(col); });
        painter->setFont(bodyFont);
        for (int row = firstRow; row <= lastRow; ++row) {
            const double top = l.headerRowHeight + (row - firstRow) * l.rowHeight;
            drawRow(top, l.rowHeight, bodyMetrics,
                    [this, row](int col) { return grid->cellText(row, col); });
        }

        QPen pen(Qt::black);
        // Dividing by scale keeps the line's width on paper: at 300 dpi and scale 0.8 the pen is
        // 2.5 table units, which is 2 pixels on the page.
        pen.setWidthF(gridLineWidth * l.dpi / l.scale);
        painter->setPen(pen);
        // The header row is always set off from the data.
        painter->drawLine(QPointF(0, l.headerRowHeight), QPointF(tableWidth, l.headerRowHeight));
        // With printGrid on, this draws a top border, a line under every row, and a vertical line
        // at each column edge down to tableBottom.
        if (settings.printGrid) {
            painter->drawLine(QPointF(0, 0), QPointF(tableWidth, 0));
            for (int row = firstRow; row <= lastRow; ++row) {
                const double y = l.headerRowHeight + (row - firstRow + 1) * l.rowHeight;
                painter->drawLine(QPointF(0, y), QPointF(tableWidth, y));
            }
            double x = 0;
            painter->drawLine(QPointF(x, 0), QPointF(x, tableBottom));
            for (int col = band.first; col <= band.last; ++col) {
                x += l.columnWidths[size_t(col - 1)];
                painter->drawLine(QPointF(x, 0), QPointF(x, tableBottom));
            }
        }
    }
    painter->restore();
}

GridPrinter::GridPrinter(const GridData *grid) : d(std::make_unique<GridPrinterPrivate>())
{
    d->grid = grid;
}

GridPrinter::~GridPrinter() = default;

void GridPrinter::setGrid(const GridData *grid)
{
    d->grid = grid;
    // A default Layout drops the widths measured for the old grid, so paintPage measures again.
    d->layout = Layout();
}

const GridData *GridPrinter::grid() const
{
    return d->grid;
}

void GridPrinter::setSettings(const GridPrintSettings &settings)
{
    d->settings = settings;
    d->layout = Layout();
}

GridPrintSettings GridPrinter::settings() const
{
    return d->settings;
}

QPageLayout GridPrinter::pageLayout(const QPagedPaintDevice *device) const
{
    // Starts from the device's own page size and orientation.
    QPageLayout layout = device->pageLayout();
    if (d->settings.orientation == orientationPortrait)
        layout.setOrientation(QPageLayout::Portrait);
    else if (d->settings.orientation == orientationLandscape)
        layout.setOrientation(QPageLayout::Landscape);

    // Millimetres are set first so that minimumMargins and the settings times ten use one unit.
    // Each margin is raised to the device minimum, so 1.0 cm gives 10 mm, and a negative setting
    // ends at the minimum.
    layout.setUnits(QPageLayout::Millimeter);
    const QMarginsF least = layout.minimumMargins();
    auto millimetres = [](double centimetres, double minimum) {
        return std::max(centimetres * 10.0, minimum);
    };
    const QMarginsF margins(millimetres(d->settings.marginLeft, least.left()),
                            millimetres(d->settings.marginTop, least.top()),
                            millimetres(d->settings.marginRight, least.right()),
                            millimetres(d->settings.marginBottom, least.bottom()));
    // A default QPageLayout is invalid, which is what applyPageLayout and pageCount test for.
    if (!layout.setMargins(margins) || layout.paintRect().isEmpty())
        return QPageLayout();
    return layout;
}

bool GridPrinter::applyPageLayout(QPrinter *printer)
{
    const QPageLayout layout = pageLayout(printer);
    if (!layout.isValid()) {
        d->errorString = QStringLiteral("The margins leave no room on the paper.");
        return false;
    }
    if (!printer->setPageLayout(layout)) {
        d->errorString = QStringLiteral("The printer does not accept the page layout.");
        return false;
    }
    return true;
}

int GridPrinter::pageCount(const QPagedPaintDevice *device)
{
    const QPageLayout layout = pageLayout(device);
    if (!layout.isValid())
        return 0;
    // The layout is built for the printable area in device pixels, and paintPage reuses it when
    // its pageRect has the same size.
    d->makeLayout(device, layout.paintRectPixels(device->logicalDpiY()).size());
    return d->layout.pageCount();
}

bool GridPrinter::print(QPrinter *printer)
{
    d->errorString.clear();
    if (!applyPageLayout(printer))
        return false;
    const int count = pageCount(printer);
    // With 7 pages: start 0 and end 0 print 1 to 7; start 3 and end 2 print 3 to 7; start 3 and
    // end 20 also print 3 to 7; start 9 fails below.
    const int first = std::max(1, d->settings.pageStart);
    const int last = d->settings.pageEnd <= 0 || d->settings.pageEnd < first
                         ? count
                         : std::min(d->settings.pageEnd, count);
    if (first > count) {
        d->errorString =
            QStringLiteral("Page %1 is past the last page (%2).").arg(first).arg(count);
        return false;
    }

    QPainter painter;
    if (!painter.begin(printer)) {
        d->errorString = QStringLiteral("The printer cannot be opened.");
        if (!printer->outputFileName().isEmpty())
            d->errorString +=
                u' ' + QStringLiteral("Cannot write %1.").arg(printer->outputFileName());
        return false;
    }
    const QRectF pageRect(0, 0, printer->width(), printer->height());
    for (int page = first; page <= last; ++page) {
        // begin already opened the first page, so a new page is asked for only between pages. A
        // refusal ends the painter before returning.
        if (page > first && !printer->newPage()) {
            d->errorString = QStringLiteral("The printer refused page %1.").arg(page);
            painter.end();
            return false;
        }
        paintPage(&painter, page, pageRect);
    }
    if (!painter.end()) {
        d->errorString = QStringLiteral("The printer could not finish the document.");
        return false;
    }
    return true;
}

void GridPrinter::paintPage(QPainter *painter, int page, const QRectF &pageRect)
{
    // Pages painted after pageCount on the same device reuse its layout, and any mismatch rebuilds
    // it here.
    if (!d->layoutFits(painter->device(), pageRect.size()))
        d->makeLayout(painter->device(), pageRect.size());
    const Layout &l = d->layout;
    if (page < 1 || page > l.pageCount())
        return;

    painter->save();
    // Clipping to the page keeps a row taller than the page, or long page text, inside the
    // printable area.
    painter->setClipRect(pageRect);
    painter->setPen(Qt::black);
    d->paintPageText(painter, l.headerLines,
                     QRectF(pageRect.left(), pageRect.top(), pageRect.width(), l.headerBlock));
    // The strip starts one gap below the top of footerBlock, so the gap lies between the table and
    // the footer text.
    d->paintPageText(painter, l.footerLines,
                     QRectF(pageRect.left(),
                            pageRect.bottom() - l.footerBlock + pageTextGap * l.dpi,
                            pageRect.width(), l.footerBlock));
    // Without a grid, only the header and footer text are painted.
    if (d->grid) {
        const QRectF tableRect(pageRect.left(), pageRect.top() + l.headerBlock, pageRect.width(),
                               pageRect.height() - l.headerBlock - l.footerBlock);
        d->paintTable(painter, page, tableRect);
    }
    painter->restore();
}

QString GridPrinter::errorString() const
{
    return d->errorString;
}

} // namespace tavolo
