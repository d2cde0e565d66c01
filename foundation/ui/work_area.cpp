#include "foundation/ui/work_area.h"

#include "foundation/desktop/monitors.h"
#include "foundation/desktop/window_routines.h"
#include "foundation/ui/ui_host.h"
#include "platform/metrics/system_metrics.h"

// The kit's windows count in the toolkit's units; the X server's work areas
// count its pixels, as many to a unit as the toolkit's scale.
namespace {

RECT InServerPixels(const RECT& r, int scale)
{
    return RECT{r.left * scale, r.top * scale, r.right * scale, r.bottom * scale};
}

}  // namespace

wxRect GetKitWorkArea(POINT point)
{
    const int scale = GetSystemContentScale();
    if (point.x != -1 || point.y != -1)
        point = POINT{point.x * scale, point.y * scale};
    RECT docked{};
    const bool isDocked = GetUiHost().GetDockedToolbarRect(&docked);
    docked = InServerPixels(docked, scale);
    RECT area{};
    GetWorkAreaNearPoint(&area, point, isDocked ? &docked : nullptr);
    const int left = area.left / scale, top = area.top / scale;
    return wxRect(left, top, area.right / scale - left, area.bottom / scale - top);
}

void KeepKitRectInWorkArea(RECT* rect)
{
    const int scale = GetSystemContentScale();
    RECT pixels = InServerPixels(*rect, scale);
    KeepRectInWorkArea(&pixels);
    *rect = RECT{pixels.left / scale, pixels.top / scale, pixels.right / scale, pixels.bottom / scale};
}
