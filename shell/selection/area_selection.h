#pragma once
// The capture-area selection: a window over the whole virtual desktop that
// shows a frozen, dimmed picture of it. The user draws a rectangle (which
// shows the picture undimmed), moves it or drags one of its eight handles,
// helped by a floating bar (Apply, Reset, Cancel), a magnifier at the pointer
// and a right-click menu. Applying (Enter, a double click inside the
// rectangle, the bar or the menu) stores the rectangle, in screen
// coordinates, in the process-wide selected area (ShellGlobals().selectedArea)
// and in the RecentRect setting, and posts UWM_AREA_SELECTED to the
// owner; cancelling (Escape, also while another window has the keyboard, the
// bar or the menu) posts UWM_AREA_CANCELED. Both carry the selected area's
// address in lParam. Either way the window closes.
//
// The window is an override-redirect window: the window manager leaves it
// alone, it takes the keyboard focus itself (no grab) and raises itself every
// 100 ms, keeping the program's own menus above it. Escape is also watched
// through the raw-input hooks (foundation/desktop/hooks.h), which needs
// CDesktopStartup; the messages need CShellStartup and the process globals.
//
// At most one selection exists. It owns itself: it deletes itself once its
// window is gone. UI thread only.

// This header is what the main window needs: open, close and ask. The
// window itself is getting_area_wnd.h.

#include "platform/core/types.h"

class CPropsProvider;

// Opens the selection for the owner (the main window's handle). `initial`, in
// screen coordinates, is the rectangle to start from; without one, the
// RecentRect setting of `config` (null: none) within the desktop. TRUE when
// the selection is open, also when one was open already (nothing changes
// then); FALSE when its window or the desktop's picture cannot be made, and
// nothing is posted then: the caller takes that as a cancelled selection.
BOOL BeginAreaSelection(HWND owner, const RECT* initial, CPropsProvider* config);
// Closes the open selection without posting anything; nothing when none is open.
void EndAreaSelection();
BOOL IsAreaSelectionOpen();
