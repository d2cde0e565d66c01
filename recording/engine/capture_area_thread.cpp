#include "recording/engine/capture_area_thread.h"

#include <algorithm>
#include <cmath>

#include "platform/messages/messages.h"
#include "recording/engine/engine_messages.h"

namespace {

constexpr DWORD kTickMs = 10;
// Pause after each step, so the animation is about 35 ms a step plus the
// engine's handling.
constexpr DWORD kStepPauseMs = 25;

LONG Round(float v) { return static_cast<LONG>(std::lround(v)); }

// origin + speed x elapsed, never past the limit in the direction of travel.
LONG Advance(LONG origin, float speed, float elapsed, LONG limit)
{
    LONG v = origin + Round(speed * elapsed);
    if (speed < 0)
        v = std::max(v, limit);
    else if (speed > 0)
        v = std::min(v, limit);
    return v;
}

}  // namespace

CCaptureAreaPosThread::CCaptureAreaPosThread()
{
    SetPeriod(kTickMs);
    SetStopTimeout(INFINITE);
    SetThreadName("vantyra-area");
}

CCaptureAreaPosThread::~CCaptureAreaPosThread()
{
    // The tick uses this object's members: end the thread while they exist.
    SetStopTimeout(INFINITE);
    Stop(StopMode::Abort);
}

BOOL CCaptureAreaPosThread::SetNotifyWindow(HWND hwnd)
{
    if (!IsWindow(hwnd))
        return FALSE;
    m_hNotify = hwnd;
    return TRUE;
}

RECT CCaptureAreaPosThread::GetCurrentRect()
{
    CSingleLock lock(m_lock);
    return m_current;
}

RECT CCaptureAreaPosThread::StepRect(const RECT& origin, const RECT& target, DWORD duration, float elapsed)
{
    const float d = static_cast<float>(duration);
    const float speedLeft = static_cast<float>(target.left - origin.left) / d;
    const float speedTop = static_cast<float>(target.top - origin.top) / d;
    const float speedWidth = static_cast<float>(target.Width() - origin.Width()) / d;
    const float speedHeight = static_cast<float>(target.Height() - origin.Height()) / d;
    RECT r;
    r.left = Advance(origin.left, speedLeft, elapsed, target.left);
    r.top = Advance(origin.top, speedTop, elapsed, target.top);
    r.right = Advance(r.left + origin.Width(), speedWidth, elapsed, target.right);
    r.bottom = Advance(r.top + origin.Height(), speedHeight, elapsed, target.bottom);
    return r;
}

BOOL CCaptureAreaPosThread::Animate(const RECT& from, const RECT& to, DWORD durationMs)
{
    if (IsRunning())
        Stop(StopMode::Abort);
    m_duration = durationMs;
    if (durationMs != 0) {
        m_startTime = GetTickCount32();
        m_target = to;
        m_origin = from;
        {
            CSingleLock lock(m_lock);
            m_current = from;
        }
        if (!Start()) {
            m_origin = m_target = RECT{};
            CSingleLock lock(m_lock);
            m_current = RECT{};
            return FALSE;
        }
        return TRUE;
    }
    {
        CSingleLock lock(m_lock);
        m_current = to;
    }
    NotifyMoved();
    return TRUE;
}

void CCaptureAreaPosThread::NotifyMoved()
{
    if (!IsWindow(m_hNotify))
        return;
    // A step sent from the animation thread gives up when the owner aborts
    // the thread; from the UI thread it is handled at once.
    SendMessageAbortable(m_hNotify, UWM_ENGINE_AREA_STEP, 0, 0, GetAbortEvent(), nullptr);
}

BOOL CCaptureAreaPosThread::OnTick(BOOL)
{
    BOOL goOn = FALSE;
    auto step = [&] {
        const float elapsed = static_cast<float>(GetTickCount32() - m_startTime);
        RECT r = StepRect(m_origin, m_target, m_duration, elapsed);
        {
            CSingleLock lock(m_lock);
            m_current = r;
        }
        NotifyMoved();
        GetAbortEvent()->Wait(kStepPauseMs);
        goOn = r != m_target ? TRUE : FALSE;
    };
    if (m_pErrors)
        RunReportingErrors(*m_pErrors, "Capture-area animation thread", step);
    else
        step();
    return goOn;
}
