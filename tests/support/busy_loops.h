#pragma once
// Busy loops beside a test or a benchmark, as a loaded desktop has: child
// processes that spin until the object goes.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace testsupport {

class BusyLoops {
public:
    explicit BusyLoops(int count)
    {
        for (int i = 0; i < count; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                // Only spins: nothing else is safe in a child of a program
                // with threads.
                volatile unsigned long n = 0;
                for (;;)
                    n = n + 1;
            }
            if (pid > 0)
                m_pids.push_back(pid);
        }
    }
    ~BusyLoops()
    {
        for (pid_t pid : m_pids)
            kill(pid, SIGKILL);
        for (pid_t pid : m_pids)
            waitpid(pid, nullptr, 0);
    }
    BusyLoops(const BusyLoops&) = delete;
    BusyLoops& operator=(const BusyLoops&) = delete;

private:
    std::vector<pid_t> m_pids;
};

}  // namespace testsupport
