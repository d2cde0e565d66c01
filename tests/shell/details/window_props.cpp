// What the X server holds about a top-level window, read on a connection of
// its own: kept apart from the tests because the X headers' macros clash
// with their names.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>

bool HasUrgencyHint(unsigned long xid)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    bool urgent = false;
    if (XWMHints* hints = XGetWMHints(display, xid)) {
        urgent = (hints->flags & XUrgencyHint) != 0;
        XFree(hints);
    }
    XCloseDisplay(display);
    return urgent;
}

std::string WindowInstanceName(unsigned long xid)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return std::string();
    std::string name;
    XClassHint hint{};
    if (XGetClassHint(display, xid, &hint)) {
        name = hint.res_name ? hint.res_name : "";
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    XCloseDisplay(display);
    return name;
}

// Whether the window manager keeps the window off the taskbar.
bool SkipsTaskbar(unsigned long xid)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    const Atom skip = XInternAtom(display, "_NET_WM_STATE_SKIP_TASKBAR", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(display, xid, state, 0, 64, False, XA_ATOM, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        const Atom* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count; ++i)
            found = found || atoms[i] == skip;
        XFree(data);
    }
    XCloseDisplay(display);
    return found;
}
