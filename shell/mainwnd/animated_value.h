#pragma once
// CAnimatedVariable: a value that runs linearly from `from` to `to` over a
// duration, read against a millisecond clock; the widget's slides read it on
// each step of a UI timer and move the window to the position it gives.
//
// The value reaches `to` exactly once the duration has passed (also for a
// duration of 0), so a slide always ends. The clock is read as elapsed time
// since the start, which stays right when the 32-bit millisecond count wraps.
//
// A plain object of one thread (the UI thread in the program).

#include <functional>

#include "platform/core/types.h"

// The program's millisecond clock: a monotonic count, 32 bits, wrapping.
UINT GetTickMs();

class CAnimatedVariable {
public:
    using Clock = std::function<UINT()>;

    // The clock is GetTickMs unless a test gives its own.
    CAnimatedVariable(UINT durationMs, double from, double to, Clock clock = GetTickMs);
    virtual ~CAnimatedVariable() = default;

    // Starts (or restarts) the run at the clock's current time.
    void Start();
    BOOL IsScheduled() const { return m_scheduled; }
    // The current value; TRUE once it has reached `to`. A value never
    // started starts now.
    BOOL GetValue(double* value);

private:
    UINT m_duration;
    double m_from;
    double m_to;
    double m_span;
    UINT m_startTime = 0;
    BOOL m_scheduled = FALSE;
    Clock m_clock;
};

// The point on the way from `start` to `target` for a value from 0 to 1: each
// coordinate moves by the distance times the value, truncated towards zero;
// at 1 and beyond it is exactly the target.
POINT InterpolatePosition(POINT start, POINT target, double value);
