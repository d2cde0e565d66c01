#pragma once
// Window and screen-area routines for the program's top-level windows.
//
// A window is named by its X window id: the UI kit passes the X id of its
// top-level window (the window the window manager manages). UI thread only
// (debug builds check it).

#include "platform/core/types.h"
#include "platform/x11/top_level_window.h"

// Brings the window to the front and gives it the input focus, restoring it
// when it is minimised. FALSE for 0 or a window that no longer exists; TRUE at
// once (nothing is sent) when it is already the active window; otherwise TRUE
// when the window manager made it active within two seconds.
BOOL ForceForegroundWindow(x11::XWindowId window);

// Takes the window off the taskbar (remove TRUE) or puts it back (FALSE), and
// off or back on the pager with it. The window stays shown throughout: the
// window manager changes the state in place, without the window flickering.
// Nothing is sent when the state already matches. FALSE when the window does
// not exist or the window manager did not take the change within two seconds.
BOOL RemoveFromTaskbar(x11::XWindowId window, BOOL remove);

// The work area for a window near the point: that of the monitor nearest the
// point, (-1, -1) standing for the pointer's position; the primary monitor's
// when that monitor cannot be read. dockedToolbar is the window rectangle of
// the program's desktop toolbar while it is docked at a screen edge (the shell
// passes it; null otherwise): when it touches or overlaps the work area, the
// result also covers it, giving back the room the toolbar took.
void GetWorkAreaNearPoint(RECT* rect, POINT point, const RECT* dockedToolbar = nullptr);
