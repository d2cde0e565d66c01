#pragma once
// The highlight shapes as the painter sees them: the settings' shape table
// (which marks exist, which of the three highlight settings may use each,
// which editor controls apply) and the ids the painter treats on their own.
// Constants; any thread.

#include "settings/model/highlighter_prop.h"

// Shape ids with a meaning of their own to the painter.
constexpr int kHighlightShapeNone = 0;
constexpr int kHighlightShapeLeftMouseImage = 22;
constexpr int kHighlightShapeRightMouseImage = 23;
