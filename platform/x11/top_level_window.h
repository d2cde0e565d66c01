#pragma once
// Requests about the program's top-level windows to the desktop's window
// manager, through the EWMH conventions (_NET_ACTIVE_WINDOW, _NET_WM_STATE).
//
// A window is named by its X window id: the UI kit passes the X id of its
// top-level window (the client window the window manager manages, not the
// manager's frame around it). Every function here opens a private connection
// for the length of the call, so that it can wait for the window manager's
// answer without disturbing the shared query connection or the UI kit's own
// one. Thread-safe; meant for the UI thread, which owns the windows.

#include <span>

#include "platform/core/types.h"

namespace x11 {

using XWindowId = unsigned long;

// Makes the window the active one: restores it when it is minimised, asks the
// window manager to activate it (as a pager would, so focus-stealing
// prevention lets the request through) and raises it; then waits up to
// timeoutMs for the manager to report it active. TRUE when it became (or
// already was) the active window; FALSE for a window that does not exist, one
// that is neither shown nor minimised, or when the manager did not activate it
// in time.
BOOL ActivateWindow(XWindowId window, unsigned timeoutMs);

// Sets or clears _NET_WM_STATE_SKIP_TASKBAR together with
// _NET_WM_STATE_SKIP_PAGER. A managed window (shown or minimised) is changed
// through the window manager, waiting up to timeoutMs for it to update the
// state; a window that is not managed gets the property written directly.
// Nothing is sent when the taskbar state already matches. TRUE when the state
// matches on return.
BOOL SetSkipTaskbar(XWindowId window, bool skip, unsigned timeoutMs);

// Replaces the window's bounding shape by the union of the rectangles (in the
// window's own coordinates); an empty list leaves no visible part. FALSE when
// the window does not exist or the server has no shape extension.
BOOL SetWindowShape(XWindowId window, std::span<const RECT> rects);

}  // namespace x11
