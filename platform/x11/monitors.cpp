#include "platform/x11/monitors.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

#include <string>

#include "platform/x11/display.h"

namespace x11 {

namespace {

RECT MakeRect(long x, long y, long w, long h)
{
    return RECT{static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(x + w), static_cast<LONG>(y + h)};
}

bool EnumerateRandR(Display* dpy, std::vector<MonitorInfo>* out)
{
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XRRQueryExtension(dpy, &eventBase, &errorBase) || !XRRQueryVersion(dpy, &major, &minor))
        return false;
    if (major < 1 || (major == 1 && minor < 5))
        return false;
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(dpy, DefaultRootWindow(dpy), True, &count);
    if (!monitors)
        return false;
    for (int i = 0; i < count; ++i) {
        MonitorInfo info;
        info.id = monitors[i].name;
        info.rect = MakeRect(monitors[i].x, monitors[i].y, monitors[i].width, monitors[i].height);
        info.primary = monitors[i].primary != 0;
        out->push_back(info);
    }
    XRRFreeMonitors(monitors);
    return !out->empty();
}

bool EnumerateXinerama(Display* dpy, std::vector<MonitorInfo>* out)
{
    int eventBase = 0, errorBase = 0;
    if (!XineramaQueryExtension(dpy, &eventBase, &errorBase) || !XineramaIsActive(dpy))
        return false;
    int count = 0;
    XineramaScreenInfo* screens = XineramaQueryScreens(dpy, &count);
    if (!screens)
        return false;
    for (int i = 0; i < count; ++i) {
        MonitorInfo info;
        info.id = kFallbackIdBase + static_cast<unsigned long>(i) + 1;
        info.rect = MakeRect(screens[i].x_org, screens[i].y_org, screens[i].width, screens[i].height);
        info.primary = i == 0;
        out->push_back(info);
    }
    XFree(screens);
    return !out->empty();
}

// A CARDINAL array property of the root window; empty when absent.
std::vector<long> ReadCardinals(Display* dpy, const char* name)
{
    std::vector<long> values;
    Atom atom = XInternAtom(dpy, name, True);
    if (atom == None)
        return values;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, DefaultRootWindow(dpy), atom, 0, 4096, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        type == XA_CARDINAL && format == 32 && data) {
        // Format-32 properties come as longs on the client side.
        const long* longs = reinterpret_cast<const long*>(data);
        values.assign(longs, longs + count);
    }
    if (data)
        XFree(data);
    return values;
}

LONG OverlapArea(const RECT& a, const RECT& b)
{
    RECT r;
    return IntersectRect(&r, a, b) ? r.Width() * r.Height() : 0;
}

}  // namespace

std::vector<MonitorInfo> EnumerateMonitors()
{
    std::vector<MonitorInfo> monitors;
    CSharedDisplay dpy;
    if (!dpy)
        return monitors;
    if (EnumerateRandR(dpy.Get(), &monitors))
        return monitors;
    monitors.clear();
    if (EnumerateXinerama(dpy.Get(), &monitors))
        return monitors;
    monitors.clear();
    MonitorInfo whole;
    whole.id = kFallbackIdBase;
    whole.rect = CurrentRootRect(dpy.Get());
    whole.primary = true;
    monitors.push_back(whole);
    return monitors;
}

RECT GetRootRect()
{
    CSharedDisplay dpy;
    return dpy ? CurrentRootRect(dpy.Get()) : RECT{};
}

RECT GetWorkArea(const RECT& monitor)
{
    CSharedDisplay dpy;
    if (!dpy)
        return monitor;
    std::vector<long> desktop = ReadCardinals(dpy.Get(), "_NET_CURRENT_DESKTOP");
    long current = desktop.empty() ? 0 : desktop[0];

    std::string perMonitor = "_GTK_WORKAREAS_D" + std::to_string(current);
    std::vector<long> areas = ReadCardinals(dpy.Get(), perMonitor.c_str());
    RECT best{};
    LONG bestOverlap = 0;
    for (size_t i = 0; i + 3 < areas.size(); i += 4) {
        RECT area = MakeRect(areas[i], areas[i + 1], areas[i + 2], areas[i + 3]);
        LONG overlap = OverlapArea(area, monitor);
        if (overlap > bestOverlap) {
            bestOverlap = overlap;
            best = area;
        }
    }
    RECT result;
    if (bestOverlap > 0 && IntersectRect(&result, best, monitor))
        return result;

    std::vector<long> workAreas = ReadCardinals(dpy.Get(), "_NET_WORKAREA");
    size_t at = static_cast<size_t>(current) * 4;
    if (current < 0 || at + 3 >= workAreas.size())
        at = 0;
    if (at + 3 < workAreas.size()) {
        RECT area = MakeRect(workAreas[at], workAreas[at + 1], workAreas[at + 2], workAreas[at + 3]);
        if (IntersectRect(&result, area, monitor))
            return result;
    }
    return monitor;
}

BOOL GetPointerPosition(POINT* pos)
{
    CSharedDisplay dpy;
    if (!dpy)
        return FALSE;
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(dpy.Get(), DefaultRootWindow(dpy.Get()), &root, &child, &rootX, &rootY, &winX, &winY, &mask))
        return FALSE;
    pos->x = rootX;
    pos->y = rootY;
    return TRUE;
}

}  // namespace x11
