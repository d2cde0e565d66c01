#pragma once
// Input that a busy machine can lose on its way to a window (a click that
// reaches a tray icon while the tray host is still docking it, a key typed
// into a box the window manager has not yet handed the keyboard) is made
// again, and every time that happens the test's log says so:
//
//   [  RETRY   ] Suite.Test: click the docked tray icon: 2 of 5 attempts
//   [  RETRY   ] Suite.Test: click the docked tray icon: no effect after 5 attempts
//
// tools/run-tests collects these lines after each pass, so a run shows
// which steps needed a second input and how often. A retry is for input
// lost outside the program; a program that drops input it should take has
// a fault, and its test must fail on it instead of acting again.

#include <cstdio>
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace testretry {

// The running test's full name, for the log lines.
inline std::string CurrentTestName()
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return info ? std::string(info->test_suite_name()) + "." + info->name() : std::string("(no test)");
}

// Logs a step that needed more than one attempt, or that no attempt of
// took effect; allowed 0 means no fixed limit.
inline void Report(const std::string& step, int used, int allowed, bool done)
{
    if (done && used <= 1)
        return;
    const std::string limit = allowed > 0 ? " of " + std::to_string(allowed) : std::string();
    if (done)
        std::printf("[  RETRY   ] %s: %s: %d%s attempts\n", CurrentTestName().c_str(), step.c_str(), used,
                    limit.c_str());
    else
        std::printf("[  RETRY   ] %s: %s: no effect after %d attempts\n", CurrentTestName().c_str(), step.c_str(),
                    used);
    std::fflush(stdout);
}

// Acts, then waits for the effect (waitForEffect waits with a deadline of
// its own and says whether the effect came), as often as attempts allow;
// act is given its attempt's number, from 0. True once the effect came.
inline bool RepeatUntil(const std::string& step, int attempts, const std::function<void(int)>& act,
                        const std::function<bool()>& waitForEffect)
{
    for (int attempt = 0; attempt < attempts; ++attempt) {
        act(attempt);
        if (waitForEffect()) {
            Report(step, attempt + 1, attempts, true);
            return true;
        }
    }
    Report(step, attempts, attempts, false);
    return false;
}

}  // namespace testretry
