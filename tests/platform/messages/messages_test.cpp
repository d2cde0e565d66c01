#include <atomic>
#include <map>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/atoms.h"
#include "platform/messages/message_loop.h"
#include "platform/messages/messages.h"
#include "platform/messages/msg_wnd.h"

namespace {

constexpr UINT kTestMessage = WM_APP + 1;

// Records every message it receives.
class Recorder : public CMessageTarget {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        received.push_back({message, wParam, lParam});
        return static_cast<LRESULT>(wParam * 2);
    }
    struct Msg {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::vector<Msg> received;
};

class MessageLayerTest : public ::testing::Test {
protected:
    void SetUp() override { msgloop::BindCurrentThreadAsUiThread(); }
};

TEST_F(MessageLayerTest, PostsFromSeveralThreadsArriveAllAndInOrderPerSender)
{
    Recorder target;
    HWND hwnd = CreateWindowHandle(&target);
    constexpr int kThreads = 6;
    constexpr int kPerThread = 2000;
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t)
        senders.emplace_back([=] {
            for (int i = 0; i < kPerThread; ++i)
                ASSERT_TRUE(PostMessage(hwnd, kTestMessage, static_cast<WPARAM>(t), i));
        });
    for (auto& s : senders)
        s.join();
    ASSERT_TRUE(msgloop::RunUntil([&] { return target.received.size() == kThreads * kPerThread; }, 10000));

    std::map<WPARAM, LPARAM> lastBySender;
    for (auto& m : target.received) {
        auto it = lastBySender.find(m.wParam);
        if (it != lastBySender.end()) {
            EXPECT_EQ(it->second + 1, m.lParam) << "sender " << m.wParam;
        }
        lastBySender[m.wParam] = m.lParam;
    }
    EXPECT_EQ(lastBySender.size(), static_cast<size_t>(kThreads));
    DestroyWindowHandle(hwnd);
}

TEST_F(MessageLayerTest, PostToDestroyedWindowFailsAndNeverReachesALaterWindow)
{
    Recorder first;
    HWND old = CreateWindowHandle(&first);
    ASSERT_TRUE(PostMessage(old, kTestMessage, 1, 0));
    ASSERT_TRUE(DestroyWindowHandle(old));
    EXPECT_FALSE(IsWindow(old));
    EXPECT_FALSE(PostMessage(old, kTestMessage, 2, 0));
    EXPECT_FALSE(DestroyWindowHandle(old));

    Recorder later;
    HWND fresh = CreateWindowHandle(&later);
    EXPECT_NE(fresh, old);
    EXPECT_FALSE(PostMessage(old, kTestMessage, 3, 0));
    msgloop::DispatchPending();
    EXPECT_TRUE(first.received.empty()) << "pending post of a destroyed window was delivered";
    EXPECT_TRUE(later.received.empty());
    DestroyWindowHandle(fresh);
}

TEST_F(MessageLayerTest, SendFromWorkerReturnsTheHandlersAnswer)
{
    Recorder target;
    HWND hwnd = CreateWindowHandle(&target);
    std::atomic<LRESULT> answer{-1};
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        answer = SendMessage(hwnd, kTestMessage, 21, 0);
        finished = true;
    });
    ASSERT_TRUE(msgloop::RunUntil([&] { return finished.load(); }, 5000));
    worker.join();
    EXPECT_EQ(answer.load(), 42);
    // On the UI thread the send is a direct call.
    EXPECT_EQ(SendMessage(hwnd, kTestMessage, 5, 0), 10);
    DestroyWindowHandle(hwnd);
}

TEST_F(MessageLayerTest, BlockedSendIsReleasedByAbortAndNeverDeliveredLater)
{
    Recorder target;
    HWND hwnd = CreateWindowHandle(&target);
    CEvent abort(true, false);
    std::atomic<int> outcome{-1};
    std::thread worker([&] {
        LRESULT r = 0;
        outcome = SendMessageAbortable(hwnd, kTestMessage, 7, 0, &abort, &r);
    });
    // The UI thread does not pump (as when it waits for the worker to stop).
    SleepMs(50);
    abort.Set();
    worker.join();
    EXPECT_EQ(outcome.load(), FALSE);
    msgloop::DispatchPending();
    EXPECT_TRUE(target.received.empty());
    DestroyWindowHandle(hwnd);
}

TEST_F(MessageLayerTest, SendToWindowDestroyedWhileWaitingReturnsZero)
{
    Recorder target;
    HWND hwnd = CreateWindowHandle(&target);
    std::atomic<int> outcome{-1};
    std::thread worker([&] {
        LRESULT r = 0;
        outcome = SendMessageAbortable(hwnd, kTestMessage, 7, 0, nullptr, &r);
    });
    SleepMs(20);  // the send is queued by now; the UI thread does not pump
    DestroyWindowHandle(hwnd);
    worker.join();
    EXPECT_EQ(outcome.load(), FALSE);
    EXPECT_TRUE(target.received.empty());
}

TEST(RegisteredMessages, SameTextSameIdAndDistinctTextsDistinctIds)
{
    UINT a = RegisterWindowMessage("{8A4B1B0C-0000-4000-8000-000000000001}");
    UINT b = RegisterWindowMessage("{8a4b1b0c-0000-4000-8000-000000000001}");
    UINT c = RegisterWindowMessage("{8A4B1B0C-0000-4000-8000-000000000002}");
    EXPECT_GE(a, 0xC000u);
    EXPECT_LE(a, 0xFFFFu);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(RegisterWindowMessage(""), 0u);
}

TEST_F(MessageLayerTest, TimersTickRepeatedlyAndStopWhenKilled)
{
    Recorder target;
    HWND hwnd = CreateWindowHandle(&target);
    ASSERT_EQ(SetTimer(hwnd, 9, 10), 9u);
    auto ticks = [&] {
        size_t n = 0;
        for (auto& m : target.received)
            n += m.message == WM_TIMER && m.wParam == 9;
        return n;
    };
    ASSERT_TRUE(msgloop::RunUntil([&] { return ticks() >= 3; }, 5000));
    EXPECT_TRUE(KillTimer(hwnd, 9));
    size_t after = ticks();
    msgloop::RunUntil([] { return false; }, 60);
    EXPECT_EQ(ticks(), after);
    EXPECT_FALSE(KillTimer(hwnd, 9));
    DestroyWindowHandle(hwnd);
}

class CommandWindow : public CMsgWnd {
public:
    CommandWindow()
    {
        OnCommand(100, [this] { ++runs; });
        OnUpdateCommand(100, [this](CCmdUI& ui) { ui.Enable(allowed); });
        OnMessage(kTestMessage, [](WPARAM w, LPARAM) -> LRESULT { return static_cast<LRESULT>(w) + 1; });
    }
    int runs = 0;
    BOOL allowed = TRUE;
};

TEST_F(MessageLayerTest, MessageMapRoutesMessagesCommandsAndUpdateHandlers)
{
    CommandWindow wnd;
    ASSERT_TRUE(wnd.CreateHandle());
    EXPECT_EQ(SendMessage(wnd.GetSafeHwnd(), kTestMessage, 4, 0), 5);
    SendMessage(wnd.GetSafeHwnd(), WM_COMMAND, 100, 0);
    EXPECT_EQ(wnd.runs, 1);
    EXPECT_TRUE(wnd.QueryCommandState(100).m_enabled);
    wnd.allowed = FALSE;
    EXPECT_FALSE(wnd.QueryCommandState(100).m_enabled);
    EXPECT_FALSE(wnd.QueryCommandState(101).m_enabled) << "a command nobody handles is disabled";
    HWND h = wnd.GetSafeHwnd();
    EXPECT_TRUE(wnd.DestroyHandle());
    EXPECT_FALSE(IsWindow(h));
}

TEST_F(MessageLayerTest, IdleHandlersRunWhenTheQueueIsEmpty)
{
    int idles = 0;
    int cookie = msgloop::AddIdleHandler([&] { ++idles; });
    msgloop::RunUntil([&] { return idles > 0; }, 1000);
    msgloop::RemoveIdleHandler(cookie);
    EXPECT_GT(idles, 0);
}

TEST(GlobalAtoms, LongTextsTravelWholeAndReferencesAreCounted)
{
    wxString path = "/home/user/Videos/" + wxString('x', 600) + ".wmv";
    ATOM a = GlobalAddAtom(path);
    ASSERT_GE(a, 0xC000);
    EXPECT_EQ(GlobalGetAtomName(a), path);
    EXPECT_EQ(GlobalAddAtom(path), a);
    EXPECT_EQ(GlobalDeleteAtom(a), 0);
    EXPECT_EQ(GlobalGetAtomName(a), path) << "second reference keeps it";
    EXPECT_EQ(GlobalDeleteAtom(a), 0);
    EXPECT_EQ(GlobalGetAtomName(a), wxString());
    EXPECT_EQ(GlobalDeleteAtom(a), a);
    EXPECT_EQ(GlobalAddAtom(""), 0);
}

}  // namespace
