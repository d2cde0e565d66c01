/*
 * Places and runs the profile button's drop-down menu. ComputeProfileMenuAnchor picks the menu's
 * screen point and alignment from the button rectangle and the cursor. ShowMenu builds a fresh
 * menu through the Config provider, tracks it, and hands the chosen command to the provider with
 * the top-level window's message-layer handle. OnSetFocus records the window the focus came from
 * so RestoreFocus can give it back; m_menuActive blocks re-entry and holds off restoring until the
 * menu has closed.
 */
#include "shell/mainwnd/profile_button.h"

#include <wx/menu.h>
#include <wx/utils.h>

#include "platform/messages/msg_wnd.h"
#include "settings/model/settings_props.h"

CProfileMenuAnchor ComputeProfileMenuAnchor(const RECT& button, POINT cursor, bool rightArrow)
{
    // Example: a button with left 100 and right 200 has centre 150; a cursor at x 160 opens the
    // menu at (160, bottom) aligned right, at x 120 aligned left.
    if (button.Contains(cursor)) {
        const LONG centre = (button.left + button.right) / 2;
        return {POINT{cursor.x, button.bottom}, cursor.x >= centre ? MenuAlign::Right : MenuAlign::Left};
    }
    if (rightArrow)
        return {POINT{button.right, button.top}, MenuAlign::Left};
    return {POINT{button.left, button.bottom}, MenuAlign::Left};
}

BOOL CProfileButton::Create(wxWindow* parent, int id, const wxString& label, CSettingsProps* config)
{
    if (!wxButton::Create(parent, id, label))
        return FALSE;
    m_config = config;
    Bind(wxEVT_SET_FOCUS, &CProfileButton::OnSetFocus, this);
    Bind(wxEVT_BUTTON, &CProfileButton::OnClicked, this);
    return TRUE;
}

void CProfileButton::OnSetFocus(wxFocusEvent& event)
{
    // A focus move from the button to itself is ignored, so the stored window stays the earlier
    // one.
    if (wxWindow* previous = event.GetWindow(); previous && previous != this)
        m_previousFocus = previous;
    event.Skip();
}

void CProfileButton::OnClicked(wxCommandEvent&)
{
    ShowMenu();
    // A no-op when ShowMenu already gave the focus back (the stored window is cleared) or while a
    // menu is still active.
    RestoreFocus();
}

void CProfileButton::RestoreFocus()
{
    // The weak reference reads null once that window is destroyed; clearing it first restores each
    // recorded window at most once.
    if (wxWindow* previous = m_previousFocus.get(); previous && !m_menuActive) {
        m_previousFocus = nullptr;
        previous->SetFocus();
    }
}

void CProfileButton::ShowMenu()
{
    if (m_menuActive)
        return;
    const wxRect r = GetScreenRect();
    const RECT button{r.x, r.y, r.x + r.width, r.y + r.height};
    const wxPoint mouse = wxGetMousePosition();
    const CProfileMenuAnchor anchor = ComputeProfileMenuAnchor(button, POINT{mouse.x, mouse.y}, m_rightArrow);

    // Set before the menu loop so a re-entrant ShowMenu returns at once and RestoreFocus waits
    // until the menu closes.
    m_menuActive = true;
    m_menuResult = 0;
    Refresh();
    {
        // The menu exists only in this block; without a provider, or when AppendProfileMenu fails,
        // nothing is tracked and m_menuResult stays 0.
        wxMenu menu;
        CProfileMenuBuilder builder(menu);
        if (m_config && m_config->AppendProfileMenu(&builder, FALSE))
            m_menuResult = TrackPopupMenuReturnCmd(this, menu, anchor.point, anchor.align);
    }
    if (m_menuResult != 0 && m_config) {
        wxWindow* frame = wxGetTopLevelParent(this);
        HWND parentHandle = nullptr;
        // The handle stays null when the top-level window is not a CMsgWnd.
        if (auto* target = dynamic_cast<CMsgWnd*>(frame))
            parentHandle = target->GetSafeHwnd();
        m_config->OnProfileCommand(m_menuResult, parentHandle);
    }
    m_menuActive = false;
    RestoreFocus();
    Refresh();
    Update();
    if (HasCapture())
        ReleaseMouse();
}
