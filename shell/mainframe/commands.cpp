// The main window's commands: their handlers, the one rule that decides
// whether a command is enabled, and the labels with their hot keys.

#include <wx/menu.h>

#include "foundation/ui/modal_registry.h"
#include "platform/x11/monitors.h"
#include "recording/engine/rec_engine.h"
#include "settings/model/hotkey_prop.h"
#include "settings/model/rec_settings_props.h"
#include "shell/app/command_ids.h"
#include "shell/details/options_frame.h"
#include "shell/mainframe/base_main_wnd.h"
#include "shell/mainframe/main_resources.h"
#include "shell/mainwnd/popup_menus.h"
#include "shell/selection/countdown_wnd.h"
#include "shell/selection/getting_area_wnd.h"

namespace {

// Stricter than the count-only test in GetCommandState: the newest registered modal window must
// also be non-null.
bool IsModalWindowOpen() { return g_OpenModalWindows.GetCount() > 0 && g_OpenModalWindows.GetNewest() != nullptr; }

}  // namespace

// Binds the main window's handlers and update handlers. The handlers for record, history and exit
// ask IsCommandEnabled again when they run, so a command reaching them while disabled does
// nothing.
void CBaseMainWnd::MapCommands()
{
    OnCommand(ID_TOGGLE_AUTO_HIDE, [this] { SetAutoHide(!m_bAutoHide); });
    OnCommand(ID_TOGGLE_ALWAYS_ON_TOP, [this] { SetAlwaysOnTop(!m_bAlwaysOnTop); });
    OnCommand(ID_TOGGLE_REMOVE_FROM_TASKBAR, [this] { SetRemoveFromTaskbar(!m_bRemoveFromTaskbar); });
    OnCommand(ID_RECORD_FULL_SCREEN, [this] {
        if (IsCommandEnabled(ID_RECORD_FULL_SCREEN))
            m_controller->RecordFullScreen();
    });
    OnCommand(ID_RECORD_RECTANGLE, [this] {
        if (IsCommandEnabled(ID_RECORD_RECTANGLE))
            m_controller->RecordRectangle();
    });
    OnCommand(ID_SHOW_WIDGET, [this] { ShowRecordWidget(FALSE); });
    // While the command is not enabled it brings up the widget instead.
    OnCommand(ID_SHOW_HISTORY, [this] {
        if (IsCommandEnabled(ID_SHOW_HISTORY))
            m_details.ShowFrame(DetailFrame::kHistory);
        else
            ShowRecordWidget(FALSE);
    });
    // Exit is left to the controller rather than closing the window here.
    OnCommand(ID_APP_EXIT, [this] { m_controller->Exit(); });
    OnCommand(ID_PROFILE_MENU, [this] {
        POINT cursor{};
        // The profile menu opens at the pointer, since the command carries no position of its own.
        x11::GetPointerPosition(&cursor);
        ShowProfileMenu(cursor);
    });
    // Every id from ID_PROFILE_FIRST to ID_PROFILE_DELETE goes to the configuration, which tells
    // the profile by its id.
    OnCommandRange(ID_PROFILE_FIRST, ID_PROFILE_DELETE, [this](UINT id) {
        m_app.GetConfig().OnProfileCommand(id, nullptr);
    });

    // Every id in the update range gets its enabled and checked state from GetCommandState.
    for (UINT id = ID_UPDATE_RANGE_FIRST; id <= ID_UPDATE_RANGE_LAST; ++id)
        OnUpdateCommand(id, [this](CCmdUI& ui) { OnUpdateCommandRange(ui); });
    OnUpdateCommand(ID_TOGGLE_AUTO_HIDE, [this](CCmdUI& ui) { ui.SetCheck(m_bAutoHide ? 1 : 0); });
    OnUpdateCommand(ID_TOGGLE_ALWAYS_ON_TOP, [this](CCmdUI& ui) { ui.SetCheck(m_bAlwaysOnTop ? 1 : 0); });
    OnUpdateCommand(ID_TOGGLE_REMOVE_FROM_TASKBAR, [this](CCmdUI& ui) { ui.SetCheck(m_bRemoveFromTaskbar ? 1 : 0); });
    OnUpdateCommand(ID_DOCK_FLOATING, [](CCmdUI& ui) { ui.SetCheck(1); });
    for (UINT id = ID_PROFILE_FIRST; id <= ID_PROFILE_LAST; ++id) {
        OnUpdateCommand(id, [this](CCmdUI& ui) {
            ui.Enable(TRUE);
            // The item's offset from ID_PROFILE_FIRST is its profile index: ID_PROFILE_FIRST + 2
            // is checked when the current index is 2.
            ui.SetCheck(static_cast<int>(ui.m_nID - ID_PROFILE_FIRST) == m_app.GetConfig().GetCurrentIndex());
        });
    }
}

// The subclass's record rules answer first, but only while no selection, countdown or modal window
// is open. Otherwise, or when the subclass declines the id, DecideCommandState decides from the
// context. Options, profile management and history are then turned off when their frames are
// absent.
CommandState CBaseMainWnd::GetCommandState(UINT id)
{
    CommandContext context;
    context.modalOpen = g_OpenModalWindows.GetCount() > 0;
    context.selectionOpen = IsAreaSelectionOpen();
    context.countdownOpen = IsCountdownOpen();
    context.recording = IsRecording();
    context.paused = IsPaused();
    context.autoPan = m_app.GetConfig().GetBool(SettingId::kAutoPan, FALSE);
    CommandState state;
    if (!context.selectionOpen && !context.countdownOpen && !context.modalOpen && GetRecordCommandState(id, &state))
        return state;
    state = DecideCommandState(id, context);
    // Without its content (no options view in this build) the Options frame
    // and its profile management are not offered.
    if ((id == ID_SHOW_OPTIONS || id == ID_PROFILE_MANAGE) &&
        (!m_details.GetOptionsFrame() || !m_details.GetOptionsFrame()->GetOptionsContent()))
        state.enabled = FALSE;
    // History needs its frame. Its command handler then brings up the widget instead.
    if (id == ID_SHOW_HISTORY && !m_details.GetHistoryFrame())
        state.enabled = FALSE;
    return state;
}

void CBaseMainWnd::OnUpdateCommandRange(CCmdUI& ui)
{
    const CommandState state = GetCommandState(ui.m_nID);
    ui.Enable(state.enabled);
    ui.SetCheck(state.checked ? 1 : 0);
}

// Any open modal window disables every command before its own state is asked for.
BOOL CBaseMainWnd::IsCommandEnabled(UINT id)
{
    if (IsModalWindowOpen())
        return FALSE;
    return GetCommandState(id).enabled;
}

// Empty when the setting is not found or is not a hot-key property.
wxString CBaseMainWnd::GetHotKeyText(SettingId hotKeySetting)
{
    wxString text;
    CPropRef prop(m_app.GetConfig().FindProp(hotKeySetting));
    if (auto* hotKey = dynamic_cast<CHotKeyProp*>(prop.get())) {
        CAppHotKey key = hotKey->GetHotKey();
        key.GetDisplayText(text);
    }
    return text;
}

// The label comes from the record labels, or else from the general ones, with a non-empty prefix
// joined to it by a blank. A key is added only when asked for, when the command has a hot-key
// setting and when that key's display text is not empty.
wxString CBaseMainWnd::GetCommandLabel(UINT id, BOOL withHotKey, const wxString& prefix, const wxString& separator,
                                       BOOL* hasHotKey)
{
    // Reset first, so every path that adds no key leaves FALSE.
    if (hasHotKey)
        *hasHotKey = FALSE;
    CommandLabel label;
    if (!GetRecordCommandLabel(id, &label))
        GetGeneralCommandLabel(id, &label);
    wxString text = prefix.empty() ? label.label : prefix + wxS(" ") + label.label;
    if (withHotKey && label.hotKeySetting != SettingId::kNone) {
        const wxString key = GetHotKeyText(label.hotKeySetting);
        if (!key.empty()) {
            if (hasHotKey)
                *hasHotKey = TRUE;
            text = AppendHotKeyText(text, separator, key);
        }
    }
    return text;
}

// Adds a line only for a command whose label carried a hot key. A disabled command is skipped
// unless force is set.
void CBaseMainWnd::AppendCommandHotKeyLine(UINT id, wxString& text, BOOL force, const wxString& separator)
{
    if (!force && !IsCommandEnabled(id))
        return;
    BOOL hasHotKey = FALSE;
    const wxString label = GetCommandLabel(id, TRUE, wxString(), separator, &hasHotKey);
    if (!label.empty() && hasHotKey)
        text << wxS("\n") << label;
}
