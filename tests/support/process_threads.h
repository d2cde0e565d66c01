#pragma once
// The number of threads of this process as the kernel counts them: shows
// that a stop joined the threads a start began.

#include <fstream>
#include <string>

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

}  // namespace testthread
