#pragma once
// CTrayIcon: the program's icon in the desktop's notification area (the
// XEmbed tray). Clicks reach the main window as UWM_TRAY_NOTIFY with the
// mouse message in lParam, as the desktop would send them: a press of the
// left button, a double click (made from two presses within the desktop's
// double-click time, since the tray reports only presses) and the release of
// the right button. The tray menu is shown by the main window through
// ShowMenu; the chosen command is posted to the main window as WM_COMMAND.
//
// Owned by the main window; UI thread only.

#include <wx/icon.h>
#include <wx/taskbar.h>

#include "platform/core/types.h"

// The mouse messages of UWM_TRAY_NOTIFY's lParam.
constexpr LPARAM kTrayLeftButtonDown = 0x0201;
constexpr LPARAM kTrayLeftButtonDoubleClick = 0x0203;
constexpr LPARAM kTrayRightButtonUp = 0x0205;

class CTrayIcon : public wxTaskBarIcon {
public:
    explicit CTrayIcon(HWND mainWindow);

    // Whether the desktop has a notification area to show the icon in.
    static bool IsTrayAvailable();

    // Sets the icon and its tip (the icon is shown from the first call).
    bool SetIconAndTip(const wxIcon& icon, const wxString& tip);
    bool SetTip(const wxString& tip);
    // Tracks the menu at the pointer until the user chooses or dismisses it;
    // a chosen command is posted to the main window.
    void ShowMenu(wxMenu* menu);

private:
    void OnLeftDown(wxTaskBarIconEvent& event);
    void OnRightUp(wxTaskBarIconEvent& event);
    void OnMenuCommand(wxCommandEvent& event);

    HWND m_mainWindow;
    wxIcon m_icon;
    wxString m_tip;
    long long m_lastLeftDownMs = -1;
};
