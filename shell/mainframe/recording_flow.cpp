// The road of one recording: from a record command through the capture-area
// selection, the capture rectangle and the output file, the countdown and
// the engine's start, to the engine's reports; and exit, cancel and restart
// while a recording runs, which first pause the engine and ask the user.

#include <wx/app.h>

#include "foundation/desktop/monitors.h"
#include "foundation/ui/message_box_wrappers.h"
#include "foundation/ui/notification.h"
#include "platform/core/atoms.h"
#include "recording/engine/base_engine.h"
#include "recording/engine/engine_messages.h"
#include "settings/model/rec_settings_props.h"
#include "settings/model/source_props.h"
#include "settings/model/workspace_props.h"
#include "shell/app/process_globals.h"
#include "shell/app/rec_app_cmd_line.h"
#include "shell/app/shell_messages.h"
#include "shell/mainframe/base_main_wnd.h"
#include "shell/mainframe/main_resources.h"
#include "shell/selection/capture_rect.h"
#include "shell/selection/countdown_layout.h"
#include "shell/selection/countdown_wnd.h"
#include "shell/selection/getting_area_wnd.h"

namespace {

// The engine's code for a file it could not write.
constexpr HRESULT kFileWriteError = static_cast<HRESULT>(0xC00D0018);

RECT Normalized(RECT rect)
{
    if (rect.left > rect.right)
        std::swap(rect.left, rect.right);
    if (rect.top > rect.bottom)
        std::swap(rect.top, rect.bottom);
    return rect;
}

}  // namespace

void CBaseMainWnd::MapRecordingFlow()
{
    OnMessage(UWM_AREA_SELECTED, [this](WPARAM, LPARAM) {
        const RECT rect = Normalized(ShellGlobals().selectedArea);
        if (rect.IsEmpty()) {
            RestoreWidgetAfterRecording();
            OnAreaSelectionCanceled();
        } else {
            PrepareCapture(rect, TRUE);
        }
        return LRESULT{0};
    });
    OnMessage(UWM_AREA_CANCELED, [this](WPARAM, LPARAM) {
        RestoreWidgetAfterRecording();
        OnAreaSelectionCanceled();
        return LRESULT{0};
    });
    OnMessage(UWM_COUNTDOWN_DONE, [this](WPARAM, LPARAM) {
        StartEngine();
        return LRESULT{0};
    });
    OnMessage(UWM_REC_STARTED, [this](WPARAM, LPARAM) {
        RefreshStateUI(FALSE);
        OnRecordingStarted();
        LockSoundOptions(TRUE);
        Refresh();
        return LRESULT{0};
    });
    OnMessage(UWM_REC_STOPPED, [this](WPARAM, LPARAM) {
        RefreshStateUI(FALSE);
        OnRecordingStopped();
        LockSoundOptions(FALSE);
        Refresh();
        return LRESULT{0};
    });
    OnMessage(UWM_REC_PAUSED, [this](WPARAM, LPARAM) {
        RefreshStateUI(FALSE);
        Refresh();
        const BOOL pending = m_requests.IsPending();
        // The paused notice is for a pause the user asked for, not for the
        // pause that waits for a question.
        OnRecordingPaused(!pending);
        if (pending)
            ConfirmDiscard(TRUE);
        return LRESULT{0};
    });
    OnMessage(UWM_REC_RESUMED, [this](WPARAM, LPARAM) {
        RefreshStateUI(FALSE);
        Refresh();
        OnRecordingResumed();
        return LRESULT{0};
    });
    OnMessage(UWM_REC_FINISHED, [this](WPARAM atom, LPARAM) {
        RestoreWidgetAfterRecording();
        RefreshStateUI(FALSE);
        wxString path;
        if (atom) {
            path = GlobalGetAtomName(static_cast<ATOM>(atom));
            GlobalDeleteAtom(static_cast<ATOM>(atom));
        }
        OnRecordingFinished(path);
        RunAfterRecordingSwitches(path);
        return LRESULT{0};
    });
    OnMessage(UWM_REC_ERROR, [this](WPARAM, LPARAM) {
        RestoreWidgetAfterRecording();
        RefreshStateUI(FALSE);
        Refresh();
        OnRecordingError();
        RunAfterRecordingSwitches(wxString());
        return LRESULT{0};
    });
    OnMessage(UWM_REC_CANCELED, [this](WPARAM, LPARAM) {
        m_bStopRequested = FALSE;
        const DiscardRequest confirmed = m_requests.PeekConfirmed();
        if (confirmed == DiscardRequest::kExit || confirmed == DiscardRequest::kRestart) {
            m_requests.TakeConfirmed();
            if (confirmed == DiscardRequest::kExit) {
                DoExit();
            } else {
                m_engine->RestoreCaptureRect();
                StartEngine();
            }
            return LRESULT{0};
        }
        m_requests.TakeConfirmed();
        RestoreWidgetAfterRecording();
        RefreshStateUI(FALSE);
        Refresh();
        OnRecordingCanceled();
        RunAfterRecordingSwitches(wxString());
        return LRESULT{0};
    });
}

void CBaseMainWnd::RecordFullScreen()
{
    HideWidgetWhileRecording();
    PrepareCapture(m_app.GetConfig().GetRecordingMonitorRect(), FALSE);
}

void CBaseMainWnd::RecordRectangle()
{
    HideWidgetWhileRecording();
    RECT preset{};
    BOOL hasPreset = FALSE;
    CPropRef region(m_app.GetConfig().FindProp(SettingId::kRegion));
    if (auto* regionProp = dynamic_cast<CRecRegionProp*>(region.get()))
        hasPreset = regionProp->GetPresetRect(&preset);
    BeginRectangleSelection(hasPreset ? &preset : nullptr);
}

void CBaseMainWnd::BeginRectangleSelection(const RECT* initial)
{
    // The notice must not be part of the desktop's picture.
    CloseNotification();
    m_selectionStart = initial ? *initial : RECT{};
    m_bSelectionHasStart = initial != nullptr;
    // The selection opens a moment later, once the notice and the widget
    // have left the screen.
    SetTimer(m_hWnd, kTimerOpenSelection, kSettleDelayMs);
}

void CBaseMainWnd::OpenAreaSelection()
{
    KillTimer(m_hWnd, kTimerOpenSelection);
    if (!BeginAreaSelection(m_hWnd, m_bSelectionHasStart ? &m_selectionStart : nullptr, &m_app.GetConfig())) {
        // A selection that cannot open is a cancelled one: recording
        // whatever rectangle was selected last time is not what was asked.
        RestoreWidgetAfterRecording();
        OnAreaSelectionCanceled();
    }
}

BOOL CBaseMainWnd::PrepareCapture(RECT rect, BOOL fromSelection)
{
    if (rect.IsEmpty()) {
        PostMessage(m_hWnd, UWM_REC_CANCELED, 0, 0);
        return FALSE;
    }
    rect = Normalized(rect);
    const CMonitor monitor(rect);
    RECT monitorRect{};
    monitor.GetMonitorRect(&monitorRect);
    rect = MakeCaptureRectEven(rect, monitorRect);
    m_engine->SetCaptureRect(rect, fromSelection ? kCaptureAreaRectangle : kCaptureAreaFullScreen);
    m_engine->SetMonitor(monitor);

    wxString path;
    if (!AskOutputFile(&path)) {
        PostMessage(m_hWnd, UWM_REC_CANCELED, 0, 0);
        return FALSE;
    }
    m_engine->SetOutputFile(path);
    BeginCountdownOrStart(monitorRect);
    return TRUE;
}

void CBaseMainWnd::BeginCountdownOrStart(const RECT& monitorRect)
{
    CRecSettingsProps& config = m_app.GetConfig();
    int seconds = 0;
    if (config.GetBool(SettingId::kShowCountdown, FALSE)) {
        CPropRef duration(config.FindProp(SettingId::kCountdownSeconds));
        if (duration)
            seconds = duration->GetInt();
    }
    if (seconds > 0) {
        CountdownSetup setup;
        setup.canceledMessage = UWM_REC_CANCELED;
        AppendRecordingCommandLabels(setup.commandList, kCountdownListSeparator);
        if (!StartCountdown(seconds, monitorRect, m_hWnd, setup))
            PostMessage(m_hWnd, UWM_COUNTDOWN_DONE, 0, 0);
    } else {
        PostMessage(m_hWnd, UWM_COUNTDOWN_DONE, 0, 0);
    }
    RefreshStateUI(FALSE);
}

void CBaseMainWnd::StartEngine()
{
    ConfigureEngine();
    if (m_engine->StartRecording())
        return;
    if (m_engine->GetLastHResult() == kFileWriteError) {
        AppErrorBox("An error has occurred while trying to create the file. This could be due to insufficient disk space!");
    } else {
        const wxString text = m_engine->GetLastErrorText();
        if (text.empty())
            AppErrorBox("Unknown error: Unable to start recorder");
        else
            AppErrorBox(text);
    }
    // A widget hidden for the recording comes back: nothing records.
    RestoreWidgetAfterRecording();
    RunAfterRecordingSwitches(wxString());
}

void CBaseMainWnd::RequestDiscard(DiscardRequest request)
{
    if (!IsRecording())
        return;
    m_requests.SetPending(request);
    if (IsPaused())
        ConfirmDiscard(FALSE);
    else
        m_engine->PauseRecording();
}

void CBaseMainWnd::ConfirmDiscard(BOOL resumeOnNo)
{
    if (!m_requests.IsPending())
        return;
    const DiscardRequest request = m_requests.TakePending();
    const int answer = AppQuestionBox(this, TRUE, IDYES, DiscardQuestion(request));
    if (answer == IDYES) {
        m_requests.Confirm(request);
        m_engine->CancelRecording();
    } else if (resumeOnNo) {
        m_engine->ResumeRecording();
    }
}

void CBaseMainWnd::StopRecording()
{
    m_bStopRequested = TRUE;
    m_engine->StopRecording();
}

void CBaseMainWnd::DoExit()
{
    if (IsRecording() && m_bStopRequested) {
        m_bExitWhenRecordingEnds = TRUE;
        return;
    }
    if (IsRecording()) {
        RequestDiscard(DiscardRequest::kExit);
        return;
    }
    UnregisterHotKeys();
    SendMessage(m_hWnd, WM_CLOSE, 0, 0);
}

void CBaseMainWnd::OnSessionEnding()
{
    m_bSessionEnding = TRUE;
    SaveBarState();
    m_app.GetConfig().SaveFile(FALSE);
    m_app.GetWorkspace().SaveFile(FALSE);
    // The session will not wait for a question: the recording is kept.
    if (IsRecording()) {
        m_bExitWhenRecordingEnds = TRUE;
        StopRecording();
        return;
    }
    DoExit();
}

void CBaseMainWnd::RunAfterRecordingSwitches(const wxString& path)
{
    m_bStopRequested = FALSE;
    CRecAppCmdLineOptions& options = m_app.GetCommandLine();
    if (options.HasOption(wxS("open"))) {
        const wxString program = options.GetOptionValue(wxS("open"));
        if (!path.empty() && !program.empty()) {
            options.RemoveOption(wxS("open"));
            if (!m_children.Start({program, path}))
                AppErrorBox(CCheckedFormat<wxString, wxString>("Unable to execute: %s\n\nParameter(s): %s"), program,
                            wxS("\"") + path + wxS("\""));
        }
    }
    if (m_bExitWhenRecordingEnds || options.HasOption(wxS("justnow"))) {
        options.RemoveOption(wxS("justnow"));
        m_bExitWhenRecordingEnds = FALSE;
        DoExit();
    }
}

void CBaseMainWnd::HideWidgetWhileRecording()
{
    if (!m_app.GetConfig().GetBool(SettingId::kHideWhenRecording, FALSE) || !IsShown())
        return;
    ShowBar(FALSE, TRUE);
    m_app.GetConfig().SetBool(SettingId::kShowWidget, FALSE);
    m_bShowWidget = FALSE;
    SaveBarState();
    SaveWorkspaceNow();
    m_bHiddenWhileRecording = TRUE;
}

void CBaseMainWnd::RestoreWidgetAfterRecording()
{
    if (!m_bHiddenWhileRecording)
        return;
    m_bHiddenWhileRecording = FALSE;
    ShowRecordWidget(FALSE);
}
