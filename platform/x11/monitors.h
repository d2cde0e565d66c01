#pragma once
// Monitor layout, virtual screen and work area as the X server reports them.
// Thread-safe: each call is one short query on the shared connection.

#include <vector>

#include "platform/core/types.h"

namespace x11 {

struct MonitorInfo {
    // Stable for as long as the monitor exists: the RandR monitor's name atom,
    // else kFallbackIdBase + index of the Xinerama screen (or 0 for the whole screen).
    unsigned long id = 0;
    RECT rect;  // virtual-screen coordinates
    bool primary = false;
};

constexpr unsigned long kFallbackIdBase = 0x40000000ul;

// The monitors in the server's order: RandR 1.5 monitors, else the Xinerama
// screens, else the whole screen as one monitor. Empty without a display.
std::vector<MonitorInfo> EnumerateMonitors();

// The root window's rectangle (the virtual screen; X places it at 0,0).
// Empty without a display.
RECT GetRootRect();

// The work area inside a monitor's rectangle: the desktop's per-monitor work
// area (_GTK_WORKAREAS_D<n>) that overlaps it most, else the desktop-wide
// _NET_WORKAREA cut to the monitor, else the monitor's rectangle.
RECT GetWorkArea(const RECT& monitor);

// The pointer's position in virtual-screen coordinates; FALSE without a display.
BOOL GetPointerPosition(POINT* pos);

}  // namespace x11
