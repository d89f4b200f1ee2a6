/*
 * Applies the two splitter corrections of sheetlayout.h in a loop, and a flag for each lets it
 * fire only once, so the loop always ends.
 */
#include "sheetlayout.h"

namespace tavolo {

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
