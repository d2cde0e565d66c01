#pragma once
// The short window menu of the program's own undecorated windows: "&Move"
// and "&Close\tAlt+F4" (the default item). Decorated windows keep the window
// manager's caption and its menu; these routines serve windows that draw
// their own caption (the record widget) and refuse the others. UI thread.

#include "platform/core/types.h"

class wxTopLevelWindow;

// What a mouse event on a window's own caption was, for ProcessCaptionMouse.
enum class CaptionMouse { LeftDown, LeftUp, RightDown, RightUp, MiddleDown, MiddleUp, DoubleClick, Other };
enum class CaptionHit { Caption, Icon, Other };

// Shows the menu at the point (screen coordinates); (-1, -1) stands for the
// client area's top-left corner. FALSE (nothing shown) for a window that the
// window manager decorates or that offers no window menu (no
// wxSYSTEM_MENU style). Move starts the window manager's keyboard move,
// Close closes the window.
BOOL ShowCaptionSystemMenu(wxTopLevelWindow* window, POINT screenPoint);

// A mouse event on the window's own caption: a right-button release on the
// caption or the icon, or a left-button press on the icon, shows the menu
// at the point. TRUE when the menu was shown (the event is consumed).
BOOL ProcessCaptionMouse(wxTopLevelWindow* window, CaptionMouse message, CaptionHit hit, POINT screenPoint);

// Whether the window draws its own caption (the window manager does not
// decorate it) and offers a window menu.
bool HasOwnCaptionMenu(const wxTopLevelWindow* window);
