#pragma once
// The rectangle the engine records after a selection: even in width and
// height (the video encoder needs even sizes) and inside one monitor.
// Plain values; any thread.

#include "platform/core/types.h"

// Normalises the rectangle; an odd width grows by one pixel to the right, or
// to the left when the right edge already lies on or beyond the monitor's
// right edge; an odd height likewise downwards or upwards. Then the result is
// clipped to the monitor's whole rectangle (a rectangle reaching beyond the
// monitor may so become odd again).
RECT MakeCaptureRectEven(RECT rect, const RECT& monitor);
