#pragma once
// What the UI kit needs of the desktop toolkit and the X server below
// wxWidgets: window opacity, the compositor, the desktop theme's name, the
// window manager's keyboard move, and case-blind filters in the desktop's
// file chooser. Windows are the kit's wx windows; everything here works on
// their native widgets. UI thread only (the toolkit's thread).

#include <functional>
#include <string>

#include <wx/string.h>

class wxMenu;
class wxWindow;

namespace gtkwin {

// Whether a compositing manager runs on the screen: without one, windows can
// be neither translucent nor shaped by alpha.
bool IsCompositing();

// Sends the toolkit's pending requests (windows hidden or moved, say) to the
// X server and waits until it has carried them out, so that a request made
// afterwards on another connection (a screen grab) comes after them. Does
// nothing when the toolkit has no display.
void SyncDisplay();

// Gives the top-level window the opacity alpha/255. FALSE (and the window
// stays opaque) when no compositing manager runs.
bool SetWindowOpacity(wxWindow* window, unsigned char alpha);

// Names the top-level window (its WM_NAME and _NET_WM_NAME) with the text,
// also a popup, which the window manager shows nowhere: the desktop's tools
// and screen readers read what a window without a caption says from it.
void SetWindowTitle(wxWindow* window, const wxString& title);

// The name of the desktop's widget theme (for example "Adwaita" or
// "HighContrast"); empty when it cannot be read.
wxString GetDesktopThemeName();

// Asks the window manager to move the top-level window with the keyboard
// and the mouse, as its window menu's Move does. FALSE when the window is not
// shown or no window manager takes such requests.
bool BeginKeyboardMove(wxWindow* window);

// The X id of the top-level window of the window (its native window is made
// first when it has none yet, without showing it); 0 off X11.
unsigned long GetTopLevelXWindow(wxWindow* window);

// Asks the window manager to keep the top-level window above other windows
// (or not), without raising or activating it. Repeating the request is
// harmless: it re-asserts a state another program may have changed.
void SetKeepAbove(wxWindow* window, bool above);

// Sets or clears the urgency hint of the top-level window (the desktop's
// "wants attention" mark), at once, also while the window has the focus.
void SetUrgencyHint(wxWindow* window, bool urgent);

// Names the program to the desktop: the class of every window's WM_CLASS
// and the instance of those that set no instance of their own, the name the
// toolkit announces for the program (which launchers match against the
// desktop entry's StartupWMClass and file name), and the name people read.
// Call before the toolkit opens the display.
void SetProgramIdentity(const char* desktopId, const char* displayName);

// How the toolkit scales the program's windows. fontDpi: the resolution its
// fonts are laid out at, in the windows' own units (the desktop's Xft.dpi as
// the toolkit took it; 96 when it announces none). contentScale: how many
// device pixels one unit of a window takes (GDK_SCALE; 1 without one).
// fontDpiCountsDevicePixels: no settings manager runs (XSETTINGS), so the
// toolkit took the Xft.dpi resource as it stands, which counts the X
// server's pixels, for its own units; a settings manager hands the toolkit
// a resolution meant for its units.
struct ToolkitScale {
    double fontDpi = 96;
    int contentScale = 1;
    bool fontDpiCountsDevicePixels = false;
};
ToolkitScale ReadToolkitScale();

// Lays the toolkit's fonts out at the resolution from now on (in the
// windows' units). Does nothing without a display.
void SetToolkitFontDpi(double dpi);

// Gives the top-level window the instance name of its WM_CLASS (the class
// name stays the program's). Call before the window is first shown: window
// managers read it when they take the window on. FALSE off X11.
bool SetWindowInstanceName(wxWindow* window, const char* instanceName);

// The width a popup menu will take on the screen (its natural width), so
// that a caller can line the menu up on its right edge; 0 when unknown.
int GetMenuNaturalWidth(wxMenu* menu);

// Puts the top-level window upper directly above lower in the stacking
// order (asking the window manager when there is one). FALSE when either is
// not shown.
bool StackAbove(wxWindow* upper, wxWindow* lower);

// The glob pattern matching the same names without regard to letter case:
// each letter outside a bracket expression becomes "[xX]".
std::string MakeCaseBlindPattern(const std::string& pattern);

// Replaces the patterns of every filter of the file chooser dialog (a
// wxFileDialog's native window) by their case-blind form, keeping names and
// order, and keeps the current filter selected.
void MakeFileFiltersCaseBlind(wxWindow* fileDialog);

// Calls shown(true) when the drop-down list of a wxChoice or wxComboBox
// opens and shown(false) when it closes, for the control's life. FALSE when
// the control is no drop-down list of the desktop toolkit.
bool WatchDropDown(wxWindow* comboOrChoice, std::function<void(bool shown)> shown);

// Has the window receive every pointer motion rather than a hint that must
// be asked for again (the toolkit's default). With hints, a motion hint that
// some other window of the program received and did not ask again for (a
// tooltip shown under the pointer) silences the window's motions until the
// button comes up, so a press-and-drag that starts while a tip shows is
// never seen. Applies now when the window is shown, else when it is.
void ReceiveEveryPointerMotion(wxWindow* window);

// Gives the top-level window the place and size (in its own units, as wx's
// SetSize takes them): a shown window takes the new size where it stands
// first and moves once the window manager has resized it. The toolkit would
// send the move at once and the resize at its next layout, and a window
// manager that keeps part of every window on the screen (openbox a tenth of
// it) clamps a move made at the old size, so a window shrinking to a place
// at the screen's right or bottom edge would stop short of it.
void PlaceTopLevel(wxWindow* window, int x, int y, int width, int height);

// Moves the top-level window (keeping its size); a move PlaceTopLevel still
// holds back is dropped, so that it cannot take the window back later.
void MoveTopLevel(wxWindow* window, int x, int y);

// Lays the shown child window out on the toolkit's side now, at the place
// and size it has been given, rather than in the toolkit's next layout pass.
// Does nothing for a hidden window or one without a parent.
void LayOutAsPlaced(wxWindow* window);

}  // namespace gtkwin
