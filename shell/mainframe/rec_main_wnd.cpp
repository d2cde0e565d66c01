#include "shell/mainframe/rec_main_wnd.h"

#include <wx/menu.h>

#include "foundation/ui/message_box_wrappers.h"
#include "foundation/ui/notification.h"
#include "online/upload/publish_recording.h"
#include "recording/engine/engine_messages.h"
#include "recording/engine/rec_engine.h"
#include "settings/model/cursor_file_prop.h"
#include "settings/model/highlighter_prop.h"
#include "settings/model/hotkey_prop.h"
#include "settings/model/rec_settings_props.h"
#include "settings/model/sound_devices_prop.h"
#include "settings/model/source_props.h"
#include "shell/app/command_ids.h"
#include "shell/mainframe/main_resources.h"
#include "shell/mainframe/taskbar_button.h"
#include "shell/mainframe/tray_icon.h"
#include "shell/selection/output_file_choice.h"

CRecMainWnd::CRecMainWnd(IAppServices& app) : CBaseMainWnd(app) { MapRecordingCommands(); }

CRecEngine* CRecMainWnd::GetRecEngine() const { return static_cast<CRecEngine*>(GetEngine()); }

std::unique_ptr<CBaseEngine> CRecMainWnd::CreateEngine()
{
    auto engine = std::make_unique<CRecEngine>();
    if (!engine->Create(m_hWnd))
        return nullptr;
    return engine;
}

// --- Commands ------------------------------------------------------------------

void CRecMainWnd::MapRecordingCommands()
{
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
    OnCommand(ID_RECORD_START, [this] {
        if (IsCommandEnabled(ID_RECORD_START))
            RecordBySetting();
    });
    OnCommand(ID_RECORD_PAUSE, [this] {
        if (IsCommandEnabled(ID_RECORD_PAUSE))
            GetEngine()->PauseRecording();
    });
    OnCommand(ID_RECORD_RESUME, [this] {
        if (IsCommandEnabled(ID_RECORD_RESUME))
            GetEngine()->ResumeRecording();
    });
    OnCommand(ID_RECORD_STOP, [this] {
        if (IsCommandEnabled(ID_RECORD_STOP))
            StopRecording();
    });
    OnCommand(ID_RECORD_RESTART, [this] {
        if (IsCommandEnabled(ID_RECORD_RESTART))
            RequestDiscard(DiscardRequest::kRestart);
    });
    OnCommand(ID_RECORD_CANCEL, [this] {
        if (IsCommandEnabled(ID_RECORD_CANCEL))
            RequestDiscard(DiscardRequest::kCancel);
    });
    OnCommand(ID_ZOOM_IN, [this] {
        if (IsCommandEnabled(ID_ZOOM_IN))
            PostMessage(GetEngine()->GetSafeHwnd(), UWM_ENGINE_ZOOM_IN, 0, 0);
    });
    OnCommand(ID_ZOOM_OUT, [this] {
        if (IsCommandEnabled(ID_ZOOM_OUT))
            PostMessage(GetEngine()->GetSafeHwnd(), UWM_ENGINE_ZOOM_OUT, 0, 0);
    });
    OnCommand(ID_TOGGLE_AUTO_PAN, [this] {
        if (IsCommandEnabled(ID_TOGGLE_AUTO_PAN))
            ToggleAutoPan();
    });
}

void CRecMainWnd::RecordBySetting()
{
    CPropRef area(m_app.GetConfig().FindProp(SettingId::kRecordingArea));
    const auto* source = dynamic_cast<CRecSourceProp*>(area.get());
    if (source && source->GetRecordCommand() == ID_RECORD_RECTANGLE)
        RecordRectangle();
    else
        RecordFullScreen();
}

void CRecMainWnd::ToggleAutoPan()
{
    CPropRef prop(m_app.GetConfig().FindProp(SettingId::kAutoPan));
    if (!prop)
        return;
    prop->SetBool(!prop->GetValue().AsBool());
    OnPropertyChanged(prop.get());
}

BOOL CRecMainWnd::GetRecordCommandState(UINT id, CommandState* state)
{
    if (id < ID_RECORD_PAUSE || id > ID_TOGGLE_AUTO_PAN)
        return FALSE;
    CommandContext context;
    CRecEngine* engine = GetRecEngine();
    context.recording = engine->IsRecording();
    context.paused = engine->IsPaused();
    const RECT capture = engine->GetCaptureRect();
    context.captureSize = SIZE{capture.Width(), capture.Height()};
    context.minZoomSize = engine->GetMinZoomSize();
    context.maxZoomSize = engine->GetMaxZoomSize();
    context.autoPan = m_app.GetConfig().GetBool(SettingId::kAutoPan, FALSE);
    *state = DecideCommandState(id, context);
    return TRUE;
}

BOOL CRecMainWnd::GetRecordCommandLabel(UINT id, CommandLabel* label)
{
    const AutoPanState autoPan =
        m_app.GetConfig().GetBool(SettingId::kAutoPan, FALSE) ? AutoPanState::kOn : AutoPanState::kOff;
    return ::GetRecordCommandLabel(id, autoPan, label);
}

// --- Tray ----------------------------------------------------------------------

void CRecMainWnd::BuildTrayMenu(wxMenu& menu)
{
    CBaseMainWnd::BuildTrayMenu(menu);
    // The toolkit's menus show a key after a tab in their own key column.
    const auto add = [&](UINT id, const wxString& prefix = wxString()) {
        CommandLabel label;
        if (!GetRecordCommandLabel(id, &label))
            GetGeneralCommandLabel(id, &label);
        wxString text = GetCommandLabel(id, FALSE, prefix, wxString());
        const wxString key =
            label.hotKeySetting != SettingId::kNone ? GetHotKeyText(label.hotKeySetting) : wxString();
        if (!key.empty())
            text << wxS("\t") << key;
        return menu.Append(static_cast<int>(id), text);
    };
    if (IsRecording()) {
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
    if (!IsRecording())
        PostMessage(m_hWnd, WM_COMMAND, ID_RECORD_START, 0);
    else if (!IsPaused() && IsCommandEnabled(ID_RECORD_PAUSE))
        GetEngine()->PauseRecording();
    else if (IsPaused() && IsCommandEnabled(ID_RECORD_RESUME))
        GetEngine()->ResumeRecording();
}

void CRecMainWnd::AppendHotKeyHints(wxString& text)
{
    wxString lines;
    for (UINT id : {ID_RECORD_START, ID_RECORD_PAUSE, ID_RECORD_RESUME, ID_RECORD_STOP, ID_RECORD_RESTART,
                    ID_RECORD_CANCEL})
        AppendCommandHotKeyLine(id, lines, FALSE, wxS(" - "));
    if (!lines.empty())
        text << wxS("\n") << lines << wxS("\n ");
}

void CRecMainWnd::AppendRecordingCommandLabels(wxString& text, const wxString& separator)
{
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
        if (!hotKey || hotKey->IsInactive())
            continue;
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
    for (SettingId id : kHotKeySettings) {
        CPropRef prop(m_app.GetConfig().FindProp(id));
        if (auto* hotKey = dynamic_cast<CHotKeyProp*>(prop.get()))
            hotKey->Unregister();
    }
}

// --- Settings --------------------------------------------------------------------

void CRecMainWnd::ConfigureEngine()
{
    CRecEngine* engine = GetRecEngine();
    CRecSettingsProps& config = m_app.GetConfig();
    if (!engine->IsRecording()) {
        engine->m_nChannels = config.GetSoundChannels();
        engine->m_bCompressAudio = config.GetBool(SettingId::kCompressAudio, FALSE);
        engine->m_bVideo = TRUE;
        std::vector<wxString> devices;
        CPropRef prop(config.FindProp(SettingId::kRecordingDevices));
        if (const auto* list = dynamic_cast<CSndDevicesPropEx*>(prop.get())) {
            for (const CAudioDeviceInfo& device : list->GetDevices())
                devices.push_back(device.name);
        }
        engine->SetRecordingDevices(devices);
    }
    engine->SetFollowMouse(config.GetBool(SettingId::kAutoPan, FALSE));
    engine->m_bSmoothScaling = config.GetBool(SettingId::kSmoothing, FALSE);
    engine->m_bDrawCursor = config.GetBool(SettingId::kCaptureCursor, TRUE);
    for (SettingId id : {SettingId::kHighlightCursor, SettingId::kHighlightLeftClick, SettingId::kHighlightRightClick})
        ApplyHighlight(id);
    engine->m_bRestoreCursor = config.GetBool(SettingId::kRestoreCursor, FALSE);
    ApplyCustomCursor(FALSE);
}

void CRecMainWnd::ApplyHighlight(SettingId settingId)
{
    CRecEngine* engine = GetRecEngine();
    CPropRef prop(m_app.GetConfig().FindProp(settingId));
    const auto* highlight = dynamic_cast<CCurHighlighterProp*>(prop.get());
    const BOOL on = highlight && highlight->GetShape() != 0;
    if (highlight) {
        const CAppBrush brush = highlight->GetBrush();
        CHighlightSetting value;
        value.brush = CHighlightBrush{brush.color.r, brush.color.g, brush.color.b, brush.opacity};
        value.shape = highlight->GetShape();
        value.scale = highlight->GetScale();
        value.speed = highlight->GetSpeed();
        value.reverse = highlight->GetReverse();
        engine->SetHighlightSetting(settingId, value);
    }
    switch (settingId) {
    case SettingId::kHighlightCursor: engine->EnableCursorHighlight(on); break;
    case SettingId::kHighlightLeftClick: engine->EnableLeftClickHighlight(on); break;
    default: engine->EnableRightClickHighlight(on); break;
    }
}

void CRecMainWnd::ApplyCustomCursor(BOOL keepOnFailure)
{
    CRecSettingsProps& config = m_app.GetConfig();
    if (!config.GetBool(SettingId::kUseCursorFile, FALSE)) {
        GetEngine()->SetCustomCursor(nullptr);
        return;
    }
    CPropRef prop(config.FindProp(SettingId::kCursorFile));
    auto* file = dynamic_cast<CCursorFileProp*>(prop.get());
    if (file && file->LoadCursorFile() && file->GetCursor()) {
        const CCursorImage& image = *file->GetCursor();
        CCursorPicture picture{Common::CBitmap32(image.width, image.height, Common::CBitmap32::Format::Argb32,
                                                 image.pixels),
                               image.hotSpot};
        GetEngine()->SetCustomCursor(&picture);
    } else if (!keepOnFailure) {
        GetEngine()->SetCustomCursor(nullptr);
    }
}

BOOL CRecMainWnd::OnRecordingPropertyChanged(CAppProp* prop)
{
    CRecEngine* engine = GetRecEngine();
    const BOOL recording = engine->IsRecording();
    switch (prop->GetID()) {
    case SettingId::kRecordingArea:
        if (!recording)
            Widget().SetCaptureMode(GetRecordingAreaIndex());
        return TRUE;
    case SettingId::kAutoPan:
        if (recording)
            engine->SetFollowMouse(prop->GetValue().AsBool());
        Widget().SetAutoPan(prop->GetValue().AsBool());
        return TRUE;
    case SettingId::kRestoreCursor:
        if (recording)
            engine->m_bRestoreCursor = prop->GetValue().AsBool();
        return TRUE;
    case SettingId::kSmoothing:
        if (recording)
            engine->m_bSmoothScaling = prop->GetValue().AsBool();
        return TRUE;
    case SettingId::kUseCursorFile:
        if (recording)
            ApplyCustomCursor(TRUE);
        return TRUE;
    case SettingId::kHighlightCursor:
    case SettingId::kHighlightLeftClick:
    case SettingId::kHighlightRightClick:
        if (recording)
            ApplyHighlight(prop->GetID());
        return TRUE;
    case SettingId::kRecordSound:
    case SettingId::kSoundFormat: Widget().SetSoundChannels(m_app.GetConfig().GetSoundChannels()); return TRUE;
    default: return FALSE;
    }
}

void CRecMainWnd::LockSoundOptions(BOOL lock)
{
    for (SettingId id : {SettingId::kRecordSound, SettingId::kCompressAudio, SettingId::kSoundFormat}) {
        CPropRef prop(m_app.GetConfig().FindProp(id));
        if (prop)
            prop->Enable(!lock);
    }
}

BOOL CRecMainWnd::AskOutputFile(wxString* path) { return ::AskOutputFile(this, m_app.GetConfig(), path); }

// --- State display and notices ---------------------------------------------------

int CRecMainWnd::GetRecordingAreaIndex() { return m_app.GetConfig().GetOptionIndex(SettingId::kRecordingArea, 0); }

void CRecMainWnd::OnProfileChanged(const wxString& profile) { Widget().SetProfileName(profile); }

void CRecMainWnd::UpdateButtonMenuLabels()
{
    Widget().SetMenuLabels([this](UINT id) { return GetCommandLabel(id, TRUE, wxString(), wxS(" ")); });
}

void CRecMainWnd::UpdateRecordingStateUI(BOOL force)
{
    const int state = !IsRecording() ? 0 : IsPaused() ? 2 : 1;
    if (force) {
        CRecSettingsProps& config = m_app.GetConfig();
        Widget().SetSoundChannels(config.GetSoundChannels());
        Widget().SetAutoPan(config.GetBool(SettingId::kAutoPan, FALSE));
        if (state == 0)
            Widget().SetCaptureMode(GetRecordingAreaIndex());
        Widget().SetProfileName(config.GetCurrentProfile());
    }
    Widget().UpdateState(static_cast<WidgetState>(state), force);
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
            taskbar->SetOverlay(state == 0 ? wxIcon() : state == 1 ? m_iconRecording : m_iconPaused, GetStateText());
        }
    }
    RefreshTaskbarButton();
    SetTrayTip(GetStateText());
    Refresh();
}

void CRecMainWnd::OnAreaSelectionCanceled() { ShowNotification("The area selection has been canceled"); }

void CRecMainWnd::OnRecordingStarted()
{
    Widget().BeginRecording(GetEngine()->GetAreaKind());
    ShowNotification("The recording has been started");
}

void CRecMainWnd::OnRecordingStopped() { Widget().EndRecording(GetRecordingAreaIndex()); }

void CRecMainWnd::OnRecordingPaused(BOOL notify)
{
    Widget().OnLevels(0, 0);
    if (notify)
        ShowNotification("The recording has been paused");
}

void CRecMainWnd::OnRecordingResumed() { ShowNotification("The recording has been resumed"); }

void CRecMainWnd::OnRecordingError() { AppErrorBox("An unexpected internal error was detected!"); }

void CRecMainWnd::OnRecordingCanceled() { ShowNotification("The recording has been canceled"); }

void CRecMainWnd::OnRecordingFinished(const wxString& path)
{
    ShowNotification("The recording has been finished");
    if (path.empty())
        return;
    CRecSettingsProps& config = m_app.GetConfig();
    CDetailManager& details = GetDetails();
    if (config.GetBool(SettingId::kOpenHistory, FALSE))
        details.ShowFrame(DetailFrame::kHistory);
    // Every finished recording is listed, whatever the settings.
    details.AddFileToHistory(path, TRUE);
    if (config.GetBool(SettingId::kCopyPath, FALSE))
        details.CopyPathToClipboard(path);
    if (config.GetBool(SettingId::kOpenFileLocation, FALSE))
        details.OpenFileLocation(path);
    if (config.GetBool(SettingId::kPlayRecording, FALSE))
        GetChildren().Start({wxS("xdg-open"), path});
    RunCustomAction(path);
    // The upload wizard is modal: it runs once this notification is handled.
    if (config.GetBool(SettingId::kPublish, FALSE))
        CallAfter([path] { PublishToYouTube(path); });
}

void CRecMainWnd::RunCustomAction(const wxString& path)
{
    std::vector<wxString> argv;
    if (!m_app.GetConfig().GetCustomActionCommand(path, &argv) || argv.empty())
        return;
    if (GetChildren().Start(argv))
        return;
    wxString parameters;
    for (size_t i = 1; i < argv.size(); ++i)
        parameters << (i > 1 ? wxS(" ") : wxS("")) << argv[i];
    AppErrorBox(CCheckedFormat<wxString, wxString>(
                    "Unable to execute the Custom Action!\n\nExecutable file: %s\n\nParameter(s): %s"),
                argv[0], parameters);
}

std::unique_ptr<CWin7TaskbarSupport> CRecMainWnd::CreateTaskbarSupport()
{
    return std::make_unique<CVntTaskbarSupport>(*this);
}
