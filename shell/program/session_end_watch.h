#pragma once
// CSessionEndWatch: turns the end of the desktop session, as a termination
// signal (SIGTERM, SIGHUP, or SIGINT from Ctrl+C) reaches the program, into
// UWM_SESSION_ENDING for the main window, so that a running recording is
// stopped and kept, the settings are saved and the program exits.
//
// Before the main window exists (start-up, and a start that only shows why
// it will not run, such as a refused command line's warning box) there is
// nothing to stop or keep: a signal ends the process at once, as the signal
// itself would, once the instance key's files are gone.
//
// The signals are blocked in every thread (BlockSessionEndSignals, called
// before any thread starts, so every later thread inherits the mask) and
// taken by the watch's own thread with sigwait.
//
// Owned by the program's entry; UI thread (Start, SetWindow, Stop). The
// watch's thread only posts, or ends the process.

#include <atomic>
#include <functional>
#include <thread>

#include "platform/core/types.h"
#include "platform/messages/thread_error.h"

class CSessionEndWatch {
public:
    CSessionEndWatch() = default;
    ~CSessionEndWatch() { Stop(); }
    CSessionEndWatch(const CSessionEndWatch&) = delete;
    CSessionEndWatch& operator=(const CSessionEndWatch&) = delete;

    // Starts waiting for the signals; until SetWindow a signal runs
    // `beforeEnd` (on the watch's thread) and ends the process.
    void Start(std::function<void()> beforeEnd);
    // From now on a signal is posted to the window.
    void SetWindow(HWND window);
    void Stop();

private:
    void Run();

    std::function<void()> m_beforeEnd;
    std::atomic<HWND> m_window{nullptr};
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
    CThreadErrorReport m_errors;
};
