#pragma once
// X server connections for the rest of the program; the only files that know
// Xlib are in this folder.
//
// A connection belongs to one thread at a time. Capture sources and the raw
// input source open their own (OpenDisplay) and use it on their own thread;
// short queries (monitors, work area, pointer) share one connection that
// CSharedDisplay hands out under a lock. All functions here are thread-safe.

#include <memory>
#include <mutex>

#include "platform/core/types.h"

typedef struct _XDisplay Display;

namespace x11 {

// Closes a connection (XCloseDisplay).
struct DisplayCloser {
    void operator()(Display* display) const;
};
using DisplayConnection = std::unique_ptr<Display, DisplayCloser>;

// A new connection to $DISPLAY, or null when there is none.
DisplayConnection OpenDisplay();

// The root window's rectangle (0, 0, width, height) as the server has it now;
// empty when the query fails. A connection's Screen record keeps the size it
// had when the connection was opened (nothing here feeds it RandR events), so
// DisplayWidth and DisplayHeight go stale once the screen is resized.
RECT CurrentRootRect(Display* display);

// Holds the shared query connection (and its lock) for one short query.
// Converts to false when no display can be reached.
class CSharedDisplay {
public:
    CSharedDisplay();
    CSharedDisplay(const CSharedDisplay&) = delete;
    CSharedDisplay& operator=(const CSharedDisplay&) = delete;

    Display* Get() const { return m_display; }
    explicit operator bool() const { return m_display != nullptr; }

private:
    std::unique_lock<std::mutex> m_lock;
    Display* m_display = nullptr;
};

// Catches the X protocol errors that requests of the calling thread on the
// given connection raise while the trap lives, instead of letting Xlib end
// the process. Errors of other threads and connections go to the handler
// that was installed before (a toolkit's own traps keep working).
class CErrorTrap {
public:
    explicit CErrorTrap(Display* display);
    ~CErrorTrap();
    CErrorTrap(const CErrorTrap&) = delete;
    CErrorTrap& operator=(const CErrorTrap&) = delete;

    // Waits for the server to answer every request so far; TRUE when none of
    // them failed since the trap was set.
    bool Sync();
    int ErrorCode() const { return m_errorCode; }

private:
    friend int HandleTrappedError(Display*, int);
    Display* m_display;
    CErrorTrap* m_outer;
    int m_errorCode = 0;
};

}  // namespace x11
