/*
 * Builds the selection's right-click menu from the item table and runs it over the owner's window,
 * turning the chosen toolkit id back into an area command. ShowMenu wraps the blocking call in the
 * owner's opened and closed calls and the shown flag, which Close checks before it dismisses
 * anything.
 */
#include "shell/selection/tracking_menu.h"

#include <wx/window.h>

#include "platform/gtk/overlay_window.h"
#include "shell/selection/area_commands.h"

namespace {

// The items' ids in the toolkit's menu, and the area command each stands for.
struct MenuItem {
    int itemId;
    UINT command;
    const char* label;
};
constexpr MenuItem kItems[] = {
    {1, ID_AREA_APPLY, "&Apply"},
    {2, ID_AREA_RESET, "&Reset"},
    {3, ID_AREA_CANCEL, "&Cancel"},
};

}  // namespace

CTrackingHelperPopup::CTrackingHelperPopup(ITrackingMenuOwner* owner) : m_owner(owner)
{
    for (const MenuItem& item : kItems) {
        if (item.command == ID_AREA_CANCEL)
            m_menu.AppendSeparator();
        m_menu.Append(item.itemId, item.label);
    }
}

void CTrackingHelperPopup::ShowMenu(POINT point)
{
    m_owner->OnTrackingMenuOpened(this);
    m_shown = true;
    const int chosen = m_owner->GetMenuWindow()->GetPopupMenuSelectionFromUser(m_menu, wxPoint(point.x, point.y));
    m_shown = false;
    m_owner->OnTrackingMenuClosed(this);
    // The command reaches the owner only after the closed call; a menu dismissed without a choice
    // matches no item and sends nothing.
    for (const MenuItem& item : kItems) {
        if (item.itemId == chosen)
            m_owner->OnTrackingMenuCommand(item.command);
    }
}

void CTrackingHelperPopup::Close()
{
    if (m_shown)
        gtkwin::DismissPopupMenu(&m_menu);
}
