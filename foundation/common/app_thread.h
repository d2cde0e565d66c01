#pragma once
// CAppThread: the base of the program's periodic worker threads. One thread
// wakes every period and calls OnTick until the tick declines to go on, until
// it is told to finish (one last tick with last TRUE) or until it is aborted
// (no further tick).
//
// Ownership and threads: the owner (the UI thread for every subclass) creates
// the object, is the only caller of Start, Stop, Suspend, Resume and the
// setters, and deletes it (owner thread only: debug builds check it); only
// the worker thread calls OnTick. The object owns its thread and its events.
// Data that a subclass's tick shares with its owner is guarded by the
// subclass.
//
// Errors: a tick that throws ends the loop as one that returns FALSE does;
// the exception is kept as a code and a text (GetThreadError) and the error
// owner's window, when set, is told once with UWM_THREAD_ERROR
// (platform/messages/thread_error.h). Nothing ends the process.
//
// Lifetime: the worker thread never outlives the object. A Stop whose finite
// stop timeout runs out escalates to abort (no further tick), forgets the
// thread as far as IsRunning is concerned and keeps it to be joined: the next
// Start joins it before the new thread begins, so two ticks never overlap, and
// the destructor joins it, waiting past the stop timeout if a tick is still
// running. A tick that may block on its owner waits through GetAbortEvent
// (for example with SendMessageAbortable), so an abort always reaches it. A
// finish (Stop(StopMode::Finish)) does not: it only asks for one last tick
// after the current one, so a tick blocked sending to the thread that waits
// in Stop stays blocked until the stop timeout escalates to abort (never,
// with an INFINITE timeout). Threads whose ticks send to their owner are
// therefore stopped with Stop(StopMode::Abort).
//
// The base can only stop the thread after a subclass's members are gone. A
// subclass whose tick uses its own members therefore ends the thread in its
// own destructor: SetStopTimeout(INFINITE); Stop(StopMode::Abort);
//
// Time: the period and the stop timeout are measured on a wait clock
// (platform/core/wait_clock.h), the system's unless a subclass sets another.
//
// Suspension is cooperative: Suspend stops further ticks (a tick already in
// progress completes) and the loop then waits, making no ticks, until Resume
// or Stop; Stop always resumes first.

#include <atomic>
#include <mutex>
#include <thread>

#include "platform/core/sync.h"
#include "platform/core/thread_check.h"
#include "platform/core/types.h"
#include "platform/core/wait_clock.h"
#include "platform/messages/thread_error.h"

// How Stop ends the thread: after one last tick, or at once without one.
enum class StopMode { Finish, Abort };

class CAppThread {
public:
    CAppThread() = default;
    virtual ~CAppThread();
    CAppThread(const CAppThread&) = delete;
    CAppThread& operator=(const CAppThread&) = delete;

    // TRUE from the moment the thread's loop starts until Stop or the
    // destructor clears it; a tick that returned FALSE does not clear it.
    virtual BOOL IsRunning() const;
    virtual BOOL IsSuspended() const;
    // Aborts a thread still held (no last tick), then starts a new one.
    // FALSE, with nothing left started, when the thread cannot be created.
    virtual BOOL Start();
    // FALSE when no thread was started.
    virtual BOOL Suspend();
    virtual BOOL Resume();
    // Resumes, then signals abort or finish (one last tick) and waits for
    // the thread for at most the stop timeout. Always TRUE.
    virtual BOOL Stop(StopMode mode);

    // The window told with UWM_THREAD_ERROR when a tick throws; null (the
    // default) keeps the error without telling anyone. Set before Start.
    void SetErrorOwner(HWND owner);
    // What the thread's last run reported; cleared by Start.
    const CThreadErrorReport& GetThreadError() const { return m_error; }

protected:
    // The tick: TRUE goes on, FALSE ends the loop. `last` is TRUE for the
    // single tick made when the thread is told to finish.
    virtual BOOL OnTick(BOOL last);

    // Set by the subclass after construction, before Start.
    void SetPeriod(DWORD periodMs) { m_period = periodMs; }
    void SetStopTimeout(DWORD timeoutMs) { m_stopTimeout = timeoutMs; }
    // The clock must outlive the object.
    void SetWaitClock(IWaitClock& clock);
    // The name the thread gives itself (at most 15 characters).
    void SetThreadName(const char* name) { m_threadName = name; }
    DWORD GetPeriod() const { return m_period; }
    DWORD GetStopTimeout() const { return m_stopTimeout; }

    // Set once the thread must end without another tick; a tick that waits on
    // other threads includes it in its waits.
    CEvent* GetAbortEvent() { return &m_abortEvent; }

private:
    static DWORD ThreadProc(CAppThread* self);
    DWORD Run();
    BOOL ResumeThread();
    // Waits for the thread to end for at most timeoutMs and joins it when it
    // did; TRUE when no thread is left.
    bool WaitAndJoin(DWORD timeoutMs);

    COwnerThreadCheck m_ownerThread;
    const char* m_threadName = "vantyra-worker";
    IWaitClock* m_clock = &SystemWaitClock();
    CThreadErrorReport m_error;

    std::atomic<DWORD> m_stopTimeout{INFINITE};
    std::atomic<BOOL> m_running{FALSE};
    std::atomic<BOOL> m_suspended{FALSE};
    std::atomic<DWORD> m_period{10};

    // The owner's view: TRUE while a started thread has not been stopped.
    bool m_threadHeld = false;
    // The worker; still joinable after a Stop that timed out, until joined.
    std::thread m_thread;

    // Events live as long as the object and are reset only when no thread
    // exists, so a thread left running by a timed-out Stop never waits on a
    // destroyed or recycled event.
    CEvent m_finishEvent{true, false};
    CEvent m_abortEvent{true, false};
    CEvent m_resumeEvent{true, true};  // set while not suspended
    CEvent m_endedEvent{true, false};  // set by the worker as its last act

    // Orders the worker's "loop started" against a Stop that gave up on it,
    // so a forgotten thread never sets the running flag again.
    std::mutex m_runningLock;
    bool m_givenUp = false;  // guarded by m_runningLock
};
