#pragma once

class QPrinter;
class QString;
class QWidget;

namespace tavolo {

/** The program's current printer: the one the print dialog chose last. */
QPrinter &currentPrinter();

/**
 * The printer choice: shows the print dialog for the current printer, owned by @p form.
 * @return false when the user cancelled; otherwise the chosen printer and its settings
 * (copies, duplex, orientation, paper, quality, colour, bin) are now the current printer's.
 */
bool ShowPrinter(QWidget *form, int flags);

/** True when @p printer writes a file rather than printing on paper: chosen so in the print
 *  dialog, or the only way it can print on a system without printers. */
bool printsToFile(const QPrinter &printer);

/**
 * Asks, with the save dialog, which PDF file a print goes to. The dialog starts in the folder of
 * the last PDF file printed (the documents folder the first time) and proposes @p proposedName.
 * On OK @p printer writes that file. @return false when the user cancelled.
 */
bool choosePdfFile(QWidget *owner, QPrinter *printer, const QString &proposedName);

/** The words that say which PDF file a print went to. */
QString pdfFileText(const QString &path);

} // namespace tavolo
