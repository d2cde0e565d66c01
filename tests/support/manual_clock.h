#pragma once
// A wait clock (platform/core/wait_clock.h) that stands still until the test
// advances it. A worker given this clock ticks only when the test moves time
// on, and the test can see every wait in progress: once all waiters wait for
// a time still ahead, everything the last advance made due has been done.

#include <atomic>
#include <limits>
#include <mutex>
#include <set>
#include <vector>

#include "platform/core/sync.h"
#include "platform/core/wait_clock.h"
#include "tests/support/wait_for.h"

namespace testclock {

class CManualClock final : public IWaitClock {
public:
    static constexpr ULONGLONG kNever = std::numeric_limits<ULONGLONG>::max();

    DWORD WaitForAnyEvent(std::initializer_list<CEvent*> events, DWORD timeoutMs) override
    {
        if (timeoutMs == 0)
            return ::WaitForAnyEvent(events, 0);
        Waiter waiter;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            waiter.deadline = timeoutMs == INFINITE ? kNever : m_now.load() + timeoutMs;
            waiter.events.assign(events.begin(), events.end());
            m_waiters.insert(&waiter);
        }
        const DWORD result =
            WaitForAnyEventUntil(events, [this, &waiter] { return m_now.load() >= waiter.deadline; });
        std::lock_guard<std::mutex> hold(m_lock);
        m_waiters.erase(&waiter);
        return result;
    }

    // Moves the time on; waits that have run out by then end.
    void Advance(DWORD ms)
    {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_now += ms;
        }
        WakeEventWaiters();
    }

    // How far ahead each wait in progress ends (kNever for a wait without
    // time-out); a wait that is over (run out, or one of its events set) but
    // has not yet returned reads 0.
    std::vector<ULONGLONG> Waits() const
    {
        std::lock_guard<std::mutex> hold(m_lock);
        std::vector<ULONGLONG> left;
        const ULONGLONG now = m_now.load();
        for (const Waiter* w : m_waiters) {
            bool signalled = false;
            for (const CEvent* e : w->events)
                signalled = signalled || (e && e->IsSet());
            if (signalled || w->deadline <= now)
                left.push_back(0);
            else
                left.push_back(w->deadline == kNever ? kNever : w->deadline - now);
        }
        return left;
    }

    // TRUE when exactly `count` waits are in progress and none is over: the
    // waiters have done what the time so far made due.
    bool IsSettled(size_t count) const
    {
        const std::vector<ULONGLONG> left = Waits();
        if (left.size() != count)
            return false;
        for (ULONGLONG l : left)
            if (l == 0)
                return false;
        return true;
    }

    bool WaitUntilSettled(size_t count, unsigned timeoutMs = 10000) const
    {
        return testwait::WaitFor([&] { return IsSettled(count); }, timeoutMs, 1);
    }

private:
    struct Waiter {
        ULONGLONG deadline = 0;
        std::vector<CEvent*> events;
    };

    mutable std::mutex m_lock;
    std::atomic<ULONGLONG> m_now{0};
    std::set<Waiter*> m_waiters;
};

}  // namespace testclock
