/*
 * Shows a capture frame as an override-redirect window on its own X connection, shaped to
 * rectangles, and reports left-button presses, releases and pointer motion to callbacks. Events
 * are read only on the UI thread. A watcher thread polls the connection's descriptor and posts
 * kConnectionReadable to the window handle. It then waits on an eventfd until WindowProc has
 * dispatched the events and signalled back, so it does not post again for data still unread. Every
 * call that makes a round trip also drains events Xlib already queued. Create must succeed before
 * the other calls do anything, and Destroy stops the watcher before closing the connection.
 */
#include "platform/x11/frame_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/shape.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <system_error>
#include <vector>

#include "platform/core/thread_name.h"
#include "platform/x11/display.h"
#include "platform/x11/shape_rects.h"

namespace x11 {

namespace {

// Posted by the watcher thread: the connection has something to read.
constexpr UINT kConnectionReadable = WM_USER + 1;

// X protocol positions are 16-bit; sizes are kept at 1 or more because the server rejects a zero
// width or height.
short ClampShort(LONG v) { return static_cast<short>(std::clamp<LONG>(v, SHRT_MIN, SHRT_MAX)); }
unsigned short ClampSize(LONG v) { return static_cast<unsigned short>(std::clamp<LONG>(v, 1, USHRT_MAX)); }

// Adds 1 to the eventfd counter; any non-zero count wakes the watcher, and its read resets the
// counter.
void Signal(int fd)
{
    std::uint64_t one = 1;
    ssize_t written = ::write(fd, &one, sizeof one);
    (void)written;  // an eventfd only refuses at its limit, where it is set anyway
}

}  // namespace

BOOL CFrameWindow::Create(COLORREF colour, bool halfTransparent, Events events, CThreadErrorReport* errors)
{
    Destroy();
    m_pErrors = errors;
    m_display = OpenDisplay();
    if (!m_display)
        return FALSE;
    Display* dpy = m_display.get();
    int screen = DefaultScreen(dpy);

    XColor xcolour{};
    // Scales 8-bit channels to 16-bit: 255*257 = 65535 and 0x80*257 = 0x8080.
    xcolour.red = static_cast<unsigned short>(GetRValue(colour) * 257);
    xcolour.green = static_cast<unsigned short>(GetGValue(colour) * 257);
    xcolour.blue = static_cast<unsigned short>(GetBValue(colour) * 257);
    xcolour.flags = DoRed | DoGreen | DoBlue;
    // If the colour cannot be allocated in the default colormap, the frame is drawn black.
    unsigned long pixel = XAllocColor(dpy, DefaultColormap(dpy, screen), &xcolour) ? xcolour.pixel
                                                                                    : BlackPixel(dpy, screen);
    m_cursor = XCreateFontCursor(dpy, XC_fleur);

    XSetWindowAttributes attrs{};
    // Override-redirect keeps the window manager from framing, placing or focusing the window.
    attrs.override_redirect = True;
    // The server fills exposed parts with the background: the window paints itself.
    attrs.background_pixel = pixel;
    attrs.border_pixel = pixel;
    attrs.cursor = m_cursor;
    // Only pointer events are selected; no Expose is needed because the server fills the
    // background.
    attrs.event_mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
    m_window = XCreateWindow(dpy, RootWindow(dpy, screen), 0, 0, 1, 1, 0, DefaultDepth(dpy, screen), InputOutput,
                             DefaultVisual(dpy, screen),
                             CWOverrideRedirect | CWBackPixel | CWBorderPixel | CWCursor | CWEventMask, &attrs);
    if (!m_window) {
        Destroy();
        return FALSE;
    }
    if (halfTransparent && DefaultDepth(dpy, screen) > 8) {
        // 128 of 255, in the property's 32-bit scale; a compositor applies it.
        unsigned long opacity = 0x80808080ul;
        XChangeProperty(dpy, m_window, XInternAtom(dpy, "_NET_WM_WINDOW_OPACITY", False), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<unsigned char*>(&opacity), 1);
    }
    XStoreName(dpy, m_window, "Vantyra capture frame");
    SetShape({});
    XSync(dpy, False);

    m_events = std::move(events);
    // The target of the watcher's posted wake-ups, and the place where WindowProc runs on the UI
    // thread.
    m_hwnd = CreateWindowHandle(this);
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (!m_hwnd || m_wakeFd < 0) {
        Destroy();
        return FALSE;
    }
    m_stop = false;
    try {
        // If no report object was given, the thread's errors go to a local report that ends with
        // the thread.
        m_watcher = std::thread([this] {
            SetCurrentThreadName("vantyra-border");
            CThreadErrorReport unreported;
            RunReportingErrors(m_pErrors ? *m_pErrors : unreported, "Capture-frame watcher thread",
                               [this] { WatchConnection(); });
        });
    } catch (const std::system_error&) {
        Destroy();
        return FALSE;
    }
    return TRUE;
}

void CFrameWindow::StopWatcher()
{
    if (m_watcher.joinable()) {
        // m_stop is set before the signal, so the woken watcher sees it and leaves its loop.
        m_stop = true;
        Signal(m_wakeFd);
        m_watcher.join();
    }
    // The descriptor is closed only after the join, so the watcher never polls a closed fd.
    if (m_wakeFd >= 0) {
        ::close(m_wakeFd);
        m_wakeFd = -1;
    }
}

void CFrameWindow::Destroy()
{
    StopWatcher();
    if (m_hwnd) {
        DestroyWindowHandle(m_hwnd);  // drops a wake-up still queued
        m_hwnd = nullptr;
    }
    // The window and cursor are freed on their own connection before reset closes it.
    if (m_display) {
        if (m_window)
            XDestroyWindow(m_display.get(), m_window);
        if (m_cursor)
            XFreeCursor(m_display.get(), m_cursor);
    }
    m_display.reset();
    m_window = 0;
    m_cursor = 0;
    m_shown = false;
    m_captured = false;
}

// Watcher thread: no Xlib call here, only the descriptor is watched. After
// each wake-up it waits until the UI thread has read what was there.
void CFrameWindow::WatchConnection()
{
    const int xfd = ConnectionNumber(m_display.get());
    bool waitingForUiThread = false;
    while (!m_stop) {
        pollfd fds[2] = {{m_wakeFd, POLLIN, 0}, {xfd, POLLIN, 0}};
        // While waiting for the UI thread, only the eventfd is polled; the socket stays readable
        // and would otherwise wake poll again and again.
        int count = waitingForUiThread ? 1 : 2;
        // A failed poll, for example one interrupted by a signal, is simply retried.
        if (::poll(fds, count, -1) < 0)
            continue;
        // A wake-up from either Destroy or the UI thread; the loop then checks m_stop again.
        if (fds[0].revents) {
            std::uint64_t value;
            ssize_t got = ::read(m_wakeFd, &value, sizeof value);
            (void)got;
            waitingForUiThread = false;
            continue;
        }
        if (count == 2 && fds[1].revents) {
            if (fds[1].revents & (POLLHUP | POLLERR))
                return;  // the server went away
            // If the post fails the thread ends, and events are then read only by the drains after
            // round trips.
            waitingForUiThread = PostMessage(m_hwnd, kConnectionReadable, 0, 0) != FALSE;
            if (!waitingForUiThread)
                return;
        }
    }
}

LRESULT CFrameWindow::WindowProc(UINT message, WPARAM, LPARAM)
{
    if (message == kConnectionReadable && m_display) {
        DispatchEvents(true);
        // Signalled only after the drain, so the watcher does not report data that was just read.
        Signal(m_wakeFd);  // the watcher may look at the connection again
    }
    return 0;
}

// readConnection: also read what waits on the socket (else only what Xlib
// has already read, for instance during a round trip of an operation).
void CFrameWindow::DispatchEvents(bool readConnection)
{
    // XPending flushes and reads the socket; XEventsQueued with QueuedAlready does no I/O and only
    // empties Xlib's queue.
    while (readConnection ? XPending(m_display.get()) : XEventsQueued(m_display.get(), QueuedAlready)) {
        XEvent event;
        XNextEvent(m_display.get(), &event);
        switch (event.type) {
        case ButtonPress:
            // Only button 1 is reported, in root coordinates.
            if (event.xbutton.button == Button1 && m_events.leftButtonDown)
                m_events.leftButtonDown(POINT{event.xbutton.x_root, event.xbutton.y_root});
            break;
        case ButtonRelease:
            if (event.xbutton.button == Button1 && m_events.leftButtonUp)
                m_events.leftButtonUp(POINT{event.xbutton.x_root, event.xbutton.y_root});
            break;
        case MotionNotify:
            if (m_events.mouseMove)
                m_events.mouseMove(POINT{event.xmotion.x_root, event.xmotion.y_root},
                                   (event.xmotion.state & Button1Mask) != 0);
            break;
        default:
            break;
        }
    }
}

BOOL CFrameWindow::SetShape(std::span<const RECT> rects)
{
    if (!m_display || !m_window)
        return FALSE;
    std::vector<XRectangle> xrects = ShapeRectangles(rects);
    int eventBase = 0, errorBase = 0;
    // Without the SHAPE extension, the call returns FALSE and the shape stays as it was.
    if (!XShapeQueryExtension(m_display.get(), &eventBase, &errorBase))
        return FALSE;
    CErrorTrap trap(m_display.get());
    XShapeCombineRectangles(m_display.get(), m_window, ShapeBounding, 0, 0, xrects.data(), static_cast<int>(xrects.size()),
                            ShapeSet, Unsorted);
    bool ok = trap.Sync();
    // The sync may have moved events off the socket into Xlib's queue, where poll cannot see them,
    // so they are dispatched here.
    DispatchEvents(false);
    return ok ? TRUE : FALSE;
}

void CFrameWindow::SetRect(const RECT& rect)
{
    if (!m_display || !m_window)
        return;
    XMoveResizeWindow(m_display.get(), m_window, ClampShort(rect.left), ClampShort(rect.top), ClampSize(rect.Width()),
                      ClampSize(rect.Height()));
    // The round trip finishes the move and resize before the drain that follows.
    XSync(m_display.get(), False);
    DispatchEvents(false);
}

void CFrameWindow::Show()
{
    if (!m_display || !m_window)
        return;
    XMapRaised(m_display.get(), m_window);
    XSync(m_display.get(), False);
    // Repaint does nothing unless m_shown is set.
    m_shown = true;
    DispatchEvents(false);
}

void CFrameWindow::Hide()
{
    if (!m_display || !m_window)
        return;
    // The grab is given up before unmapping.
    ReleasePointer();
    XUnmapWindow(m_display.get(), m_window);
    XSync(m_display.get(), False);
    m_shown = false;
    DispatchEvents(false);
}

void CFrameWindow::Raise()
{
    if (!m_display || !m_window)
        return;
    XRaiseWindow(m_display.get(), m_window);
    // Raise and Repaint only flush; they make no round trip, so they have no queue to drain.
    XFlush(m_display.get());
}

void CFrameWindow::Repaint()
{
    if (!m_display || !m_window || !m_shown)
        return;
    // Clearing the window makes the server refill it with the background pixel, which is all the
    // painting it gets.
    XClearWindow(m_display.get(), m_window);
    XFlush(m_display.get());
}

BOOL CFrameWindow::CapturePointer()
{
    if (!m_display || !m_window)
        return FALSE;
    // With owner_events False, every release and motion goes to this window while the grab lasts,
    // wherever the pointer is.
    int result = XGrabPointer(m_display.get(), m_window, False, ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                              GrabModeAsync, None, None, CurrentTime);
    m_captured = result == GrabSuccess;
    return m_captured ? TRUE : FALSE;
}

void CFrameWindow::ReleasePointer()
{
    if (!m_display || !m_captured)
        return;
    XUngrabPointer(m_display.get(), CurrentTime);
    XFlush(m_display.get());
    m_captured = false;
}

}  // namespace x11
