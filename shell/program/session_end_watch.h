#pragma once
// CSessionEndWatch: turns the end of the desktop session, as a termination
// signal (SIGTERM, SIGHUP, or SIGINT from Ctrl+C) reaches the program, into
// UWM_SESSION_ENDING for the main window, so that a running recording is
// stopped and kept, the settings are saved and the program exits.
//
// The signals are blocked in every thread (BlockSessionEndSignals, called by
// main before any thread starts, so every later thread inherits the mask)
// and taken by the watch's own thread with sigwait.
//
// Owned by the application object; UI thread (Start, SetWindow, Stop). The
// watch's thread only posts.

#include <atomic>
#include <thread>

#include "platform/core/types.h"
#include "platform/messages/thread_error.h"

void BlockSessionEndSignals();

class CSessionEndWatch {
public:
    CSessionEndWatch() = default;
    ~CSessionEndWatch() { Stop(); }
    CSessionEndWatch(const CSessionEndWatch&) = delete;
    CSessionEndWatch& operator=(const CSessionEndWatch&) = delete;

    void Start(HWND window);
    void Stop();

private:
    void Run();

    std::atomic<HWND> m_window{nullptr};
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
    CThreadErrorReport m_errors;
};
