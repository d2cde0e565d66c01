/*
 * Writes and reads a five-value integer property on a top-level window, and finds top-level
 * windows by their WM_CLASS instance name, all on the shared query connection. Each public call
 * holds CSharedDisplay, and with it the lock, for the whole call. It sets a CErrorTrap so that a
 * window destroyed meanwhile turns into FALSE or 0 instead of ending the process, and it syncs
 * before judging the outcome. ReadWindowLongs reads both the bar property and the window manager's
 * client list; HasInstanceName tests one candidate's class hint.
 */
#include "platform/x11/bar_state.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>
#include <vector>

#include "platform/x11/display.h"

namespace x11 {

namespace {

constexpr const char* kBarStateProperty = "_VANTYRA_BAR_STATE";
// The layout is shared by PublishBarState and ReadBarState; a stored property of any other length
// is treated as no state.
constexpr int kBarStateCount = 5;  // answer, left, top, right, bottom

// Returns an empty vector on failure, on a type other than `type` or on a format other than 32.
// maxCount is in 32-bit units, so a longer property is cut to that many elements and the remainder
// is ignored.
std::vector<long> ReadWindowLongs(Display* dpy, Window window, Atom property, Atom type, long maxCount)
{
    std::vector<long> values;
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, window, property, 0, maxCount, False, type, &actualType, &format, &count, &after,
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

// XGetClassHint hands over two Xlib-allocated strings; both are freed here even though only
// res_name is compared.
bool HasInstanceName(Display* dpy, Window window, const char* instanceName)
{
    XClassHint hint{};
    if (!XGetClassHint(dpy, window, &hint))
        return false;
    const bool match = hint.res_name && std::strcmp(hint.res_name, instanceName) == 0;
    if (hint.res_name)
        XFree(hint.res_name);
    if (hint.res_class)
        XFree(hint.res_class);
    return match;
}

}  // namespace

BOOL PublishBarState(XWindowId window, long answer, const RECT& rect)
{
    CSharedDisplay display;
    if (!display || !window)
        return FALSE;
    Display* dpy = display.Get();
    CErrorTrap trap(dpy);
    // Packed in the same order that ReadBarState unpacks: answer, then left, top, right and
    // bottom.
    const long values[kBarStateCount] = {answer, rect.left, rect.top, rect.right, rect.bottom};
    XChangeProperty(dpy, window, XInternAtom(dpy, kBarStateProperty, False), XA_INTEGER, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(values), kBarStateCount);
    // The round trip lets a BadWindow for a vanished window reach the trap, so it comes back as
    // FALSE.
    return trap.Sync() ? TRUE : FALSE;
}

BOOL ReadBarState(XWindowId window, long* answer, RECT* rect)
{
    CSharedDisplay display;
    if (!display || !window)
        return FALSE;
    Display* dpy = display.Get();
    CErrorTrap trap(dpy);
    // Only looks the atom up, and never creates it: if no bar has published yet, the atom does not
    // exist and there is nothing to read.
    const Atom property = XInternAtom(dpy, kBarStateProperty, True);
    if (property == None)
        return FALSE;
    std::vector<long> values = ReadWindowLongs(dpy, window, property, XA_INTEGER, kBarStateCount);
    // Sync comes first because the trap may hold an error that left `values` empty.
    if (!trap.Sync() || values.size() != kBarStateCount)
        return FALSE;
    *answer = values[0];
    *rect = RECT{static_cast<LONG>(values[1]), static_cast<LONG>(values[2]), static_cast<LONG>(values[3]),
                 static_cast<LONG>(values[4])};
    return TRUE;
}

XWindowId FindWindowByInstanceName(const char* instanceName)
{
    CSharedDisplay display;
    if (!display || !instanceName)
        return 0;
    Display* dpy = display.Get();
    CErrorTrap trap(dpy);  // windows come and go while we look
    const Window root = DefaultRootWindow(dpy);

    // Managed windows first, in the window manager's order.
    const Atom clientList = XInternAtom(dpy, "_NET_CLIENT_LIST", True);
    if (clientList != None) {
        // Reads at most 4096 window ids; they arrive as longs and are cast back to Window.
        for (long window : ReadWindowLongs(dpy, root, clientList, XA_WINDOW, 4096)) {
            if (HasInstanceName(dpy, static_cast<Window>(window), instanceName))
                return static_cast<XWindowId>(window);
        }
    }
    // Then the root's own children (windows no manager handles).
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    XWindowId found = 0;
    if (XQueryTree(dpy, root, &rootReturn, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count && !found; ++i) {
            if (HasInstanceName(dpy, children[i], instanceName))
                found = children[i];
        }
        if (children)
            XFree(children);
    }
    // Collects errors from candidates that vanished during the search; the result is ignored
    // because such a window simply does not match.
    trap.Sync();
    return found;
}

}  // namespace x11
