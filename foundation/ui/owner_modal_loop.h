#pragma once
// COwnerModalLoop: the one modal run of every dialog of the program.
//
// The dialog is shown, its owner (the top-level window of its parent) is
// disabled, and a nested event loop runs until End. Only the owner is
// blocked: other top-level windows of the program (the record widget, other
// frames, the tray icon's menu) keep working, unlike the toolkit's own modal
// run, which blocks every window of the application. Nested runs disable
// their own owners in turn, so a chain of dialogs blocks the whole chain.
//
// A dialog destroyed while its run goes on (its parent closed) ends the run
// with IDCANCEL; the run then touches nothing of the dialog.
//
// Each dialog class holds one object and forwards the toolkit's EndModal and
// IsModal to End and IsRunning, so that the toolkit's own buttons, Esc and
// the window manager's close end the run. UI thread only.

#include <memory>

#include <wx/toplevel.h>

class COwnerModalLoop {
public:
    COwnerModalLoop() = default;
    ~COwnerModalLoop();
    COwnerModalLoop(const COwnerModalLoop&) = delete;
    COwnerModalLoop& operator=(const COwnerModalLoop&) = delete;

    // Shows the window modal to its owner and returns the code given to End.
    // owner may be null (nothing is disabled). An End before the loop starts
    // (from the window's show handling) returns at once.
    int Run(wxTopLevelWindow* window, wxWindow* owner);
    // Ends the running loop with the code; nothing when none runs.
    void End(int result);
    bool IsRunning() const { return m_state != nullptr; }

    // One run's bookkeeping, shared with the program-wide list of runs;
    // opaque outside the loop's own file.
    struct State;

private:
    std::shared_ptr<State> m_state;
};

// The program's end. A dialog lives on its caller's stack as a rule, so it
// must leave through its own run, never be deleted with its parent window:
// before the main window goes, every running run is ended (innermost first,
// each with IDCANCEL) and new runs are refused, so that each caller returns
// and the window goes once none runs.
//
// Ends every running modal run with IDCANCEL. Each returns to its caller as
// soon as the event loop gets back to it.
void EndAllModalRuns();
// How many runs have not yet returned to their callers.
int GetRunningModalRunCount();
// The window of the newest run that has not returned (the innermost modal
// window of the program), or null when none runs.
wxWindow* GetNewestModalRunWindow();
// While refused, a new run returns IDCANCEL at once and never shows its
// window (a caller that opens another dialog after the first one ended
// gets its answer too).
void RefuseModalRuns(bool refuse);
bool AreModalRunsRefused();
