#pragma once
// Small rectangle routines of the capture-area selection. Plain values; any
// thread.

#include <algorithm>

#include "platform/core/types.h"

namespace selrect {

// A copy with left not right of right and top not below bottom.
inline RECT Normalized(RECT rect)
{
    rect.Normalize();
    return rect;
}

inline RECT Inflated(const RECT& rect, LONG by)
{
    return RECT{rect.left - by, rect.top - by, rect.right + by, rect.bottom + by};
}

inline RECT Offset(const RECT& rect, LONG dx, LONG dy)
{
    return RECT{rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
}

// The smallest rectangle holding both.
inline RECT Bounding(const RECT& a, const RECT& b)
{
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

// Whether the two rectangles share at least one pixel.
inline bool Overlap(const RECT& a, const RECT& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace selrect
