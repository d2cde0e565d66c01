#pragma once
// Moving the mouse pointer, as a program may when it restores a position the
// user left it at. Thread-safe (one short request on the shared connection).

#include "platform/core/types.h"

namespace x11 {

// Moves the pointer to the point in virtual-screen coordinates. FALSE
// without a display.
BOOL WarpPointer(POINT position);

}  // namespace x11
