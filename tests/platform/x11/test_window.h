#pragma once
// Test helpers that talk to the X server directly: a solid-coloured window at
// a known place, key/button/pointer injection through XTest, and a screen
// made smaller for one test (tests using it hold the "x11" lock).

// gtest first: Xlib defines macros (None, Bool) that clash with its names.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace testx11 {

// A connection for the test itself; fails the test when there is no display.
inline Display* OpenTestDisplay()
{
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        ADD_FAILURE() << "no X display (DISPLAY=" << (std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "")
                      << "); run the tests inside tools/test-env";
    return dpy;
}

// An unmanaged window filled with one colour (0xRRGGBB), mapped and drawn.
class SolidWindow {
public:
    SolidWindow(Display* dpy, int x, int y, int w, int h, unsigned long rgb) : m_dpy(dpy)
    {
        XSetWindowAttributes attrs{};
        attrs.override_redirect = True;  // placed exactly where asked, no frame
        attrs.background_pixel = rgb;
        attrs.event_mask = ExposureMask | StructureNotifyMask;
        int screen = DefaultScreen(dpy);
        m_window = XCreateWindow(dpy, RootWindow(dpy, screen), x, y, w, h, 0, DefaultDepth(dpy, screen),
                                 InputOutput, DefaultVisual(dpy, screen),
                                 CWOverrideRedirect | CWBackPixel | CWEventMask, &attrs);
        XMapRaised(dpy, m_window);
        XFlush(dpy);
        // The server paints the background before it reports the exposure.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        bool exposed = false;
        while (!exposed && std::chrono::steady_clock::now() < deadline) {
            XEvent ev;
            if (XCheckTypedWindowEvent(dpy, m_window, Expose, &ev))
                exposed = true;
            else
                XSync(dpy, False);
        }
        EXPECT_TRUE(exposed) << "test window was never exposed";
        XSync(dpy, False);
    }
    ~SolidWindow()
    {
        XDestroyWindow(m_dpy, m_window);
        XSync(m_dpy, False);
    }
    SolidWindow(const SolidWindow&) = delete;
    SolidWindow& operator=(const SolidWindow&) = delete;

private:
    Display* m_dpy;
    Window m_window;
};

// Waits (up to 30 s) until the window manager's work area fits the screen
// layout, and the server lists that many monitors when monitors is not 0.
inline bool SettleLayout(int monitors = 0)
{
    std::string command = "'" VANTYRA_SOURCE_DIR "/tools/test-env-settle'";
    if (monitors > 0)
        command += " " + std::to_string(monitors);
    return std::system((command + " >/dev/null").c_str()) == 0;
}

// Shrinks the X screen to width x height for the object's lifetime and gives
// the former size back afterwards. The output is switched off meanwhile: the
// server refuses a screen smaller than the mode shown on it. Both changes
// return only once the window manager and the tray host have followed them,
// so the work area read next is the one for the screen as it is.
class SmallerScreen {
public:
    SmallerScreen(Display* dpy, int width, int height)
        : m_width(DisplayWidth(dpy, DefaultScreen(dpy))), m_height(DisplayHeight(dpy, DefaultScreen(dpy))),
          m_widthMm(DisplayWidthMM(dpy, DefaultScreen(dpy))), m_heightMm(DisplayHeightMM(dpy, DefaultScreen(dpy)))
    {
        m_ok = Xrandr("--output \"$o\" --off --fb " + Size(width, height)) && SettleLayout();
    }
    ~SmallerScreen()
    {
        // The physical size too, so the screen's resolution reads as before.
        bool restored = Xrandr("--fb " + Size(m_width, m_height) + " --fbmm " + Size(m_widthMm, m_heightMm) +
                               " --output \"$o\" --mode " + Size(m_width, m_height));
        EXPECT_TRUE(restored && SettleLayout()) << "the screen was not given its former size back";
    }
    SmallerScreen(const SmallerScreen&) = delete;
    SmallerScreen& operator=(const SmallerScreen&) = delete;
    bool Ok() const { return m_ok; }

private:
    static std::string Size(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }
    static bool Xrandr(const std::string& args)
    {
        std::string command = "o=$(xrandr | awk '/ connected/ {print $1; exit}') && xrandr " + args + " >/dev/null 2>&1";
        return std::system(command.c_str()) == 0;
    }
    int m_width;
    int m_height;
    int m_widthMm;
    int m_heightMm;
    bool m_ok = false;
};

inline void TapKey(Display* dpy, KeySym sym)
{
    KeyCode code = XKeysymToKeycode(dpy, sym);
    XTestFakeKeyEvent(dpy, code, True, CurrentTime);
    XTestFakeKeyEvent(dpy, code, False, CurrentTime);
    XSync(dpy, False);
}

inline void ClickAt(Display* dpy, int x, int y, unsigned int button)
{
    XTestFakeMotionEvent(dpy, DefaultScreen(dpy), x, y, CurrentTime);
    XTestFakeButtonEvent(dpy, button, True, CurrentTime);
    XTestFakeButtonEvent(dpy, button, False, CurrentTime);
    XSync(dpy, False);
}

}  // namespace testx11
