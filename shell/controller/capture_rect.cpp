/*
 * Grows a capture rectangle to even width and height and keeps the part inside its monitor. It
 * also picks the monitor a rectangle belongs to: the one it overlaps most, or failing any overlap,
 * the nearest.
 */
#include "shell/controller/capture_rect.h"

RECT MakeCaptureRectEven(RECT rect, const RECT& monitor)
{
    rect.Normalize();
    // An odd width grows on the right while the right edge is inside the monitor, else on the
    // left. For example, left 0, right 101 on a monitor ending at 1920 becomes right 102.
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

namespace {

long long DistanceSquared(const RECT& a, const RECT& b)
{
    // Per-axis gap plus one where the rectangles lie apart, 0 where they overlap on that axis. For
    // example, a.right 100 and b.left 150 give dx 51.
    const long long dx = a.right <= b.left ? b.left - a.right + 1 : (b.right <= a.left ? a.left - b.right + 1 : 0);
    const long long dy = a.bottom <= b.top ? b.top - a.bottom + 1 : (b.bottom <= a.top ? a.top - b.bottom + 1 : 0);
    return dx * dx + dy * dy;
}

}  // namespace

RECT NearestMonitorRect(const std::vector<RECT>& monitors, RECT rect)
{
    rect.Normalize();
    const RECT* best = nullptr;
    long long bestArea = 0;
    for (const RECT& monitor : monitors) {
        RECT part;
        if (IntersectRect(&part, monitor, rect)) {
            const long long area = static_cast<long long>(part.Width()) * part.Height();
            // Strict > keeps the earlier monitor when two overlap areas tie.
            if (area > bestArea) {
                bestArea = area;
                best = &monitor;
            }
        }
    }
    if (best)
        return *best;
    long long bestDistance = -1;
    for (const RECT& monitor : monitors) {
        const long long distance = DistanceSquared(monitor, rect);
        if (bestDistance < 0 || distance < bestDistance) {
            bestDistance = distance;
            best = &monitor;
        }
    }
    // An empty monitor list yields an all-zero RECT.
    return best ? *best : RECT{};
}
