// Printing the result grid: the print preview, the print parameters and the printer choice.
#include "frmmain.h"
#include "frmpreview.h"
#include "frmquery.h"
#include "grid.h"
#include "printing.h"

#include "kvnprompt.h"

#include <QPrinter>
#include <QWidget>

namespace tavolo {

QPrinter &currentPrinter()
{
    static QPrinter printer(QPrinter::HighResolution);
    return printer;
}

bool ShowPrinter(QWidget *form, int flags)
{
    // The print dialog works on the current printer itself: the device, copies, duplex,
    // orientation, paper, quality, colour and bin chosen in it stay on that printer, and it
    // leaves alone whatever the chosen printer cannot take. The caller's flags ask for nothing
    // that dialog does not already offer.
    Q_UNUSED(flags);
    return kvn::Prompt::choosePrinter(form ? form->window() : nullptr, &currentPrinter());
}

void FrmMain::PrintGrid()
{
    FrmQuery *sheet = activeSheet();
    if (!sheet)
        return;
    FrmPreview::showModal(this, sheet->grid()->hwnd());
}

} // namespace tavolo
