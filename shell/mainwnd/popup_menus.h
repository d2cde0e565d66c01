#pragma once
// The widget's popup menus: tracking one and returning the chosen command
// (nothing else is sent), knowing whether one of the program's popup menus
// is open (a floating widget then stays where it is), and filling a menu
// with the profile list of the settings.
//
// UI thread only.

#include <wx/menu.h>

#include "foundation/ui/tooltip.h"
#include "platform/core/types.h"
#include "settings/model/profile_ui.h"

class wxWindow;

// Whether one of the program's popup menus is on the screen now.
bool IsPopupMenuOpen();

// Counts a popup menu as open for its lifetime; no tip shows meanwhile.
// Menus the program shows through other code (the tray's) hold one while
// they are tracked.
class CPopupMenuScope {
public:
    CPopupMenuScope();
    ~CPopupMenuScope();
    CPopupMenuScope(const CPopupMenuScope&) = delete;
    CPopupMenuScope& operator=(const CPopupMenuScope&) = delete;

private:
    CNoToolTipsScope m_noToolTips;
};

enum class MenuAlign { Left, Right };

// Shows the menu with its top-left corner (MenuAlign::Left) or top-right
// corner (MenuAlign::Right) at the screen point, owned by the window, until
// the user chooses or dismisses it. Returns the chosen command id, 0 when
// none was chosen.
UINT TrackPopupMenuReturnCmd(wxWindow* owner, wxMenu& menu, POINT screenPoint, MenuAlign align = MenuAlign::Left);

// The settings' profile list as items of a toolkit menu: the current profile
// is checked (the toolkit's menus have no bold default item).
class CProfileMenuBuilder : public IProfileMenu {
public:
    explicit CProfileMenuBuilder(wxMenu& menu) : m_menu(menu) {}
    void AppendItem(UINT id, const wxString& text, BOOL checked, BOOL isDefault) override;
    void AppendSeparator() override;

private:
    wxMenu& m_menu;
};
