// Hot keys, the program's modal windows, showing and hiding the widget, and
// the tray icon's tip, clicks and menu.

#include <chrono>

#include <wx/app.h>
#include <wx/menu.h>
#include <wx/utils.h>

#include "foundation/desktop/window_routines.h"
#include "foundation/ui/message_box_wrappers.h"
#include "foundation/ui/modal_registry.h"
#include "platform/gtk/window_bridge.h"
#include "settings/model/hotkey_prop.h"
#include "settings/model/rec_settings_props.h"
#include "settings/model/workspace_props.h"
#include "shell/app/command_ids.h"
#include "shell/mainframe/base_main_wnd.h"
#include "shell/mainframe/main_resources.h"
#include "shell/mainframe/tray_icon.h"
#include "shell/mainwnd/popup_menus.h"
#include "shell/selection/countdown_wnd.h"
#include "shell/selection/getting_area_wnd.h"

namespace {

DWORD NowMs()
{
    return static_cast<DWORD>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

}  // namespace

LRESULT CBaseMainWnd::OnHotKey(SettingId hotKeySetting)
{
    if (IsAreaSelectionOpen() || IsCountdownOpen())
        return 0;
    if (AlertOpenModalDialog(TRUE))
        return 0;
    if (!m_hotKeyDebounce.Accept(NowMs()))
        return 0;
    if (const UINT command = CommandForHotKey(hotKeySetting, IsRecording(), IsPaused()))
        PostMessage(m_hWnd, WM_COMMAND, command, 0);
    return 0;
}

BOOL CBaseMainWnd::ReportHotKeyConflicts()
{
    wxString conflicts;
    RegisterHotKeys(conflicts);
    if (!conflicts.empty()) {
        AppWarningBox(TRUE,
                      CCheckedFormat<wxString>("The keystrokes specified for the hot key(s):\n\n%s\nhave already been "
                                               "registered by another application.\nPlease choose another one.\n"),
                      conflicts);
    }
    UpdateButtonMenuLabels();
    return TRUE;
}

BOOL CBaseMainWnd::AlertOpenModalDialog(BOOL alert)
{
    wxWindow* newest = g_OpenModalWindows.GetCount() > 0 ? g_OpenModalWindows.GetNewest() : nullptr;
    if (!newest)
        return FALSE;
    if (alert) {
        ShowRecordWidget(FALSE);
        wxBell();
        if (wxTopLevelWindow* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(newest)))
            top->RequestUserAttention(wxUSER_ATTENTION_ERROR);
        newest->Raise();
        newest->SetFocus();
    }
    return TRUE;
}

void CBaseMainWnd::OnModalStateChanged(BOOL opened)
{
    if (opened && g_OpenModalWindows.GetCount() == 1) {
        m_bMinimisedAtFirstModal = IsIconized();
        m_bTaskbarTasksEnabled = FALSE;
        RefreshTaskbarButton();
        ShowRecordWidget(FALSE);
    } else if (!opened && g_OpenModalWindows.GetCount() == 0) {
        m_bTaskbarTasksEnabled = TRUE;
        RefreshTaskbarButton();
        if (m_bMinimisedAtFirstModal) {
            SaveBarState();
            SaveWorkspaceNow();
        }
    }
    SetTrayTip(GetStateText());
}

void CBaseMainWnd::ShowRecordWidget(BOOL noActivate)
{
    if (!IsShown() || IsIconized()) {
        if (IsIconized())
            Iconize(false);
        ShowBar(TRUE, noActivate);
    }
    if (!noActivate) {
        Raise();
        ForceForegroundWindow(gtkwin::GetTopLevelXWindow(this));
    }
    if (IsScreenEdge(m_nHiddenEdge))
        Float(FALSE);
    if (!m_app.GetConfig().GetBool(SettingId::kShowWidget, TRUE))
        m_app.GetConfig().SetBool(SettingId::kShowWidget, TRUE);
    m_bShowWidget = TRUE;
    SaveBarState();
    SaveWorkspaceNow();
}

BOOL CBaseMainWnd::HasTrayIcon() const { return m_tray && m_tray->GetKind() != TrayKind::kNone; }

void CBaseMainWnd::KeepWidgetReachable()
{
    // Nothing else would lead back to the widget: it stays on the screen.
    // Show Widget keeps the user's choice, for the next tray to act on.
    if (IsIconized())
        Iconize(false);
    if (!IsShown())
        ShowBar(TRUE, TRUE);
}

void CBaseMainWnd::FollowTrayPresence()
{
    // A widget hidden while a recording runs comes back at its end, when
    // this is asked again; the hot keys reach the recording meanwhile.
    if (IsRecording())
        return;
    if (!HasTrayIcon())
        KeepWidgetReachable();
    else if (IsShown() && !m_app.GetConfig().GetBool(SettingId::kShowWidget, TRUE))
        HideRecordWidget();  // kept out only while the tray was missing
}

void CBaseMainWnd::HideRecordWidget()
{
    if (!HasTrayIcon()) {
        KeepWidgetReachable();
        return;
    }
    ShowBar(FALSE, TRUE);
    m_bShowWidget = FALSE;
    if (m_app.GetConfig().GetBool(SettingId::kShowWidget, TRUE))
        m_app.GetConfig().SetBool(SettingId::kShowWidget, FALSE);
    SaveBarState();
    SaveWorkspaceNow();
}

void CBaseMainWnd::SetTrayTip(const wxString& text)
{
    wxString tip = text;
    if (g_OpenModalWindows.GetCount() == 0)
        AppendHotKeyHints(tip);
    else
        tip = FormatWaitingTip(GetBarTitle());
    m_trayTip = LimitTrayTip(tip);
    if (m_tray) {
        m_tray->SetTip(m_trayTip);
        m_tray->MenuChanged();
    }
}

void CBaseMainWnd::RefreshStateUI(BOOL force) { UpdateRecordingStateUI(force); }

LRESULT CBaseMainWnd::OnTrayNotify(LPARAM mouseMessage)
{
    if (mouseMessage != kTrayLeftButtonDown && mouseMessage != kTrayLeftButtonDoubleClick &&
        mouseMessage != kTrayRightButtonUp)
        return FALSE;
    if (AlertOpenModalDialog(TRUE))
        return TRUE;
    if (IsAreaSelectionOpen() || IsCountdownOpen()) {
        ShowRecordWidget(FALSE);
        return TRUE;
    }
    switch (mouseMessage) {
    case kTrayLeftButtonDown: ShowRecordWidget(FALSE); break;
    case kTrayLeftButtonDoubleClick: OnTrayDoubleClick(); break;
    default: ShowTrayMenu(); break;
    }
    return TRUE;
}

void CBaseMainWnd::OnWidgetContextMenu(wxContextMenuEvent& event)
{
    // Where a tray holds the icon, its menu is there. Without one the widget
    // is all the user has: a right click on it (or the menu key) opens the
    // tray's menu, so Exit and the rest stay in reach. The caption keeps
    // its own system menu.
    const wxPoint at = event.GetPosition();
    const bool fromKeyboard = at == wxDefaultPosition;
    const UINT hit = fromKeyboard ? HTCLIENT : HitTestBar(POINT{at.x, at.y}, TRUE);
    if (HasTrayIcon() || hit == HTCAPTION || hit == HTSYSMENU) {
        event.Skip();
        return;
    }
    OnTrayNotify(kTrayRightButtonUp);
}

wxMenu* CBaseMainWnd::BuildTrayMenuNow()
{
    auto* menu = new wxMenu;
    BuildTrayMenu(*menu);
    // Each item takes the state its command has now.
    for (wxMenuItem* item : menu->GetMenuItems()) {
        if (item->IsSeparator() || item->IsSubMenu())
            continue;
        const CCmdUI state = QueryCommandState(static_cast<UINT>(item->GetId()));
        item->Enable(state.m_enabled != FALSE);
    }
    return menu;
}

void CBaseMainWnd::ShowTrayMenu()
{
    if (!m_tray)
        return;
    std::unique_ptr<wxMenu> menu(BuildTrayMenuNow());
    m_bTrayMenuOpen = TRUE;
    CPopupMenuScope open;
    m_tray->ShowMenu(menu.get());
    m_bTrayMenuOpen = FALSE;
}

void CBaseMainWnd::BuildTrayMenu(wxMenu& menu)
{
    if (IsRecording())
        return;
    auto* profiles = new wxMenu;
    CProfileMenuBuilder builder(*profiles);
    m_app.GetConfig().AppendProfileMenu(&builder, FALSE);
    menu.AppendSubMenu(profiles, wxS("Profile: ") + m_app.GetConfig().GetCurrentProfile());
    menu.AppendSeparator();
}

void CBaseMainWnd::RefreshTaskbarButton()
{
    if (!m_taskbar)
        return;
    m_taskbar->UpdateThumbButtons(m_bTaskbarTasksEnabled);
    m_taskbar->RefreshJumpList();
}
