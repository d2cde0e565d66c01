#pragma once
// Tests wait for a state, never for a fixed time: the condition is polled
// until it holds or a generous time-out passes (a loaded machine is slow,
// not wrong).

#include <chrono>
#include <thread>

namespace testwait {

// TRUE as soon as the condition holds; FALSE when it still fails after
// timeoutMs, checked once more at the end.
template <class Condition>
bool WaitFor(Condition condition, unsigned timeoutMs = 5000, unsigned pollMs = 5)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
    }
    return condition();
}

}  // namespace testwait
