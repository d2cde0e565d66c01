/*
 * Evens out a rectangle by growing each odd side one pixel, then clips it to the monitor: 101 wide
 * at the monitor's right edge becomes 102 by growing left.
 */
#include "shell/selection/capture_rect.h"

RECT MakeCaptureRectEven(RECT rect, const RECT& monitor)
{
    rect.Normalize();
    if (rect.Width() % 2 != 0) {
        if (rect.right < monitor.right)
            ++rect.right;
        else
            --rect.left;
    }
    if (rect.Height() % 2 != 0) {
        if (rect.bottom < monitor.bottom)
            ++rect.bottom;
        else
            --rect.top;
    }
    RECT clipped;
    IntersectRect(&clipped, rect, monitor);
    return clipped;
}
