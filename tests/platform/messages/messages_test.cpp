#include <atomic>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/atoms.h"
#include "platform/messages/message_layer_startup.h"
#include "platform/messages/message_loop.h"
#include "platform/messages/messages.h"
#include "platform/messages/msg_wnd.h"
#include "tests/support/startup_environment.h"

// For every test of this program (also the wx pump's and the thread errors').
VANTYRA_TEST_STARTUP(CMessageLayerStartup);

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

// Tells the test that a message has been queued while the UI thread does not
// pump, so it knows a worker's send waits in the queue without sleeping.
// Only the test's own worker queues anything while it is installed.
class QueuedSignal {
public:
    QueuedSignal() { msgloop::SetWakeHandler([this] { m_queued.Set(); }); }
    ~QueuedSignal() { msgloop::SetWakeHandler({}); }
    QueuedSignal(const QueuedSignal&) = delete;
    QueuedSignal& operator=(const QueuedSignal&) = delete;
    bool Wait() { return m_queued.Wait(10000); }

private:
    CEvent m_queued{true, false};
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
    QueuedSignal queued;
    std::thread worker([&] {
        LRESULT r = 0;
        outcome = SendMessageAbortable(hwnd, kTestMessage, 7, 0, &abort, &r);
    });
    // The UI thread does not pump (as when it waits for the worker to stop).
    EXPECT_TRUE(queued.Wait()) << "the send was never queued";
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
    QueuedSignal queued;
    std::thread worker([&] {
        LRESULT r = 0;
        outcome = SendMessageAbortable(hwnd, kTestMessage, 7, 0, nullptr, &r);
    });
    // The send waits in the queue; the UI thread does not pump.
    EXPECT_TRUE(queued.Wait()) << "the send was never queued";
    DestroyWindowHandle(hwnd);
    worker.join();
    EXPECT_EQ(outcome.load(), FALSE);
    EXPECT_TRUE(target.received.empty());
}

class Thrower : public CMessageTarget {
public:
    LRESULT WindowProc(UINT, WPARAM, LPARAM) override { throw std::runtime_error("window procedure failed"); }
};

// The exception reaches the loop, and the waiting sender is released without
// an answer instead of waiting forever.
TEST_F(MessageLayerTest, SendWhoseWindowProcedureThrowsIsReleasedUnanswered)
{
    Thrower target;
    HWND hwnd = CreateWindowHandle(&target);
    CEvent giveUp(true, false);  // set only after the test's deadline, so a failure cannot hang
    std::atomic<int> outcome{-1};
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        LRESULT r = 0;
        outcome = SendMessageAbortable(hwnd, kTestMessage, 7, 0, &giveUp, &r);
        finished = true;
    });
    EXPECT_THROW(msgloop::RunUntil([] { return false; }, 10000), std::runtime_error);
    bool released = msgloop::RunUntil([&] { return finished.load(); }, 10000);
    giveUp.Set();
    worker.join();
    EXPECT_TRUE(released) << "the sender still waited for an answer";
    EXPECT_EQ(outcome.load(), FALSE);
    DestroyWindowHandle(hwnd);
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
    auto ticksOf = [&](UINT_PTR id) {
        size_t n = 0;
        for (auto& m : target.received)
            n += m.message == WM_TIMER && m.wParam == id;
        return n;
    };
    auto ticks = [&] { return ticksOf(9); };
    ASSERT_TRUE(msgloop::RunUntil([&] { return ticks() >= 3; }, 5000));
    EXPECT_TRUE(KillTimer(hwnd, 9));
    size_t after = ticks();
    // A witness timer of the same period ticking three times shows that the
    // killed one had its chances meanwhile.
    ASSERT_EQ(SetTimer(hwnd, 10, 10), 10u);
    ASSERT_TRUE(msgloop::RunUntil([&] { return ticksOf(10) >= 3; }, 5000));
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

// A window that owns itself: created with new, it deletes itself once its
// handle is destroyed. Its log outlives it.
class SelfOwnedWindow : public CMsgWnd {
public:
    struct Log {
        std::vector<std::string> events;
        HWND handle = nullptr;
        bool handleLiveInPostNcDestroy = true;
    };
    explicit SelfOwnedWindow(Log& log) : m_log(log)
    {
        OnMessage(WM_DESTROY, [this](WPARAM, LPARAM) -> LRESULT {
            m_log.events.push_back("WM_DESTROY");
            return 0;
        });
        OnMessage(WM_CLOSE, [this](WPARAM, LPARAM) -> LRESULT {
            DestroyHandle();
            return 0;
        });
    }
    ~SelfOwnedWindow() override { m_log.events.push_back("deleted"); }

protected:
    void PostNcDestroy() override
    {
        m_log.events.push_back("PostNcDestroy");
        m_log.handleLiveInPostNcDestroy = GetSafeHwnd() != nullptr || IsWindow(m_log.handle);
        delete this;
    }

private:
    Log& m_log;
};

// Deleting itself in PostNcDestroy is clean whether the handle is destroyed
// from outside or by the window's own message handler (AddressSanitizer
// reports any touch of the freed object).
TEST_F(MessageLayerTest, WindowDeletesItselfInPostNcDestroy)
{
    const std::vector<std::string> expected{"WM_DESTROY", "PostNcDestroy", "deleted"};
    for (bool byOwnHandler : {false, true}) {
        SCOPED_TRACE(byOwnHandler ? "closed by its own WM_CLOSE handler" : "destroyed from outside");
        SelfOwnedWindow::Log log;
        auto* window = new SelfOwnedWindow(log);
        ASSERT_TRUE(window->CreateHandle());
        log.handle = window->GetSafeHwnd();
        if (byOwnHandler) {
            ASSERT_TRUE(PostMessage(log.handle, WM_CLOSE, 0, 0));
            EXPECT_EQ(msgloop::DispatchPending(), 1u);
        } else {
            EXPECT_TRUE(window->DestroyHandle());
        }
        EXPECT_EQ(log.events, expected);
        EXPECT_FALSE(log.handleLiveInPostNcDestroy) << "PostNcDestroy came before the handle was retired";
        EXPECT_FALSE(IsWindow(log.handle));
    }

    // Without a handle there is nothing to destroy, and no PostNcDestroy.
    SelfOwnedWindow::Log log;
    auto* never = new SelfOwnedWindow(log);
    EXPECT_FALSE(never->DestroyHandle());
    EXPECT_TRUE(log.events.empty());
    delete never;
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

// Atoms carry paths, and paths that differ only in case name different files:
// each must reach the receiver as it was added.
TEST(GlobalAtoms, TextsThatDifferOnlyInCaseAreDistinctAtoms)
{
    ATOM upper = GlobalAddAtom("/v/Clip.wmv");
    ATOM lower = GlobalAddAtom("/v/clip.wmv");
    ASSERT_NE(upper, 0);
    ASSERT_NE(lower, 0);
    EXPECT_NE(lower, upper);
    EXPECT_EQ(GlobalGetAtomName(upper), "/v/Clip.wmv");
    EXPECT_EQ(GlobalGetAtomName(lower), "/v/clip.wmv");
    EXPECT_EQ(GlobalFindAtom("/v/Clip.wmv"), upper);
    EXPECT_EQ(GlobalFindAtom("/v/clip.wmv"), lower);
    EXPECT_EQ(GlobalFindAtom("/V/CLIP.WMV"), 0);

    // Dropping one leaves the other whole.
    EXPECT_EQ(GlobalDeleteAtom(upper), 0);
    EXPECT_EQ(GlobalFindAtom("/v/Clip.wmv"), 0);
    EXPECT_EQ(GlobalGetAtomName(lower), "/v/clip.wmv");
    EXPECT_EQ(GlobalDeleteAtom(lower), 0);
}

}  // namespace
