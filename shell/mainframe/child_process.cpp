/*
 * Starts programs from argument vectors and keeps each child in a list until ReapEnded sees it
 * end. ReapEnded polls each child with a non-blocking waitpid and runs the failure action of any
 * child that failed. The timer calls ReapEnded every 200 ms, but only while a child with a failure
 * action is still listed.
 */
#include "shell/mainframe/child_process.h"

#include <sys/wait.h>

#include <algorithm>

#include "settings/model/custom_action_prop.h"

namespace {

// How often a watched child is looked at.
constexpr int kWatchIntervalMs = 200;

}  // namespace

CChildProcesses::CChildProcesses()
{
    m_watch.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { ReapEnded(); });
}

BOOL CChildProcesses::Start(const std::vector<wxString>& argv, std::function<void()> onFailure)
{
    pid_t pid = 0;
    if (!StartCommand(argv, &pid))
        return FALSE;
    // Read before the move below, which hands onFailure over to the list.
    const bool watched = static_cast<bool>(onFailure);
    m_children.push_back({pid, std::move(onFailure)});
    // A child without an action starts no timer, so it stays listed until a later reap.
    if (watched && !m_watch.IsRunning())
        m_watch.Start(kWatchIntervalMs);
    return TRUE;
}

void CChildProcesses::ReapEnded()
{
    std::vector<std::function<void()>> failures;
    std::erase_if(m_children, [&failures](Child& child) {
        int status = 0;
        const pid_t result = waitpid(child.pid, &status, WNOHANG);
        if (result == 0)
            return false;
        // A waitpid error, an end by signal or a non-zero exit all count as failure; exit 0 only
        // drops the child.
        const bool failed = result < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0;
        if (failed && child.onFailure)
            failures.push_back(std::move(child.onFailure));
        return true;
    });
    // Stops polling once no remaining child has an action, including when the list is empty.
    if (std::none_of(m_children.begin(), m_children.end(), [](const Child& c) { return c.onFailure != nullptr; }))
        m_watch.Stop();
    // After the list is settled: an action may show a box, whose loop reaps again.
    for (const auto& failure : failures)
        failure();
}
