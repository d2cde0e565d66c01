#pragma once
// CCaptureAreaPosThread: carries out every change of the capture rectangle,
// either at once or as an animation of a given length on its own thread.
// Each step is handed to the notify window (the engine's) as
// UWM_ENGINE_AREA_STEP, which takes the current rectangle and applies it.
//
// Threads: the owner (UI thread) calls SetNotifyWindow and Animate; the
// animation runs on the object's thread. A step waits until the notify
// window has applied it, or until the thread is aborted: the owner may stop
// the thread while a step is under way (a new Animate, the end of a
// recording) without either side waiting for the other. GetCurrentRect is
// thread-safe.

#include "foundation/common/app_thread.h"
#include "platform/core/sync.h"
#include "platform/messages/thread_error.h"

class CCaptureAreaPosThread : public CAppThread {
public:
    CCaptureAreaPosThread();
    ~CCaptureAreaPosThread() override;

    // FALSE (and no change) when the handle is not a window.
    BOOL SetNotifyWindow(HWND hwnd);
    // Animates from `from` to `to` over durationMs, stopping an animation
    // under way first; with duration 0 moves at once (on the UI thread the
    // move is applied before this returns). FALSE when the thread cannot start.
    BOOL Animate(const RECT& from, const RECT& to, DWORD durationMs);
    // Hands the current rectangle to the notify window and waits until it
    // has been applied (or the thread is aborted).
    void NotifyMoved();
    RECT GetCurrentRect();
    // Where a failure of the thread is reported (the engine's report).
    void SetErrorReport(CThreadErrorReport* report) { m_pErrors = report; }

    // The step rule: the rectangle due after `elapsedMs` of the animation,
    // never past the target. Pure; exposed for tests.
    static RECT StepRect(const RECT& origin, const RECT& target, DWORD durationMs, float elapsedMs);

protected:
    BOOL OnTick(BOOL last) override;

private:
    CCriticalSection m_lock;  // guards m_current
    HWND m_hNotify = nullptr;
    DWORD m_startTime = 0;
    DWORD m_duration = 0;
    RECT m_origin{};
    RECT m_current{};
    RECT m_target{};
    CThreadErrorReport* m_pErrors = nullptr;
};
