#include "platform/core/sync.h"

#include <chrono>
#include <condition_variable>
#include <thread>

namespace {

// One lock and condition for every event: waits on several events at once
// stay simple, and the program has few waiters at any time.
std::mutex& EventLock()
{
    static std::mutex m;
    return m;
}

std::condition_variable& EventChanged()
{
    static std::condition_variable cv;
    return cv;
}

}  // namespace

CEvent::CEvent(bool manualReset, bool initiallySet) : m_manualReset(manualReset), m_set(initiallySet) {}

void CEvent::Set()
{
    {
        std::lock_guard<std::mutex> lock(EventLock());
        m_set = true;
    }
    EventChanged().notify_all();
}

void CEvent::Reset()
{
    std::lock_guard<std::mutex> lock(EventLock());
    m_set = false;
}

bool CEvent::IsSet() const
{
    std::lock_guard<std::mutex> lock(EventLock());
    return m_set;
}

BOOL CEvent::Wait(DWORD timeoutMs)
{
    return WaitForAnyEvent({this}, timeoutMs) == WAIT_OBJECT_0 ? TRUE : FALSE;
}

// The first set event in list order (an auto-reset one is consumed), else
// WAIT_TIMEOUT. Called with the event lock held.
DWORD FirstSetEvent(std::initializer_list<CEvent*> events)
{
    DWORD index = 0;
    for (CEvent* e : events) {
        if (e && e->m_set) {
            if (!e->m_manualReset)
                e->m_set = false;
            return WAIT_OBJECT_0 + index;
        }
        ++index;
    }
    return WAIT_TIMEOUT;
}

DWORD WaitForAnyEvent(std::initializer_list<CEvent*> events, DWORD timeoutMs)
{
    std::unique_lock<std::mutex> lock(EventLock());
    DWORD result = FirstSetEvent(events);
    if (result != WAIT_TIMEOUT || timeoutMs == 0)
        return result;
    if (timeoutMs == INFINITE) {
        for (;;) {
            EventChanged().wait(lock);
            if ((result = FirstSetEvent(events)) != WAIT_TIMEOUT)
                return result;
        }
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        bool timedOut = EventChanged().wait_until(lock, deadline) == std::cv_status::timeout;
        if ((result = FirstSetEvent(events)) != WAIT_TIMEOUT || timedOut)
            return result;
    }
}

DWORD WaitForAnyEventUntil(std::initializer_list<CEvent*> events, const std::function<bool()>& expired)
{
    std::unique_lock<std::mutex> lock(EventLock());
    for (;;) {
        DWORD result = FirstSetEvent(events);
        if (result != WAIT_TIMEOUT || expired())
            return result;
        EventChanged().wait(lock);
    }
}

void WakeEventWaiters()
{
    {
        // Taken so that a waiter between its check and its wait is not missed.
        std::lock_guard<std::mutex> lock(EventLock());
    }
    EventChanged().notify_all();
}

ULONGLONG GetTickCount64Ms()
{
    using namespace std::chrono;
    return static_cast<ULONGLONG>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

DWORD GetTickCount32()
{
    return static_cast<DWORD>(GetTickCount64Ms());
}

void SleepMs(DWORD ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
