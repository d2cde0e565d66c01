#pragma once
// The running instance's window end of the hand-over: each command line of a
// second start reaches the main window as UWM_COMMAND_LINE with a global
// atom holding the line (the window deletes the atom). Lines come from the
// socket's listener (handoff_listener.h) through CWindowLineSink, and from
// the hand-over files through CHandOverFileReceiver.
//
// The files must be this user's own and are taken only when complete; a
// line that comes through them has no answer (its second start ends once it
// has written them).

#include <memory>

#include "platform/core/types.h"
#include "platform/messages/thread_error.h"
#include "shell/app/handoff_listener.h"
#include "shell/app/handoff_places.h"

// Posts UWM_COMMAND_LINE with the line as a global atom to the window; the
// atom is deleted again when the post fails. Thread-safe.
bool PostCommandLine(HWND window, const wxString& line);

// The listener's sink for a window: lines as UWM_COMMAND_LINE, the
// listener's failure as UWM_THREAD_ERROR. Called on the listener's thread;
// the owner (UI thread) keeps it until the listener no longer delivers to it.
class CWindowLineSink : public ICommandLineSink {
public:
    explicit CWindowLineSink(HWND window);
    bool CanTake() override;
    void TakeLine(const wxString& line) override;
    void ListenerFailed(const wxString& text) override;

private:
    HWND m_window;
    CThreadErrorReport m_errors;
};

// The watch of the data folder for the hand-over files: the deletion of the
// flag file says that a complete parameters file waits.
//
// Ownership and threads: owned on the UI thread, which calls every member.
// While started it runs the data folder's watcher thread (a CFileWatcher),
// which only posts to the window; its errors reach the window as
// UWM_THREAD_ERROR.
class CHandOverFileReceiver {
public:
    explicit CHandOverFileReceiver(const CHandOverPlaces& places);
    ~CHandOverFileReceiver();
    CHandOverFileReceiver(const CHandOverFileReceiver&) = delete;
    CHandOverFileReceiver& operator=(const CHandOverFileReceiver&) = delete;

    // Delivers the files' lines to the window from now on, after removing a
    // parameters file that an earlier run left unread. FALSE when the
    // folder cannot be watched.
    BOOL Start(HWND window);
    void Stop();

private:
    class CWatch;

    CHandOverPlaces m_places;
    HWND m_window = nullptr;
    std::unique_ptr<CWatch> m_watch;
};
