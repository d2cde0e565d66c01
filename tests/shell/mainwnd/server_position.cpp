// Where the X server has a window: kept apart from the tests because the
// X headers' macros clash with their names.

#include <X11/Xlib.h>

#include <wx/gdicmn.h>

wxPoint ServerPosition(unsigned long xid)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return wxPoint();
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display, xid, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    XCloseDisplay(display);
    return wxPoint(x, y);
}
