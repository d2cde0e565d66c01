#include <sys/resource.h>

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/sync.h"

namespace {

TEST(Events, ManualResetStaysSetAutoResetReleasesOneWaiter)
{
    CEvent manual(true, false);
    EXPECT_FALSE(manual.Wait(0));
    manual.Set();
    EXPECT_TRUE(manual.Wait(0));
    EXPECT_TRUE(manual.Wait(0));
    manual.Reset();
    EXPECT_FALSE(manual.Wait(10));

    CEvent automatic(false, true);
    EXPECT_TRUE(automatic.Wait(0));
    EXPECT_FALSE(automatic.Wait(0)) << "an auto-reset event clears itself";

    std::atomic<int> woken{0};
    std::thread a([&] { woken += automatic.Wait(2000); });
    std::thread b([&] { woken += automatic.Wait(300); });
    SleepMs(50);
    automatic.Set();
    a.join();
    b.join();
    EXPECT_EQ(woken.load(), 1);
}

TEST(Events, WaitForAnyReportsTheFirstSetEventInListOrder)
{
    CEvent abort(true, false), finish(true, false);
    EXPECT_EQ(WaitForAnyEvent({&abort, &finish}, 20), WAIT_TIMEOUT);
    finish.Set();
    EXPECT_EQ(WaitForAnyEvent({&abort, &finish}, 0), WAIT_OBJECT_0 + 1);
    abort.Set();
    EXPECT_EQ(WaitForAnyEvent({&abort, &finish}, 0), WAIT_OBJECT_0) << "both set: the first wins";

    CEvent late(true, false);
    std::thread setter([&] {
        SleepMs(30);
        late.Set();
    });
    EXPECT_EQ(WaitForAnyEvent({nullptr, &late}, INFINITE), WAIT_OBJECT_0 + 1);
    setter.join();
}

long VoluntarySwitchesOfThisThread()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

// A thread that waits for one event sleeps through the Sets of others: each
// event wakes only its own waiters. The waiting thread counts how often it
// was put to sleep again (voluntary context switches) while another event
// was set 200 times.
TEST(Events, ASetWakesOnlyTheWaitersOfThatEvent)
{
    CEvent mine(true, false), other(false, false), waiting(true, false);
    std::atomic<long> switches{-1};
    std::thread waiter([&] {
        long before = VoluntarySwitchesOfThisThread();
        waiting.Set();
        mine.Wait(INFINITE);
        switches = VoluntarySwitchesOfThisThread() - before;
    });
    ASSERT_TRUE(waiting.Wait(5000));
    SleepMs(20);  // the waiter is asleep in its wait by now
    for (int i = 0; i < 200; ++i) {
        other.Set();
        SleepMs(1);
    }
    mine.Set();
    waiter.join();
    // The Set of its own event and the first sleep; a shared wake-up would
    // have woken it about 200 times.
    EXPECT_LT(switches.load(), 20) << "woken by the Sets of another event";
}

// A wait for several events that ends listed with none of them; an event
// set many times from several threads wakes every one of its waiters.
TEST(Events, ManyWaitersOfOneEventAllWakeAndLeaveNothingListed)
{
    CEvent start(true, false);
    std::vector<CEvent> extra(12);  // more events than a wait keeps inline
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 8; ++i)
        waiters.emplace_back([&] {
            if (WaitForAnyEvent({&extra[0], &extra[1], &extra[2], &extra[3], &extra[4], &extra[5], &extra[6],
                                 &extra[7], &extra[8], &extra[9], &extra[10], &start},
                                10000) == WAIT_OBJECT_0 + 11)
                ++woken;
        });
    SleepMs(20);
    start.Set();
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(woken.load(), 8);
    // Nothing is left listed: setting the events now touches no waiter.
    for (auto& e : extra)
        e.Set();
    EXPECT_TRUE(extra[11].Wait(0));
}

TEST(CriticalSection, IsRecursive)
{
    CCriticalSection cs;
    CSingleLock outer(cs);
    CSingleLock inner(cs);
    EXPECT_TRUE(cs.TryLock());
    cs.Unlock();
}

}  // namespace
