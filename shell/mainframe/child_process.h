#pragma once
// CChildProcesses: programs the main window starts after a recording (the
// "open" switch, the custom action, the player): each is an argument vector
// started without a shell, so no file name can change what runs, and each
// ended child is reaped at the next idle moment.
//
// Owned by the main window; UI thread only.

#include <sys/types.h>

#include <vector>

#include <wx/string.h>

#include "platform/core/types.h"

class CChildProcesses {
public:
    // FALSE when the program could not be started.
    BOOL Start(const std::vector<wxString>& argv);
    // Collects the children that have ended.
    void ReapEnded();
    size_t GetRunningCount() const { return m_children.size(); }

private:
    std::vector<pid_t> m_children;
};
