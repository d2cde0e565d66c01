#pragma once
// The catalogue of highlight shapes: which marks the painter can draw, which
// of the three highlight settings may use each, and which editor controls
// apply to it. A constant table; any thread.

#include <cstdint>

#include "platform/core/types.h"

// The shape may be chosen for the cursor highlight, the left-click effect,
// the right-click effect (the settings' event masks 1, 2 and 4).
constexpr std::uint64_t HS_CURSOR = 0x1;
constexpr std::uint64_t HS_LEFT_CLICK = 0x2;
constexpr std::uint64_t HS_RIGHT_CLICK = 0x4;
// Editor controls that do not apply to the shape.
constexpr std::uint64_t HS_NO_COLOR = 0x10000;
constexpr std::uint64_t HS_NO_REVERSE = 0x20000;
constexpr std::uint64_t HS_NO_OPACITY = 0x40000;
constexpr std::uint64_t HS_NO_SPEED = 0x80000;
constexpr std::uint64_t HS_NO_SIZE = 0x100000;

// Shape ids with a meaning of their own to the painter.
constexpr int kHighlightShapeNone = 0;
constexpr int kHighlightShapeLeftMouseImage = 22;
constexpr int kHighlightShapeRightMouseImage = 23;

struct HighlightShapeRow {
    int id;
    const wchar_t* name;  // null in the end row
    std::uint64_t flags;
};

// 18 rows in the editor's order, then an end row whose name is null.
extern const HighlightShapeRow HighlightShape[19];

// The first row with that id; null for an id without a row (callers then
// take flags 0 and no name).
const HighlightShapeRow* FindHighlightShape(int id);
