#pragma once
// The frozen picture of the desktop that the capture-area selection shows:
// the bright copy of the screen and the same copy under a 50 % grey wash,
// both ready for drawing, and the bright pixels for the magnifier.
//
// Made on the UI thread and used there only.

#include <memory>

#include <wx/graphics.h>

#include "foundation/common/bitmap.h"
#include "platform/core/types.h"

struct CDesktopSnapshot {
    Common::CBitmap32 bright;
    wxGraphicsBitmap brightBitmap;
    wxGraphicsBitmap dimmedBitmap;
    int GetWidth() const { return bright.GetWidth(); }
    int GetHeight() const { return bright.GetHeight(); }
};

// The wash laid over the dimmed copy: ARGB 0x80A4A4A4.
constexpr std::uint32_t kDimWashArgb = 0x80A4A4A4;

// One colour channel under the wash (source-over with the wash's alpha).
inline unsigned char DimChannel(unsigned char value)
{
    constexpr unsigned alpha = kDimWashArgb >> 24;
    constexpr unsigned wash = kDimWashArgb & 0xFF;
    return static_cast<unsigned char>((value * (255 - alpha) + wash * alpha + 127) / 255);
}

// Copies the rectangle (normalised, then clipped to the virtual screen in
// place) of the screen; null when it is empty or the screen or the drawing
// layer cannot be used.
std::unique_ptr<CDesktopSnapshot> CaptureDesktopSnapshot(RECT* rect);

// The snapshot of a given picture (for the capture above, and for tests
// that draw over a known picture).
std::unique_ptr<CDesktopSnapshot> MakeDesktopSnapshot(Common::CBitmap32 picture);
