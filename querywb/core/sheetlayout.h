#pragma once

namespace tavolo {

/**
 * Where the sheet's splitter ends after the range corrections, in twips (1/1440 inch), each
 * applied at most once: a left below 1000 goes to 3750; a left beyond the window's width + 100,
 * or within 2500 of its right edge, goes to 4000. So a narrow window (6500 or less) leaves the
 * splitter at 4000 without looping.
 */
int settledSplitterLeft(int splitterLeft, int windowWidth);

} // namespace tavolo
