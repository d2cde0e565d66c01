/*
 * Keeps a token-keyed map of actions and installs an Xlib I/O error handler that runs all of them
 * and then calls _exit. The first thread to report the loss takes g_actionsLock and never releases
 * it. Later additions, removals and loss reports therefore block until the process ends.
 */
#include "platform/x11/display_loss.h"

#include <unistd.h>

#include <X11/Xlib.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>

namespace x11 {

namespace {

// Held while the actions run, to the end of the process.
std::mutex g_actionsLock;
std::map<int, std::function<void()>> g_actions;
int g_nextToken = 1;
std::once_flag g_installed;
// exchange makes sure only the first reporting thread runs the actions.
std::atomic<bool> g_lost{false};

void Say(const char* text)
{
    // Writes straight to the descriptor, because _exit below flushes no stdio buffers.
    const ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
    (void)ignored;
}

[[noreturn]] void WaitForTheEnd()
{
    for (;;)
        ::pause();
}

int OnDisplayLost(Display*)
{
    if (g_lost.exchange(true))
        WaitForTheEnd();  // another thread is finishing up
    g_actionsLock.lock();
    Say(g_actions.empty() ? "The connection to the X server was lost.\n"
                          : "The connection to the X server was lost; finishing what was being recorded.\n");
    // Actions run in ascending token order, which is the order they were registered.
    for (auto& [token, action] : g_actions) {
        try {
            action();
        } catch (...) {
            // The process ends anyway; the other actions still run.
        }
    }
    ::_exit(kDisplayLostExitCode);
}

}  // namespace

int AddDisplayLossAction(std::function<void()> action)
{
    std::call_once(g_installed, [] { XSetIOErrorHandler(OnDisplayLost); });
    std::lock_guard<std::mutex> lock(g_actionsLock);
    const int token = g_nextToken++;
    g_actions.emplace(token, std::move(action));
    return token;
}

void RemoveDisplayLossAction(int token)
{
    std::lock_guard<std::mutex> lock(g_actionsLock);
    g_actions.erase(token);
}

}  // namespace x11
