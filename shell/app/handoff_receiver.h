#pragma once
// CCommandLineReceiver: the running instance's end of the hand-over. It
// takes the command lines of second starts from the local socket and from the
// hand-over files and delivers each to a window as UWM_COMMAND_LINE with a
// global atom holding the line (the window deletes the atom).
//
// Only lines of this user are taken: a socket peer of another user is
// refused before anything is read, and the files must be this user's own. A
// line is delivered only when it arrived whole. Connections are read side by
// side as their bytes arrive, each within a short deadline after which it
// is dropped, so a sender that stalls never holds up the next second start.
//
// Ownership and threads: the application owns the object on the UI thread,
// which calls every member. It runs two threads of its own while started:
// the socket's listener (it waits on the socket so that second starts are
// answered while the UI thread is busy) and the data folder's watcher (a
// CFileWatcher). Both only post to the window; their errors reach the window
// as UWM_THREAD_ERROR.

#include <memory>
#include <thread>
#include <vector>

#include "platform/core/types.h"
#include "platform/ipc/local_socket.h"
#include "platform/messages/thread_error.h"
#include "shell/app/handoff_places.h"

class CCommandLineReceiver {
public:
    explicit CCommandLineReceiver(const CHandOverPlaces& places);
    ~CCommandLineReceiver();
    CCommandLineReceiver(const CCommandLineReceiver&) = delete;
    CCommandLineReceiver& operator=(const CCommandLineReceiver&) = delete;

    // Opens the socket, so that second starts can connect from now on (they
    // wait in its queue until Start). Only the holder of the instance key
    // calls it. FALSE when no socket can be had; second starts then use the
    // files. The errno value is kept (GetListenError).
    BOOL Listen();
    int GetListenError() const { return m_listenError; }

    // Delivers hand-overs to the window from now on: starts the listener
    // thread (when the socket is open) and the watch of the data folder, after
    // removing a parameters file that an earlier run left unread. FALSE when
    // neither channel could be started.
    BOOL Start(HWND window);
    // Ends both threads; nothing is delivered afterwards.
    void Stop();

private:
    class CFileChannel;
    struct CPendingFrame;

    void ListenerThread();
    void AcceptWaiting(std::vector<CPendingFrame>& pending);
    // Reads what has arrived; false once the connection is done with
    // (delivered, refused or broken).
    bool ReadFrame(CPendingFrame& frame);
    // Makes the line an atom and posts it; false when it could not be posted.
    bool Deliver(const wxString& line);

    CHandOverPlaces m_places;
    HWND m_window = nullptr;
    CLocalSocket m_listener;
    int m_listenError = 0;
    CWakeSignal m_stop;
    std::thread m_thread;
    std::unique_ptr<CFileChannel> m_files;
    CThreadErrorReport m_errors;
};

// Posts UWM_COMMAND_LINE with the line as a global atom to the window; the
// atom is deleted again when the post fails. Thread-safe.
bool PostCommandLine(HWND window, const wxString& line);
