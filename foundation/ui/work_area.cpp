#include "foundation/ui/work_area.h"

#include "foundation/desktop/window_routines.h"
#include "foundation/ui/ui_host.h"

wxRect GetKitWorkArea(POINT point)
{
    RECT docked{};
    const bool isDocked = GetUiHost().GetDockedToolbarRect(&docked);
    RECT area{};
    GetWorkAreaNearPoint(&area, point, isDocked ? &docked : nullptr);
    return wxRect(area.left, area.top, area.right - area.left, area.bottom - area.top);
}
