#pragma once
// CRecordingController: the road of one recording, without a window. A
// record command goes through the capture-area selection (for a
// rectangle), the capture rectangle and its monitor, the output file and
// the countdown to the engine's start; the engine's reports move the
// recording on and end it with the notices and the actions after it.
// Exit, restart and cancel during a recording pause the engine first, ask
// the user once the pause is reported, and act once the discarded
// recording is reported cancelled.
//
// It talks to the engine and to the user only through the two interfaces of
// recording_ports.h, and reads the settings through the Config provider;
// the monitors come from the settings' monitor list (IMonitorList).
//
// Ownership: a member of the main window, which implements both sides for
// the program; the engine, the user side, the settings and the parsed
// command line outlive it. UI thread only.

#include <vector>

#include <wx/string.h>

#include "shell/commands/recording_requests.h"
#include "shell/controller/recording_ports.h"
#include "shell/controller/sound_gaps.h"

class CRecAppCmdLineOptions;
class CRecSettingsProps;

class CRecordingController {
public:
    CRecordingController(IRecordingEngine& engine, IRecordingUser& user, CRecSettingsProps& config,
                         CRecAppCmdLineOptions& commandLine);

    // --- Commands; the caller has checked that each is enabled now ---------
    // Record by the Recording Area setting.
    void RecordBySetting();
    // The display of the Display setting (the one under the cursor for
    // "Under the Mouse Cursor").
    void RecordFullScreen();
    // A rectangle chosen in the capture-area selection, starting from the
    // Region's preset size or else the last rectangle.
    void RecordRectangle();
    void Pause();
    void Resume();
    void Stop();
    // Restart and cancel discard the running recording once the user agrees.
    void Restart();
    void Cancel();
    void ZoomIn();
    void ZoomOut();
    // Ends the program; a running recording is paused and the user asked
    // whether to delete it first. A recording the user has already stopped
    // is kept: the program ends once its file is complete.
    void Exit();
    // The desktop session ends: it waits for no question, so a running
    // recording is stopped and kept, and the program ends once it is saved.
    void EndSession();

    // --- Reports of the selection and the countdown -------------------------
    void OnAreaSelected(const RECT& rect);
    void OnAreaCanceled();
    // A step handed back by IRecordingUser::PostStep.
    void RunPostedStep(RecordingStep step);

    // --- The engine's reports ---------------------------------------------------
    void OnStarted();
    void OnStopped();
    void OnPaused();
    void OnResumed();
    // The file is complete; `path` may be empty when its name was lost.
    void OnFinished(const wxString& path);
    // keptPath: the finished file that keeps what was recorded until the
    // failure; empty when none was kept.
    void OnError(const wxString& keptPath);
    void OnCanceled();
    // Some chosen sound devices cannot be recorded (names as chosen), from
    // that time of the recording on (ms, pauses left out).
    void OnSoundDevicesFailed(const std::vector<wxString>& names, ULONGLONG fromMs);
    // Devices that had failed are recorded again from that time on.
    void OnSoundDevicesBack(const std::vector<wxString>& names, ULONGLONG atMs);
    // For the tray's tip while a recording runs: the chosen devices it has
    // no sound of now; empty when there are none.
    wxString GetSoundDevicesText();

    // --- Settings -----------------------------------------------------------------
    // Copies the capture, cursor, highlight and sound settings into the
    // engine; done before every start.
    void ConfigureEngine();
    // A setting changed: what a running recording takes of it goes to the
    // engine. TRUE for the settings a recording takes at once (whether or not
    // one runs), FALSE for every other.
    BOOL ApplyChangedSetting(SettingId id);

    BOOL IsRecording() const { return m_engine.IsRecording(); }
    BOOL IsPaused() const { return m_engine.IsPaused(); }

private:
    BOOL PrepareCapture(RECT rect, CaptureAreaKind kind);
    void BeginCountdownOrStart(const RECT& monitorRect);
    void StartEngine();
    void RequestDiscard(DiscardRequest request);
    void ConfirmDiscard(BOOL resumeOnNo);
    void CallOffAgreedExit();
    void HideWidgetWhileRecording();
    void RestoreWidgetAfterRecording();
    void LockSoundOptions(BOOL lock);
    void RunAfterRecordingActions(const wxString& path);
    void RunCustomAction(const wxString& path);
    void RunAfterRecordingSwitches(const wxString& path);
    void ApplyHighlight(SettingId effect);
    void ApplyCustomCursor(BOOL keepOnFailure);
    void ReportMissingSoundDevices();
    wxString DescribeDevices(const std::vector<wxString>& names);
    // A notice about the sound that would have been recorded is kept for
    // the end of the recording.
    void ShowSoundNotice(const wxString& text);
    // What the user could not be told while the recording ran, for the
    // notice at its end; empty when nothing.
    wxString TakeUntoldSoundNews();
    std::vector<RECT> GetMonitorRects() const;

    IRecordingEngine& m_engine;
    IRecordingUser& m_user;
    CRecSettingsProps& m_config;
    CRecAppCmdLineOptions& m_commandLine;
    CDiscardRequests m_requests;
    BOOL m_hiddenWhileRecording = FALSE;
    BOOL m_exitWhenRecordingEnds = FALSE;
    // A stop was asked for and the recording has not ended yet.
    BOOL m_stopping = FALSE;
    // What the open question whether to discard the recording is for; kNone
    // while none is open.
    DiscardRequest m_asking = DiscardRequest::kNone;
    // The running recording's devices without sound, and the notices about
    // its sound that were left out because they would have been recorded.
    CSoundGaps m_soundGaps;
    std::vector<wxString> m_heldSoundNotices;
};
