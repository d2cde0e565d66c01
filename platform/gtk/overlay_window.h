#pragma once
// Windows that lie over the desktop without the window manager: the
// capture-area selection (the whole virtual screen) and the countdown. They
// are override-redirect windows, so the manager neither frames, moves nor
// stacks them; the program places them, raises them, gives them the
// keyboard focus itself (no grab) and may let the pointer pass through.
//
// Windows are the program's wx top-level windows; everything here works on
// their native windows. UI thread only (the toolkit's thread).

class wxMenu;
class wxWindow;

namespace gtkwin {

// Turns a top-level window that has not been shown yet into an
// override-redirect window. FALSE when it is shown already or has no native
// X window.
bool MakeOverrideRedirect(wxWindow* topLevel);

// Gives the keyboard focus to a shown override-redirect window (the window
// manager would not). FALSE when the window is not viewable yet or the
// server refused.
bool GiveKeyboardFocus(wxWindow* topLevel);

// Makes the window transparent to the pointer: clicks and moves reach
// whatever lies below it. FALSE when it has no native window. The toolkit
// sets the window's shape again when it maps it: call it before showing the
// window and once more right after.
bool MakeClickThrough(wxWindow* topLevel);

// Raises the window over every other window, then raises the program's own
// shown popup windows (menus, tooltips, notifications, drop-down lists) over
// it again, keeping their order among themselves: a window that keeps itself
// on top by raising itself never buries them.
void RaiseUnderOwnPopups(wxWindow* topLevel);

// Sends what the program has asked of the X server so far (a drawing, a
// window hidden) without waiting for an answer: it shows at once even when
// the program's thread is busy right after.
void FlushDisplay();

// Closes the popup menu when it is shown (as a click outside it would), so
// that the call showing it returns.
void DismissPopupMenu(wxMenu* menu);

}  // namespace gtkwin
