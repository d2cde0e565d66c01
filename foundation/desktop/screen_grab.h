#pragma once
// A still copy of part of the desktop (the capture-area selection freezes the
// screen with it). Any thread; each call uses a connection of its own.

#include <memory>

#include "foundation/common/bitmap.h"

// Normalises the rectangle and clips it in place to the virtual screen, then
// copies that part of the screen into a new bitmap (Rgb32, the fourth byte 0).
// Null when the rectangle is empty or lies off the screen (it is then left
// empty) or the screen cannot be read.
std::unique_ptr<Common::CBitmap32> CaptureScreenArea(RECT* rect);
