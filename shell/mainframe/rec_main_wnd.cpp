/*
 * Specialises the base main window for screen recording. The constructor maps the engine's
 * progress messages to the widget, and maps each recording command to a handler that checks the
 * command's enabled state before calling the recording controller. Command enabling comes from a
 * snapshot of the engine's state and the auto-pan setting, passed to DecideCommandState. Command
 * labels and hot keys feed both the tray menu and the tray tip's hints. UpdateRecordingStateUI
 * folds the recording and paused flags into one state number, 0, 1 or 2, that picks the widget
 * state, the tray icon and the taskbar progress.
 */
#include "shell/mainframe/rec_main_wnd.h"

#include <wx/menu.h>

#include "foundation/ui/notification.h"
#include "recording/engine/engine_messages.h"
#include "recording/engine/rec_engine.h"
#include "settings/model/hotkey_prop.h"
#include "settings/model/rec_settings_props.h"
#include "shell/app/command_ids.h"
#include "shell/mainframe/engine_side.h"
#include "shell/mainframe/taskbar_button.h"
#include "shell/mainframe/tray_icon.h"

// All recording messages and commands are mapped once, in the constructor.
CRecMainWnd::CRecMainWnd(IAppServices& app) : CBaseMainWnd(app) { MapRecordingCommands(); }

// The static_cast assumes GetEngine holds what CreateEngine made, a CRecEngine; a null engine
// gives null here.
CRecEngine* CRecMainWnd::GetRecEngine() const { return static_cast<CRecEngine*>(GetEngine()); }

std::unique_ptr<CBaseEngine> CRecMainWnd::CreateEngine()
{
    auto engine = std::make_unique<CRecEngine>();
    // A failed Create gives no engine at all, and the unique_ptr frees the half-made one on
    // return.
    if (!engine->Create(m_hWnd))
        return nullptr;
    // The program's notices must not end up in its own recordings.
    engine->SetCaptureAreaListener([](const RECT& area) { KeepNotificationsOutOf(area); });
    return engine;
}

std::unique_ptr<IRecordingEngine> CRecMainWnd::CreateEngineSide()
{
    // The side keeps a reference to the engine, so an engine must exist here and must outlive the
    // side.
    return std::make_unique<CEngineSide>(*GetRecEngine());
}

// --- Commands ------------------------------------------------------------------

void CRecMainWnd::MapRecordingCommands()
{
    // Each report's parameters go straight to the widget: the elapsed seconds in WPARAM, the
    // channel count and levels, and the zoom widths in LPARAM.
    OnMessage(UWM_REC_ELAPSED, [this](WPARAM seconds, LPARAM) {
        Widget().OnElapsed(seconds);
        return LRESULT{0};
    });
    OnMessage(UWM_REC_LEVELS, [this](WPARAM channels, LPARAM levels) {
        Widget().OnLevels(channels, levels);
        return LRESULT{0};
    });
    OnMessage(UWM_REC_ZOOM_CHANGED, [this](WPARAM, LPARAM widths) {
        Widget().OnZoomChanged(widths);
        return LRESULT{0};
    });
    // Each command rechecks its enabled state, because a hot key or a posted WM_COMMAND can arrive
    // when the command no longer applies.
    OnCommand(ID_RECORD_START, [this] {
        if (IsCommandEnabled(ID_RECORD_START))
            GetController().RecordBySetting();
    });
    OnCommand(ID_RECORD_PAUSE, [this] {
        if (IsCommandEnabled(ID_RECORD_PAUSE))
            GetController().Pause();
    });
    OnCommand(ID_RECORD_RESUME, [this] {
        if (IsCommandEnabled(ID_RECORD_RESUME))
            GetController().Resume();
    });
    OnCommand(ID_RECORD_STOP, [this] {
        if (IsCommandEnabled(ID_RECORD_STOP))
            GetController().Stop();
    });
    OnCommand(ID_RECORD_RESTART, [this] {
        if (IsCommandEnabled(ID_RECORD_RESTART))
            GetController().Restart();
    });
    OnCommand(ID_RECORD_CANCEL, [this] {
        if (IsCommandEnabled(ID_RECORD_CANCEL))
            GetController().Cancel();
    });
    OnCommand(ID_ZOOM_IN, [this] {
        if (IsCommandEnabled(ID_ZOOM_IN))
            GetController().ZoomIn();
    });
    OnCommand(ID_ZOOM_OUT, [this] {
        if (IsCommandEnabled(ID_ZOOM_OUT))
            GetController().ZoomOut();
    });
    OnCommand(ID_TOGGLE_AUTO_PAN, [this] {
        if (IsCommandEnabled(ID_TOGGLE_AUTO_PAN))
            ToggleAutoPan();
    });
}

void CRecMainWnd::ToggleAutoPan()
{
    // If the auto-pan property is missing, the setting is left untouched.
    CPropRef prop(m_app.GetConfig().FindProp(SettingId::kAutoPan));
    if (!prop)
        return;
    // Flips the stored boolean, then reports the change through OnPropertyChanged, as any other
    // edit would.
    prop->SetBool(!prop->GetValue().AsBool());
    OnPropertyChanged(prop.get());
}

BOOL CRecMainWnd::GetRecordCommandState(UINT id, CommandState* state)
{
    // Every id from ID_RECORD_PAUSE to ID_TOGGLE_AUTO_PAN is decided here; FALSE tells the caller
    // this id is not handled.
    if (id < ID_RECORD_PAUSE || id > ID_TOGGLE_AUTO_PAN)
        return FALSE;
    CommandContext context;
    CRecEngine* engine = GetRecEngine();
    context.recording = engine->IsRecording();
    context.paused = engine->IsPaused();
    const RECT capture = engine->GetCaptureRect();
    // Only the capture rectangle's size is passed, next to the engine's minimum and maximum zoom
    // sizes.
    context.captureSize = SIZE{capture.Width(), capture.Height()};
    context.minZoomSize = engine->GetMinZoomSize();
    context.maxZoomSize = engine->GetMaxZoomSize();
    // Auto-pan counts as off when the setting is absent.
    context.autoPan = m_app.GetConfig().GetBool(SettingId::kAutoPan, FALSE);
    *state = DecideCommandState(id, context);
    return TRUE;
}

BOOL CRecMainWnd::GetRecordCommandLabel(UINT id, CommandLabel* label)
{
    // The label depends on auto-pan only through this on/off state.
    const AutoPanState autoPan =
        m_app.GetConfig().GetBool(SettingId::kAutoPan, FALSE) ? AutoPanState::kOn : AutoPanState::kOff;
    return ::GetRecordCommandLabel(id, autoPan, label);
}

// --- Tray ----------------------------------------------------------------------

void CRecMainWnd::BuildTrayMenu(wxMenu& menu)
{
    // The base adds the profile submenu and a separator, and only when not recording; the
    // recording items follow.
    CBaseMainWnd::BuildTrayMenu(menu);
    // The toolkit's menus show a key after a tab in their own key column.
    const auto add = [&](UINT id, const wxString& prefix = wxString()) {
        CommandLabel label;
        // A command with no recording label falls back to the general one, so its hot-key setting
        // can still be looked up.
        if (!GetRecordCommandLabel(id, &label))
            GetGeneralCommandLabel(id, &label);
        wxString text = GetCommandLabel(id, FALSE, prefix, wxString());
        const wxString key =
            label.hotKeySetting != SettingId::kNone ? GetHotKeyText(label.hotKeySetting) : wxString();
        // For example, the label text Stop with the key text Ctrl+F9 becomes "Stop\tCtrl+F9"; a
        // command without a key gets no tab.
        if (!key.empty())
            text << wxS("\t") << key;
        return menu.Append(static_cast<int>(id), text);
    };
    if (IsRecording()) {
        // While recording, a single slot shows Resume or Pause by the paused state, and the zoom
        // items appear only while enabled.
        add(IsPaused() ? ID_RECORD_RESUME : ID_RECORD_PAUSE);
        add(ID_RECORD_STOP);
        add(ID_RECORD_RESTART);
        add(ID_RECORD_CANCEL);
        menu.AppendSeparator();
        add(ID_TOGGLE_AUTO_PAN);
        if (IsCommandEnabled(ID_ZOOM_IN))
            add(ID_ZOOM_IN);
        if (IsCommandEnabled(ID_ZOOM_OUT))
            add(ID_ZOOM_OUT);
    } else {
        add(ID_RECORD_START);
        add(ID_RECORD_FULL_SCREEN, wxS("Record"));
        add(ID_RECORD_RECTANGLE, wxS("Record"));
        menu.AppendSeparator();
        add(ID_TOGGLE_AUTO_PAN);
    }
    menu.AppendSeparator();
    add(ID_SHOW_WIDGET);
    menu.AppendSeparator();
    add(ID_SHOW_OPTIONS);
    add(ID_SHOW_HISTORY);
    add(ID_SHOW_INFO);
    menu.AppendSeparator();
    add(ID_APP_EXIT);
}

void CRecMainWnd::OnTrayDoubleClick()
{
    // When idle, the start command is posted so that it passes the same enabled check as the menu.
    // While recording, pause toggles directly through the controller if enabled; otherwise nothing
    // happens.
    if (!IsRecording())
        PostMessage(m_hWnd, WM_COMMAND, ID_RECORD_START, 0);
    else if (!IsPaused() && IsCommandEnabled(ID_RECORD_PAUSE))
        GetController().Pause();
    else if (IsPaused() && IsCommandEnabled(ID_RECORD_RESUME))
        GetController().Resume();
}

void CRecMainWnd::AppendHotKeyHints(wxString& text)
{
    wxString lines;
    // The tip lists only the start and control commands, each joined to its key by " - ".
    for (UINT id : {ID_RECORD_START, ID_RECORD_PAUSE, ID_RECORD_RESUME, ID_RECORD_STOP, ID_RECORD_RESTART,
                    ID_RECORD_CANCEL})
        AppendCommandHotKeyLine(id, lines, FALSE, wxS(" - "));
    // An empty result adds nothing, not even the leading newline.
    if (!lines.empty())
        text << wxS("\n") << lines << wxS("\n ");
}

void CRecMainWnd::AppendRecordingCommandLabels(wxString& text, const wxString& separator)
{
    // This list is for a recording in progress: Pause, Stop, Restart, Cancel, auto-pan and zoom,
    // but not Start or Resume.
    for (UINT id : {ID_RECORD_PAUSE, ID_RECORD_STOP, ID_RECORD_RESTART, ID_RECORD_CANCEL, ID_TOGGLE_AUTO_PAN,
                    ID_ZOOM_IN, ID_ZOOM_OUT})
        AppendCommandHotKeyLine(id, text, TRUE, separator);
}

// --- Hot keys ------------------------------------------------------------------

void CRecMainWnd::RegisterHotKeys(wxString& conflicts)
{
    for (SettingId id : kHotKeySettings) {
        CPropRef prop(m_app.GetConfig().FindProp(id));
        auto* hotKey = dynamic_cast<CHotKeyProp*>(prop.get());
        // Inactive keys, including those marked after an earlier conflict, are not registered
        // again.
        if (!hotKey || hotKey->IsInactive())
            continue;
        // Only ERROR_HOTKEY_ALREADY_REGISTERED counts as a conflict; such a key is listed,
        // unregistered and marked inactive.
        if (!hotKey->Register(m_hWnd) && hotKey->GetLastError() == ERROR_HOTKEY_ALREADY_REGISTERED) {
            // The key stays configured (and in Config.xml); it is only not
            // used in this run.
            conflicts << wxString::Format(wxS("    \"%s\"   - (%s)\n"), hotKey->GetName(), hotKey->FormatValue());
            hotKey->Unregister();
            hotKey->MarkInactive();
        }
    }
}

void CRecMainWnd::UnregisterHotKeys()
{
    // Unlike RegisterHotKeys, this unregisters inactive keys too.
    for (SettingId id : kHotKeySettings) {
        CPropRef prop(m_app.GetConfig().FindProp(id));
        if (auto* hotKey = dynamic_cast<CHotKeyProp*>(prop.get()))
            hotKey->Unregister();
    }
}

// --- Settings --------------------------------------------------------------------

BOOL CRecMainWnd::OnRecordingPropertyChanged(CAppProp* prop)
{
    // The engine takes its part through the controller; the widget shows
    // the new value at once.
    if (!GetController().ApplyChangedSetting(prop->GetID()))
        return FALSE;
    // If the controller declines the setting, FALSE is returned before this, and the widget is
    // left alone.
    switch (prop->GetID()) {
    case SettingId::kRecordingArea:
        // During a recording, the widget's capture mode is not changed.
        if (!IsRecording())
            Widget().SetCaptureMode(GetRecordingAreaIndex());
        break;
    case SettingId::kAutoPan: Widget().SetAutoPan(prop->GetValue().AsBool()); break;
    case SettingId::kRecordSound:
    // Either sound setting can change the channel count, so both re-read it from the config.
    case SettingId::kSoundFormat: Widget().SetSoundChannels(m_app.GetConfig().GetSoundChannels()); break;
    default: break;
    }
    return TRUE;
}

// --- State display and notices ---------------------------------------------------

int CRecMainWnd::GetRecordingAreaIndex() { return m_app.GetConfig().GetOptionIndex(SettingId::kRecordingArea, 0); }

void CRecMainWnd::OnProfileChanged(const wxString& profile) { Widget().SetProfileName(profile); }

void CRecMainWnd::UpdateButtonMenuLabels()
{
    Widget().SetMenuLabels([this](UINT id) { return GetCommandLabel(id, TRUE, wxString(), wxS(" ")); });
}

void CRecMainWnd::UpdateRecordingStateUI(BOOL force)
{
    // 0 is idle, 1 is recording and 2 is paused; the paused flag is read only while recording.
    const int state = !IsRecording() ? 0 : IsPaused() ? 2 : 1;
    // A forced update also pushes again every widget value that comes from the settings.
    if (force) {
        CRecSettingsProps& config = m_app.GetConfig();
        Widget().SetSoundChannels(config.GetSoundChannels());
        Widget().SetAutoPan(config.GetBool(SettingId::kAutoPan, FALSE));
        if (state == 0)
            Widget().SetCaptureMode(GetRecordingAreaIndex());
        Widget().SetProfileName(config.GetCurrentProfile());
    }
    Widget().UpdateState(static_cast<WidgetState>(state), force);
    // The tray icon and the taskbar progress change only on a new state or a forced call; for
    // example, pausing a recording moves 1 to 2 and shows the paused icon. The widget, taskbar
    // button, tip and repaint update on every call.
    if (force || state != m_nLastShownState) {
        m_nLastShownState = state;
        if (GetTrayIcon()) {
            const wxIcon& icon = state == 0 ? m_iconIdle : state == 1 ? m_iconRecording : m_iconPaused;
            GetTrayIcon()->SetIconAndTip(icon, GetTrayTipText());
        }
        if (CWin7TaskbarSupport* taskbar = GetTaskbar()) {
            taskbar->SetProgressState(state == 0   ? CWin7TaskbarSupport::kNoProgress
                                      : state == 1 ? CWin7TaskbarSupport::kIndeterminate
                                                   : CWin7TaskbarSupport::kPaused);
            // Idle clears the overlay by passing an empty icon.
            taskbar->SetOverlay(state == 0 ? wxIcon() : state == 1 ? m_iconRecording : m_iconPaused, GetStateText());
        }
    }
    RefreshTaskbarButton();
    SetTrayTip(GetStateText());
    Refresh();
}

std::unique_ptr<CWin7TaskbarSupport> CRecMainWnd::CreateTaskbarSupport()
{
    // The taskbar support is a CVntTaskbarSupport bound to this window.
    return std::make_unique<CVntTaskbarSupport>(*this);
}
