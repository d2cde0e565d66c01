/*
 * Steps one timed slide: each Step reads the animated value from 0 to 1 and gives the matching
 * point between the start and target corners, the last step giving the target exactly.
 */
#include "shell/mainwnd/bar_slide.h"

#include <utility>

CBarSlide::CBarSlide(int edge, const RECT& to, const RECT& from, UINT durationMs, CAnimatedVariable::Clock clock)
    : m_edge(edge), m_to(to), m_from(from), m_value(durationMs, 0.0, 1.0, std::move(clock))
{
}

BOOL CBarSlide::Step(POINT* position)
{
    double value = 0;
    const BOOL ended = m_value.GetValue(&value);
    *position = ended ? POINT{m_to.left, m_to.top}
                      : InterpolatePosition(POINT{m_from.left, m_from.top}, POINT{m_to.left, m_to.top}, value);
    return ended;
}
