#pragma once
// The rectangle the engine records: even in width and height (the video
// encoder needs even sizes) and inside one monitor, the one that holds the
// largest part of it. Plain values; any thread.

#include <vector>

#include "platform/core/types.h"

// Normalises the rectangle; an odd width grows by one pixel to the right, or
// to the left when the right edge already lies on or beyond the monitor's
// right edge; an odd height likewise downwards or upwards. Then the result is
// clipped to the monitor's whole rectangle (a rectangle reaching beyond the
// monitor may so become odd again).
RECT MakeCaptureRectEven(RECT rect, const RECT& monitor);

// Of the monitors' rectangles, the one holding the largest part of the
// rectangle, else the nearest one (the first in order wins a tie); empty
// when there is none.
RECT NearestMonitorRect(const std::vector<RECT>& monitors, RECT rect);
