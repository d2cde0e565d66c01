#include "platform/messages/messages.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include <unistd.h>

#include "platform/core/thread_check.h"
#include "platform/messages/message_layer_lifetime.h"
#include "platform/messages/message_loop.h"

namespace {

// A cross-thread send waiting for its answer.
// Its answer has a lock of its own, so a released sender reads it without
// touching the layer (which may be stopping).
struct SendSlot {
    CEvent done{true, false};
    std::mutex lock;
    LRESULT result = 0;     // guarded by lock
    bool answered = false;  // guarded by lock; written before `done` is set
};

struct QueuedMessage {
    UINT_PTR hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::shared_ptr<SendSlot> send;  // null for posts
};

struct Timer {
    UINT_PTR hwnd;
    UINT_PTR id;
    std::chrono::milliseconds period;
    std::chrono::steady_clock::time_point due;
    bool queued = false;  // a WM_TIMER for it waits in the queue
};

// All state of the layer behind one lock. Lock order: this lock only; window
// procedures are always called with it released. The layer exists only
// between StartMessageLayer and StopMessageLayer (CMessageLayerStartup).
struct Layer {
    std::mutex lock;
    std::condition_variable queueChanged;
    std::unordered_map<UINT_PTR, CMessageTarget*> windows;
    UINT_PTR nextHandle = 1;
    std::deque<QueuedMessage> queue;
    bool wakeRequested = false;
    std::function<void()> wake;
    std::thread::id uiThread;
    std::vector<std::pair<int, std::function<void()>>> idleHandlers;
    int nextIdleCookie = 1;

    // Timers run on a thread of their own that only posts WM_TIMER.
    std::vector<Timer> timers;
    std::condition_variable timersChanged;
    std::thread timerThread;
    bool stopping = false;

    // The process that started the layer and owns its timer thread.
    pid_t process = 0;
};

// The running layer, null before the start and after the stop. Set and
// cleared only by the startup object, while no other thread uses the layer.
std::atomic<Layer*> g_layer{nullptr};

// The layer as a forked child inherited it: kept, never destroyed (see Stop).
Layer* g_inheritedLayer = nullptr;

Layer* Current() { return g_layer.load(std::memory_order_acquire); }

// Registered message ids outlive the layer: a name keeps its id for the
// whole process, whether or not the layer runs.
struct MessageRegistry {
    std::mutex lock;
    std::map<wxString, UINT> ids;  // keyed by lower-case name
    UINT next = kFirstRegisteredMessage;
};

MessageRegistry& Registry()
{
    static MessageRegistry registry;
    return registry;
}

UINT_PTR Key(HWND hwnd) { return reinterpret_cast<UINT_PTR>(hwnd); }
HWND Handle(UINT_PTR key) { return reinterpret_cast<HWND>(key); }

// Answers a cross-thread send when its delivery ends, also when the window
// procedure throws: the sender then gets "not answered" instead of waiting
// for an answer that can never come.
class SendAnswer {
public:
    explicit SendAnswer(std::shared_ptr<SendSlot> slot) : m_slot(std::move(slot)) {}
    SendAnswer(const SendAnswer&) = delete;
    SendAnswer& operator=(const SendAnswer&) = delete;
    ~SendAnswer()
    {
        if (!m_slot)
            return;
        {
            std::lock_guard<std::mutex> guard(m_slot->lock);
            m_slot->result = m_result;
            m_slot->answered = m_answered;
        }
        m_slot->done.Set();
    }
    void Answer(LRESULT result)
    {
        m_result = result;
        m_answered = true;
    }

private:
    std::shared_ptr<SendSlot> m_slot;
    LRESULT m_result = 0;
    bool m_answered = false;
};

// Queues a message (lock held) and returns the wake handler to call after
// releasing the lock, if the loop must be woken.
std::function<void()> EnqueueLocked(Layer& l, QueuedMessage m)
{
    l.queue.push_back(std::move(m));
    l.queueChanged.notify_all();
    if (!l.wakeRequested && l.wake) {
        l.wakeRequested = true;
        return l.wake;
    }
    return {};
}

void TimerThreadMain(Layer& l)
{
    std::unique_lock<std::mutex> guard(l.lock);
    while (!l.stopping) {
        auto now = std::chrono::steady_clock::now();
        auto next = now + std::chrono::hours(1);
        std::function<void()> wake;
        for (Timer& t : l.timers) {
            if (t.due <= now) {
                t.due = now + t.period;
                if (!t.queued && l.windows.count(t.hwnd)) {
                    t.queued = true;
                    if (auto w = EnqueueLocked(l, {t.hwnd, WM_TIMER, t.id, 0, nullptr}))
                        wake = std::move(w);
                }
            }
            next = std::min(next, t.due);
        }
        if (wake) {
            guard.unlock();
            wake();
            guard.lock();
            continue;
        }
        l.timersChanged.wait_until(guard, next);
    }
}

}  // namespace

HWND CreateWindowHandle(CMessageTarget* target)
{
    Layer* layer = Current();
    if (!target || !layer)
        return nullptr;
    msgloop::CheckUiThread("CreateWindowHandle");
    Layer& l = *layer;
    std::lock_guard<std::mutex> guard(l.lock);
    UINT_PTR key = l.nextHandle++;
    l.windows[key] = target;
    return Handle(key);
}

BOOL DestroyWindowHandle(HWND hwnd)
{
    Layer* layer = Current();
    if (!layer)
        return FALSE;
    Layer& l = *layer;
    std::vector<std::shared_ptr<SendSlot>> released;
    {
        std::lock_guard<std::mutex> guard(l.lock);
        if (!l.windows.erase(Key(hwnd)))
            return FALSE;
        std::erase_if(l.timers, [&](const Timer& t) { return t.hwnd == Key(hwnd); });
        std::erase_if(l.queue, [&](const QueuedMessage& m) {
            if (m.hwnd != Key(hwnd))
                return false;
            if (m.send)
                released.push_back(m.send);
            return true;
        });
    }
    for (auto& slot : released)
        slot->done.Set();
    return TRUE;
}

BOOL IsWindow(HWND hwnd)
{
    Layer* layer = Current();
    if (!layer)
        return FALSE;
    Layer& l = *layer;
    std::lock_guard<std::mutex> guard(l.lock);
    return l.windows.count(Key(hwnd)) ? TRUE : FALSE;
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Layer* layer = Current();
    if (!layer)
        return FALSE;
    Layer& l = *layer;
    std::function<void()> wake;
    {
        std::lock_guard<std::mutex> guard(l.lock);
        if (!l.windows.count(Key(hwnd)))
            return FALSE;
        wake = EnqueueLocked(l, {Key(hwnd), message, wParam, lParam, nullptr});
    }
    if (wake)
        wake();
    return TRUE;
}

BOOL SendMessageAbortable(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, CEvent* abort,
                          LRESULT* result)
{
    Layer* layer = Current();
    if (!layer)
        return FALSE;
    Layer& l = *layer;
    if (msgloop::IsUiThread()) {
        CMessageTarget* target = nullptr;
        {
            std::lock_guard<std::mutex> guard(l.lock);
            auto it = l.windows.find(Key(hwnd));
            if (it == l.windows.end())
                return FALSE;
            target = it->second;
        }
        LRESULT r = target->WindowProc(message, wParam, lParam);
        if (result)
            *result = r;
        return TRUE;
    }

    auto slot = std::make_shared<SendSlot>();
    std::function<void()> wake;
    {
        std::lock_guard<std::mutex> guard(l.lock);
        if (!l.windows.count(Key(hwnd)))
            return FALSE;
        wake = EnqueueLocked(l, {Key(hwnd), message, wParam, lParam, slot});
    }
    if (wake)
        wake();

    DWORD waited = WaitForAnyEvent({&slot->done, abort}, INFINITE);
    if (waited != WAIT_OBJECT_0) {
        // Aborted: withdraw the message if it has not been delivered yet; a
        // delivery already under way answers into the abandoned slot.
        std::lock_guard<std::mutex> guard(l.lock);
        std::erase_if(l.queue, [&](const QueuedMessage& m) { return m.send == slot; });
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(slot->lock);
    if (!slot->answered)
        return FALSE;
    if (result)
        *result = slot->result;
    return TRUE;
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    SendMessageAbortable(hwnd, message, wParam, lParam, nullptr, &result);
    return result;
}

UINT RegisterWindowMessage(const wxString& name)
{
    if (name.empty())
        return 0;
    MessageRegistry& r = Registry();
    std::lock_guard<std::mutex> guard(r.lock);
    wxString key = name.Lower();
    auto it = r.ids.find(key);
    if (it != r.ids.end())
        return it->second;
    if (r.next > 0xFFFF)
        return 0;
    UINT id = r.next++;
    r.ids.emplace(key, id);
    return id;
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs)
{
    Layer* layer = Current();
    if (!layer)
        return 0;
    Layer& l = *layer;
    {
        std::lock_guard<std::mutex> guard(l.lock);
        if (!l.windows.count(Key(hwnd)))
            return 0;
        auto period = std::chrono::milliseconds(std::max<UINT>(elapseMs, 1));
        auto due = std::chrono::steady_clock::now() + period;
        auto it = std::find_if(l.timers.begin(), l.timers.end(),
                               [&](const Timer& t) { return t.hwnd == Key(hwnd) && t.id == id; });
        if (it != l.timers.end()) {
            it->period = period;
            it->due = due;
        } else {
            l.timers.push_back(Timer{Key(hwnd), id, period, due});
        }
    }
    l.timersChanged.notify_all();
    return id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
    Layer* layer = Current();
    if (!layer)
        return FALSE;
    Layer& l = *layer;
    std::lock_guard<std::mutex> guard(l.lock);
    auto removed = std::erase_if(l.timers, [&](const Timer& t) { return t.hwnd == Key(hwnd) && t.id == id; });
    std::erase_if(l.queue, [&](const QueuedMessage& m) {
        return m.hwnd == Key(hwnd) && m.message == WM_TIMER && !m.send && m.wParam == id;
    });
    return removed ? TRUE : FALSE;
}

namespace msgloop {

void BindCurrentThreadAsUiThread()
{
    Layer* layer = Current();
    if (!layer)
        return;
    Layer& l = *layer;
    std::lock_guard<std::mutex> guard(l.lock);
    l.uiThread = std::this_thread::get_id();
}

bool IsUiThread()
{
    Layer* layer = Current();
    if (!layer)
        return false;
    Layer& l = *layer;
    std::lock_guard<std::mutex> guard(l.lock);
    return l.uiThread == std::this_thread::get_id();
}

#ifndef NDEBUG
void CheckUiThread(const char* operation)
{
    if (!IsUiThread())
        threadcheck::Fail(operation, "is for the UI thread only");
}
#endif

size_t DispatchPending()
{
    Layer* layer = Current();
    if (!layer)
        return 0;
    Layer& l = *layer;
    CheckUiThread("msgloop::DispatchPending");
    size_t delivered = 0;
    size_t budget;
    {
        std::lock_guard<std::mutex> guard(l.lock);
        l.wakeRequested = false;
        budget = l.queue.size();  // messages queued by handlers wait for the next pass
    }
    while (budget-- > 0) {
        QueuedMessage m;
        CMessageTarget* target = nullptr;
        {
            std::lock_guard<std::mutex> guard(l.lock);
            if (l.queue.empty())
                break;
            m = std::move(l.queue.front());
            l.queue.pop_front();
            if (m.message == WM_TIMER && !m.send) {
                for (Timer& t : l.timers)
                    if (t.hwnd == m.hwnd && t.id == m.wParam)
                        t.queued = false;
            }
            auto it = l.windows.find(m.hwnd);
            if (it != l.windows.end())
                target = it->second;
        }
        SendAnswer answer(std::move(m.send));
        if (target) {
            answer.Answer(target->WindowProc(m.message, m.wParam, m.lParam));
            ++delivered;
        }
    }
    return delivered;
}

bool RunUntil(const std::function<bool()>& done, DWORD timeoutMs)
{
    Layer* layer = Current();
    if (!layer)
        return done();
    Layer& l = *layer;
    CheckUiThread("msgloop::RunUntil");
    auto start = std::chrono::steady_clock::now();
    auto deadline = timeoutMs == INFINITE ? std::chrono::steady_clock::time_point::max()
                                          : start + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        DispatchPending();
        if (done())
            return true;
        RunIdleHandlers();
        if (done())
            return true;
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return false;
        // Wake for new messages, and now and then to re-check a condition that
        // another thread may change without posting.
        auto until = std::min(deadline, now + std::chrono::milliseconds(20));
        std::unique_lock<std::mutex> guard(l.lock);
        l.queueChanged.wait_until(guard, until, [&] { return !l.queue.empty(); });
    }
}

void SetWakeHandler(std::function<void()> wake)
{
    Layer* layer = Current();
    if (!layer)
        return;
    Layer& l = *layer;
    CheckUiThread("msgloop::RunIdleHandlers");
    std::lock_guard<std::mutex> guard(l.lock);
    l.wake = std::move(wake);
    l.wakeRequested = false;
}

int AddIdleHandler(std::function<void()> handler)
{
    Layer* layer = Current();
    if (!layer)
        return 0;
    Layer& l = *layer;
    std::lock_guard<std::mutex> guard(l.lock);
    int cookie = l.nextIdleCookie++;
    l.idleHandlers.emplace_back(cookie, std::move(handler));
    return cookie;
}

void RemoveIdleHandler(int cookie)
{
    Layer* layer = Current();
    if (!layer)
        return;
    Layer& l = *layer;
    std::lock_guard<std::mutex> guard(l.lock);
    std::erase_if(l.idleHandlers, [&](const auto& h) { return h.first == cookie; });
}

void RunIdleHandlers()
{
    Layer* layer = Current();
    if (!layer)
        return;
    Layer& l = *layer;
    std::vector<std::function<void()>> handlers;
    {
        std::lock_guard<std::mutex> guard(l.lock);
        for (auto& h : l.idleHandlers)
            handlers.push_back(h.second);
    }
    for (auto& h : handlers)
        h();
}

}  // namespace msgloop

namespace msglayer {

bool Start()
{
    if (Current())
        return false;
    auto layer = std::make_unique<Layer>();
    layer->uiThread = std::this_thread::get_id();
    layer->process = getpid();
    // A thread that cannot be created throws here, before anything changed.
    layer->timerThread = std::thread(TimerThreadMain, std::ref(*layer));
    g_layer.store(layer.release(), std::memory_order_release);
    return true;
}

void Stop()
{
    std::unique_ptr<Layer> layer(g_layer.exchange(nullptr, std::memory_order_acq_rel));
    if (!layer)
        return;
    // A forked child that ends with exit() (a library's helper process) runs
    // the start-up objects' destructors too, without the timer thread: the
    // copy's lock and conditions may still count that thread as holder or
    // waiter, and destroying a condition with a waiter blocks for ever. The
    // child leaves the copy alone; it is gone with the child.
    if (layer->process != getpid()) {
        g_inheritedLayer = layer.release();
        return;
    }
    {
        std::lock_guard<std::mutex> guard(layer->lock);
        layer->stopping = true;
    }
    layer->timersChanged.notify_all();
    if (layer->timerThread.joinable())
        layer->timerThread.join();
    // Nobody will deliver what is still queued: release its senders.
    for (QueuedMessage& m : layer->queue)
        if (m.send)
            m.send->done.Set();
}

}  // namespace msglayer
