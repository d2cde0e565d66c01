/*
 * Lists the X server's monitors with their work areas for the Source settings, and marks one as
 * primary when the server marks none.
 */
#include "settings/options/monitor_list.h"

#include "platform/x11/monitors.h"

std::vector<SettingsMonitor> CDesktopMonitorList::GetMonitors()
{
    std::vector<SettingsMonitor> monitors;
    for (const x11::MonitorInfo& info : x11::EnumerateMonitors()) {
        SettingsMonitor m;
        m.rect = info.rect;
        m.workArea = x11::GetWorkArea(info.rect);
        m.primary = info.primary;
        monitors.push_back(m);
    }
    // Without a primary mark the monitor holding the origin counts as primary.
    bool anyPrimary = false;
    for (const SettingsMonitor& m : monitors)
        anyPrimary = anyPrimary || m.primary;
    // Example: monitors at (1920,0) and (0,0) with no mark make the second primary; if none holds
    // the origin, none is marked.
    for (SettingsMonitor& m : monitors)
        if (!anyPrimary && m.rect.Contains(POINT{0, 0})) {
            m.primary = true;
            break;
        }
    return monitors;
}

BOOL CDesktopMonitorList::GetCursorPos(POINT* point) { return x11::GetPointerPosition(point); }
