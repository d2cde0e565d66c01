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

DWORD WaitForAnyEvent(std::initializer_list<CEvent*> events, DWORD timeoutMs)
{
    std::unique_lock<std::mutex> lock(EventLock());
    auto ready = [&]() -> DWORD {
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
    };
    DWORD result = ready();
    if (result != WAIT_TIMEOUT || timeoutMs == 0)
        return result;
    if (timeoutMs == INFINITE) {
        for (;;) {
            EventChanged().wait(lock);
            if ((result = ready()) != WAIT_TIMEOUT)
                return result;
        }
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        bool timedOut = EventChanged().wait_until(lock, deadline) == std::cv_status::timeout;
        if ((result = ready()) != WAIT_TIMEOUT || timedOut)
            return result;
    }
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
