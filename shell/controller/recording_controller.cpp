/*
 * Carries each recording from a record command to its end by calling the engine and the user side
 * and reacting to the reports they send back. A start runs from RecordFullScreen or OnAreaSelected
 * through PrepareCapture and BeginCountdownOrStart to a posted kCountdownDone step, which
 * RunPostedStep turns into StartEngine. A discard runs as RequestDiscard, then the engine's pause,
 * then OnPaused, then ConfirmDiscard, then the engine's cancel, and finally OnCanceled, which acts
 * on the confirmed request. Several members tie these asynchronous steps together: m_requests,
 * m_asking, m_stopping, m_exitWhenRecordingEnds and m_hiddenWhileRecording. Every ending
 * (finished, error, canceled, or a failed start) goes through RunAfterRecordingSwitches, so the
 * command-line switches and a waiting exit are handled in one place.
 */
#include "shell/controller/recording_controller.h"

#include "foundation/common/program_log.h"
#include "settings/model/rec_settings_props.h"
#include "settings/model/source_props.h"
#include "shell/app/rec_app_cmd_line.h"
#include "shell/controller/capture_rect.h"

namespace {

// The engine's code for a file it could not write.
constexpr HRESULT kFileWriteError = static_cast<HRESULT>(0xC00D0018);

// Applies Normalize to a copy and returns it, so callers can normalise inside an expression and
// keep their own argument untouched.
RECT Normalized(RECT rect)
{
    rect.Normalize();
    return rect;
}

// Moves the settings' colour channels and opacity into the engine's brush and copies the shape,
// scale, speed and direction as they are.
CHighlightSetting ToEngineHighlight(const CHighlightChoice& choice)
{
    CHighlightSetting value;
    value.brush = CHighlightBrush{choice.brush.color.r, choice.brush.color.g, choice.brush.color.b,
                                  choice.brush.opacity};
    value.shape = choice.shape;
    value.scale = choice.scale;
    value.speed = choice.speed;
    value.reverse = choice.reverse;
    return value;
}

}  // namespace

// Holds references only. No engine or user call happens until a command or a report arrives.
CRecordingController::CRecordingController(IRecordingEngine& engine, IRecordingUser& user, CRecSettingsProps& config,
                                           CRecAppCmdLineOptions& commandLine)
    : m_engine(engine), m_user(user), m_config(config), m_commandLine(commandLine)
{
}

// --- Commands ----------------------------------------------------------------------

void CRecordingController::RecordBySetting()
{
    // Any record command other than ID_RECORD_RECTANGLE falls back to the full screen.
    if (m_config.GetRecordCommand() == ID_RECORD_RECTANGLE)
        RecordRectangle();
    else
        RecordFullScreen();
}

void CRecordingController::RecordFullScreen()
{
    HideWidgetWhileRecording();
    // An empty monitor rectangle makes PrepareCapture post kCanceled, and OnCanceled then brings
    // back the widget hidden just above.
    PrepareCapture(m_config.GetRecordingMonitorRect(), CaptureAreaKind::kFullScreen);
}

void CRecordingController::RecordRectangle()
{
    HideWidgetWhileRecording();
    RECT preset{};
    const BOOL hasPreset = m_config.GetRegionPreset(&preset);
    // Without a preset, null is passed. The selection answers later through OnAreaSelected or
    // OnAreaCanceled, and either one ends the hiding begun above.
    m_user.OpenAreaSelection(hasPreset ? &preset : nullptr);
}

void CRecordingController::Pause() { m_engine.Pause(); }
void CRecordingController::Resume() { m_engine.Resume(); }
void CRecordingController::Stop()
{
    // Set only when a recording runs, so a stop with nothing recording cannot make Exit wait
    // forever. OnFinished, OnError and OnCanceled clear it.
    m_stopping = m_engine.IsRecording();
    m_engine.Stop();
}
void CRecordingController::Restart() { RequestDiscard(DiscardRequest::kRestart); }
void CRecordingController::Cancel() { RequestDiscard(DiscardRequest::kCancel); }
void CRecordingController::ZoomIn() { m_engine.ZoomIn(); }
void CRecordingController::ZoomOut() { m_engine.ZoomOut(); }

void CRecordingController::Exit()
{
    if (m_engine.IsRecording() && m_stopping) {
        // Its file is being completed: deleting it now would lose what the
        // user chose to keep.
        m_exitWhenRecordingEnds = TRUE;
        return;
    }
    // A running recording that was not stopped goes through the discard question. Its cancel
    // report then calls Exit again.
    if (m_engine.IsRecording()) {
        RequestDiscard(DiscardRequest::kExit);
        return;
    }
    m_user.CloseProgram();
}

// The flag is read in RunAfterRecordingSwitches once the stopped recording has ended. By then
// OnFinished or OnError has cleared m_stopping, so that Exit closes the program instead of waiting
// again.
void CRecordingController::EndSession()
{
    if (m_engine.IsRecording()) {
        m_exitWhenRecordingEnds = TRUE;
        Stop();
        return;
    }
    Exit();
}

// --- From the command to the start ---------------------------------------------------

void CRecordingController::OnAreaSelected(const RECT& selected)
{
    const RECT rect = Normalized(selected);
    // An empty selection counts as a cancelled selection: the widget comes back and a notice is
    // shown.
    if (rect.IsEmpty()) {
        OnAreaCanceled();
        return;
    }
    PrepareCapture(rect, CaptureAreaKind::kRectangle);
}

void CRecordingController::OnAreaCanceled()
{
    RestoreWidgetAfterRecording();
    m_user.ShowNotice(wxS("The area selection has been canceled"));
}

// Returns TRUE once the countdown or the start has been set going. On every FALSE path, kCanceled
// is posted, so OnCanceled restores the widget and runs the switches.
BOOL CRecordingController::PrepareCapture(RECT rect, CaptureAreaKind kind)
{
    if (rect.IsEmpty()) {
        m_user.PostStep(RecordingStep::kCanceled);
        return FALSE;
    }
    rect = Normalized(rect);
    // The monitor is chosen before the evening step, because MakeCaptureRectEven grows and clips
    // the rectangle relative to that monitor. With no monitor list the result is empty.
    const RECT monitorRect = NearestMonitorRect(GetMonitorRects(), rect);
    rect = MakeCaptureRectEven(rect, monitorRect);
    // The area reaches the engine before the file is asked for. If the user gives up, the area
    // stays set but nothing starts.
    m_engine.SetCaptureArea(rect, kind, monitorRect);

    wxString path;
    if (!m_user.ChooseOutputFile(&path)) {
        m_user.PostStep(RecordingStep::kCanceled);
        return FALSE;
    }
    m_engine.SetOutputFile(path);
    BeginCountdownOrStart(monitorRect);
    return TRUE;
}

void CRecordingController::BeginCountdownOrStart(const RECT& monitorRect)
{
    // A positive countdown configures the engine and opens the sound early. The hold covers the
    // countdown plus two seconds; for example, 3 s gives 5000 ms.
    const int seconds = m_config.GetCountdownSeconds();
    if (seconds > 0) {
        // The sound devices open while the countdown runs, not after it.
        ConfigureEngine();
        m_engine.PrepareSound(DWORD(seconds + 2) * 1000);
    }
    // With zero seconds, StartCountdown is never called because of the short-circuit. In every
    // case the start comes through a posted step and is never run inline.
    if (seconds <= 0 || !m_user.StartCountdown(seconds, monitorRect))
        m_user.PostStep(RecordingStep::kCountdownDone);
    m_user.RefreshState();
}

void CRecordingController::RunPostedStep(RecordingStep step)
{
    switch (step) {
    // The two steps cover every RecordingStep value.
    case RecordingStep::kCountdownDone: StartEngine(); break;
    case RecordingStep::kCanceled: OnCanceled(); break;
    }
}

void CRecordingController::StartEngine()
{
    // Configured again at the start, so settings changed during the countdown are picked up.
    ConfigureEngine();
    // On success the engine's own reports follow, beginning with OnStarted.
    if (m_engine.Start())
        return;
    // No report follows a failed start, so the controller itself shows the error, restores the
    // widget, and runs the switches with an empty path. A /justnow exit still happens, and /open
    // is not started.
    if (m_engine.GetLastHResult() == kFileWriteError) {
        m_user.ShowError(wxS("An error has occurred while trying to create the file. This could be due to "
                             "insufficient disk space!"));
    } else {
        const wxString text = m_engine.GetLastErrorText();
        m_user.ShowError(text.empty() ? wxString(wxS("Unknown error: Unable to start recorder")) : text);
    }
    // Nothing records: a widget hidden for the recording comes back.
    RestoreWidgetAfterRecording();
    RunAfterRecordingSwitches(wxString());
}

// --- Discarding a running recording ----------------------------------------------------

void CRecordingController::RequestDiscard(DiscardRequest request)
{
    // While the question is open (its box runs a loop of its own, where a
    // second exit can arrive) the user is being asked already: a second
    // question would only stack on the first.
    if (!m_engine.IsRecording() || m_stopping || m_asking != DiscardRequest::kNone) {
        // An exit that goes nowhere is called off; one that the open
        // question is about ends with its answer.
        if (request == DiscardRequest::kExit && m_asking != DiscardRequest::kExit)
            m_user.ExitCalledOff();
        // The only exit not called off here is one that arrives while an exit question is open.
        // The answer to that question decides it.
        return;
    }
    // The request waits until the pause is reported. If the engine is already paused, the question
    // is asked now with resumeOnNo FALSE, so a pause the user made stays in place after a No.
    m_requests.SetPending(request);
    if (m_engine.IsPaused())
        ConfirmDiscard(FALSE);
    else
        m_engine.Pause();
}

// TakePending clears the request, so a later pause report cannot ask the same question twice.
void CRecordingController::ConfirmDiscard(BOOL resumeOnNo)
{
    if (!m_requests.IsPending())
        return;
    const DiscardRequest request = m_requests.TakePending();
    // Set only while the question is open, so a RequestDiscard arriving inside the dialog's loop
    // declines.
    m_asking = request;
    const BOOL agreed = m_user.AskYesNo(DiscardQuestion(request));
    m_asking = DiscardRequest::kNone;
    if (agreed) {
        // The confirmed request is kept for OnCanceled, which decides after the engine reports the
        // cancel whether to exit, restart, or just end.
        m_requests.Confirm(request);
        m_engine.Cancel();
        return;
    }
    // After a No, an exit is called off and the program goes on.
    if (request == DiscardRequest::kExit)
        m_user.ExitCalledOff();
    if (resumeOnNo)
        m_engine.Resume();
}

// --- The engine's reports ----------------------------------------------------------------

void CRecordingController::OnStarted()
{
    m_user.RefreshState();
    m_user.ShowRecordingBegun(m_engine.GetAreaKind());
    m_user.ShowNotice(wxS("The recording has been started"));
    // Sound gaps and held notices from an earlier recording are dropped before the missing-device
    // report can hold a new notice.
    m_soundGaps.Clear();
    m_heldSoundNotices.clear();
    ReportMissingSoundDevices();
    // OnStopped unlocks these options again.
    LockSoundOptions(TRUE);
}

void CRecordingController::OnStopped()
{
    m_user.RefreshState();
    m_user.ShowRecordingEnded();
    LockSoundOptions(FALSE);
}

void CRecordingController::OnPaused()
{
    m_user.RefreshState();
    // A pending discard means this pause was made to ask the question. OnPaused asks it with
    // resumeOnNo TRUE, so a No resumes the recording.
    const BOOL pending = m_requests.IsPending();
    m_user.ClearSoundLevels();
    // The notice is for a pause the user asked for, not for the pause that
    // waits for a question.
    if (!pending)
        m_user.ShowNotice(wxS("The recording has been paused"));
    else
        ConfirmDiscard(TRUE);
}

void CRecordingController::OnResumed()
{
    m_user.RefreshState();
    m_user.ShowNotice(wxS("The recording has been resumed"));
}

void CRecordingController::OnFinished(const wxString& path)
{
    // Cleared first, so an Exit reached through the switches closes the program instead of waiting
    // for this recording again.
    m_stopping = FALSE;
    CallOffAgreedExit();
    RestoreWidgetAfterRecording();
    m_user.RefreshState();
    // The actions run before the switches, so the history, clipboard and similar steps happen
    // before a /justnow or waiting exit closes the program.
    RunAfterRecordingActions(path);
    RunAfterRecordingSwitches(path);
}

void CRecordingController::OnError(const wxString& keptPath)
{
    m_stopping = FALSE;
    CallOffAgreedExit();
    RestoreWidgetAfterRecording();
    m_user.RefreshState();
    // What was recorded until the failure is a recording like any other:
    // listed before the box, which waits for the user, and named in it.
    if (!keptPath.empty())
        m_user.AddToHistory(keptPath);
    // The engine's own text says what went wrong (a full disk, a device).
    wxString text = wxS("An unexpected internal error was detected!");
    const wxString reason = m_engine.GetLastErrorText();
    if (!reason.empty())
        text << wxS("\n\n") << reason;
    if (!keptPath.empty())
        text << wxS("\n\n")
             << wxString::Format(wxS("What was recorded before the error is kept in \"%s\" and listed in the "
                                     "Capture History."),
                                 keptPath);
    // Where a file is kept, so is what its sound lacks.
    const wxString untold = TakeUntoldSoundNews();
    if (!keptPath.empty() && !untold.empty())
        text << wxS("\n\n") << untold;
    m_user.ShowError(text);
    // An empty path, so /open is not started, while a waiting or /justnow exit still happens.
    RunAfterRecordingSwitches(wxString());
}

void CRecordingController::CallOffAgreedExit()
{
    // The recording ended otherwise than by the cancel an exit waits for
    // (or asked for): the program stays, so it takes lines again.
    const DiscardRequest pending = m_requests.TakePending();
    if (m_requests.TakeConfirmed() == DiscardRequest::kExit || pending == DiscardRequest::kExit)
        m_user.ExitCalledOff();
}

void CRecordingController::OnCanceled()
{
    m_stopping = FALSE;
    // Taking the request clears it. A cancel with none confirmed is a plain cancel, a cancelled
    // selection or file choice, or an Escape during the countdown.
    const DiscardRequest confirmed = m_requests.TakeConfirmed();
    if (confirmed == DiscardRequest::kExit) {
        Exit();
        return;
    }
    if (confirmed == DiscardRequest::kRestart) {
        // The same rectangle, monitor and file, without a new choice or countdown.
        m_engine.RestoreCaptureRect();
        StartEngine();
        return;
    }
    RestoreWidgetAfterRecording();
    m_user.RefreshState();
    m_user.ShowNotice(wxS("The recording has been canceled"));
    RunAfterRecordingSwitches(wxString());
}

namespace {

// Joins the raw names for the log, for example {"A","B"} gives "A, B". An empty vector gives an
// empty string.
wxString JoinNames(const std::vector<wxString>& names)
{
    wxString list;
    for (const wxString& name : names)
        list << (list.empty() ? wxS("") : wxS(", ")) << name;
    return list;
}

}  // namespace

void CRecordingController::OnSoundDevicesFailed(const std::vector<wxString>& names, ULONGLONG fromMs)
{
    if (names.empty())
        return;
    // The notice uses the described names and the log uses the raw ones. Whether the notice was
    // shown goes to the gap record, so an untold gap can be reported at the end.
    const BOOL told = m_user.ShowNotice(wxString::Format(wxS("No sound is recorded from %s."), DescribeDevices(names)));
    m_soundGaps.Lost(names, fromMs, told != FALSE);
    WriteProgramLog(wxS("Sound devices that could not be recorded: ") + JoinNames(names) +
                    wxString::Format(wxS(" (no sound from %s on)"), FormatRecordingTime(fromMs)));
    m_user.RefreshState();
}

void CRecordingController::OnSoundDevicesBack(const std::vector<wxString>& names, ULONGLONG atMs)
{
    if (names.empty())
        return;
    // A returning device gets no notice, only the gap record and the log line.
    m_soundGaps.Back(names, atMs);
    WriteProgramLog(wxS("Sound devices recorded again: ") + JoinNames(names) +
                    wxString::Format(wxS(" (from %s on)"), FormatRecordingTime(atMs)));
    m_user.RefreshState();
}

wxString CRecordingController::GetSoundDevicesText()
{
    const std::vector<wxString> silent = m_soundGaps.SilentNow();
    // Empty when nothing records, even if gaps are still kept from the last recording.
    if (!m_engine.IsRecording() || silent.empty())
        return wxString();
    return wxString::Format(wxS("No sound is recorded from %s."), DescribeDevices(silent));
}

void CRecordingController::ShowSoundNotice(const wxString& text)
{
    // ShowNotice returns FALSE when every place the notice could take is being recorded. Such a
    // notice is held for TakeUntoldSoundNews.
    if (!m_user.ShowNotice(text))
        m_heldSoundNotices.push_back(text);
}

wxString CRecordingController::TakeUntoldSoundNews()
{
    wxString news;
    // Joins the lines with newlines: held notices first, then one line per untold gap.
    const auto add = [&news](const wxString& line) { news << (news.empty() ? wxS("") : wxS("\n")) << line; };
    for (const wxString& held : m_heldSoundNotices)
        add(held);
    m_heldSoundNotices.clear();
    for (const CSoundGaps::Gap& gap : m_soundGaps.TakeUntold()) {
        const wxString device = DescribeDevices({gap.device});
        // A gap starting at 0 ms covers the start. A missing end means the device never came back,
        // for example fromMs 0 and toMs 5000 gives the "before" wording for 5000 ms.
        const bool fromStart = gap.fromMs == 0;
        if (!gap.toMs)
            add(fromStart ? wxString::Format(wxS("No sound was recorded from %s."), device)
                          : wxString::Format(wxS("No sound was recorded from %s after %s."), device,
                                             FormatRecordingTime(gap.fromMs)));
        else
            add(fromStart ? wxString::Format(wxS("No sound was recorded from %s before %s."), device,
                                             FormatRecordingTime(*gap.toMs))
                          : wxString::Format(wxS("No sound was recorded from %s between %s and %s."), device,
                                             FormatRecordingTime(gap.fromMs), FormatRecordingTime(*gap.toMs)));
    }
    return news;
}

// A stored device that is gone was dropped when the settings were read:
// the user hears of it at the first recording, which records without it.
void CRecordingController::ReportMissingSoundDevices()
{
    BOOL defaultsUsed = FALSE;
    // Taken before the channel test, so the missing list is consumed even when no sound is
    // recorded. Nothing is told in that case.
    const std::vector<wxString> missing = m_config.TakeMissingRecordingDevices(&defaultsUsed);
    if (missing.empty() || m_config.GetSoundChannels() == 0)
        return;
    wxString text;
    // When defaults replaced the missing devices, the notice names the devices now in use.
    if (defaultsUsed)
        text = wxString::Format(wxS("The sound device %s was not found: the sound is recorded from %s instead."),
                                DescribeDevices(missing), DescribeDevices(m_config.GetRecordingDeviceNames()));
    else
        text = wxString::Format(wxS("The sound device %s was not found: its sound is not recorded."),
                                DescribeDevices(missing));
    ShowSoundNotice(text);
    WriteProgramLog(text);
}

// Like JoinNames, but each name passes through the settings' device description.
wxString CRecordingController::DescribeDevices(const std::vector<wxString>& names)
{
    wxString text;
    for (const wxString& name : names)
        text << (text.empty() ? wxS("") : wxS(", ")) << m_config.DescribeRecordingDevice(name);
    return text;
}

// --- After a recording ----------------------------------------------------------------------

void CRecordingController::RunAfterRecordingActions(const wxString& path)
{
    // What the user could not see while the whole screen was recorded is
    // told with the end.
    const wxString untold = TakeUntoldSoundNews();
    // The finish notice is always shown. Without a path it is the only step, because every later
    // action needs the file.
    m_user.ShowNotice(untold.empty() ? wxString(wxS("The recording has been finished"))
                                     : wxS("The recording has been finished\n\n") + untold);
    if (path.empty())
        return;
    // The steps follow the order the user interface declares for after a finished recording. The
    // custom action comes last.
    if (m_config.GetBool(SettingId::kOpenHistory, FALSE))
        m_user.ShowHistory();
    m_user.AddToHistory(path);
    if (m_config.GetBool(SettingId::kCopyPath, FALSE))
        m_user.CopyPathToClipboard(path);
    if (m_config.GetBool(SettingId::kOpenFileLocation, FALSE))
        m_user.OpenFileLocation(path);
    if (m_config.GetBool(SettingId::kPlayRecording, FALSE))
        m_user.PlayFile(path);
    if (m_config.GetBool(SettingId::kPublish, FALSE))
        m_user.PublishFile(path);
    RunCustomAction(path);
}

void CRecordingController::RunCustomAction(const wxString& path)
{
    std::vector<wxString> argv;
    // No command, or an empty argument vector, means there is no action.
    if (!m_config.GetCustomActionCommand(path, &argv) || argv.empty())
        return;
    if (m_user.StartProgram(argv))
        return;
    wxString parameters;
    // The arguments after the executable are joined with spaces only for the error text, for
    // example {"x","a","b"} gives "a b".
    for (size_t i = 1; i < argv.size(); ++i)
        parameters << (i > 1 ? wxS(" ") : wxS("")) << argv[i];
    m_user.ShowError(wxString::Format(
        wxS("Unable to execute the Custom Action!\n\nExecutable file: %s\n\nParameter(s): %s"), argv[0], parameters));
}

void CRecordingController::RunAfterRecordingSwitches(const wxString& path)
{
    if (m_commandLine.HasOption(wxS("open"))) {
        const wxString program = m_commandLine.GetOptionValue(wxS("open"));
        // /open is removed only after it is used with a path. After an ending without a file it
        // stays for the next recording.
        if (!path.empty() && !program.empty()) {
            m_commandLine.RemoveOption(wxS("open"));
            if (!m_user.StartProgram({program, path}))
                m_user.ShowError(wxString::Format(wxS("Unable to execute: %s\n\nParameter(s): %s"), program,
                                                  wxS("\"") + path + wxS("\"")));
        }
    }
    if (m_exitWhenRecordingEnds || m_commandLine.HasOption(wxS("justnow"))) {
        // The switch and the flag are cleared before Exit, so each can end the program only once.
        m_commandLine.RemoveOption(wxS("justnow"));
        m_exitWhenRecordingEnds = FALSE;
        Exit();
    }
}

// --- The widget during a recording ----------------------------------------------------------

void CRecordingController::HideWidgetWhileRecording()
{
    // The flag records that this controller did the hiding, so RestoreWidgetAfterRecording shows
    // only a widget it hid itself.
    if (!m_config.GetBool(SettingId::kHideWhenRecording, FALSE) || !m_user.IsWidgetShown())
        return;
    m_user.HideWidgetForRecording();
    m_hiddenWhileRecording = TRUE;
}

void CRecordingController::RestoreWidgetAfterRecording()
{
    if (!m_hiddenWhileRecording)
        return;
    m_hiddenWhileRecording = FALSE;
    m_user.ShowWidgetAfterRecording();
}

// --- Settings into the engine ------------------------------------------------------------------

void CRecordingController::LockSoundOptions(BOOL lock)
{
    // The sound is taken only at the start: the Options window shows these
    // greyed while a recording runs.
    for (SettingId id : {SettingId::kRecordSound, SettingId::kCompressAudio, SettingId::kSoundFormat}) {
        CPropRef prop(m_config.FindProp(id));
        // A setting that has no property is skipped.
        if (prop)
            prop->Enable(!lock);
    }
}

void CRecordingController::ConfigureEngine()
{
    // Tracks are set only while nothing records, because the engine takes them only then. The
    // other options are pushed on every call.
    if (!m_engine.IsRecording())
        m_engine.SetTracks(m_config.GetSoundChannels(), m_config.GetBool(SettingId::kCompressAudio, FALSE),
                           m_config.GetRecordingDeviceNames());
    m_engine.SetFollowMouse(m_config.GetBool(SettingId::kAutoPan, FALSE));
    m_engine.SetSmoothScaling(m_config.GetBool(SettingId::kSmoothing, FALSE));
    m_engine.SetDrawCursor(m_config.GetBool(SettingId::kCaptureCursor, TRUE));
    for (SettingId effect :
         {SettingId::kHighlightCursor, SettingId::kHighlightLeftClick, SettingId::kHighlightRightClick})
        ApplyHighlight(effect);
    m_engine.SetRestoreCursor(m_config.GetBool(SettingId::kRestoreCursor, FALSE));
    // FALSE: at a start, a cursor file that fails to load falls back to the system cursor.
    ApplyCustomCursor(FALSE);
}

void CRecordingController::ApplyHighlight(SettingId effect)
{
    CHighlightChoice choice;
    const BOOL declared = m_config.GetHighlight(effect, &choice);
    // The look is set only for a declared effect. The effect is drawn only when it is declared and
    // its shape is not 0, so an undeclared effect is turned off.
    if (declared)
        m_engine.SetHighlight(effect, ToEngineHighlight(choice));
    m_engine.EnableHighlight(effect, declared && choice.shape != 0);
}

void CRecordingController::ApplyCustomCursor(BOOL keepOnFailure)
{
    // With the setting off, the system cursor is used whatever file is stored.
    if (!m_config.GetBool(SettingId::kUseCursorFile, FALSE)) {
        m_engine.SetCustomCursor(nullptr);
        return;
    }
    if (const CCursorImage* cursor = m_config.LoadCustomCursor())
        m_engine.SetCustomCursor(cursor);
    else if (!keepOnFailure)
        m_engine.SetCustomCursor(nullptr);
}

BOOL CRecordingController::ApplyChangedSetting(SettingId id)
{
    const BOOL recording = m_engine.IsRecording();
    // Each option that a running recording takes reaches the engine only while recording.
    // Otherwise ConfigureEngine picks it up at the next start.
    switch (id) {
    case SettingId::kAutoPan:
        if (recording)
            m_engine.SetFollowMouse(m_config.GetBool(SettingId::kAutoPan, FALSE));
        return TRUE;
    case SettingId::kRestoreCursor:
        if (recording)
            m_engine.SetRestoreCursor(m_config.GetBool(SettingId::kRestoreCursor, FALSE));
        return TRUE;
    case SettingId::kSmoothing:
        if (recording)
            m_engine.SetSmoothScaling(m_config.GetBool(SettingId::kSmoothing, FALSE));
        return TRUE;
    case SettingId::kCaptureCursor:
        if (recording)
            m_engine.SetDrawCursor(m_config.GetBool(SettingId::kCaptureCursor, TRUE));
        return TRUE;
    case SettingId::kUseCursorFile:
        // A file that does not load keeps the cursor in use.
        if (recording)
            ApplyCustomCursor(TRUE);
        return TRUE;
    case SettingId::kHighlightCursor:
    case SettingId::kHighlightLeftClick:
    case SettingId::kHighlightRightClick:
        if (recording)
            ApplyHighlight(id);
        return TRUE;
    // Taken at the next start; only the widget shows them at once.
    case SettingId::kRecordingArea:
    case SettingId::kRecordSound:
    case SettingId::kSoundFormat: return TRUE;
    default: return FALSE;
    }
}

std::vector<RECT> CRecordingController::GetMonitorRects() const
{
    std::vector<RECT> rects;
    // No monitor list gives an empty vector, and NearestMonitorRect then returns an empty
    // rectangle.
    if (IMonitorList* list = GetMonitorList())
        for (const SettingsMonitor& monitor : list->GetMonitors())
            rects.push_back(monitor.rect);
    return rects;
}
