#pragma once
// CTrayIcon: the program's icon in the desktop's tray. Where the desktop
// runs a status notifier watcher with a host that shows its items (the
// D-Bus tray of desktops without an XEmbed tray), the icon is a status
// notifier item and the tray host shows its menu; otherwise it docks into the XEmbed tray when there is one; and
// when there is neither the program has no icon (GetKind answers kNone) and
// must keep its widget where the user can reach it. Both trays are followed
// while the program runs: a watcher or its host that appears or goes moves
// the icon over, an XEmbed tray that ends (its panel crashed or was closed) takes the
// icon with it, and one that starts gets it again. The main window is told
// after each such change (kindChanged).
//
// Clicks reach the main window as UWM_TRAY_NOTIFY with the mouse message in
// lParam, as the desktop would send them: a press of the left button, a
// double click (made from two presses within the desktop's double-click
// time, since the trays report only presses) and the release of the right
// button. A command chosen in the tray menu is posted to the main window as
// WM_COMMAND.
//
// Owned by the main window; UI thread only.

#include <functional>
#include <memory>

#include <wx/icon.h>
#include <wx/string.h>

#include "platform/core/types.h"
#include "platform/x11/tray_manager_watch.h"

class wxMenu;
class CTrayHostReceiver;
class CXEmbedTrayIcon;
namespace sni {
class CStatusNotifierItem;
}

// The mouse messages of UWM_TRAY_NOTIFY's lParam.
constexpr LPARAM kTrayLeftButtonDown = 0x0201;
constexpr LPARAM kTrayLeftButtonDoubleClick = 0x0203;
constexpr LPARAM kTrayRightButtonUp = 0x0205;

enum class TrayKind { kNone, kStatusNotifier, kXEmbed };

class CTrayIcon {
public:
    // makeMenu: the tray menu as it would show now (the tray host asks for
    // it each time it shows it). kindChanged: the icon went to another tray,
    // lost its tray or found one (GetKind tells where it is now).
    CTrayIcon(HWND mainWindow, const wxString& title, std::function<std::unique_ptr<wxMenu>()> makeMenu,
              std::function<void()> kindChanged = {});
    ~CTrayIcon();
    CTrayIcon(const CTrayIcon&) = delete;
    CTrayIcon& operator=(const CTrayIcon&) = delete;

    // Where the icon is now.
    TrayKind GetKind() const;

    // Sets the icon and its tip (the icon is shown from the first call).
    bool SetIconAndTip(const wxIcon& icon, const wxString& tip);
    bool SetTip(const wxString& tip);
    // The program's state changed: a tray host showing the menu reads it again.
    void MenuChanged();
    // Tracks the menu at the pointer until the user chooses or dismisses it;
    // a chosen command is posted to the main window. Without an XEmbed icon
    // the menu shows over the main window.
    void ShowMenu(wxMenu* menu);
    void RemoveIcon();

private:
    friend class CXEmbedTrayIcon;
    friend class CTrayHostReceiver;
    void OnLeftDown();
    // The watcher answered the registration (answered), or its host came
    // or went.
    void OnStatusNotifierChanged(bool answered);
    // The XEmbed tray came or went (the watch's report, on the UI thread).
    void OnXEmbedHostChanged();
    bool IsXEmbedHostPresent() const;
    bool IsStatusNotifierHeld() const;
    void ShowInXEmbedTray(bool show);

    HWND m_mainWindow;
    wxString m_title;
    std::function<std::unique_ptr<wxMenu>()> m_makeMenu;
    std::function<void()> m_kindChanged;
    wxIcon m_icon;
    wxString m_tip;
    long long m_lastLeftDownMs = -1;
    bool m_removed = false;
    // A watcher with a host was there at the start and has not answered yet.
    bool m_awaitingWatcher = false;
    std::unique_ptr<sni::CStatusNotifierItem> m_statusNotifier;
    std::unique_ptr<CXEmbedTrayIcon> m_xembed;
    // Brings the XEmbed tray watch's reports to the UI thread; made before
    // the watch starts and ended after it stops.
    std::unique_ptr<CTrayHostReceiver> m_hostReceiver;
    x11::CTrayManagerWatch m_xembedHost;
};
