#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/unix/evtloop.h>
#include <wx/init.h>

#include "platform/messages/message_loop.h"
#include "platform/messages/messages.h"
#include "platform/messages/wx_pump.h"

namespace {

constexpr UINT kPing = WM_APP + 7;

class Counter : public CMessageTarget {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM) override
    {
        if (message == kPing)
            received.push_back(static_cast<int>(wParam));
        return 0;
    }
    std::vector<int> received;
};

// Messages posted from workers are delivered by a running wx event loop, and
// a worker's send is answered from it.
TEST(WxMessagePump, WxLoopDeliversPostsAndAnswersSends)
{
    wxInitializer init;
    ASSERT_TRUE(init.IsOk());
    wxAppConsole* app = wxAppConsole::GetInstance();
    ASSERT_NE(app, nullptr);
    wxConsoleEventLoop loop;  // the non-GUI loop: no display needed
    wxEventLoopActivator activate(&loop);
    InstallWxMessagePump();

    Counter target;
    HWND hwnd = CreateWindowHandle(&target);
    // Set only after the deadline, so a send the loop never answers fails the
    // test instead of hanging it in join.
    CEvent giveUp(true, false);
    std::atomic<BOOL> sendAnswered{-1};
    std::atomic<LRESULT> sendResult{-1};
    std::atomic<bool> sendReturned{false};
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i)
            PostMessage(hwnd, kPing, i, 0);
        LRESULT result = -1;
        sendAnswered = SendMessageAbortable(hwnd, kPing, 100, 0, &giveUp, &result);
        sendResult = result;
        sendReturned = true;
    });
    int idles = 0;
    int cookie = msgloop::AddIdleHandler([&] { ++idles; });

    auto deadline = GetTickCount64Ms() + 10000;
    while ((target.received.size() < 101 || !sendReturned) && GetTickCount64Ms() < deadline) {
        while (loop.Pending())
            loop.Dispatch();
        app->ProcessPendingEvents();
        loop.ProcessIdle();
        SleepMs(1);
    }
    giveUp.Set();
    worker.join();
    msgloop::RemoveIdleHandler(cookie);
    RemoveWxMessagePump();
    DestroyWindowHandle(hwnd);

    ASSERT_EQ(target.received.size(), 101u);
    for (int i = 0; i <= 100; ++i)
        EXPECT_EQ(target.received[i], i);
    EXPECT_EQ(sendAnswered.load(), TRUE) << "the loop never answered the send";
    EXPECT_EQ(sendResult.load(), 0);
    EXPECT_GT(idles, 0);
}

}  // namespace
