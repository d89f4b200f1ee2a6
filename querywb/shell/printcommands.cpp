// Printing the result grid: the print preview, the print parameters and the printer choice.
#include "frmmain.h"
#include "printing.h"

#include "kvnprompt.h"

#include <QPrinter>

namespace tavolo {

QPrinter &currentPrinter()
{
    static QPrinter printer(QPrinter::HighResolution);
    return printer;
}

bool ShowPrinter(QWidget *form, int flags)
{
    Q_UNUSED(flags);
    return kvn::Prompt::choosePrinter(form, &currentPrinter());
}

void FrmMain::PrintGrid() {}

} // namespace tavolo
