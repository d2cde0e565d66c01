#pragma once
// CProfileButton: the "Profile" button of the Options window's view. It
// shows the current profile's name (the view sets its label); a press drops
// a menu of every profile and the profile commands, built fresh each time,
// and carries out the chosen command through the Config provider with the
// button's top-level window as the parent of any dialog. It never keeps the
// keyboard focus: after a click or after its menu closes the focus returns
// to the window that had it before.
//
// Owner: the Options view (a child window, destroyed with its parent).
// UI thread only.

#include <wx/button.h>
#include <wx/weakref.h>

#include "platform/core/types.h"
#include "shell/mainwnd/popup_menus.h"

class CSettingsProps;

// Where the menu opens: at (cursor x, button bottom) when the cursor is on
// the button, aligned right when the cursor is at or right of the button's
// centre; otherwise at the button's bottom-left corner, or its top-right
// corner with `rightArrow`, aligned left.
struct CProfileMenuAnchor {
    POINT point;
    MenuAlign align;
};
CProfileMenuAnchor ComputeProfileMenuAnchor(const RECT& button, POINT cursor, bool rightArrow);

class CProfileButton : public wxButton {
public:
    CProfileButton() = default;
    BOOL Create(wxWindow* parent, int id, const wxString& label, CSettingsProps* config);

    // Opens the menu (nothing while it is open already).
    void ShowMenu();
    bool IsMenuActive() const { return m_menuActive; }
    UINT GetMenuResult() const { return m_menuResult; }
    void SetRightArrow(bool rightArrow) { m_rightArrow = rightArrow; }

private:
    void OnSetFocus(wxFocusEvent& event);
    void OnClicked(wxCommandEvent& event);
    void RestoreFocus();

    CSettingsProps* m_config = nullptr;
    bool m_menuActive = false;
    bool m_rightArrow = false;
    UINT m_menuResult = 0;
    wxWeakRef<wxWindow> m_previousFocus;
};
