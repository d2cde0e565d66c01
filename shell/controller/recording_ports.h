#pragma once
// The two sides the recording controller talks to, each a small interface
// so that the controller runs without a display:
//   - IRecordingEngine: the recording engine's calls (its reports come back
//     as the controller's On... operations);
//   - IRecordingUser: the questions, notices and windows the road of a
//     recording needs, and the actions after it.
// The main window implements both for the program (the engine side by
// forwarding to CRecEngine); the controller's tests implement doubles that
// record every call.
//
// Threads: UI thread only.

#include <vector>

#include <wx/string.h>

#include "platform/core/types.h"
#include "recording/highlight/highlight_setting.h"
#include "settings/model/setting_ids.h"

struct CCursorImage;

// What the capture area is: a whole monitor or a rectangle the user chose.
enum class CaptureAreaKind { kFullScreen = 0, kRectangle = 1 };

class IRecordingEngine {
public:
    virtual ~IRecordingEngine() = default;

    virtual BOOL IsRecording() const = 0;
    virtual BOOL IsPaused() const = 0;
    // The kind given with the capture area.
    virtual CaptureAreaKind GetAreaKind() const = 0;

    // --- Before a start ----------------------------------------------------
    // The rectangle to record, its kind and the monitor that holds it.
    virtual void SetCaptureArea(const RECT& rect, CaptureAreaKind kind, const RECT& monitorRect) = 0;
    virtual void SetOutputFile(const wxString& path) = 0;
    // Back to the rectangle given last (before a restart).
    virtual void RestoreCaptureRect() = 0;
    // The sound to record with the picture (0 channels: none) from the
    // devices in that order; taken only while no recording runs.
    virtual void SetTracks(int soundChannels, BOOL compressSound, const std::vector<wxString>& devices) = 0;
    // Opens the devices of SetTracks ahead of the start (while a countdown
    // runs), held for the start at most holdMs.
    virtual void PrepareSound(DWORD holdMs) = 0;

    // --- Options that also change a running recording ----------------------
    virtual void SetFollowMouse(BOOL on) = 0;
    virtual void SetSmoothScaling(BOOL on) = 0;
    virtual void SetDrawCursor(BOOL on) = 0;
    virtual void SetRestoreCursor(BOOL on) = 0;
    // The look of the cursor highlight or a click effect (the effect's
    // setting id), and whether it is drawn.
    virtual void SetHighlight(SettingId effect, const CHighlightSetting& value) = 0;
    virtual void EnableHighlight(SettingId effect, BOOL on) = 0;
    // The picture drawn for the cursor; null: the system's cursor.
    virtual void SetCustomCursor(const CCursorImage* cursor) = 0;

    // --- Operations ------------------------------------------------------------
    // FALSE when the start failed: the last code and text say why, and no
    // report follows.
    virtual BOOL Start() = 0;
    virtual HRESULT GetLastHResult() const = 0;
    virtual wxString GetLastErrorText() const = 0;
    // Requests: the engine reports when each was carried out.
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    virtual void Stop() = 0;
    virtual void Cancel() = 0;
    virtual void ZoomIn() = 0;
    virtual void ZoomOut() = 0;
};

// A step the controller takes later, once what runs now has finished: the
// main window posts it to itself and hands it back (RunPostedStep).
enum class RecordingStep { kCountdownDone, kCanceled };

class IRecordingUser {
public:
    virtual ~IRecordingUser() = default;

    // --- Questions and notices -------------------------------------------------
    // A Yes/No question with Yes as the default and the choice not to be
    // asked again; TRUE for Yes (also unasked: the choice was taken before,
    // or quiet mode).
    virtual BOOL AskYesNo(const wxString& question) = 0;
    virtual void ShowError(const wxString& text) = 0;
    // A notification popup (when notifications are on and not turned off).
    // FALSE when it was left out because every place it may take is being
    // recorded.
    virtual BOOL ShowNotice(const wxString& text) = 0;

    // --- Windows -----------------------------------------------------------------
    // Opens the capture-area selection (a moment later, once a notice has
    // left the screen); its result comes back as OnAreaSelected or
    // OnAreaCanceled. `initial`: the rectangle to start from, or none.
    virtual void OpenAreaSelection(const RECT* initial) = 0;
    // Shows the countdown over the monitor; it ends with kCountdownDone, or
    // kCanceled on Escape. FALSE when it cannot be shown.
    virtual BOOL StartCountdown(int seconds, const RECT& monitorRect) = 0;
    // The output file from the naming settings, asking where they say so;
    // FALSE when the user gave up.
    virtual BOOL ChooseOutputFile(wxString* path) = 0;
    virtual BOOL IsWidgetShown() = 0;
    // Hides the widget for the recording (Show Widget off, its place saved).
    virtual void HideWidgetForRecording() = 0;
    virtual void ShowWidgetAfterRecording() = 0;
    // The widget, tray and task bar show the engine's state anew.
    virtual void RefreshState() = 0;
    // The widget's status display: recording begins (with the area's kind),
    // ends, or its sound levels are cleared.
    virtual void ShowRecordingBegun(CaptureAreaKind kind) = 0;
    virtual void ShowRecordingEnded() = 0;
    virtual void ClearSoundLevels() = 0;
    // Hands the step back a moment later.
    virtual void PostStep(RecordingStep step) = 0;
    // Ends the program: the hot keys are released and the window closes.
    virtual void CloseProgram() = 0;
    // An exit that was asked for does not happen (the user kept the
    // recording, or another question was open): the program goes on.
    virtual void ExitCalledOff() = 0;

    // --- After a finished recording, in this order when asked for ----------------
    virtual void ShowHistory() = 0;
    virtual void AddToHistory(const wxString& path) = 0;
    virtual void CopyPathToClipboard(const wxString& path) = 0;
    virtual void OpenFileLocation(const wxString& path) = 0;
    virtual void PlayFile(const wxString& path) = 0;
    virtual void PublishFile(const wxString& path) = 0;
    // Starts a program by its argument vector; FALSE when it cannot start.
    virtual BOOL StartProgram(const std::vector<wxString>& argv) = 0;
};
