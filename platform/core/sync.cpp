#include "platform/core/sync.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <thread>

// One thread's wait: what a Set (or WakeEventWaiters) signals. A wait for
// several events is listed with each of them; each event has its own lock,
// and a Set signals only the waits listed with it. Lock order: an event's
// lock, then a waiter's.
struct EventWaiter {
    std::mutex lock;
    std::condition_variable changed;
    bool signalled = false;  // guarded by lock

    void Signal()
    {
        {
            std::lock_guard<std::mutex> hold(lock);
            signalled = true;
        }
        changed.notify_one();
    }
};

struct CEvent::WaiterLink {
    EventWaiter* waiter = nullptr;
    WaiterLink* prev = nullptr;
    WaiterLink* next = nullptr;
};

namespace {

// The waits of WaitForAnyEventUntil, which WakeEventWaiters signals.
std::mutex g_conditionWaitersLock;
CEvent::WaiterLink* g_conditionWaiters = nullptr;

void Link(CEvent::WaiterLink*& head, CEvent::WaiterLink* link)
{
    link->prev = nullptr;
    link->next = head;
    if (head)
        head->prev = link;
    head = link;
}

void Unlink(CEvent::WaiterLink*& head, CEvent::WaiterLink* link)
{
    if (link->prev)
        link->prev->next = link->next;
    else
        head = link->next;
    if (link->next)
        link->next->prev = link->prev;
    link->prev = link->next = nullptr;
}

}  // namespace

// A wait in progress: listed with every event it waits for while it lives.
struct EventWait {
    static constexpr size_t kInlineLinks = 8;

    explicit EventWait(std::initializer_list<CEvent*> waitedFor) : events(waitedFor)
    {
        if (events.size() > kInlineLinks)
            moreLinks = std::make_unique<CEvent::WaiterLink[]>(events.size());
        links = moreLinks ? moreLinks.get() : inlineLinks;
        size_t i = 0;
        for (CEvent* e : events) {
            links[i].waiter = &waiter;
            if (e)
                e->Attach(&links[i]);
            ++i;
        }
    }
    ~EventWait()
    {
        size_t i = 0;
        for (CEvent* e : events) {
            if (e)
                e->Detach(&links[i]);
            ++i;
        }
    }
    EventWait(const EventWait&) = delete;
    EventWait& operator=(const EventWait&) = delete;

    // The first set event in list order (an auto-reset one is consumed), else WAIT_TIMEOUT.
    static DWORD FirstSet(std::initializer_list<CEvent*> events)
    {
        DWORD index = 0;
        for (CEvent* e : events) {
            if (e) {
                std::lock_guard<std::mutex> hold(e->m_lock);
                if (e->TryConsume())
                    return WAIT_OBJECT_0 + index;
            }
            ++index;
        }
        return WAIT_TIMEOUT;
    }

    // Sleeps until signalled; false when the deadline came first.
    bool Sleep(const std::chrono::steady_clock::time_point* deadline)
    {
        std::unique_lock<std::mutex> hold(waiter.lock);
        if (deadline) {
            if (!waiter.changed.wait_until(hold, *deadline, [this] { return waiter.signalled; }))
                return false;
        } else {
            waiter.changed.wait(hold, [this] { return waiter.signalled; });
        }
        waiter.signalled = false;
        return true;
    }

    std::initializer_list<CEvent*> events;
    EventWaiter waiter;
    CEvent::WaiterLink inlineLinks[kInlineLinks];
    std::unique_ptr<CEvent::WaiterLink[]> moreLinks;
    CEvent::WaiterLink* links = nullptr;
};

CEvent::CEvent(bool manualReset, bool initiallySet) : m_manualReset(manualReset), m_set(initiallySet) {}

CEvent::~CEvent() = default;

void CEvent::Set()
{
    // The waits are signalled under the event's lock, so none of them can
    // end (and leave its stack) in between.
    std::lock_guard<std::mutex> hold(m_lock);
    m_set = true;
    for (WaiterLink* link = m_waiters; link; link = link->next)
        link->waiter->Signal();
}

void CEvent::Reset()
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_set = false;
}

bool CEvent::IsSet() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_set;
}

BOOL CEvent::Wait(DWORD timeoutMs)
{
    return WaitForAnyEvent({this}, timeoutMs) == WAIT_OBJECT_0 ? TRUE : FALSE;
}

bool CEvent::TryConsume()
{
    if (!m_set)
        return false;
    if (!m_manualReset)
        m_set = false;
    return true;
}

void CEvent::Attach(WaiterLink* link)
{
    std::lock_guard<std::mutex> hold(m_lock);
    Link(m_waiters, link);
}

void CEvent::Detach(WaiterLink* link)
{
    std::lock_guard<std::mutex> hold(m_lock);
    Unlink(m_waiters, link);
}

DWORD WaitForAnyEvent(std::initializer_list<CEvent*> events, DWORD timeoutMs)
{
    DWORD result = EventWait::FirstSet(events);
    if (result != WAIT_TIMEOUT || timeoutMs == 0)
        return result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Listed before the events are looked at again: a Set from now on
    // signals this wait, so none is missed between the look and the sleep.
    EventWait wait(events);
    for (;;) {
        if ((result = EventWait::FirstSet(events)) != WAIT_TIMEOUT)
            return result;
        if (!wait.Sleep(timeoutMs == INFINITE ? nullptr : &deadline))
            return EventWait::FirstSet(events);
    }
}

DWORD WaitForAnyEventUntil(std::initializer_list<CEvent*> events, const std::function<bool()>& expired)
{
    EventWait wait(events);
    CEvent::WaiterLink conditionLink;
    conditionLink.waiter = &wait.waiter;
    {
        std::lock_guard<std::mutex> hold(g_conditionWaitersLock);
        Link(g_conditionWaiters, &conditionLink);
    }
    DWORD result;
    for (;;) {
        if ((result = EventWait::FirstSet(events)) != WAIT_TIMEOUT || expired())
            break;
        wait.Sleep(nullptr);
    }
    std::lock_guard<std::mutex> hold(g_conditionWaitersLock);
    Unlink(g_conditionWaiters, &conditionLink);
    return result;
}

void WakeEventWaiters()
{
    std::lock_guard<std::mutex> hold(g_conditionWaitersLock);
    for (CEvent::WaiterLink* link = g_conditionWaiters; link; link = link->next)
        link->waiter->Signal();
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
