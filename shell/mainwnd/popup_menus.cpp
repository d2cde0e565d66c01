/*
 * Tracks the program's popup menus and fills menus with the profile list. A file-wide counter,
 * raised and lowered by CPopupMenuScope, records how many tracked menus are open, and
 * IsPopupMenuOpen reads it; TrackPopupMenuReturnCmd holds one scope for exactly the span of its
 * modal menu loop.
 */
#include "shell/mainwnd/popup_menus.h"

#include <wx/window.h>

#include "platform/gtk/window_bridge.h"

namespace {

// Nested scopes add up, so the count stays above zero until the last open scope ends.
int g_openPopupMenus = 0;

}  // namespace

bool IsPopupMenuOpen() { return g_openPopupMenus > 0; }

CPopupMenuScope::CPopupMenuScope() { ++g_openPopupMenus; }
CPopupMenuScope::~CPopupMenuScope() { --g_openPopupMenus; }

UINT TrackPopupMenuReturnCmd(wxWindow* owner, wxMenu& menu, POINT screenPoint, MenuAlign align)
{
    if (!owner)
        return 0;
    wxPoint at(screenPoint.x, screenPoint.y);
    // Right alignment moves the point left by the menu's natural width, so the menu's right edge
    // lands on the given point.
    if (align == MenuAlign::Right)
        at.x -= gtkwin::GetMenuNaturalWidth(&menu);
    CPopupMenuScope open;
    const int chosen = owner->GetPopupMenuSelectionFromUser(menu, owner->ScreenToClient(at));
    // Both wxID_NONE (dismissed) and any negative id become 0.
    return chosen == wxID_NONE || chosen < 0 ? 0 : static_cast<UINT>(chosen);
}

void CProfileMenuBuilder::AppendItem(UINT id, const wxString& text, BOOL checked, BOOL isDefault)
{
    (void)isDefault;
    // A profile name is shown as it is: '&' would otherwise mark a mnemonic.
    wxString label = text;
    label.Replace(wxS("&"), wxS("&&"));
    // Only profile ids become check items; other ids such as the profile commands are plain items,
    // and `checked` is ignored for them.
    if (id >= ID_PROFILE_FIRST && id <= ID_PROFILE_LAST) {
        m_menu.AppendCheckItem(static_cast<int>(id), label);
        m_menu.Check(static_cast<int>(id), checked != FALSE);
    } else {
        m_menu.Append(static_cast<int>(id), label);
    }
}

void CProfileMenuBuilder::AppendSeparator() { m_menu.AppendSeparator(); }
