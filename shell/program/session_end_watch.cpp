#include "shell/program/session_end_watch.h"

#include <pthread.h>
#include <signal.h>

#include "platform/core/thread_name.h"
#include "platform/messages/messages.h"
#include "shell/mainframe/base_main_wnd.h"

namespace {

sigset_t SessionEndSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    // Ctrl+C in the terminal that started the program ends it the same way.
    sigaddset(&set, SIGINT);
    return set;
}

}  // namespace

void BlockSessionEndSignals()
{
    const sigset_t set = SessionEndSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void CSessionEndWatch::Start(HWND window)
{
    m_errors.SetOwner(window);
    m_window = window;
    m_stopping = false;
    m_thread = std::thread([this] {
        SetCurrentThreadName("vantyra-session");
        RunReportingErrors(m_errors, "session end watch", [this] { Run(); });
    });
}

void CSessionEndWatch::Run()
{
    const sigset_t set = SessionEndSignals();
    for (;;) {
        int signal = 0;
        if (sigwait(&set, &signal) != 0)
            continue;
        if (m_stopping)
            return;
        PostMessage(m_window.load(), UWM_SESSION_ENDING, 0, 0);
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
