/*
 * A print preview dialog for one result grid. The constructor builds the Print button, the view
 * and percentage choosers and the preview widget, and opens maximised. On first show, load()
 * copies the current printer's paper size and orientation into the preview and binds it to the
 * grid handle in lHwnd. The Print button runs the print parameters dialog and then shows the bound
 * grid's print settings again. The grid is found by scanning the main window's sheets for a grid
 * with the same handle, so a sheet closed meanwhile simply leaves the preview's settings as they
 * were.
 */
#include "frmpreview.h"

#include "frmimprimir.h"
#include "frmmain.h"
#include "frmquery.h"
#include "grid.h"
#include "gridpreview.h"
#include "gridprinter.h"
#include "printing.h"

#include <QComboBox>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tavolo {

FrmPreview::FrmPreview(FrmMain *main) : QDialog(main), m_main(main)
{
    setObjectName(QStringLiteral("frmPreview"));
    setWindowTitle(QStringLiteral("Print Preview"));
    setWindowFlag(Qt::WindowMinMaxButtonsHint);
    setWindowState(windowState() | Qt::WindowMaximized);
    buildUi();
}

FrmPreview::~FrmPreview() = default;

// The dialog lives on the stack for the length of exec(). The handle is set before exec() because
// load(), which reads it, runs only when the window first shows.
void FrmPreview::showModal(FrmMain *main, quintptr gridHandle)
{
    FrmPreview preview(main);
    preview.lHwnd = gridHandle;
    preview.exec();
}

void FrmPreview::buildUi()
{
    m_print = new QPushButton(QStringLiteral("Print"), this);
    m_print->setObjectName(QStringLiteral("cmdAccion_0"));
    m_print->setAutoDefault(false);
    m_print->setDefault(true); // the one thing to do here
    connect(m_print, &QPushButton::clicked, this, &FrmPreview::openParameters);

    m_views = new QComboBox(this);
    m_views->setObjectName(QStringLiteral("cboVerPagina"));
    connect(m_views, &QComboBox::currentIndexChanged, this, &FrmPreview::viewChosen);
    m_percentages = new QComboBox(this);
    m_percentages->setObjectName(QStringLiteral("cboPorcentaje"));
    connect(m_percentages, &QComboBox::currentIndexChanged, this, &FrmPreview::percentageChosen);

    m_preview = new GridPreview(this); // named fpPreview by itself
    // Tab reaches the pages' view inside it.
    for (QWidget *view : m_preview->findChildren<QGraphicsView *>())
        view->setAccessibleName(QStringLiteral("Print Preview"));

    auto *row = new QHBoxLayout;
    row->setContentsMargins(6, 6, 6, 6);
    row->addWidget(m_print);
    row->addSpacing(12);
    row->addWidget(new QLabel(QStringLiteral("Page:"), this));
    row->addWidget(m_views);
    row->addSpacing(12);
    row->addWidget(new QLabel(QStringLiteral("%"), this));
    row->addWidget(m_percentages);
    row->addStretch();

    // The preview takes the window's whole width and the height below the row of controls.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(row);
    layout->addWidget(m_preview, 1);
}

void FrmPreview::showEvent(QShowEvent *event)
{
    // The flag makes loading happen once, on the first show, and not in the constructor; that is
    // why a handle set after construction still takes effect.
    if (!m_loaded) {
        m_loaded = true;
        load();
    }
    QDialog::showEvent(event);
}

void FrmPreview::load()
{
    // Pages are laid out on the paper of the printer the grid will print on.
    const QPrinter &printer = currentPrinter();
    m_preview->printer()->setPageSize(printer.pageLayout().pageSize());
    m_preview->printer()->setPageOrientation(printer.pageLayout().orientation());
    m_preview->setGridHandle(lHwnd);
    showGridSettings();

    {
        // With signals blocked, adding items selects index 0 without calling viewChosen. Resetting
        // both boxes to -1 then makes the later change to FullPage a real index change, so
        // viewChosen runs exactly once and disables the percentage box.
        const QSignalBlocker viewsQuiet(m_views);
        const QSignalBlocker percentagesQuiet(m_percentages);
        m_views->addItems({QStringLiteral("Full Page"), QStringLiteral("Normal"),
                           QStringLiteral("Porcentaje"), QStringLiteral("Page Width"),
                           QStringLiteral("Page Height")});
        for (int percent = 10; percent <= 100; percent += 10)
            m_percentages->addItem(QString::number(percent));
        m_views->setCurrentIndex(-1);
        m_percentages->setCurrentIndex(-1);
    }
    m_views->setCurrentIndex(FullPage);
}

void FrmPreview::viewChosen(int index)
{
    // Index -1 comes from a cleared or reset combo box and picks no view.
    if (index < 0)
        return;
    m_preview->setViewKind(index);
    // The percentage list only means something in the Porcentaje view; in every other view it
    // stays greyed out.
    m_percentages->setEnabled(index == Porcentaje);
}

void FrmPreview::percentageChosen(int index)
{
    // The item text, such as "30" for 30 percent, is what the preview receives.
    if (index >= 0)
        m_preview->setZoom(m_percentages->itemText(index));
}

void FrmPreview::openParameters()
{
    FrmImprimir::showModal(m_main, this);
    // The parameters just printed with are what the preview shows from now on.
    showGridSettings();
}

Grid *FrmPreview::boundGrid() const
{
    // Sheet slots count from 1 and may be empty, so a null sheet is skipped. With no main window
    // the loop never runs and the result is null.
    for (int n = 1; m_main && n <= m_main->sheetSlotCount(); ++n) {
        FrmQuery *sheet = m_main->sheet(n);
        if (sheet && sheet->grid()->hwnd() == lHwnd)
            return sheet->grid();
    }
    return nullptr;
}

void FrmPreview::showGridSettings()
{
    // With no bound grid, the preview keeps the settings it already shows.
    if (const Grid *grid = boundGrid())
        m_preview->setPrintSettings(grid->printSettings());
}

} // namespace tavolo
