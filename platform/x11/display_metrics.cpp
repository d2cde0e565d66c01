/*
 * Turns the Xft.dpi value into a bounded resolution and scales measures given for 96 dpi by it.
 */
#include "platform/x11/display_metrics.h"

#include <cmath>

#include "platform/x11/xft_dpi.h"

namespace x11 {

namespace {

// Outside this range the resource is a mistake, not a display.
constexpr int kMinDpi = 48;
constexpr int kMaxDpi = 960;

}  // namespace

int GetDisplayDpi()
{
    const double announced = ReadXftDpi();
    // A NaN or infinite reading becomes 0, fails the range check and gives 96.
    const int dpi = std::isfinite(announced) ? static_cast<int>(std::lround(announced)) : 0;
    return dpi >= kMinDpi && dpi <= kMaxDpi ? dpi : kBaseDpi;
}

int ScaleToDpi(int pixelsAt96Dpi, int dpi)
{
    if (pixelsAt96Dpi <= 0)
        return 0;
    // Example: 10 px at 144 dpi gives 10*144/96 = 15; 1 px at 48 dpi gives 0.5, which lround
    // rounds up to 1.
    int scaled = static_cast<int>(std::lround(double(pixelsAt96Dpi) * dpi / kBaseDpi));
    return scaled < 1 ? 1 : scaled;
}

int ScaleToDisplay(int pixelsAt96Dpi) { return ScaleToDpi(pixelsAt96Dpi, GetDisplayDpi()); }

}  // namespace x11
