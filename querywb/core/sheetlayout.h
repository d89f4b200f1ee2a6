#pragma once

#include <QRect>

namespace tavolo {

/** What the sheet's layout starts from, all in twips (1/1440 inch). */
struct SheetMetrics
{
    int windowWidth = 0;
    int windowHeight = 0;
    int innerWidth = 0;
    int statusHeight = 0;
    int splitterLeft = 0;
    int splitterWidth = 90;
};

/** Where the sheet's controls go, in twips; sizes below 0 are given as 0. */
struct SheetGeometry
{
    QRect splitter;
    QRect lblOrigenes;
    QRect imgConexiones; ///< height left to the control (0)
    QRect lblInfoCon;    ///< height left to the control (0)
    QRect tabInfo;
    QRect fraBus;    ///< height left to the control (0)
    QRect txtBuscar; ///< inside fraBus; height left to the control (0)
    QRect leftLists; ///< lviewCampos, lvwTablas and lvwVistas
    QRect tabQuery;
    QRect pages; ///< txtQuery, griQuery and lviewDetalle
    QRect lvwHistorial;
    QRect txtHist;
};

/** The sheet's layout for @p m (the splitter where it is now). */
SheetGeometry sheetLayout(const SheetMetrics &m);

/**
 * Where the splitter ends after the range corrections, each applied at most once: a left below
 * 1000 goes to 3750; a left beyond the window's width + 100, or within 2500 of its right edge,
 * goes to 4000. So a narrow window (6500 or less) leaves the splitter at 4000 without looping.
 */
int settledSplitterLeft(int splitterLeft, int windowWidth);

} // namespace tavolo
