#include "sheetlayout.h"

#include <algorithm>

namespace tavolo {

namespace {

QRect box(int left, int top, int width, int height)
{
    return QRect(left, top, std::max(0, width), std::max(0, height));
}

} // namespace

SheetGeometry sheetLayout(const SheetMetrics &m)
{
    SheetGeometry g;
    const int h = m.windowHeight - m.statusHeight - 500;
    const int w = m.splitterLeft + m.splitterWidth - 180;
    g.splitter = box(m.splitterLeft, 0, m.splitterWidth, h);

    g.lblOrigenes = box(90, 90, w, 0);
    g.imgConexiones = box(90, 330, w, 0);
    g.lblInfoCon = box(90, 705, w, 0);
    g.tabInfo = box(90, 1005, w, h - 930);
    g.fraBus = box(135, 1380, w - 100, 0);
    g.txtBuscar = box(810, 45, g.fraBus.width() - 900, 0);
    g.leftLists = box(135, 1815, w - 100, h - 1800);

    const int r = m.innerWidth - w - 180;
    g.tabQuery = box(m.splitterLeft + 100, 90, r, h);
    const int th = g.tabQuery.height() - 500;
    const int pageLeft = m.splitterLeft + 150;
    g.pages = box(pageLeft, 510, r - 100, th);
    g.lvwHistorial = box(pageLeft, 510, r - 100, th / 2);
    g.txtHist = box(pageLeft, g.lvwHistorial.top() + g.lvwHistorial.height() + 20, r - 100, th / 2);
    return g;
}

int settledSplitterLeft(int splitterLeft, int windowWidth)
{
    int left = splitterLeft;
    bool raised = false;
    bool pulledBack = false;
    for (;;) {
        if (left < 1000 && !raised) {
            left = 3750;
            raised = true;
        } else if ((left > windowWidth + 100 || windowWidth - left <= 2500) && !pulledBack) {
            left = 4000;
            pulledBack = true;
        } else {
            return left;
        }
    }
}

} // namespace tavolo
