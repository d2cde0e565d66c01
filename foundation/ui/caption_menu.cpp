/*
 * Offers a two-item window menu for top-level windows without wxCAPTION but with wxSYSTEM_MENU.
 * ProcessCaptionMouse lets through only a right release on the caption or icon, or a left press on
 * the icon. ShowCaptionSystemMenu then checks the window, runs the menu and carries out the chosen
 * command.
 */
#include "foundation/ui/caption_menu.h"

#include <wx/menu.h>
#include <wx/toplevel.h>

#include "foundation/ui/dialog_ids.h"
#include "foundation/ui/tooltip.h"
#include "platform/gtk/window_bridge.h"

bool HasOwnCaptionMenu(const wxTopLevelWindow* window)
{
    return window && !window->HasFlag(wxCAPTION) && window->HasFlag(wxSYSTEM_MENU);
}

BOOL ShowCaptionSystemMenu(wxTopLevelWindow* window, POINT screenPoint)
{
    if (!HasOwnCaptionMenu(window) || !window->IsShown())
        return FALSE;
    wxMenu menu;
    menu.Append(SC_MOVE, "&Move");
    menu.Append(SC_CLOSE, "&Close\tAlt+F4");
    wxPoint at = screenPoint.x == -1 && screenPoint.y == -1 ? wxPoint(0, 0)
                                                            : window->ScreenToClient(wxPoint(screenPoint.x, screenPoint.y));
    int command = wxID_NONE;
    {
        CNoToolTipsScope noToolTips;
        command = window->GetPopupMenuSelectionFromUser(menu, at);
    }
    if (command == SC_MOVE)
        gtkwin::BeginKeyboardMove(window);
    else if (command == SC_CLOSE)
        window->Close();
    // TRUE once the menu was shown, even when the user dismissed it without a choice.
    return TRUE;
}

BOOL ProcessCaptionMouse(wxTopLevelWindow* window, CaptionMouse message, CaptionHit hit, POINT screenPoint)
{
    const bool onCaptionOrIcon = hit == CaptionHit::Caption || hit == CaptionHit::Icon;
    const bool wanted = (message == CaptionMouse::RightUp && onCaptionOrIcon) ||
                        (message == CaptionMouse::LeftDown && hit == CaptionHit::Icon);
    if (!wanted)
        return FALSE;
    return ShowCaptionSystemMenu(window, screenPoint);
}
