#include "foundation/desktop/monitors.h"

#include <limits>

#include "platform/core/exceptions.h"
#include "platform/x11/monitors.h"

namespace {

HMONITOR ToHandle(unsigned long id)
{
    // Ids start above 0 except the whole-screen fallback; keep null meaning "none".
    return reinterpret_cast<HMONITOR>(static_cast<UINT_PTR>(id) + 1);
}

// Squared distance from a point to a rectangle (0 inside).
long long DistanceSquared(const RECT& r, POINT p)
{
    long long dx = p.x < r.left ? r.left - p.x : (p.x >= r.right ? p.x - (r.right - 1) : 0);
    long long dy = p.y < r.top ? r.top - p.y : (p.y >= r.bottom ? p.y - (r.bottom - 1) : 0);
    return dx * dx + dy * dy;
}

long long DistanceSquared(const RECT& a, const RECT& b)
{
    long long dx = a.right <= b.left ? b.left - a.right + 1 : (b.right <= a.left ? a.left - b.right + 1 : 0);
    long long dy = a.bottom <= b.top ? b.top - a.bottom + 1 : (b.bottom <= a.top ? a.top - b.bottom + 1 : 0);
    return dx * dx + dy * dy;
}

bool FindMonitor(HMONITOR handle, x11::MonitorInfo* out)
{
    if (!handle)
        return false;
    for (const x11::MonitorInfo& m : x11::EnumerateMonitors()) {
        if (ToHandle(m.id) == handle) {
            *out = m;
            return true;
        }
    }
    return false;
}

HMONITOR NearestToPoint(POINT p)
{
    HMONITOR best = nullptr;
    long long bestDistance = std::numeric_limits<long long>::max();
    for (const x11::MonitorInfo& m : x11::EnumerateMonitors()) {
        long long d = DistanceSquared(m.rect, p);
        if (d < bestDistance) {  // the first in order wins a tie
            bestDistance = d;
            best = ToHandle(m.id);
        }
    }
    return best;
}

}  // namespace

CMonitor::CMonitor()
{
    std::vector<x11::MonitorInfo> monitors = x11::EnumerateMonitors();
    for (const x11::MonitorInfo& m : monitors) {
        if (m.primary) {
            m_hMonitor = ToHandle(m.id);
            return;
        }
    }
    m_hMonitor = NearestToPoint(POINT{0, 0});
}

CMonitor::CMonitor(POINT point) : m_hMonitor(NearestToPoint(point)) {}

CMonitor::CMonitor(const RECT& rectIn)
{
    RECT rect = rectIn;
    rect.Normalize();
    std::vector<x11::MonitorInfo> monitors = x11::EnumerateMonitors();
    long long bestArea = 0;
    for (const x11::MonitorInfo& m : monitors) {
        RECT part;
        if (IntersectRect(&part, m.rect, rect)) {
            long long area = static_cast<long long>(part.Width()) * part.Height();
            if (area > bestArea) {
                bestArea = area;
                m_hMonitor = ToHandle(m.id);
            }
        }
    }
    if (m_hMonitor)
        return;
    long long bestDistance = std::numeric_limits<long long>::max();
    for (const x11::MonitorInfo& m : monitors) {
        long long d = DistanceSquared(m.rect, rect);
        if (d < bestDistance) {
            bestDistance = d;
            m_hMonitor = ToHandle(m.id);
        }
    }
}

BOOL CMonitor::GetMonitorRect(RECT* rect) const
{
    x11::MonitorInfo info;
    if (!FindMonitor(m_hMonitor, &info)) {
        *rect = RECT{};
        return FALSE;
    }
    *rect = info.rect;
    return TRUE;
}

BOOL CMonitor::GetWorkAreaRect(RECT* rect) const
{
    RECT monitor;
    if (!GetMonitorRect(&monitor)) {
        *rect = RECT{};
        return FALSE;
    }
    *rect = x11::GetWorkArea(monitor);
    return TRUE;
}

std::unique_ptr<CMonitorDC> CMonitor::CreateDC() const
{
    x11::MonitorInfo info;
    if (!FindMonitor(m_hMonitor, &info))
        return nullptr;
    auto dc = std::make_unique<CMonitorDC>();
    if (!dc->Open())
        return nullptr;
    return dc;
}

CMonitors::CMonitors()
{
    for (const x11::MonitorInfo& m : x11::EnumerateMonitors())
        m_monitors.push_back(std::make_unique<CMonitor>(ToHandle(m.id)));
}

CMonitor CMonitors::GetMonitor(int index) const
{
    if (index < 0 || index >= GetCount())
        throw CInvalidArgException();
    return m_monitors[static_cast<size_t>(index)] ? *m_monitors[static_cast<size_t>(index)] : CMonitor(HMONITOR{});
}

void GetVirtualDesktopRect(RECT* rect)
{
    *rect = x11::GetRootRect();
}

void KeepRectInWorkArea(RECT* rect)
{
    RECT work;
    if (!CMonitor().GetWorkAreaRect(&work))
        return;
    if (rect->left <= work.right && rect->right >= work.left && rect->top <= work.bottom && rect->bottom >= work.top)
        return;
    LONG width = rect->Width();
    LONG height = rect->Height();
    rect->left = work.left + (work.Width() - width) / 2;
    rect->top = work.top + (work.Height() - height) / 2;
    rect->right = rect->left + width;
    rect->bottom = rect->top + height;
}
