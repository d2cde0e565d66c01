#include "platform/x11/top_level_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <vector>

#include "platform/x11/display.h"

namespace x11 {

namespace {

using Clock = std::chrono::steady_clock;

// EWMH source indication of a pager: the window manager treats the request
// as the user's own and does not refuse it as focus stealing.
constexpr long kSourcePager = 2;
constexpr long kSourceApplication = 1;
constexpr long kStateRemove = 0;
constexpr long kStateAdd = 1;

// A connection of our own for one call; closing it drops every event
// selection made on it.
class PrivateDisplay {
public:
    PrivateDisplay() : m_display(OpenDisplay()) {}
    Display* Get() const { return m_display.get(); }

private:
    DisplayConnection m_display;
};

std::vector<long> ReadLongs(Display* dpy, Window window, Atom property, Atom type)
{
    std::vector<long> values;
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, window, property, 0, 1024, False, type, &actualType, &format, &count, &after,
                           &data) == Success &&
        actualType == type && format == 32 && data) {
        // Format-32 properties come as longs on the client side.
        const long* longs = reinterpret_cast<const long*>(data);
        values.assign(longs, longs + count);
    }
    if (data)
        XFree(data);
    return values;
}

bool Contains(const std::vector<long>& values, Atom atom)
{
    return std::find(values.begin(), values.end(), static_cast<long>(atom)) != values.end();
}

Window ReadActiveWindow(Display* dpy, Atom activeAtom)
{
    std::vector<long> active = ReadLongs(dpy, DefaultRootWindow(dpy), activeAtom, XA_WINDOW);
    return active.empty() ? 0 : static_cast<Window>(active[0]);
}

// The ICCCM state the window manager gives a window it manages; -1 when it
// does not manage the window (no WM_STATE).
long ReadWmState(Display* dpy, Window window)
{
    Atom wmState = XInternAtom(dpy, "WM_STATE", False);
    std::vector<long> state = ReadLongs(dpy, window, wmState, wmState);
    return state.empty() ? -1 : state[0];
}

bool IsMinimised(Display* dpy, Window window)
{
    if (ReadWmState(dpy, window) == IconicState)
        return true;
    std::vector<long> states = ReadLongs(dpy, window, XInternAtom(dpy, "_NET_WM_STATE", False), XA_ATOM);
    return Contains(states, XInternAtom(dpy, "_NET_WM_STATE_HIDDEN", False));
}

bool Exists(Display* dpy, Window window, XWindowAttributes* attrs)
{
    if (!window)
        return false;
    CErrorTrap trap(dpy);
    Status status = XGetWindowAttributes(dpy, window, attrs);
    return trap.Sync() && status;
}

void SendToRoot(Display* dpy, Window window, Atom type, long l0, long l1, long l2, long l3)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = l0;
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

// Checks the condition each time events arrive (the caller has selected the
// property changes it waits for) until it holds or the deadline passes.
template <typename Condition>
bool WaitFor(Display* dpy, unsigned timeoutMs, Condition done)
{
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (done())
            return true;
        bool gotEvent = false;
        while (XPending(dpy)) {
            XEvent event;
            XNextEvent(dpy, &event);
            gotEvent = true;
        }
        if (gotEvent)
            continue;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return done();
        pollfd fd{ConnectionNumber(dpy), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(left));
    }
}

short ClampShort(LONG v)
{
    return static_cast<short>(std::clamp<LONG>(v, SHRT_MIN, SHRT_MAX));
}

unsigned short ClampUShort(LONG v)
{
    return static_cast<unsigned short>(std::clamp<LONG>(v, 0, USHRT_MAX));
}

}  // namespace

BOOL ActivateWindow(XWindowId window, unsigned timeoutMs)
{
    PrivateDisplay display;
    Display* dpy = display.Get();
    if (!dpy)
        return FALSE;
    XWindowAttributes attrs;
    if (!Exists(dpy, window, &attrs))
        return FALSE;
    CErrorTrap trap(dpy);  // the window may go away at any moment
    Window root = DefaultRootWindow(dpy);
    Atom activeAtom = XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False);
    // Selected before the first read, so no change between read and wait is missed.
    XSelectInput(dpy, root, PropertyChangeMask);
    if (ReadActiveWindow(dpy, activeAtom) == window)
        return TRUE;

    bool minimised = IsMinimised(dpy, window);
    // A withdrawn (hidden) window cannot become active; showing it is not ours to do.
    if (attrs.map_state == IsUnmapped && !minimised)
        return FALSE;
    if (minimised)
        XMapWindow(dpy, window);  // a managed window's map request restores it
    SendToRoot(dpy, window, activeAtom, kSourcePager, CurrentTime, 0, 0);
    XRaiseWindow(dpy, window);
    XFlush(dpy);
    return WaitFor(dpy, timeoutMs, [&] { return ReadActiveWindow(dpy, activeAtom) == window; }) ? TRUE : FALSE;
}

BOOL SetSkipTaskbar(XWindowId window, bool skip, unsigned timeoutMs)
{
    PrivateDisplay display;
    Display* dpy = display.Get();
    if (!dpy)
        return FALSE;
    XWindowAttributes attrs;
    if (!Exists(dpy, window, &attrs))
        return FALSE;
    CErrorTrap trap(dpy);
    Atom stateAtom = XInternAtom(dpy, "_NET_WM_STATE", False);
    Atom skipTaskbar = XInternAtom(dpy, "_NET_WM_STATE_SKIP_TASKBAR", False);
    Atom skipPager = XInternAtom(dpy, "_NET_WM_STATE_SKIP_PAGER", False);
    XSelectInput(dpy, window, PropertyChangeMask);
    auto matches = [&] { return Contains(ReadLongs(dpy, window, stateAtom, XA_ATOM), skipTaskbar) == skip; };
    if (matches())
        return trap.Sync() ? TRUE : FALSE;

    long wmState = ReadWmState(dpy, window);
    if (wmState == NormalState || wmState == IconicState) {
        // The window manager owns the state of a window it manages.
        SendToRoot(dpy, window, stateAtom, skip ? kStateAdd : kStateRemove, static_cast<long>(skipTaskbar),
                   static_cast<long>(skipPager), kSourceApplication);
        XFlush(dpy);
        return WaitFor(dpy, timeoutMs, matches) && trap.Sync() ? TRUE : FALSE;
    }
    // Not managed (withdrawn, or no window manager): the state is ours to write.
    std::vector<long> states = ReadLongs(dpy, window, stateAtom, XA_ATOM);
    std::erase_if(states, [&](long a) { return a == static_cast<long>(skipTaskbar) || a == static_cast<long>(skipPager); });
    if (skip) {
        states.push_back(static_cast<long>(skipTaskbar));
        states.push_back(static_cast<long>(skipPager));
    }
    XChangeProperty(dpy, window, stateAtom, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(states.data()), static_cast<int>(states.size()));
    return trap.Sync() && matches() ? TRUE : FALSE;
}

BOOL SetWindowShape(XWindowId window, std::span<const RECT> rects)
{
    PrivateDisplay display;
    Display* dpy = display.Get();
    if (!dpy)
        return FALSE;
    int eventBase = 0, errorBase = 0;
    if (!XShapeQueryExtension(dpy, &eventBase, &errorBase))
        return FALSE;
    std::vector<XRectangle> xrects;
    for (const RECT& r : rects) {
        if (r.IsEmpty())
            continue;
        XRectangle x;
        x.x = ClampShort(r.left);
        x.y = ClampShort(r.top);
        x.width = ClampUShort(r.right - x.x);
        x.height = ClampUShort(r.bottom - x.y);
        xrects.push_back(x);
    }
    XWindowAttributes attrs;
    if (!Exists(dpy, window, &attrs))
        return FALSE;
    CErrorTrap trap(dpy);
    XShapeCombineRectangles(dpy, window, ShapeBounding, 0, 0, xrects.data(), static_cast<int>(xrects.size()), ShapeSet,
                            Unsorted);
    return trap.Sync() ? TRUE : FALSE;
}

}  // namespace x11
