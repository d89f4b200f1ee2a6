/*
 * Works out the vertical scroll bar's maximum and step sizes from the viewport height and the
 * bottom of the rows.
 */
#include "scrollrange.h"

#include <algorithm>

namespace colorname {

ScrollRange scrollRange(int viewportHeight, int rowsBottom)
{
    ScrollRange range;
    range.maximum = std::max(viewportHeight + 506, rowsBottom - viewportHeight);
    range.largeChange = range.maximum / 10;
    range.smallChange = range.maximum / 25;
    return range;
}

} // namespace colorname
