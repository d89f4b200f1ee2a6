#include <vector>
#define LIMIT 0x1F

/* A block comment
   over several lines, with "quotes" and 'ticks' */
namespace demo {

// Counts the values above the limit.
static int countAbove(const std::vector<double> &values, double limit = 2.5e3)
{
    int n = 0;
    for (auto v : values) {
        if (v >= limit && v != .5f)
            ++n;
    }
    const char *text = "tab\t\"quoted\" and a backslash \\";
    const char tick = '\'';
    return n << 1;
}

} // namespace demo
