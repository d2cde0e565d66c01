#include "shell/selection/tracking_menu.h"

#include <wx/window.h>

#include "platform/gtk/overlay_window.h"
#include "shell/selection/area_commands.h"

CTrackingHelperPopup::CTrackingHelperPopup(ITrackingMenuOwner* owner) : m_owner(owner)
{
    m_menu.Append(ID_AREA_APPLY, "&Apply");
    m_menu.Append(ID_AREA_RESET, "&Reset");
    m_menu.AppendSeparator();
    m_menu.Append(ID_AREA_CANCEL, "&Cancel");
}

void CTrackingHelperPopup::ShowMenu(POINT point)
{
    m_owner->OnTrackingMenuOpened(this);
    m_shown = true;
    m_owner->GetMenuWindow()->PopupMenu(&m_menu, wxPoint(point.x, point.y));
    m_shown = false;
    m_owner->OnTrackingMenuClosed(this);
}

void CTrackingHelperPopup::Close()
{
    if (m_shown)
        gtkwin::DismissPopupMenu(&m_menu);
}
