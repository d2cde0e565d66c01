/*
 * Opens Xlib connections, keeps one process-wide shared connection behind a mutex, and sends X
 * protocol errors to per-thread traps. CErrorTrap objects form a thread-local stack linked through
 * m_outer. OnXError searches that stack for a trap on the failing connection and otherwise chains
 * to the handler that was installed before.
 */
#include "platform/x11/display.h"

#include <X11/Xlib.h>

namespace x11 {

namespace {

std::mutex g_handlerLock;
XErrorHandler g_previousHandler = nullptr;
// The innermost trap of this thread. Each constructor pushes itself and each destructor pops, so
// traps must end in reverse order of creation.
thread_local CErrorTrap* t_trap = nullptr;

int OnXError(Display* display, XErrorEvent* event);

void InstallErrorHandler()
{
    std::lock_guard<std::mutex> lock(g_handlerLock);
    // A toolkit may have replaced the handler since; keep chaining to its one.
    XErrorHandler previous = XSetErrorHandler(OnXError);
    // Reinstalled at every trap. Storing OnXError as the previous handler would make it call
    // itself, so that case is skipped.
    if (previous != OnXError)
        g_previousHandler = previous;
}

}  // namespace

int HandleTrappedError(Display* display, int code)
{
    // Searches from the innermost trap outward. Only the first error is kept, so Sync reports the
    // earliest failure.
    for (CErrorTrap* trap = t_trap; trap; trap = trap->m_outer) {
        if (trap->m_display == display) {
            if (trap->m_errorCode == 0)
                trap->m_errorCode = code;
            return 1;
        }
    }
    return 0;
}

namespace {

int OnXError(Display* display, XErrorEvent* event)
{
    // An error code of 0 is recorded as 1, so a trapped error always leaves m_errorCode non-zero.
    if (HandleTrappedError(display, event->error_code ? event->error_code : 1))
        return 0;
    XErrorHandler previous;
    {
        std::lock_guard<std::mutex> lock(g_handlerLock);
        previous = g_previousHandler;
    }
    return previous ? previous(display, event) : 0;
}

std::mutex g_sharedLock;
Display* g_shared = nullptr;

}  // namespace

void DisplayCloser::operator()(Display* display) const
{
    if (display)
        XCloseDisplay(display);
}

DisplayConnection OpenDisplay()
{
    static std::once_flag threadsInit;
    // XInitThreads must run before any connection opens, because connections are used from several
    // threads.
    std::call_once(threadsInit, [] { XInitThreads(); });
    return DisplayConnection(XOpenDisplay(nullptr));
}

RECT CurrentRootRect(Display* display)
{
    Window root = 0;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    if (!display || !XGetGeometry(display, DefaultRootWindow(display), &root, &x, &y, &width, &height, &border, &depth))
        return RECT{};
    return RECT{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
}

CSharedDisplay::CSharedDisplay() : m_lock(g_sharedLock)
{
    // Opened on first use and kept open for the process (never closed, so no
    // query at exit finds it gone); retried while absent.
    if (!g_shared)
        g_shared = OpenDisplay().release();
    m_display = g_shared;
}

CErrorTrap::CErrorTrap(Display* display) : m_display(display), m_outer(t_trap)
{
    InstallErrorHandler();
    t_trap = this;
}

CErrorTrap::~CErrorTrap()
{
    // The sync makes errors from this trap's requests arrive while it is still on the stack, not
    // in a later handler.
    if (m_display)
        XSync(m_display, False);
    t_trap = m_outer;
}

bool CErrorTrap::Sync()
{
    if (m_display)
        XSync(m_display, False);
    return m_errorCode == 0;
}

}  // namespace x11
