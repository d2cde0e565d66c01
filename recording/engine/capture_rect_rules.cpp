/*
 * Pure rectangle rules for a recording's capture area: zoom size limits by repeated halving of the
 * start size, an even-sized start rectangle cut to the monitor, and moving by clamping, cursor
 * following or zooming. ZoomRect ends in FollowMouseRect or ClampRectToMonitor, and
 * FollowMouseRect ends in a clamp, so each moved rectangle lies inside the monitor whenever its
 * size fits. FrameDashRects lays out the border dashes in window coordinates.
 */
#include "recording/engine/capture_rect_rules.h"

#include <cstddef>

namespace {

constexpr LONG kSmallestZoomSide = 96;

}  // namespace

ZoomLimits ComputeZoomLimits(SIZE start)
{
    // Both limits start at the start size; e.g. 800x600 gives 400x300, then 200x150, then stops at
    // 100x75 (75 <= 96), so the minimum is 200x150.
    ZoomLimits limits{start, start};
    SIZE size = start;
    for (;;) {
        size.cx /= 2;
        size.cy /= 2;
        if (size.cx <= kSmallestZoomSide || size.cy <= kSmallestZoomSide)
            break;
        limits.minimum = size;
    }
    return limits;
}

RECT AdjustStartRect(RECT rect, const RECT& monitor)
{
    rect.Normalize();
    RECT r;
    if (!IntersectRect(&r, rect, monitor))
        return RECT{};
    // An odd width grows by one to the right, or to the left when already at the monitor's right
    // edge.
    if (r.Width() % 2) {
        if (r.right < monitor.right)
            r.right += 1;
        else
            r.left -= 1;
    }
    if (r.Height() % 2) {
        if (r.bottom < monitor.bottom)
            r.bottom += 1;
        else
            r.top -= 1;
    }
    r.Normalize();
    return r;
}

RECT ClampRectToMonitor(RECT r, const RECT& monitor)
{
    r.Normalize();
    const LONG width = r.Width(), height = r.Height();
    if (r.left < monitor.left)
        r.left = monitor.left;
    // Checked after the left edge, so a rectangle wider than the monitor ends flush right and
    // starts left of it.
    if (r.left + width > monitor.right)
        r.left = monitor.right - width;
    if (r.top < monitor.top)
        r.top = monitor.top;
    if (r.top + height > monitor.bottom)
        r.top = monitor.bottom - height;
    r.right = r.left + width;
    r.bottom = r.top + height;
    return r;
}

RECT FollowMouseRect(POINT p, RECT r, const RECT& monitor)
{
    // Margins are a quarter of each side; e.g. width 400 gives 100, and a cursor 30 pixels from
    // the left edge shifts the rectangle 70 pixels left.
    const LONG mx = r.Width() / 4, my = r.Height() / 4;
    LONG dx = 0, dy = 0;
    if (p.x < r.left + mx)
        dx = p.x - (r.left + mx);
    else if (p.x > r.right - mx)
        dx = p.x - (r.right - mx);
    if (p.y < r.top + my)
        dy = p.y - (r.top + my);
    else if (p.y > r.bottom - my)
        dy = p.y - (r.bottom - my);
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
    return ClampRectToMonitor(r, monitor);
}

RECT ZoomRect(ZoomDirection direction, const RECT& r, const ZoomLimits& limits, const RECT& monitor,
              bool followMouse, POINT cursor)
{
    SIZE size;
    if (direction == ZoomDirection::In) {
        size = SIZE{r.Width() / 2, r.Height() / 2};
        // If either side falls below the minimum, both sides take the minimum size.
        if (size.cx < limits.minimum.cx || size.cy < limits.minimum.cy)
            size = limits.minimum;
    } else {
        size = SIZE{2 * r.Width(), 2 * r.Height()};
        if (size.cx > limits.maximum.cx || size.cy > limits.maximum.cy)
            size = limits.maximum;
    }
    POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    if (followMouse && r.Contains(cursor))
        centre = cursor;
    RECT n;
    n.left = centre.x - size.cx / 2;
    n.top = centre.y - size.cy / 2;
    n.right = n.left + size.cx;
    n.bottom = n.top + size.cy;
    return followMouse ? FollowMouseRect(cursor, n, monitor) : ClampRectToMonitor(n, monitor);
}

std::array<RECT, 16> FrameDashRects(LONG w, LONG h, LONG bx, LONG by)
{
    std::array<RECT, 16> dashes{};
    std::size_t n = 0;
    // With w = 700, s = 100: dashes at 0-100, 200-300, 400-500, and the last runs from 600 to w,
    // taking any rounding remainder.
    const LONG s = w / 7;
    for (LONG top : {LONG(0), h - by}) {
        for (LONG i : {0, 2, 4})
            dashes[n++] = RECT{i * s, top, (i + 1) * s, top + by};
        dashes[n++] = RECT{6 * s, top, w, top + by};
    }
    const LONG t = (h - 2 * by) / 7;
    for (LONG left : {LONG(0), w - bx}) {
        for (LONG i : {0, 2, 4})
            dashes[n++] = RECT{left, i * t, left + bx, (i + 1) * t};
        dashes[n++] = RECT{left, 6 * t, left + bx, h - by};
    }
    return dashes;
}
