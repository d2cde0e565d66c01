/*
 * Fetches RESOURCE_MANAGER from the first screen's root window as 8-bit STRING data. Each call
 * parses it with Xlib's resource manager into a fresh database, looks Xft.dpi up and destroys the
 * database again, and any failure along the way yields 0.
 */
#include "platform/x11/xft_dpi.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <cmath>
#include <mutex>

#include "platform/core/text.h"
#include "platform/x11/display.h"

namespace x11 {

double ParseXftDpi(const std::string& resources)
{
    // The resource manager's name table is process-wide; Xlib locks it only
    // once XInitThreads has run, which a caller may not have done yet.
    static std::mutex parseLock;
    std::lock_guard<std::mutex> guard(parseLock);
    XrmInitialize();
    XrmDatabase database = XrmGetStringDatabase(resources.c_str());
    if (!database)
        return 0;
    char* type = nullptr;
    XrmValue value{};
    double dpi = 0;
    if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr) {
        // The value's size counts its terminating NUL, which is left out of the text.
        const std::string textValue(value.addr, value.size > 0 ? value.size - 1 : 0);
        if (!text::ParseNumber(text::FromUtf8(textValue), &dpi) || !std::isfinite(dpi) || dpi <= 0)
            dpi = 0;
    }
    XrmDestroyDatabase(database);
    return dpi;
}

double ReadXftDpi(Display* display)
{
    if (!display)
        return 0;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    CErrorTrap trap(display);
    // The length is counted in 32-bit units, so 1 << 22 of them lets a property of up to 16 MiB be
    // read.
    const int rc = XGetWindowProperty(display, RootWindow(display, 0), XA_RESOURCE_MANAGER, 0, 1L << 22, False,
                                      XA_STRING, &type, &format, &count, &after, &data);
    std::string resources;
    if (rc == Success && data && type == XA_STRING && format == 8)
        resources.assign(reinterpret_cast<const char*>(data), count);
    if (data)
        XFree(data);
    // An empty or unreadable property gives 0 without parsing.
    return resources.empty() ? 0 : ParseXftDpi(resources);
}

double ReadXftDpi()
{
    CSharedDisplay display;
    return display ? ReadXftDpi(display.Get()) : 0;
}

}  // namespace x11
