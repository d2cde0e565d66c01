/*
 * Takes the work-area rule from the kit's work area and shows the menu synchronously at the point
 * in owner coordinates; a null owner gets wxID_NONE.
 */
#include "foundation/ui/popup_menu.h"

#include <wx/window.h>

#include "foundation/ui/tooltip.h"
#include "foundation/ui/work_area.h"

wxRect CAppPopupMenu::GetWorkArea(POINT point) { return GetKitWorkArea(point); }

int CAppPopupMenu::Track(wxWindow* owner, POINT point)
{
    if (!owner)
        return wxID_NONE;
    CNoToolTipsScope noToolTips;
    return owner->GetPopupMenuSelectionFromUser(*this, owner->ScreenToClient(wxPoint(point.x, point.y)));
}
