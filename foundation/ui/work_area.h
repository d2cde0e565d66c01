#pragma once
// The work area the kit's windows keep inside: that of the monitor nearest
// the point ((-1, -1): the pointer), joined with the main window's rectangle
// while it is docked at that edge as a desktop toolbar. The point, the
// toolbar's rectangle and the answer are in the windows' units, which the
// toolkit may scale to several of the X server's pixels. UI thread.

#include <wx/gdicmn.h>

#include "platform/core/types.h"

wxRect GetKitWorkArea(POINT point);

// KeepRectInWorkArea (foundation/desktop/monitors.h) for a rectangle in the
// windows' units: one wholly off the primary work area is centred there.
void KeepKitRectInWorkArea(RECT* rect);

// The windows' units and the X server's pixels (the pointer, monitors and
// work areas), as many pixels to a unit as the toolkit's scale.
RECT InServerPixels(const RECT& units);
POINT InServerPixels(POINT units);
RECT InKitUnits(const RECT& pixels);
POINT InKitUnits(POINT pixels);
