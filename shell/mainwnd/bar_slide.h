#pragma once
// CBarSlide: one slide of the floating widget from one place to another,
// stepped by a timer of the UI thread: each step reads an animated value
// running from 0 to 1 over the slide's duration and gives the window's new
// top-left corner, the last step exactly the target's. The bar owns the
// object for the length of the slide and moves its own window, so no other
// thread ever touches the window.
//
// UI thread only (a plain object).

#include "shell/mainwnd/animated_value.h"

class CBarSlide {
public:
    // edge: where the slide ends (an edge, or kEdgeFloating for a slide back).
    CBarSlide(int edge, const RECT& to, const RECT& from, UINT durationMs,
              CAnimatedVariable::Clock clock = GetTickMs);

    // The position for now; TRUE when it is the target's corner and the
    // slide has ended. The first step starts the clock.
    BOOL Step(POINT* position);

    int GetEdge() const { return m_edge; }
    const RECT& GetTarget() const { return m_to; }

private:
    int m_edge;
    RECT m_to;
    RECT m_from;
    CAnimatedVariable m_value;
};
