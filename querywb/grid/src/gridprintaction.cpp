// The grid's print action and its registration with the print preview.
#include "grid.h"

#include "gridmodel.h"
#include "gridpreview.h"
#include "gridprinter.h"

#include <QPrinter>

namespace tavolo {

namespace {

// The device half of a printer's set-up; the page layout is the grid's own.
void copyDeviceSettings(const QPrinter &from, QPrinter *to)
{
    if (from.outputFormat() == QPrinter::NativeFormat)
        to->setPrinterName(from.printerName());
    else
        to->setOutputFormat(from.outputFormat());
    if (!from.outputFileName().isEmpty())
        to->setOutputFileName(from.outputFileName());
    to->setPageSize(from.pageLayout().pageSize());
    to->setPageOrientation(from.pageLayout().orientation());
    to->setCopyCount(from.copyCount());
    to->setCollateCopies(from.collateCopies());
    to->setDuplex(from.duplex());
    to->setColorMode(from.colorMode());
    to->setPaperSource(from.paperSource());
}

} // namespace

bool Grid::print(const QString &pdfFile)
{
    QPrinter printer(QPrinter::HighResolution);
    if (m_printer)
        copyDeviceSettings(*m_printer, &printer);
    if (!pdfFile.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdfFile);
    }
    // Where the system has no printer, QPrinter turns into a PDF writer without a file. Which
    // file to write is the user's choice, made before printing; the grid never picks one.
    if (printer.outputFormat() == QPrinter::PdfFormat && printer.outputFileName().isEmpty()) {
        m_printError =
            QStringLiteral("There is no printer, and no PDF file was chosen to print to.");
        return false;
    }
    GridPrinter printerJob(&contents());
    printerJob.setSettings(printSettings());
    const bool ok = printerJob.print(&printer);
    m_printError = ok ? QString() : printerJob.errorString();
    return ok;
}

void Grid::registerForPreview()
{
    GridPreview::registerGrid(hwnd(), &contents());
}

void Grid::unregisterForPreview()
{
    GridPreview::unregisterGrid(hwnd());
}

} // namespace tavolo
