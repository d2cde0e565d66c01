/*
 * Converts rectangles and points between the toolkit's window units and the X server's pixels by
 * multiplying or dividing each coordinate by the system content scale, and wraps the pixel-based
 * work-area helpers so that callers stay in window units throughout.
 */
#include "foundation/ui/work_area.h"

#include "foundation/desktop/monitors.h"
#include "foundation/desktop/window_routines.h"
#include "foundation/ui/ui_host.h"
#include "platform/metrics/system_metrics.h"

RECT InServerPixels(const RECT& units)
{
    const int scale = GetSystemContentScale();
    return RECT{units.left * scale, units.top * scale, units.right * scale, units.bottom * scale};
}

POINT InServerPixels(POINT units)
{
    const int scale = GetSystemContentScale();
    return POINT{units.x * scale, units.y * scale};
}

RECT InKitUnits(const RECT& pixels)
{
    const int scale = GetSystemContentScale();
    // Integer division truncates toward zero: with a scale of 2, a pixel coordinate of 5 becomes
    // unit 2, so a round trip can lose up to one pixel less than the scale.
    return RECT{pixels.left / scale, pixels.top / scale, pixels.right / scale, pixels.bottom / scale};
}

POINT InKitUnits(POINT pixels)
{
    const int scale = GetSystemContentScale();
    return POINT{pixels.x / scale, pixels.y / scale};
}

wxRect GetKitWorkArea(POINT point)
{
    // (-1, -1) is left unscaled because it asks for the pointer rather than naming a position;
    // scaling it would turn it into (-2, -2) at scale 2.
    if (point.x != -1 || point.y != -1)
        point = InServerPixels(point);
    RECT docked{};
    const bool isDocked = GetUiHost().GetDockedToolbarRect(&docked);
    // The rectangle is scaled even when nothing is docked; in that case it is simply not passed
    // on.
    docked = InServerPixels(docked);
    RECT area{};
    GetWorkAreaNearPoint(&area, point, isDocked ? &docked : nullptr);
    area = InKitUnits(area);
    return wxRect(area.left, area.top, area.Width(), area.Height());
}

void KeepKitRectInWorkArea(RECT* rect)
{
    RECT pixels = InServerPixels(*rect);
    KeepRectInWorkArea(&pixels);
    *rect = InKitUnits(pixels);
}
