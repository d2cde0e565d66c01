#include "platform/x11/display_metrics.h"

#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <cmath>
#include <cstdlib>

#include "platform/x11/display.h"

namespace x11 {

namespace {

// Outside this range the resource is a mistake, not a display.
constexpr int kMinDpi = 48;
constexpr int kMaxDpi = 960;

int ReadXftDpi()
{
    CSharedDisplay display;
    if (!display)
        return 0;
    const char* resources = XResourceManagerString(display.Get());
    if (!resources)
        return 0;
    static std::once_flag init;
    std::call_once(init, [] { XrmInitialize(); });
    XrmDatabase database = XrmGetStringDatabase(resources);
    if (!database)
        return 0;
    char* type = nullptr;
    XrmValue value{};
    int dpi = 0;
    if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr)
        dpi = static_cast<int>(std::lround(std::atof(value.addr)));
    XrmDestroyDatabase(database);
    return dpi;
}

}  // namespace

int GetDisplayDpi()
{
    int dpi = ReadXftDpi();
    return dpi >= kMinDpi && dpi <= kMaxDpi ? dpi : kBaseDpi;
}

int ScaleToDpi(int pixelsAt96Dpi, int dpi)
{
    if (pixelsAt96Dpi <= 0)
        return 0;
    int scaled = static_cast<int>(std::lround(double(pixelsAt96Dpi) * dpi / kBaseDpi));
    return scaled < 1 ? 1 : scaled;
}

int ScaleToDisplay(int pixelsAt96Dpi) { return ScaleToDpi(pixelsAt96Dpi, GetDisplayDpi()); }

}  // namespace x11
