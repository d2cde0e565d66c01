#pragma once
// Sizes that scale with the display's resolution. The desktop states its
// resolution in the Xft.dpi resource; without it the display counts as
// 96 dots per inch, the size every pixel measure of the program is given for.
// Thread-safe.

namespace x11 {

constexpr int kBaseDpi = 96;

// The desktop's dots per inch: Xft.dpi when set to a sensible value, else 96.
int GetDisplayDpi();

// A measure given for 96 dots per inch, scaled to the display (at least 1
// when the measure is positive).
int ScaleToDisplay(int pixelsAt96Dpi);

// The same for a given resolution (pure; for tests and for callers that
// already know it).
int ScaleToDpi(int pixelsAt96Dpi, int dpi);

}  // namespace x11
