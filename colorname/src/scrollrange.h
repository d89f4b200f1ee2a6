#pragma once

/** Range and steps of kvnColorName's vertical scroll bar; no window needed. */
namespace colorname {

struct ScrollRange
{
    int maximum = 0;
    int largeChange = 0;
    int smallChange = 0;
};

/**
 * The scroll bar of a viewport @p viewportHeight pixels high over rows whose bottom lies at
 * @p rowsBottom pixels. The maximum is the viewport height plus 506; when the rows reach further
 * than that (large fonts), the maximum grows so that the last row can still be scrolled into
 * view. The large change is a tenth of the maximum and the small change a twenty-fifth, both
 * rounded down.
 */
ScrollRange scrollRange(int viewportHeight, int rowsBottom);

} // namespace colorname
