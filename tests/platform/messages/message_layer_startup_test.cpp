// The message layer runs only while its startup object lives. This program
// creates the object itself, so it has no startup environment.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/messages/message_layer_startup.h"
#include "platform/messages/message_loop.h"
#include "platform/messages/messages.h"
#include "platform/messages/thread_error.h"
#include "tests/support/process_threads.h"

namespace {

constexpr UINT kPing = WM_APP + 5;

class Recorder : public CMessageTarget {
public:
    LRESULT WindowProc(UINT message, WPARAM, LPARAM) override
    {
        if (message == kPing)
            ++pings;
        else if (message == WM_TIMER)
            ++ticks;
        return 0;
    }
    int pings = 0;
    int ticks = 0;
};

using testthread::ProcessThreadCount;

TEST(MessageLayerStartup, TheLayerRunsOnlyWhileTheStartupObjectLives)
{
    Recorder target;
    EXPECT_EQ(CreateWindowHandle(&target), nullptr) << "a window before the start";
    EXPECT_FALSE(msgloop::IsUiThread());
    const UINT early = RegisterWindowMessage(wxS("6E0C8A21-58F4-4C0B-8E8D-0B1A7C9E2D11"));
    EXPECT_NE(early, 0u) << "registered ids do not need the layer";

    testthread::StartRuntimeHelperThreads();
    const int threadsBefore = ProcessThreadCount();
    HWND hwnd = nullptr;
    {
        CMessageLayerStartup startup;
        EXPECT_TRUE(msgloop::IsUiThread());
        EXPECT_EQ(ProcessThreadCount(), threadsBefore + 1) << "the timer thread runs from the start";
        EXPECT_THROW(CMessageLayerStartup second, std::logic_error);
        EXPECT_TRUE(UWM_THREAD_ERROR.IsRegistered());
        EXPECT_EQ(UWM_THREAD_ERROR.Id(), RegisterWindowMessage(wxString::FromUTF8(UWM_THREAD_ERROR.Guid())));
        EXPECT_EQ(RegisterWindowMessage(wxS("6e0c8a21-58f4-4c0b-8e8d-0b1a7c9e2d11")), early);

        hwnd = CreateWindowHandle(&target);
        ASSERT_NE(hwnd, nullptr);
        ASSERT_EQ(SetTimer(hwnd, 1, 5), 1u);
        ASSERT_TRUE(msgloop::RunUntil([&] { return target.ticks >= 2; }, 10000));
        EXPECT_TRUE(PostMessage(hwnd, kPing, 0, 0));
        msgloop::DispatchPending();
        EXPECT_EQ(target.pings, 1);
        EXPECT_TRUE(PostMessage(hwnd, kPing, 0, 0));  // still queued at the stop
    }
    EXPECT_TRUE(testthread::WaitForThreadCount(threadsBefore)) << "the stop joined the timer thread";
    EXPECT_FALSE(UWM_THREAD_ERROR.IsRegistered());
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_FALSE(PostMessage(hwnd, kPing, 0, 0));
    EXPECT_EQ(msgloop::DispatchPending(), 0u);
    EXPECT_EQ(target.pings, 1) << "a message queued before the stop was delivered after it";

    // The layer starts afresh: handles of the old one name nothing.
    CMessageLayerStartup again;
    EXPECT_FALSE(IsWindow(hwnd));
    HWND fresh = CreateWindowHandle(&target);
    EXPECT_NE(fresh, nullptr);
    EXPECT_TRUE(DestroyWindowHandle(fresh));
}

// A worker that waits for an answer when the layer stops is released
// unanswered instead of waiting for ever.
TEST(MessageLayerStartup, StopReleasesASenderStillWaiting)
{
    auto startup = std::make_unique<CMessageLayerStartup>();
    Recorder target;
    HWND hwnd = CreateWindowHandle(&target);
    CEvent queued(true, false);
    msgloop::SetWakeHandler([&queued] { queued.Set(); });
    std::atomic<BOOL> outcome{-1};
    std::thread worker([&] {
        LRESULT result = 0;
        outcome = SendMessageAbortable(hwnd, kPing, 0, 0, nullptr, &result);
    });
    ASSERT_TRUE(queued.Wait(10000)) << "the send was never queued";
    startup.reset();
    worker.join();
    EXPECT_EQ(outcome.load(), FALSE);
    EXPECT_EQ(target.pings, 0);
}

std::set<std::string> TaskIds()
{
    std::set<std::string> ids;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ids.insert(entry.path().filename().string());
    return ids;
}

// Whether the thread sleeps (in the kernel's words: its state is S).
bool IsSleeping(const std::string& tid)
{
    std::ifstream stat("/proc/self/task/" + tid + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t nameEnd = line.rfind(')');
    return nameEnd != std::string::npos && line.size() > nameEnd + 2 && line[nameEnd + 2] == 'S';
}

// A library's helper process forked from the program (one that ends with
// exit()) runs the start-up objects' destructors as well, while the layer's
// timer thread, which it does not have, was waiting in the layer at the fork.
// The child still ends.
TEST(MessageLayerStartup, AForkedChildEndsThroughTheTeardown)
{
    testthread::StartRuntimeHelperThreads();
    const std::set<std::string> before = TaskIds();
    auto startup = std::make_unique<CMessageLayerStartup>();
    std::string timerThread;
    for (const std::string& tid : TaskIds())
        if (!before.count(tid))
            timerThread = tid;
    ASSERT_FALSE(timerThread.empty());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!IsSleeping(timerThread)) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the timer thread never waited";
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        startup.reset();
        _exit(0);
    }
    int status = 0;
    pid_t ended = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((ended = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (ended == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    EXPECT_EQ(ended, child) << "the child hung in the layer's teardown";
    EXPECT_TRUE(ended == child && WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // The program's own layer stops as ever.
    startup.reset();
    EXPECT_FALSE(msgloop::IsUiThread());
}

}  // namespace
