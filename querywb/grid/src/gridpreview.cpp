/*
 * Shows a grid as printed pages inside a widget. A QPrintPreviewWidget draws onto the private
 * printer, and each time it needs pages it emits paintRequested; paintPreview answers with a new
 * GridPrinter built from the current grid and settings. The grid comes from a direct pointer or
 * from a registry shared by every preview and keyed by handle, and it is resolved again on each
 * paint. setGrid and setGridHandle each clear the other binding. Changing the grid, handle or
 * settings redraws at once, while the view kind and zoom only set the widget's zoom mode and
 * factor.
 */
#include "gridpreview.h"

#include "griddata.h"

#include <QHash>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QVBoxLayout>

namespace tavolo {

namespace {

// A function-local static, so every GridPreview shares one map, created on first use. It holds
// bare pointers, and an entry stays until unregisterGrid removes it.
QHash<quintptr, const GridData *> &registry()
{
    static QHash<quintptr, const GridData *> grids;
    return grids;
}

// The number at the start of the text ("50", " 50%", "12.5"); 0 when there is none.
double leadingNumber(const QString &text)
{
    const QString trimmed = text.trimmed();
    qsizetype end = 0;
    bool point = false;
    while (end < trimmed.size()) {
        const QChar c = trimmed.at(end);
        if (c == u'.' && !point)
            point = true;
        else if (!c.isDigit())
            break;
        ++end;
    }
    return trimmed.left(end).toDouble();
}

} // namespace

class GridPreviewPrivate
{
public:
    QPrinter printer{QPrinter::HighResolution};
    QPrintPreviewWidget *preview = nullptr;
    const GridData *grid = nullptr;
    // Nonzero means the grid is looked up in the registry on every read, and grid is then null.
    quintptr handle = 0;
    GridPrintSettings settings;
    int viewKind = GridPreview::FullPage;
    // zoomText is kept for zoom() and zoomPercent is its parsed number; setZoom changes both
    // together.
    QString zoomText = QStringLiteral("100");
    double zoomPercent = 100;

    // FullPage and PageHeight share FitInView, and Percentage divides by 100, so 50 gives a factor
    // of 0.5. This runs from the constructor, from setViewKind, and from setZoom while Percentage
    // is shown.
    void applyView()
    {
        switch (viewKind) {
        case GridPreview::FullPage:
        case GridPreview::PageHeight:
            preview->setZoomMode(QPrintPreviewWidget::FitInView);
            break;
        case GridPreview::PageWidth:
            preview->setZoomMode(QPrintPreviewWidget::FitToWidth);
            break;
        case GridPreview::Normal:
            preview->setZoomMode(QPrintPreviewWidget::CustomZoom);
            preview->setZoomFactor(1.0);
            break;
        case GridPreview::Percentage:
            preview->setZoomMode(QPrintPreviewWidget::CustomZoom);
            preview->setZoomFactor(zoomPercent / 100.0);
            break;
        }
    }
};

GridPreview::GridPreview(QWidget *parent)
    : QWidget(parent), d(std::make_unique<GridPreviewPrivate>())
{
    setObjectName(QStringLiteral("fpPreview"));
    d->preview = new QPrintPreviewWidget(&d->printer, this);
    d->preview->setObjectName(QStringLiteral("previewWidget"));
    d->preview->setViewMode(QPrintPreviewWidget::SinglePageView);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(d->preview);
    connect(d->preview, &QPrintPreviewWidget::paintRequested, this, &GridPreview::paintPreview);
    d->applyView();
}

GridPreview::~GridPreview()
{
    // The preview widget refers to the printer in d, which goes before the children do.
    delete d->preview;
}

void GridPreview::setGrid(const GridData *grid)
{
    d->grid = grid;
    d->handle = 0;
    updatePreview();
}

const GridData *GridPreview::grid() const
{
    // A handle is resolved through the registry on each call, so a handle that was unregistered
    // yields nullptr, which paintPreview hands to GridPrinter.
    return d->handle ? registeredGrid(d->handle) : d->grid;
}

void GridPreview::setGridHandle(quintptr handle)
{
    d->handle = handle;
    d->grid = nullptr;
    updatePreview();
}

quintptr GridPreview::gridHandle() const
{
    return d->handle;
}

void GridPreview::registerGrid(quintptr handle, const GridData *grid)
{
    registry().insert(handle, grid);
}

void GridPreview::unregisterGrid(quintptr handle)
{
    registry().remove(handle);
}

const GridData *GridPreview::registeredGrid(quintptr handle)
{
    return registry().value(handle, nullptr);
}

void GridPreview::setPrintSettings(const GridPrintSettings &settings)
{
    d->settings = settings;
    updatePreview();
}

GridPrintSettings GridPreview::printSettings() const
{
    return d->settings;
}

void GridPreview::setViewKind(int kind)
{
    // The check relies on FullPage and PageHeight being the lowest and highest enumerators.
    if (kind < FullPage || kind > PageHeight)
        return;
    d->viewKind = kind;
    d->applyView();
}

int GridPreview::viewKind() const
{
    return d->viewKind;
}

void GridPreview::setZoom(const QString &percent)
{
    const double value = leadingNumber(percent);
    // Both "0" and "-5" give 0 here, so the earlier zoom stays.
    if (value <= 0)
        return;
    d->zoomText = percent;
    d->zoomPercent = value;
    if (d->viewKind == Percentage)
        d->applyView();
}

QString GridPreview::zoom() const
{
    return d->zoomText;
}

int GridPreview::pageCount() const
{
    return d->preview->pageCount();
}

QPrinter *GridPreview::printer() const
{
    return &d->printer;
}

QPrintPreviewWidget *GridPreview::previewWidget() const
{
    return d->preview;
}

void GridPreview::updatePreview()
{
    d->preview->updatePreview();
}

void GridPreview::paintPreview(QPrinter *printer)
{
    // A fresh GridPrinter on each paint measures the grid's current rows and columns. The
    // settings' page range is not used, and every page from 1 to count is drawn.
    GridPrinter gridPrinter(grid());
    gridPrinter.setSettings(d->settings);
    // Margins that leave no room show the paper as it is, blank.
    if (!gridPrinter.applyPageLayout(printer))
        return;
    const int count = gridPrinter.pageCount(printer);
    QPainter painter(printer);
    // The printable area, in device pixels from the origin, as it stands after applyPageLayout set
    // the margins; this is the shape paintPage expects.
    const QRectF pageRect(0, 0, printer->width(), printer->height());
    for (int page = 1; page <= count; ++page) {
        if (page > 1)
            printer->newPage();
        gridPrinter.paintPage(&painter, page, pageRect);
    }
}

} // namespace tavolo
