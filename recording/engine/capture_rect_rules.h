#pragma once
// The rules by which the capture rectangle moves and changes size during a
// recording (clamping into the monitor, following the cursor, zooming), the
// rectangle a recording starts with, and the dashes of the frame drawn round
// it. Pure functions; any thread.

#include <array>

#include "platform/core/types.h"

// The capture sizes zooming may reach: the start size at most, at least the
// smallest halving of it that is still above 96 pixels in both dimensions.
struct ZoomLimits {
    SIZE minimum;
    SIZE maximum;
};
ZoomLimits ComputeZoomLimits(SIZE startSize);

// The rectangle a recording starts with: normalised, cut to the monitor, and
// made even in width and height (growing right and down, or left and up at
// the monitor's right and bottom edges). Empty when nothing of it lies on
// the monitor.
RECT AdjustStartRect(RECT rect, const RECT& monitor);

// Moves the rectangle into the monitor, keeping its size.
RECT ClampRectToMonitor(RECT rect, const RECT& monitor);

// Moves the rectangle just enough that the point lies within its middle half
// (the cursor moves freely there), then clamps it into the monitor.
RECT FollowMouseRect(POINT point, RECT rect, const RECT& monitor);

enum class ZoomDirection { In, Out };
// Half (in) or double (out) the size within the limits, centred on the
// cursor when following it and the cursor is inside, else on the middle;
// then followed or clamped as auto-pan says.
RECT ZoomRect(ZoomDirection direction, const RECT& rect, const ZoomLimits& limits, const RECT& monitor,
              bool followMouse, POINT cursor);

// The 16 dashes of the frame in window coordinates: four dashes and three
// gaps on each side of a window of width x height with bands of bandWidth
// (left and right) and bandHeight (top and bottom).
std::array<RECT, 16> FrameDashRects(LONG width, LONG height, LONG bandWidth, LONG bandHeight);
