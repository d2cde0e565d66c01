#pragma once
// Events, critical sections and waits with time-outs, the synchronisation
// vocabulary of the program's threads. All of it is thread-safe.

#include <atomic>
#include <functional>
#include <initializer_list>
#include <mutex>

#include "platform/core/types.h"

constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;

// A manual-reset or auto-reset event. An auto-reset event releases one waiter
// and clears itself; a manual-reset event stays set until Reset.
//
// Each event has its own lock and its own list of waiters: a Set wakes only
// the threads that wait for that event (a wait for several events is listed
// with each of them while it waits).
class CEvent {
public:
    explicit CEvent(bool manualReset = true, bool initiallySet = false);
    ~CEvent();
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    void Set();
    void Reset();
    bool IsSet() const;
    // TRUE when the event was (or became) set within the time-out.
    BOOL Wait(DWORD timeoutMs = INFINITE);

    // One wait in progress, listed with the event (sync.cpp).
    struct WaiterLink;

private:
    friend struct EventWait;
    // Under m_lock: TRUE when set; an auto-reset event is consumed.
    bool TryConsume();
    void Attach(WaiterLink* link);
    void Detach(WaiterLink* link);

    mutable std::mutex m_lock;
    const bool m_manualReset;
    bool m_set;                        // guarded by m_lock
    WaiterLink* m_waiters = nullptr;   // guarded by m_lock: the waits listed now
};

// Waits until one of the events is set: returns WAIT_OBJECT_0 + the index of
// the first set event in list order (an auto-reset event is consumed), or
// WAIT_TIMEOUT. Null entries are skipped.
DWORD WaitForAnyEvent(std::initializer_list<CEvent*> events, DWORD timeoutMs);

// The same wait, ending instead when `expired` holds (WAIT_TIMEOUT).
// `expired` is asked first at once and again after each WakeEventWaiters
// (and whenever one of the events changes), with no lock of the events
// held; it must be quick. For clocks other than the system's (wait_clock.h).
DWORD WaitForAnyEventUntil(std::initializer_list<CEvent*> events, const std::function<bool()>& expired);
// Makes every waiter of WaitForAnyEventUntil ask its condition again.
void WakeEventWaiters();

// A recursive lock, as the program's critical sections are.
class CCriticalSection {
public:
    void Lock() { m_mutex.lock(); }
    void Unlock() { m_mutex.unlock(); }
    BOOL TryLock() { return m_mutex.try_lock() ? TRUE : FALSE; }
    // Satisfies BasicLockable so std::lock_guard and std::unique_lock work.
    void lock() { m_mutex.lock(); }
    void unlock() { m_mutex.unlock(); }

private:
    std::recursive_mutex m_mutex;
};

// Scoped hold of a critical section.
class CSingleLock {
public:
    explicit CSingleLock(CCriticalSection& cs) : m_cs(cs) { m_cs.Lock(); }
    ~CSingleLock() { m_cs.Unlock(); }
    CSingleLock(const CSingleLock&) = delete;
    CSingleLock& operator=(const CSingleLock&) = delete;

private:
    CCriticalSection& m_cs;
};

// Milliseconds of a monotonic clock (the multimedia-timer counterpart).
DWORD GetTickCount32();
ULONGLONG GetTickCount64Ms();
void SleepMs(DWORD ms);
