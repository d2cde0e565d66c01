#include "foundation/ui/work_area.h"

#include "foundation/desktop/window_routines.h"
#include "foundation/ui/ui_host.h"
#include "platform/metrics/system_metrics.h"

wxRect GetKitWorkArea(POINT point)
{
    // The kit's windows count in the toolkit's units; the X server's work
    // areas count its pixels, as many to a unit as the toolkit's scale.
    const int scale = GetSystemContentScale();
    if (point.x != -1 || point.y != -1)
        point = POINT{point.x * scale, point.y * scale};
    RECT docked{};
    const bool isDocked = GetUiHost().GetDockedToolbarRect(&docked);
    docked = RECT{docked.left * scale, docked.top * scale, docked.right * scale, docked.bottom * scale};
    RECT area{};
    GetWorkAreaNearPoint(&area, point, isDocked ? &docked : nullptr);
    const int left = area.left / scale, top = area.top / scale;
    return wxRect(left, top, area.right / scale - left, area.bottom / scale - top);
}
