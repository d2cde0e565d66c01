// The message layer runs only while its startup object lives. This program
// creates the object itself, so it has no startup environment.

#include <atomic>
#include <memory>
#include <stdexcept>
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

}  // namespace
