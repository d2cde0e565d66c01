#pragma once
// CAppPopupMenu: a context menu that knows the program's work-area rule: a
// menu opened at a point must fit the work area of the monitor there, joined
// with the record widget while it is docked at that edge. The desktop
// toolkit places its own menus on the monitor; GetWorkArea gives the rule
// for the program's own popups. UI thread only.

#include <wx/menu.h>

#include "platform/core/types.h"

class CAppPopupMenu : public wxMenu {
public:
    using wxMenu::wxMenu;

    // The area a menu opened at the point (screen coordinates) may use.
    static wxRect GetWorkArea(POINT point);

    // Shows the menu at the point (screen coordinates) for the window and
    // returns the chosen command, or wxID_NONE. No tip shows meanwhile.
    int Track(wxWindow* owner, POINT point);
};
