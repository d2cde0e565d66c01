#pragma once
// CChildProcesses: programs the main window starts (the "open" switch, the
// custom action, the player, the desktop's opener for the help): each is an
// argument vector started without a shell, so no file name can change what
// runs, and each ended child is reaped at the next idle moment. A child
// started with a failure action is watched until it ends: when it ends with
// a status other than 0, or by a signal, the action runs on the UI thread.
//
// Owned by the main window; UI thread only.

#include <sys/types.h>

#include <functional>
#include <vector>

#include <wx/string.h>
#include <wx/timer.h>

#include "platform/core/types.h"

class CChildProcesses {
public:
    CChildProcesses();

    // FALSE when the program could not be started (the failure action does
    // not run then: the caller knows).
    BOOL Start(const std::vector<wxString>& argv, std::function<void()> onFailure = {});
    // Collects the children that have ended.
    void ReapEnded();
    size_t GetRunningCount() const { return m_children.size(); }

private:
    struct Child {
        pid_t pid;
        std::function<void()> onFailure;
    };

    std::vector<Child> m_children;
    // Runs while a child with a failure action has not ended.
    wxTimer m_watch;
};
