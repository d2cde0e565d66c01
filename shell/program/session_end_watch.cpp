/*
 * A thread of its own takes the session-end signals with sigwait. Once SetWindow has given it a
 * window, each signal becomes a posted UWM_SESSION_ENDING; before that, a signal runs the callback
 * and ends the process. Stop raises the stop flag, wakes the thread with SIGHUP and joins it.
 */
#include "shell/program/session_end_watch.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include "platform/core/thread_name.h"
#include "platform/messages/messages.h"
#include "shell/app/session_signals.h"
#include "shell/mainframe/base_main_wnd.h"

namespace {

// Ends the process as the signal's own default action does.
[[noreturn]] void EndBySignal(int signal)
{
    ::signal(signal, SIG_DFL);
    // The signal is blocked in every thread, so it is unblocked here for raise to end the process;
    // _exit follows only if raise returns.
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

}  // namespace

void CSessionEndWatch::Start(std::function<void()> beforeEnd)
{
    m_beforeEnd = std::move(beforeEnd);
    m_stopping = false;
    m_thread = std::thread([this] {
        SetCurrentThreadName("vantyra-session");
        RunReportingErrors(m_errors, "session end watch", [this] { Run(); });
    });
}

void CSessionEndWatch::SetWindow(HWND window)
{
    m_errors.SetOwner(window);
    m_window = window;
}

void CSessionEndWatch::Run()
{
    const sigset_t set = SessionEndSignals();
    for (;;) {
        int signal = 0;
        if (sigwait(&set, &signal) != 0)
            continue;
        // This is checked first, so that the SIGHUP that Stop sends never counts as a session end.
        if (m_stopping)
            return;
        const HWND window = m_window.load();
        if (window) {
            PostMessage(window, UWM_SESSION_ENDING, 0, 0);
            continue;
        }
        if (m_beforeEnd)
            m_beforeEnd();
        EndBySignal(signal);
    }
}

void CSessionEndWatch::Stop()
{
    if (!m_thread.joinable())
        return;
    m_stopping = true;
    // The thread waits in sigwait: one of its own signals wakes it.
    pthread_kill(m_thread.native_handle(), SIGHUP);
    m_thread.join();
}
