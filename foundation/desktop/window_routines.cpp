#include "foundation/desktop/window_routines.h"

#include <algorithm>

#include "foundation/desktop/monitors.h"
#include "platform/messages/message_loop.h"
#include "platform/x11/monitors.h"

namespace {

// How long the window manager gets to carry out a request. The caller (the
// UI thread) waits this long at most; a busy window manager can take well
// over half a second, which would report a change that does happen as failed.
constexpr unsigned kWindowManagerTimeoutMs = 2000;

RECT UnionOf(const RECT& a, const RECT& b)
{
    if (a.IsEmpty())
        return b;
    if (b.IsEmpty())
        return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

}  // namespace

BOOL ForceForegroundWindow(x11::XWindowId window)
{
    msgloop::CheckUiThread("ForceForegroundWindow");
    if (!window)
        return FALSE;
    return x11::ActivateWindow(window, kWindowManagerTimeoutMs);
}

BOOL RemoveFromTaskbar(x11::XWindowId window, BOOL remove)
{
    msgloop::CheckUiThread("RemoveFromTaskbar");
    if (!window)
        return FALSE;
    return x11::SetSkipTaskbar(window, remove != FALSE, kWindowManagerTimeoutMs);
}

void GetWorkAreaNearPoint(RECT* rect, POINT point, const RECT* dockedToolbar)
{
    msgloop::CheckUiThread("GetWorkAreaNearPoint");
    if (point.x == -1 && point.y == -1)
        x11::GetPointerPosition(&point);  // stays (-1, -1) without a display
    if (!CMonitor(point).GetWorkAreaRect(rect))
        CMonitor().GetWorkAreaRect(rect);
    if (!dockedToolbar)
        return;
    RECT grown{dockedToolbar->left - 1, dockedToolbar->top - 1, dockedToolbar->right + 1, dockedToolbar->bottom + 1};
    RECT overlap;
    if (IntersectRect(&overlap, grown, *rect))
        *rect = UnionOf(*rect, *dockedToolbar);
}
