// The main window as the recording controller's user side: its questions,
// error boxes and notices, the selection, the countdown and the output
// file's dialogs, the widget during a recording, and the actions after a
// finished recording.

#include "foundation/ui/message_box_wrappers.h"
#include "foundation/ui/notification.h"
#include "online/upload/publish_recording.h"
#include "platform/process/spawn.h"
#include "recording/engine/engine_messages.h"
#include "settings/model/rec_settings_props.h"
#include "shell/app/command_ids.h"
#include "shell/app/shell_messages.h"
#include "shell/mainframe/base_main_wnd.h"
#include "shell/selection/countdown.h"
#include "shell/selection/output_file_choice.h"

BOOL CBaseMainWnd::AskYesNo(const wxString& question) { return AppQuestionBox(this, TRUE, IDYES, question) == IDYES; }

void CBaseMainWnd::ShowError(const wxString& text) { AppErrorBox(text); }

BOOL CBaseMainWnd::ShowNotice(const wxString& text) { return ShowNotification(text) != kNotificationRecordedOver; }

void CBaseMainWnd::OpenAreaSelection(const RECT* initial)
{
    // The notice must not be part of the desktop's picture.
    CloseNotification();
    m_selectionStart = initial ? *initial : RECT{};
    m_bSelectionHasStart = initial != nullptr;
    // The selection opens a moment later, once the notice and the widget
    // have left the screen.
    SetTimer(m_hWnd, kTimerOpenSelection, kSettleDelayMs);
}

BOOL CBaseMainWnd::StartCountdown(int seconds, const RECT& monitorRect)
{
    CountdownSetup setup;
    setup.canceledMessage = UWM_REC_CANCELED;
    AppendRecordingCommandLabels(setup.commandList, kCountdownListSeparator);
    return ::StartCountdown(seconds, monitorRect, m_hWnd, setup);
}

BOOL CBaseMainWnd::ChooseOutputFile(wxString* path) { return ::AskOutputFile(this, m_app.GetConfig(), path); }

BOOL CBaseMainWnd::IsWidgetShown() { return IsShown(); }

void CBaseMainWnd::HideWidgetForRecording()
{
    ShowBar(FALSE, TRUE);
    m_app.GetConfig().SetBool(SettingId::kShowWidget, FALSE);
    m_bShowWidget = FALSE;
    SaveBarState();
    SaveWorkspaceNow();
}

void CBaseMainWnd::ShowWidgetAfterRecording() { ShowRecordWidget(FALSE); }

void CBaseMainWnd::RefreshState()
{
    RefreshStateUI(FALSE);
    Refresh();
}

void CBaseMainWnd::ShowRecordingBegun(CaptureAreaKind kind) { Widget().BeginRecording(static_cast<int>(kind)); }

void CBaseMainWnd::ShowRecordingEnded()
{
    Widget().EndRecording(m_app.GetConfig().GetOptionIndex(SettingId::kRecordingArea, 0));
}

void CBaseMainWnd::ClearSoundLevels() { Widget().OnLevels(0, 0); }

void CBaseMainWnd::PostStep(RecordingStep step)
{
    PostMessage(m_hWnd, step == RecordingStep::kCountdownDone ? UINT(UWM_COUNTDOWN_DONE) : UINT(UWM_REC_CANCELED), 0, 0);
}

void CBaseMainWnd::CloseProgram()
{
    UnregisterHotKeys();
    SendMessage(m_hWnd, WM_CLOSE, 0, 0);
}

void CBaseMainWnd::ExitCalledOff() { m_app.ResumeTakingCommandLines(); }

// --- After a finished recording --------------------------------------------------------

void CBaseMainWnd::ShowHistory()
{
    if (IsCommandEnabled(ID_SHOW_HISTORY))
        m_details.ShowFrame(DetailFrame::kHistory);
}

void CBaseMainWnd::AddToHistory(const wxString& path) { m_details.AddFileToHistory(path, TRUE); }

void CBaseMainWnd::CopyPathToClipboard(const wxString& path) { m_details.CopyPathToClipboard(path); }

void CBaseMainWnd::OpenFileLocation(const wxString& path) { m_details.OpenFileLocation(path); }

// The history's open operation: the desktop's default application for the
// recording's content type, as Enter in the Capture History plays it.
void CBaseMainWnd::PlayFile(const wxString& path) { m_details.PlayFile(path); }

void CBaseMainWnd::PublishFile(const wxString& path)
{
    // The upload wizard is modal: it runs once the engine's report is handled.
    CallAfter([path] { PublishToYouTube(path); });
}

BOOL CBaseMainWnd::StartProgram(const std::vector<wxString>& argv) { return process::Spawn(argv) == 0; }
