#include "shell/mainframe/tray_icon.h"

#include <chrono>

#include <wx/menu.h>
#include <wx/settings.h>

#include "foundation/ui/kit_startup.h"
#include "platform/messages/messages.h"

CTrayIcon::CTrayIcon(HWND mainWindow) : m_mainWindow(mainWindow)
{
    Bind(wxEVT_TASKBAR_LEFT_DOWN, &CTrayIcon::OnLeftDown, this);
    // The desktop's tray reports the menu click as its own event.
    Bind(wxEVT_TASKBAR_CLICK, &CTrayIcon::OnRightUp, this);
    Bind(wxEVT_MENU, &CTrayIcon::OnMenuCommand, this);
}

bool CTrayIcon::IsTrayAvailable() { return wxTaskBarIcon::IsAvailable(); }

bool CTrayIcon::SetIconAndTip(const wxIcon& icon, const wxString& tip)
{
    m_icon = icon;
    m_tip = tip;
    return SetIcon(wxBitmapBundle(m_icon), m_tip);
}

bool CTrayIcon::SetTip(const wxString& tip)
{
    if (tip == m_tip)
        return true;
    m_tip = tip;
    return SetIcon(wxBitmapBundle(m_icon), m_tip);
}

void CTrayIcon::ShowMenu(wxMenu* menu) { PopupMenu(menu); }

void CTrayIcon::OnLeftDown(wxTaskBarIconEvent&)
{
    PostMessage(m_mainWindow, UWM_TRAY_NOTIFY, 0, kTrayLeftButtonDown);
    // The tray reports each press alone: two within the double-click time
    // make a double click, after the first press's own notification.
    const long long now = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now().time_since_epoch())
                               .count();
    int doubleClickMs = wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC);
    if (doubleClickMs <= 0)
        doubleClickMs = 400;
    if (m_lastLeftDownMs >= 0 && now - m_lastLeftDownMs <= doubleClickMs) {
        PostMessage(m_mainWindow, UWM_TRAY_NOTIFY, 0, kTrayLeftButtonDoubleClick);
        m_lastLeftDownMs = -1;
        return;
    }
    m_lastLeftDownMs = now;
}

void CTrayIcon::OnRightUp(wxTaskBarIconEvent&) { PostMessage(m_mainWindow, UWM_TRAY_NOTIFY, 0, kTrayRightButtonUp); }

void CTrayIcon::OnMenuCommand(wxCommandEvent& event)
{
    PostMessage(m_mainWindow, WM_COMMAND, static_cast<WPARAM>(event.GetId()), 0);
}
