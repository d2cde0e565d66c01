#pragma once
// A window of the benchmarks' drawing processes: at the screen's top left,
// outside the window manager's care (so nothing covers it), filled with one
// colour. Include it last: Xlib's macros clash with the program's names.

#include <unistd.h>

#include <chrono>
#include <thread>

#include "bench/bench_support.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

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

// The flashing window of the A/V benchmarks, in a process of its own: it
// reads from the pipe the steady-clock microsecond of each flash, and
// shows white from then on for 300 ms (black otherwise).
[[noreturn]] inline void Flasher(int commands, int width, int height)
{
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        _exit(1);
    const int screen = DefaultScreen(dpy);
    Window window = OpenCoveringWindow(dpy, width, height, 0);
    XTestFakeMotionEvent(dpy, screen, 1900, 1060, CurrentTime);  // the pointer out of the picture
    GC gc = XCreateGC(dpy, window, 0, nullptr);
    XSync(dpy, False);
    long long at = 0;
    while (read(commands, &at, sizeof at) == sizeof at) {
        std::this_thread::sleep_until(std::chrono::steady_clock::time_point(std::chrono::microseconds(at)));
        XSetForeground(dpy, gc, 0xFFFFFF);
        XFillRectangle(dpy, window, gc, 0, 0, unsigned(width), unsigned(height));
        XSync(dpy, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        XSetForeground(dpy, gc, 0);
        XFillRectangle(dpy, window, gc, 0, 0, unsigned(width), unsigned(height));
        XSync(dpy, False);
    }
    _exit(0);
}

// The steady clock's milliseconds on the screen as kClockBits black or
// white blocks (bench_support.h), redrawn every millisecond until killed.
[[noreturn]] inline void ShowClock(int width, int height)
{
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        _exit(1);
    const int screen = DefaultScreen(dpy);
    Window window = OpenCoveringWindow(dpy, width, height, 0x404040);
    GC gc = XCreateGC(dpy, window, 0, nullptr);
    Pixmap blocks = XCreatePixmap(dpy, window, kClockBlock * kClockBits, kClockBlock, unsigned(DefaultDepth(dpy, screen)));
    for (;;) {
        const long long ms = SteadyMs(Clock::now());
        for (int bit = 0; bit < kClockBits; ++bit) {
            XSetForeground(dpy, gc, (ms >> bit) & 1 ? 0xFFFFFF : 0x000000);
            XFillRectangle(dpy, blocks, gc, bit * kClockBlock, 0, kClockBlock, kClockBlock);
        }
        // One request: a grab sees the whole number or the one before.
        XCopyArea(dpy, blocks, window, gc, 0, 0, kClockBlock * kClockBits, kClockBlock, 0, 0);
        XSync(dpy, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace bench
