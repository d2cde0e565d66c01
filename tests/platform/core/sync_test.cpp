#include <atomic>
#include <thread>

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

TEST(CriticalSection, IsRecursive)
{
    CCriticalSection cs;
    CSingleLock outer(cs);
    CSingleLock inner(cs);
    EXPECT_TRUE(cs.TryLock());
    cs.Unlock();
}

}  // namespace
