#pragma once
// A region made of rectangles, for window shapes: the union of its entries.
// A plain value; any thread.

#include <memory>
#include <span>
#include <vector>

#include "platform/core/types.h"
#include "platform/x11/top_level_window.h"

class CRegion {
public:
    // The entries are stored normalised (left <= right, top <= bottom); an
    // empty list becomes one empty entry.
    explicit CRegion(std::span<const RECT> rects);

    const std::vector<RECT>& GetRects() const { return m_rects; }
    // Encloses every entry. It grows from (INT_MAX, INT_MAX, 0, 0), so its
    // right and bottom edges never lie left of or above the origin.
    const RECT& GetBoundingBox() const { return m_bounds; }
    bool IsEmpty() const;
    // TRUE when the point lies in one of the entries (right and bottom edges excluded).
    bool Contains(POINT point) const;

    // Gives the window this region as its shape, in the window's own
    // coordinates; FALSE when the window does not exist.
    BOOL ApplyAsWindowShape(x11::XWindowId window) const;

private:
    std::vector<RECT> m_rects;
    RECT m_bounds;
};

// The union of the rectangles as a new region; null when memory runs out.
std::unique_ptr<CRegion> CreateRegionFromRects(std::span<const RECT> rects);
