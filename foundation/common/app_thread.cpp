#include "foundation/common/app_thread.h"

#include <system_error>

#include "platform/core/thread_name.h"

CAppThread::~CAppThread()
{
    m_ownerThread.Check("CAppThread::~CAppThread");
    if (m_thread.joinable()) {
        ResumeThread();
        m_abortEvent.Set();
        // Honour the stop timeout, then join regardless: the thread reads this
        // object's events and flags, so it must end before the memory goes.
        m_clock->WaitForAnyEvent({&m_endedEvent}, m_stopTimeout);
        m_thread.join();
    }
    m_threadHeld = false;
    m_running = FALSE;
}

BOOL CAppThread::IsRunning() const
{
    return m_running;
}

BOOL CAppThread::IsSuspended() const
{
    return m_suspended;
}

void CAppThread::SetErrorOwner(HWND owner)
{
    m_ownerThread.Check("CAppThread::SetErrorOwner");
    m_error.SetOwner(owner);
}

void CAppThread::SetWaitClock(IWaitClock& clock)
{
    m_ownerThread.Check("CAppThread::SetWaitClock");
    m_clock = &clock;
}

BOOL CAppThread::Start()
{
    m_ownerThread.Check("CAppThread::Start");
    if (m_threadHeld)
        Stop(StopMode::Abort);
    // A thread left behind by a timed-out Stop has been aborted; wait for its
    // current tick so the old and the new thread never tick at once.
    if (m_thread.joinable()) {
        m_abortEvent.Set();
        WaitAndJoin(INFINITE);
    }

    m_finishEvent.Reset();
    m_abortEvent.Reset();
    m_endedEvent.Reset();
    m_resumeEvent.Set();
    m_suspended = FALSE;
    m_error.Reset();
    m_givenUp = false;  // no thread exists here, so no lock is needed
    try {
        m_thread = std::thread(&CAppThread::ThreadProc, this);
    } catch (const std::system_error&) {
        Stop(StopMode::Abort);
        return FALSE;
    }
    m_threadHeld = true;
    return TRUE;
}

BOOL CAppThread::Suspend()
{
    m_ownerThread.Check("CAppThread::Suspend");
    if (m_suspended)
        return TRUE;
    if (!m_threadHeld)
        return FALSE;
    // Clear the resume event before raising the flag: a loop that sees the
    // flag then finds the event cleared and waits.
    m_resumeEvent.Reset();
    m_suspended = TRUE;
    return TRUE;
}

BOOL CAppThread::Resume()
{
    m_ownerThread.Check("CAppThread::Resume");
    return ResumeThread();
}

BOOL CAppThread::ResumeThread()
{
    if (m_suspended) {
        m_suspended = FALSE;
        m_resumeEvent.Set();
    }
    return TRUE;
}

BOOL CAppThread::Stop(StopMode mode)
{
    m_ownerThread.Check("CAppThread::Stop");
    if (m_threadHeld) {
        Resume();
        if (mode == StopMode::Abort)
            m_abortEvent.Set();
        else
            m_finishEvent.Set();
        if (!WaitAndJoin(m_stopTimeout)) {
            // Given up: no further tick, and the thread may not mark itself
            // running again. It is joined by the next Start or the destructor.
            std::lock_guard<std::mutex> lock(m_runningLock);
            m_givenUp = true;
            m_abortEvent.Set();
            m_running = FALSE;
        }
    } else if (m_thread.joinable()) {
        // A thread an earlier Stop gave up on: join it if it has ended by now.
        WaitAndJoin(m_stopTimeout);
    }
    m_threadHeld = false;
    m_running = FALSE;
    return TRUE;
}

BOOL CAppThread::OnTick(BOOL /*last*/)
{
    return TRUE;
}

bool CAppThread::WaitAndJoin(DWORD timeoutMs)
{
    if (!m_thread.joinable())
        return true;
    if (m_clock->WaitForAnyEvent({&m_endedEvent}, timeoutMs) != WAIT_OBJECT_0)
        return false;
    m_thread.join();
    return true;
}

DWORD CAppThread::ThreadProc(CAppThread* self)
{
    SetCurrentThreadName(self->m_threadName);
    DWORD code = 0;
    // No exception may leave a thread: a throwing tick ends the loop, and its
    // owner hears of it.
    if (!RunReportingErrors(self->m_error, "worker thread", [&] { code = self->Run(); }))
        code = 1;
    self->m_endedEvent.Set();
    return code;
}

DWORD CAppThread::Run()
{
    {
        std::lock_guard<std::mutex> lock(m_runningLock);
        if (m_givenUp)
            return 0;
        m_running = TRUE;
    }
    for (;;) {
        DWORD wait = m_clock->WaitForAnyEvent({&m_abortEvent, &m_finishEvent}, m_period);
        if (wait == WAIT_OBJECT_0)
            break;
        if (wait == WAIT_OBJECT_0 + 1) {
            OnTick(TRUE);
            break;
        }
        if (wait != WAIT_TIMEOUT)
            continue;
        if (m_suspended) {
            // No ticks while suspended; Resume or either stop wakes the loop.
            m_clock->WaitForAnyEvent({&m_abortEvent, &m_finishEvent, &m_resumeEvent}, INFINITE);
            continue;
        }
        if (!OnTick(FALSE))
            break;
    }
    return 0;
}
