#pragma once

#include <QString>

namespace tavolo {

/**
 * The grid's print properties (PrintHeader … PrintSmartPrint).
 *
 * Margins are in centimetres: the parameters dialog passes the number the user typed, and users
 * type "2.5cm". Negative margins count as 0.
 */
struct GridPrintSettings
{
    /** Printed as typed, centred at the top of every page; a line break starts a new line. */
    QString header;
    /** Printed as typed, centred at the bottom of every page. */
    QString footer;
    /**
     * Pages to print, counted from 1. A start below 1 means the first page; an end of 0 or below
     * the start means "to the last page".
     */
    int pageStart = 1;
    int pageEnd = 0;
    /** -1 (nothing chosen) and 0 keep the printer's own orientation; 1 portrait, 2 landscape. */
    int orientation = -1;
    double marginTop = 1.0;
    double marginBottom = 1.0;
    double marginLeft = 1.0;
    double marginRight = 1.0;
    /** Draw lines around the cells. */
    bool printGrid = false;
    /**
     * Shrink the table to the page width when all columns fit at no less than
     * GridPrinter::minimumSmartScale; otherwise, as without it, columns that do not fit go to
     * further pages (column bands), each with the header row.
     */
    bool smartPrint = false;
};

} // namespace tavolo
