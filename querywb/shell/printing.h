#pragma once

class QPrinter;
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

} // namespace tavolo
