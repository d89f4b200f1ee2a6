// Printing the result grid: the print preview, the print parameters and the printer choice.
#include "frmmain.h"
#include "frmpreview.h"
#include "frmquery.h"
#include "grid.h"
#include "printing.h"

#include "kvnprompt.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QStandardPaths>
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

bool printsToFile(const QPrinter &printer)
{
    return printer.outputFormat() == QPrinter::PdfFormat || !printer.outputFileName().isEmpty();
}

bool choosePdfFile(QWidget *owner, QPrinter *printer, const QString &proposedName)
{
    // The folder of this printer's last file; before one, the folder of the last PDF saved by
    // the family's programs, or Documents.
    const QString last = printer->outputFileName();
    const QString folder = last.isEmpty() ? QString() : QFileInfo(last).absolutePath();

    kvn::FileDialogRequest request;
    request.title = QStringLiteral("Save PDF As ...");
    request.filter = QStringLiteral("PDF Files (*.pdf)|*.pdf");
    request.filterIndex = 1;
    request.initialFolder = folder;
    request.folderKey = QStringLiteral("pdf");
    request.fileName = proposedName;
    request.defaultExtension = QStringLiteral("pdf");
    request.options = kvn::FileOption::OverwritePrompt | kvn::FileOption::HideReadOnly |
                      kvn::FileOption::PathMustExist;
    const kvn::FileDialogResult answer = kvn::Prompt::saveFile(owner, request);
    const QString path = answer.path.trimmed();
    if (!answer.accepted || path.isEmpty())
        return false;
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(QFileInfo(path).absoluteFilePath());
    return true;
}

QString pdfFileText(const QString &path)
{
    return QStringLiteral("Saved as the PDF file:\n") + QDir::toNativeSeparators(path);
}

void FrmQuery::printGrid()
{
    FrmPreview::showModal(m_main, activeGrid()->hwnd());
}

} // namespace tavolo
