#pragma once
// A window of the benchmarks' drawing processes: at the screen's top left,
// outside the window manager's care (so nothing covers it), filled with one
// colour. Include it last: Xlib's macros clash with the program's names.

#include <X11/Xlib.h>

namespace bench {

inline Window OpenCoveringWindow(Display* dpy, int width, int height, unsigned long background)
{
    const int screen = DefaultScreen(dpy);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = background;
    Window window = XCreateWindow(dpy, RootWindow(dpy, screen), 0, 0, unsigned(width), unsigned(height), 0,
                                  DefaultDepth(dpy, screen), InputOutput, DefaultVisual(dpy, screen),
                                  CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(dpy, window);
    return window;
}

}  // namespace bench
