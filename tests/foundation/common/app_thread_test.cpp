#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/app_thread.h"
#include "platform/core/sync.h"
#include "platform/messages/message_layer_startup.h"
#include "platform/messages/message_loop.h"
#include "platform/messages/messages.h"
#include "tests/support/manual_clock.h"
#include "tests/support/startup_environment.h"
#include "tests/support/thread_error_owner.h"
#include "tests/support/wait_for.h"

VANTYRA_TEST_STARTUP(CMessageLayerStartup);

namespace {

using testclock::CManualClock;
using testwait::WaitFor;

// Set as the thread that last ticked ends: a thread-local object's destructor
// runs when its thread exits, so a test sees the end without waiting a while.
struct ExitWitness {
    CEvent* ended = nullptr;
    ~ExitWitness()
    {
        if (ended)
            ended->Set();
    }
};
thread_local ExitWitness t_exitWitness;

// Names the calling thread; unlike std::thread::id it is never reused.
int ThreadToken()
{
    static std::atomic<int> next{0};
    thread_local int token = ++next;
    return token;
}

struct Tick {
    int thread;
    BOOL last;
};

// Everything a tick records lives outside the thread object, so a test can
// read it after the object is gone and a tick never touches freed members.
struct TickLog {
    std::mutex lock;
    std::vector<Tick> ticks;
    std::atomic<int> inTick{0};
    std::atomic<int> maxInTick{0};
    CEvent threadEnded{true, false};  // the last thread that ticked has ended

    size_t Count()
    {
        std::lock_guard<std::mutex> hold(lock);
        return ticks.size();
    }
    std::vector<Tick> Snapshot()
    {
        std::lock_guard<std::mutex> hold(lock);
        return ticks;
    }
    size_t LastTicks()
    {
        size_t n = 0;
        for (const Tick& t : Snapshot())
            n += t.last ? 1 : 0;
        return n;
    }
};

// A worker whose tick records itself and then runs a behaviour chosen by the
// test (by default: go on). Its time runs on the given clock.
class RecordingThread : public CAppThread {
public:
    explicit RecordingThread(TickLog& log, IWaitClock& clock = SystemWaitClock(), DWORD periodMs = 1,
                             DWORD stopTimeoutMs = INFINITE)
        : m_log(log)
    {
        SetWaitClock(clock);
        SetPeriod(periodMs);
        SetStopTimeout(stopTimeoutMs);
    }
    // The tick uses this object's members, so the thread ends here.
    ~RecordingThread() override
    {
        SetStopTimeout(INFINITE);
        Stop(StopMode::Abort);
    }

    std::function<BOOL(BOOL last)> behaviour = [](BOOL) { return TRUE; };
    using CAppThread::SetStopTimeout;

protected:
    BOOL OnTick(BOOL last) override
    {
        t_exitWitness.ended = &m_log.threadEnded;
        int now = ++m_log.inTick;
        int seen = m_log.maxInTick;
        while (now > seen && !m_log.maxInTick.compare_exchange_weak(seen, now)) {
        }
        {
            std::lock_guard<std::mutex> hold(m_log.lock);
            m_log.ticks.push_back({ThreadToken(), last});
        }
        BOOL result = behaviour(last);
        --m_log.inTick;
        return result;
    }

private:
    TickLog& m_log;
};

// Holds a tick inside OnTick until the test opens the gate.
struct Gate {
    CEvent entered{true, false};
    CEvent open{true, false};
    std::atomic<bool> returned{false};

    std::function<BOOL(BOOL)> BlockFirstTick()
    {
        return [this](BOOL) {
            if (!entered.IsSet()) {
                entered.Set();
                open.Wait(INFINITE);
                returned = true;
            }
            return TRUE;
        };
    }
};

// Moves the clock on one period at a time, each time once the worker has done
// what the last move made due (or the condition holds), until the condition
// holds.
template <class Condition>
bool AdvanceUntil(CManualClock& clock, Condition condition, DWORD periodMs = 1)
{
    for (int step = 0; step < 1000; ++step) {
        if (!WaitFor([&] { return condition() || clock.IsSettled(1); }, 10000, 1))
            return false;
        if (condition())
            return true;
        clock.Advance(periodMs);
    }
    return condition();
}

// Lets `periods` periods pass, each one waited out by the worker.
void LetPeriodsPass(CManualClock& clock, int periods, DWORD periodMs = 1)
{
    for (int i = 0; i < periods; ++i) {
        ASSERT_TRUE(clock.WaitUntilSettled(1));
        clock.Advance(periodMs);
    }
    ASSERT_TRUE(clock.WaitUntilSettled(1));
}

struct StopCase {
    const char* name;
    StopMode mode;
    bool suspendFirst;
    size_t lastTicks;
};

class StopKinds : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopKinds, FinishMakesOneLastTickAbortMakesNoneAndNothingTicksAfterStop)
{
    const StopCase& c = GetParam();
    TickLog log;
    CManualClock clock;
    RecordingThread worker(log, clock);
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(AdvanceUntil(clock, [&] { return worker.IsRunning() && log.Count() >= 3; }));

    if (c.suspendFirst) {
        ASSERT_TRUE(worker.Suspend());
        EXPECT_TRUE(worker.IsSuspended());
        EXPECT_TRUE(worker.Suspend());  // already suspended
        // A tick in progress may complete; after that, none for many periods.
        size_t atSuspend = log.Count();
        LetPeriodsPass(clock, 10);
        EXPECT_EQ(clock.Waits(), std::vector<ULONGLONG>{CManualClock::kNever}) << "the loop waits for a resume";
        EXPECT_LE(log.Count(), atSuspend + 1);
    }

    EXPECT_TRUE(worker.Stop(c.mode));
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_FALSE(worker.IsSuspended());

    std::vector<Tick> ticks = log.Snapshot();
    EXPECT_EQ(log.LastTicks(), c.lastTicks);
    if (c.lastTicks == 1) {
        EXPECT_TRUE(ticks.back().last) << "the last tick must be the final one";
    }

    EXPECT_TRUE(log.threadEnded.IsSet());
    clock.Advance(10);
    EXPECT_TRUE(clock.Waits().empty()) << "something still waits on the stopped thread's clock";
    EXPECT_EQ(log.Count(), ticks.size()) << "a stopped thread ticked again";
    EXPECT_EQ(log.maxInTick.load(), 1);
}

INSTANTIATE_TEST_SUITE_P(AppThread, StopKinds,
                         ::testing::Values(StopCase{"Finish", StopMode::Finish, false, 1},
                                           StopCase{"Abort", StopMode::Abort, false, 0},
                                           StopCase{"SuspendedFinish", StopMode::Finish, true, 1},
                                           StopCase{"SuspendedAbort", StopMode::Abort, true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AppThread, ResumeLetsASuspendedThreadTickAgain)
{
    TickLog log;
    CManualClock clock;
    RecordingThread worker(log, clock);
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(AdvanceUntil(clock, [&] { return log.Count() >= 1; }));
    ASSERT_TRUE(worker.Suspend());
    size_t atSuspend = log.Count();
    LetPeriodsPass(clock, 10);
    size_t whileSuspended = log.Count();
    EXPECT_LE(whileSuspended, atSuspend + 1);

    EXPECT_TRUE(worker.Resume());
    EXPECT_FALSE(worker.IsSuspended());
    EXPECT_TRUE(AdvanceUntil(clock, [&] { return log.Count() >= whileSuspended + 3; }));
    EXPECT_TRUE(worker.Resume());  // not suspended: still TRUE
    EXPECT_TRUE(worker.IsRunning());
}

TEST(AppThread, StartOnARunningObjectAbortsTheOldThreadFirst)
{
    TickLog log;
    RecordingThread worker(log);
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(WaitFor([&] { return log.Count() >= 2; }));
    int first = log.Snapshot().front().thread;

    ASSERT_TRUE(worker.Start());
    // The new thread may tick as soon as Start returns, so the check is on
    // order: every tick of the old thread comes before any of the new one.
    ASSERT_TRUE(WaitFor([&] {
        std::vector<Tick> ticks = log.Snapshot();
        size_t fresh = 0;
        for (const Tick& t : ticks)
            fresh += t.thread != first ? 1 : 0;
        return fresh >= 2;
    }));
    std::vector<Tick> ticks = log.Snapshot();
    bool newThreadSeen = false;
    for (const Tick& t : ticks) {
        if (t.thread == first) {
            EXPECT_FALSE(newThreadSeen) << "the old thread ticked after the restart";
            EXPECT_FALSE(t.last) << "an aborted thread made a last tick";
        } else {
            newThreadSeen = true;
        }
    }
    EXPECT_TRUE(worker.IsRunning());
    EXPECT_EQ(log.maxInTick.load(), 1);
}

TEST(AppThread, ATickThatEndsTheLoopLeavesItRunningUntilStop)
{
    struct EndCase {
        const char* name;
        std::function<BOOL(BOOL)> behaviour;
    };
    const EndCase cases[] = {
        {"returns FALSE", [](BOOL) { return FALSE; }},
        {"throws", [](BOOL) -> BOOL { throw std::runtime_error("tick failed"); }},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        TickLog log;
        RecordingThread worker(log);
        worker.behaviour = c.behaviour;
        ASSERT_TRUE(worker.Start());
        ASSERT_TRUE(log.threadEnded.Wait(10000)) << "the loop went on after its tick ended it";
        EXPECT_EQ(log.Count(), 1u) << "the loop went on after its tick ended it";
        EXPECT_TRUE(worker.IsRunning());

        // The thread has ended, so a finish no longer produces a last tick.
        EXPECT_TRUE(worker.Stop(StopMode::Finish));
        EXPECT_FALSE(worker.IsRunning());
        EXPECT_EQ(log.Count(), 1u);
    }
}

TEST(AppThread, NeverStartedObjectStopsAndRefusesSuspension)
{
    TickLog log;
    {
        RecordingThread worker(log);
        EXPECT_FALSE(worker.IsRunning());
        EXPECT_TRUE(worker.Stop(StopMode::Finish));
        EXPECT_TRUE(worker.Stop(StopMode::Abort));
        EXPECT_FALSE(worker.IsRunning());
        EXPECT_FALSE(worker.Suspend());
        EXPECT_FALSE(worker.IsSuspended());
        EXPECT_TRUE(worker.Resume());
    }
    EXPECT_EQ(log.Count(), 0u);
}

TEST(AppThread, StopThatTimesOutAbortsAndNeverOverlapsTheNextThread)
{
    TickLog log;
    Gate gate;
    RecordingThread worker(log, SystemWaitClock(), 1, 20);
    worker.behaviour = gate.BlockFirstTick();
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(gate.entered.Wait(5000));

    EXPECT_TRUE(worker.Stop(StopMode::Finish));  // gives up after 20 ms
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_FALSE(gate.returned);

    gate.open.Set();
    ASSERT_TRUE(WaitFor([&] { return gate.returned.load(); }));
    ASSERT_TRUE(log.threadEnded.Wait(10000)) << "a thread that Stop gave up on went on";
    EXPECT_EQ(log.Count(), 1u) << "a thread that Stop gave up on ticked again";
    EXPECT_FALSE(worker.IsRunning()) << "a forgotten thread marked itself running";

    // A new start works and the old thread never ticks beside the new one.
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(WaitFor([&] { return log.Count() >= 3; }));
    EXPECT_EQ(log.maxInTick.load(), 1);
    worker.SetStopTimeout(INFINITE);
    EXPECT_TRUE(worker.Stop(StopMode::Finish));
    EXPECT_EQ(log.LastTicks(), 1u);
}

TEST(AppThread, StartWaitsForATickLeftRunningByATimedOutStop)
{
    TickLog log;
    Gate gate;
    CManualClock clock;
    RecordingThread worker(log, clock, 1, 10);
    worker.behaviour = gate.BlockFirstTick();
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(AdvanceUntil(clock, [&] { return gate.entered.IsSet(); }));

    // The owner's waits are the only ones on the clock while the tick is held:
    // first Stop's 10 ms, then Start's wait without time-out for the old tick.
    std::thread timekeeper([&] {
        const std::vector<ULONGLONG> stopWait{10}, startWait{CManualClock::kNever};
        ASSERT_TRUE(WaitFor([&] { return clock.Waits() == stopWait; }, 10000, 1));
        clock.Advance(10);
        ASSERT_TRUE(WaitFor([&] { return clock.Waits() == startWait; }, 10000, 1));
        gate.open.Set();
    });
    EXPECT_TRUE(worker.Stop(StopMode::Abort));
    ASSERT_TRUE(worker.Start());
    EXPECT_TRUE(gate.returned) << "Start began a new thread while the old tick ran";
    timekeeper.join();
    ASSERT_TRUE(AdvanceUntil(clock, [&] { return log.Count() >= 3; }));
    EXPECT_EQ(log.maxInTick.load(), 1);
}

// The base's destructor on its own: the subclass keeps no state of its own,
// so its tick may still be running when the base destructor begins.
class ExternalStateThread : public CAppThread {
public:
    ExternalStateThread(Gate& gate, std::atomic<int>& ticks, CEvent& ended, IWaitClock& clock)
        : m_gate(gate), m_ticks(ticks), m_ended(ended)
    {
        SetWaitClock(clock);
        SetPeriod(1);
        SetStopTimeout(10);
    }

protected:
    BOOL OnTick(BOOL) override
    {
        Gate& gate = m_gate;
        std::atomic<int>& ticks = m_ticks;
        t_exitWitness.ended = &m_ended;
        ++ticks;
        if (!gate.entered.IsSet()) {
            gate.entered.Set();
            gate.open.Wait(INFINITE);
            // Touch only what outlives the object.
            gate.returned = true;
        }
        return TRUE;
    }

private:
    Gate& m_gate;
    std::atomic<int>& m_ticks;
    CEvent& m_ended;
};

TEST(AppThread, DestructorJoinsATickThatOutlastsTheStopTimeout)
{
    Gate gate;
    std::atomic<int> ticks{0};
    CEvent ended(true, false);
    CManualClock clock;
    auto* worker = new ExternalStateThread(gate, ticks, ended, clock);
    ASSERT_TRUE(worker->Start());
    ASSERT_TRUE(AdvanceUntil(clock, [&] { return gate.entered.IsSet(); }));

    // The destructor's 10 ms run out on the clock; once it no longer waits on
    // the clock it must be joining the thread, and only then does the tick end.
    std::thread timekeeper([&] {
        const std::vector<ULONGLONG> destructorWait{10};
        ASSERT_TRUE(WaitFor([&] { return clock.Waits() == destructorWait; }, 10000, 1));
        clock.Advance(10);
        ASSERT_TRUE(WaitFor([&] { return clock.Waits().empty(); }, 10000, 1));
        gate.open.Set();
    });
    delete worker;  // waits 10 ms, then must still wait for the tick
    EXPECT_TRUE(gate.returned) << "the object was deleted while its tick ran";
    timekeeper.join();
    int atDelete = ticks;
    EXPECT_TRUE(ended.IsSet()) << "the thread outlived its object";
    EXPECT_EQ(ticks.load(), atDelete);
}

// A window on the owner's (UI) thread that counts what reaches it.
class OwnerWindow : public CMessageTarget {
public:
    LRESULT WindowProc(UINT, WPARAM, LPARAM) override
    {
        ++received;
        return 1;
    }
    int received = 0;
};

// What the sending tick did, kept outside the thread object.
struct SendLog {
    CEvent tickReturned{true, false};
    std::atomic<int> sends{0};
    std::atomic<BOOL> outcome{-1};
};

// A worker whose tick sends to its owner's window and waits through the
// abort event, as the header asks of ticks that may block on their owner.
class SendingThread : public CAppThread {
public:
    SendingThread(HWND owner, SendLog& log) : m_owner(owner), m_log(log)
    {
        SetPeriod(1);
        // Finite, so a broken abort shows as a failure instead of a hang.
        SetStopTimeout(10000);
    }
    ~SendingThread() override
    {
        SetStopTimeout(INFINITE);
        Stop(StopMode::Abort);
    }

protected:
    BOOL OnTick(BOOL) override
    {
        ++m_log.sends;
        LRESULT result = 0;
        m_log.outcome = SendMessageAbortable(m_owner, WM_APP + 3, 0, 0, GetAbortEvent(), &result);
        m_log.tickReturned.Set();
        return TRUE;
    }

private:
    HWND m_owner;
    SendLog& m_log;
};

// The owner blocks in Stop(StopMode::Abort) without pumping while the tick waits for it
// to answer: only the abort can release the tick, and the withdrawn message
// must never be delivered afterwards.
TEST(AppThread, AbortReleasesATickBlockedSendingToTheOwnerWaitingInStop)
{
    msgloop::BindCurrentThreadAsUiThread();
    OwnerWindow window;
    HWND hwnd = CreateWindowHandle(&window);
    // The wake handler runs when the tick's send is queued.
    CEvent queued(true, false);
    msgloop::SetWakeHandler([&queued] { queued.Set(); });
    SendLog log;
    SendingThread worker(hwnd, log);
    // Destroyed before the worker: retiring the handle releases a send the
    // abort failed to release, so a failing test still ends.
    struct Cleanup {
        HWND hwnd;
        ~Cleanup()
        {
            msgloop::SetWakeHandler({});
            DestroyWindowHandle(hwnd);
        }
    } cleanup{hwnd};

    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(queued.Wait(10000)) << "the tick's send never reached the queue";

    EXPECT_TRUE(worker.Stop(StopMode::Abort));
    EXPECT_TRUE(log.tickReturned.IsSet()) << "Stop gave up on a tick the abort did not release";
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_EQ(log.outcome.load(), FALSE);
    EXPECT_EQ(log.sends.load(), 1);

    msgloop::DispatchPending();
    EXPECT_EQ(window.received, 0) << "the aborted send was delivered later";
}

// A tick that throws ends the loop; its owner hears of it once, with a code
// and a text, and the object starts again afresh.
TEST(AppThread, AnExceptionFromATickReachesTheErrorOwner)
{
    testthread::CErrorOwner owner;
    TickLog log;
    RecordingThread worker(log);
    worker.SetErrorOwner(owner.hwnd);
    worker.behaviour = [](BOOL) -> BOOL { throw std::runtime_error("tick failed"); };
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(owner.WaitForError());
    EXPECT_EQ(owner.errors[0].code, E_THREAD_EXCEPTION);
    EXPECT_EQ(owner.errors[0].text, wxS("worker thread: tick failed"));
    EXPECT_EQ(worker.GetThreadError().GetCode(), E_THREAD_EXCEPTION);
    EXPECT_TRUE(log.threadEnded.Wait(10000));
    EXPECT_EQ(log.Count(), 1u);

    ASSERT_TRUE(worker.Stop(StopMode::Abort));
    worker.behaviour = [](BOOL) { return TRUE; };
    ASSERT_TRUE(worker.Start());
    EXPECT_FALSE(worker.GetThreadError().HasError()) << "a new run starts without the old error";
    ASSERT_TRUE(WaitFor([&] { return log.Count() >= 3; }));
    EXPECT_TRUE(worker.Stop(StopMode::Finish));
    msgloop::DispatchPending();
    EXPECT_EQ(owner.errors.size(), 1u) << "the owner was told more than once";
}

// Only the owner starts, stops, suspends and resumes the thread: debug
// builds stop the program when another thread tries.
TEST(AppThread, OnlyTheOwnerDrivesTheThread)
{
#ifdef NDEBUG
    GTEST_SKIP() << "thread checks are compiled into debug builds only";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TickLog log;
    RecordingThread worker(log);
    EXPECT_DEATH(std::thread([&] { worker.Start(); }).join(), "CAppThread::Start is for the owner's thread only");
    EXPECT_DEATH(std::thread([&] { worker.Stop(StopMode::Abort); }).join(),
                 "CAppThread::Stop is for the owner's thread only");
    EXPECT_TRUE(worker.Start());
    EXPECT_TRUE(worker.Stop(StopMode::Abort));
#endif
}

}  // namespace
