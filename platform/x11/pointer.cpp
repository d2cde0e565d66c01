#include "platform/x11/pointer.h"

#include <X11/Xlib.h>

#include "platform/x11/display.h"

namespace x11 {

BOOL WarpPointer(POINT position)
{
    CSharedDisplay display;
    if (!display)
        return FALSE;
    Display* dpy = display.Get();
    XWarpPointer(dpy, None, DefaultRootWindow(dpy), 0, 0, 0, 0, position.x, position.y);
    // Waits for the server, so a position read right after sees the move.
    XSync(dpy, False);
    return TRUE;
}

}  // namespace x11
