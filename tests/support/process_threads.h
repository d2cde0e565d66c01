#pragma once
// The number of threads of this process as the kernel counts them: shows
// that a stop joined the threads a start began.
//
// A joined thread is still counted for a moment: the kernel wakes the
// joining thread as the joined one leaves, before it stops counting it. So a
// count taken right after a join may be one too high, more often on a busy
// machine; counts after a join are waited for.

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace testthread {

inline int ProcessThreadCount()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Threads:", 0) == 0)
            return std::stoi(line.substr(8));
    return -1;
}

// Whether the count becomes `expected` before the deadline: a thread that
// was joined leaves the count soon after, one still running never does.
inline bool WaitForThreadCount(int expected, std::chrono::milliseconds deadline = std::chrono::seconds(10))
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (ProcessThreadCount() != expected) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A sanitizer's runtime starts a helper thread of its own with the program's
// first thread; a thread made and joined before the first count keeps that
// helper out of the difference between two counts. Returns once the kernel
// no longer counts the joined thread, so the next count is exact.
inline void StartRuntimeHelperThreads()
{
    pid_t tid = 0;
    std::thread([&tid] { tid = static_cast<pid_t>(syscall(SYS_gettid)); }).join();
    const std::filesystem::path task = "/proc/self/task/" + std::to_string(tid);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::filesystem::exists(task) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace testthread
