/*
 * Copies and normalises the given rectangles once, growing the bounding box in the same pass; the
 * queries scan that stored list, and the window shape is set from the whole list.
 */
#include "foundation/desktop/region.h"

#include <algorithm>
#include <climits>
#include <new>

CRegion::CRegion(std::span<const RECT> rects)
    : m_rects(rects.begin(), rects.end()), m_bounds{INT_MAX, INT_MAX, 0, 0}
{
    // An empty input still yields one entry, RECT{}, which pulls the bounds to 0,0,0,0.
    if (m_rects.empty())
        m_rects.push_back(RECT{});
    for (RECT& r : m_rects) {
        // Normalised before the min and max, so (30,0,10,5) counts as (10,0,30,5).
        r.Normalize();
        m_bounds.left = std::min(m_bounds.left, r.left);
        m_bounds.top = std::min(m_bounds.top, r.top);
        m_bounds.right = std::max(m_bounds.right, r.right);
        m_bounds.bottom = std::max(m_bounds.bottom, r.bottom);
    }
}

bool CRegion::IsEmpty() const
{
    return std::all_of(m_rects.begin(), m_rects.end(), [](const RECT& r) { return r.IsEmpty(); });
}

bool CRegion::Contains(POINT point) const
{
    return std::any_of(m_rects.begin(), m_rects.end(), [&](const RECT& r) { return r.Contains(point); });
}

BOOL CRegion::ApplyAsWindowShape(x11::XWindowId window) const
{
    return x11::SetWindowShape(window, m_rects);
}

std::unique_ptr<CRegion> CreateRegionFromRects(std::span<const RECT> rects)
{
    try {
        return std::make_unique<CRegion>(rects);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
