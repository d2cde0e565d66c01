/*
 * Implements the linear animated value and the point interpolation of the widget's slides:
 * GetValue starts a run on first read, then maps elapsed clock time onto the range from `from` to
 * `to`.
 */
#include "shell/mainwnd/animated_value.h"

#include <cmath>
#include <utility>

#include "platform/core/sync.h"

UINT GetTickMs() { return GetTickCount32(); }

CAnimatedVariable::CAnimatedVariable(UINT durationMs, double from, double to, Clock clock)
    : m_duration(durationMs), m_from(from), m_to(to), m_span(to - from), m_clock(std::move(clock))
{
}

void CAnimatedVariable::Start()
{
    m_span = m_to - m_from;
    m_startTime = m_clock();
    m_scheduled = TRUE;
}

BOOL CAnimatedVariable::GetValue(double* value)
{
    if (!m_scheduled)
        Start();
    const UINT elapsed = m_clock() - m_startTime;  // unsigned: right across a wrap of the count
    if (elapsed >= m_duration) {
        *value = m_to;
    } else {
        // Example: from 0 to 100 over 200 ms, 50 ms elapsed gives 0 + 50 / 200 × 100 = 25.
        double current = m_from + static_cast<double>(elapsed) / m_duration * m_span;
        // Never beyond the end on the way there.
        if (m_to > m_from ? current > m_to : current < m_to)
            current = m_to;
        *value = current;
    }
    // TRUE once the duration has passed, or once the value is clamped onto `to`.
    return *value == m_to ? TRUE : FALSE;
}

POINT InterpolatePosition(POINT start, POINT target, double value)
{
    if (value >= 1.0)
        return target;
    // Truncation keeps an unfinished step short of the target: halfway from x 0 to 7 gives 3, not
    // 4.
    return POINT{start.x + static_cast<LONG>(std::trunc((target.x - start.x) * value)),
                 start.y + static_cast<LONG>(std::trunc((target.y - start.y) * value))};
}
