#pragma once
// The display's DPI as the desktop announces it to X clients: the Xft.dpi
// entry of the resource database that the server holds on the first screen's
// root window (RESOURCE_MANAGER, as xrdb writes it). Read afresh on each call,
// so a change made with xrdb is seen. Thread-safe.

#include <string>

typedef struct _XDisplay Display;

namespace x11 {

// Xft.dpi of a resource database text in the server's form; 0 when the text
// has no such entry or it is not a positive number.
double ParseXftDpi(const std::string& resources);

// Xft.dpi of the given connection's server; 0 when it has none.
double ReadXftDpi(Display* display);
// The same on the shared connection; 0 without a display.
double ReadXftDpi();

}  // namespace x11
