#pragma once
// The sizes the program's windows take from the system's metrics (caption,
// frame, scroll bars, small icon, cursor, minimum window size). X has no such
// table and the toolkit's answers depend on the theme, so the program keeps
// one of its own: conventional sizes at 96 DPI, scaled by the display's DPI.
//
// The DPI is process-wide: set at start-up from the toolkit's font
// resolution (the UI kit's start does it) by SetSystemMetricsDpi, 96 until
// then; the sizes are in the windows' own units. The content scale says how
// many device pixels (the X server's, as screen grabs, monitors and work
// areas count them) one such unit takes: 1 unless the toolkit scales its
// windows (GDK_SCALE). Thread-safe: any thread may read the metrics.

#include "platform/core/types.h"

// Metric indexes, numbered as the program's stored values and callers know them.
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXCURSOR = 13;
constexpr int SM_CYCURSOR = 14;
constexpr int SM_CXHSCROLL = 21;
constexpr int SM_CXFRAME = 32;
constexpr int SM_CYFRAME = 33;
constexpr int SM_CXMINTRACK = 34;
constexpr int SM_CYMINTRACK = 35;
constexpr int SM_CXSMICON = 49;
constexpr int SM_CYSMICON = 50;

constexpr int kDefaultDpi = 96;

// The DPI the desktop announces, as the metrics take it: a missing, zero,
// negative or unreadable value gives 96; others are rounded and kept within
// 48 to 960.
int NormalizeDpi(double announcedDpi);

// The fonts' resolution in the windows' units for a resolution counted in
// device pixels while the toolkit scales its windows contentScale times: so
// that the sizes grow with the desktop's scale once, not twice, it is divided
// by the scale, but a resolution of 96 or more never falls below 96 (a
// desktop announcing the plain 96 keeps the scale's growth alone); one below
// 96 stays as it is.
double ScaleFontDpiOnce(double devicePixelDpi, int contentScale);

// The table at a given DPI: the 96-DPI size times dpi / 96, rounded; 0 for an
// index the table does not hold.
int GetSystemMetricsForDpi(int index, int dpi);

void SetSystemMetricsDpi(int dpi);
// Reads the display's DPI (Xft.dpi) and makes it the process's DPI; returns it.
int RefreshSystemMetricsDpi();
int GetSystemMetricsDpi();
int GetSystemMetrics(int index);

// A size given for 96 DPI at the process's DPI (rounded): for the sizes the
// program's own windows choose (a popup's width, a picture's size).
int ScaleToSystemDpi(int sizeAt96Dpi);

// The toolkit's content scale (1 to 8; others are taken as 1).
void SetSystemContentScale(int scale);
int GetSystemContentScale();

// The picture class of DPI-dependent images: of 16, 20 and 24 pixels the
// largest not above the small-icon width, else 16.
int GetImageSizeClass(int smallIconWidth);
