#pragma once
// Display monitors: CMonitor (one monitor), CMonitors (all of them in the
// server's order), the virtual screen's rectangle and the work-area rule for
// windows that must stay reachable.
//
// Any thread may use these; each call asks the X server anew, so a value
// reflects the layout at the time of the call.

#include <memory>
#include <vector>

#include "platform/core/types.h"
#include "platform/x11/screen_capture.h"

// Opaque monitor handle: stable for as long as the monitor exists.
struct HMONITOR__;
using HMONITOR = HMONITOR__*;

// A monitor's "device context": a capture source reading the screen in
// virtual-screen coordinates. Owned by whoever created it; one thread only.
using CMonitorDC = x11::CScreenCapture;

class CMonitor {
public:
    // The primary monitor (the one the server marks primary, else the one
    // holding the point 0,0).
    CMonitor();
    // The monitor holding the largest part of the rectangle, the nearest one when none does.
    explicit CMonitor(const RECT& rect);
    // The monitor holding the point, the nearest one when none does.
    explicit CMonitor(POINT point);
    // A known handle (no check that it still names a monitor).
    explicit CMonitor(HMONITOR handle) : m_hMonitor(handle) {}

    HMONITOR GetHandle() const { return m_hMonitor; }
    bool IsNull() const { return m_hMonitor == nullptr; }

    // The monitor's whole rectangle in virtual-screen coordinates; FALSE (and
    // an empty rectangle) when the monitor no longer exists.
    BOOL GetMonitorRect(RECT* rect) const;
    // The part of it that desktop panels leave free.
    BOOL GetWorkAreaRect(RECT* rect) const;

    // A new capture source for this monitor, to be deleted by the caller; null
    // when the monitor is gone or the display cannot be reached.
    std::unique_ptr<CMonitorDC> CreateDC() const;

    friend bool operator==(const CMonitor&, const CMonitor&) = default;

private:
    HMONITOR m_hMonitor = nullptr;
};

class CMonitors {
public:
    // Enumerates every monitor once, in the server's order.
    CMonitors();

    int GetCount() const { return static_cast<int>(m_monitors.size()); }
    // A copy of the entry; an index outside 0..GetCount()-1 raises CInvalidArgException.
    CMonitor GetMonitor(int index) const;

private:
    std::vector<std::unique_ptr<CMonitor>> m_monitors;
};

// The virtual screen: the bounding rectangle of all monitors' screen in
// virtual-screen coordinates. Never fails; empty without a display.
void GetVirtualDesktopRect(RECT* rect);

// Leaves the rectangle alone when it overlaps or touches the primary
// monitor's work area; otherwise centres it there, keeping its size.
void KeepRectInWorkArea(RECT* rect);
