#pragma once
// Rectangles of a window shape in the X protocol's 16-bit form: empty ones
// left out, the rest clamped to what the protocol can carry. Internal to
// this folder.

#include <X11/Xlib.h>

#include <algorithm>
#include <climits>
#include <span>
#include <vector>

#include "platform/core/types.h"

namespace x11 {

inline std::vector<XRectangle> ShapeRectangles(std::span<const RECT> rects)
{
    std::vector<XRectangle> out;
    for (const RECT& r : rects) {
        if (r.IsEmpty())
            continue;
        XRectangle x;
        x.x = static_cast<short>(std::clamp<LONG>(r.left, SHRT_MIN, SHRT_MAX));
        x.y = static_cast<short>(std::clamp<LONG>(r.top, SHRT_MIN, SHRT_MAX));
        x.width = static_cast<unsigned short>(std::clamp<LONG>(r.right - x.x, 0, USHRT_MAX));
        x.height = static_cast<unsigned short>(std::clamp<LONG>(r.bottom - x.y, 0, USHRT_MAX));
        out.push_back(x);
    }
    return out;
}

}  // namespace x11
