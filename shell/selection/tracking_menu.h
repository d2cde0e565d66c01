#pragma once
// CTrackingHelperPopup: the right-click menu of the capture-area selection:
// "&Apply", "&Reset", a separator and "&Cancel". It is the desktop's popup
// menu, shown over the selection window, which receives the area command of
// the chosen item; the selection's raising itself to the top keeps the menu
// above it. (The toolkit refuses menu ids as high as the area commands', so
// the items carry small ids of their own.)
//
// A new menu is made for each right click; ShowMenu returns once the menu
// has closed. UI thread only.

#include <wx/menu.h>

#include "platform/core/types.h"

class CTrackingHelperPopup;

// What the menu needs of the selection window.
class ITrackingMenuOwner {
public:
    virtual ~ITrackingMenuOwner() = default;
    // The window the menu is shown over; it receives the commands.
    virtual wxWindow* GetMenuWindow() = 0;
    // The menu is about to show: the selection records it as its open menu
    // and hides the magnifier and the bar.
    virtual void OnTrackingMenuOpened(CTrackingHelperPopup* menu) = 0;
    // The menu has closed: the selection forgets it and shows the magnifier
    // and the bar at the pointer again.
    virtual void OnTrackingMenuClosed(CTrackingHelperPopup* menu) = 0;
    // An item was chosen: its area command (ID_AREA_APPLY, ...).
    virtual void OnTrackingMenuCommand(UINT command) = 0;
};

class CTrackingHelperPopup {
public:
    explicit CTrackingHelperPopup(ITrackingMenuOwner* owner);
    CTrackingHelperPopup(const CTrackingHelperPopup&) = delete;
    CTrackingHelperPopup& operator=(const CTrackingHelperPopup&) = delete;

    // Shows the menu at the point (client coordinates of the owner's window)
    // and returns when it has closed.
    void ShowMenu(POINT point);
    // Closes the menu while it is shown.
    void Close();
    bool IsShown() const { return m_shown; }
    wxMenu& GetMenu() { return m_menu; }

private:
    ITrackingMenuOwner* m_owner;
    wxMenu m_menu;
    bool m_shown = false;
};
