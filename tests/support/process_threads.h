#pragma once
// The number of threads of this process as the kernel counts them: shows
// that a stop joined the threads a start began.

#include <fstream>
#include <string>
#include <thread>

namespace testthread {

// A sanitizer's runtime starts a helper thread of its own with the program's
// first thread; a thread made and joined before the first count keeps that
// helper out of the difference between two counts.
inline void StartRuntimeHelperThreads()
{
    std::thread([] {}).join();
}

inline int ProcessThreadCount()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Threads:", 0) == 0)
            return std::stoi(line.substr(8));
    return -1;
}

}  // namespace testthread
