#include "shell/mainframe/child_process.h"

#include <sys/wait.h>

#include <algorithm>

#include "settings/model/custom_action_prop.h"

BOOL CChildProcesses::Start(const std::vector<wxString>& argv)
{
    pid_t pid = 0;
    if (!StartCommand(argv, &pid))
        return FALSE;
    m_children.push_back(pid);
    return TRUE;
}

void CChildProcesses::ReapEnded()
{
    std::erase_if(m_children, [](pid_t pid) {
        int status = 0;
        const pid_t result = waitpid(pid, &status, WNOHANG);
        return result == pid || result < 0;
    });
}
