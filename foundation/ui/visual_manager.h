#pragma once
// CModernVisualManager: the program's look. One colour scheme ("White",
// "Light Gray", "Dark Gray") gives the colours of every role; one of ten
// accent colours gives the frames of the program's own windows, the
// selection tint and the pressed look. Everything the program draws itself
// asks the installed manager for its colours when it paints; the manager
// also colours the backgrounds of the program's dialogs and panels, the
// property grid and the grid. Native widgets (buttons, edits, check boxes)
// and the window manager's frames keep the desktop's theme.
//
// Full-colour mode: with more than 8 bits per pixel and no high-contrast
// desktop theme the manager's colours apply; otherwise every role falls back
// to the desktop's own colours, unchanged.
//
// Install is called by the application at start-up and whenever the scheme
// or accent setting changes; it re-colours every open window. UI thread only.

#include <wx/colour.h>
#include <wx/string.h>

#include "platform/core/types.h"

class wxWindow;
class wxGrid;

enum class ColorScheme { White = 0, LightGray = 1, DarkGray = 2 };

enum class ColorRole {
    Face,            // fill of dialogs, bars, frames and panels
    Light,           // light fill (group interiors)
    LightBorder,     // light frame lines
    Border,          // frame lines and button borders
    Text,            // text on the face
    Window,          // fill of lists and edit areas
    WindowText,      // text on the window fill
    GrayText,        // disabled text
    ActiveFrame,     // outline of an active own window: the accent
    InactiveFrame,   // outline of an inactive own window
    Highlighted,     // hovered or focused item
    Pressed,         // pressed item
    Selection,       // selected rows: the pale accent tint
    SelectionText,   // text on the selection
    Link,            // link text
    PropertyText,    // property list text
    PropertyGroup,   // property list group rows
};

// The accent colours, by the accent setting's option index 0..9 (Blue, Brown,
// Green, Lime, Magenta, Orange, Pink, Purple, Red, Teal); an invalid colour
// outside that range.
constexpr int kAccentCount = 10;
wxColour GetAccentTableColour(int accentIndex);

// The pale tint of an accent: its hue and saturation at lightness 0.9. For
// the Lime accent (index 3) the blue component is 129.
wxColour MakePaleAccentTint(const wxColour& accent, int accentIndex);

// White text belongs on a fill whose red, green or blue is 128 or less.
bool NeedsWhiteText(const wxColour& fill);

// The full-colour rule: more than 8 bits per pixel, and a desktop theme that
// is not a high-contrast one.
bool IsFullColourDisplay(int bitsPerPixel, const wxString& desktopThemeName);

class CModernVisualManager {
public:
    // The installed manager ("White" and "Blue" until the application
    // installs its choice).
    static CModernVisualManager& Get();

    // Makes the scheme (0, 1, 2; other values 0) and accent (0..9; another
    // value keeps the previous accent) current and re-colours every open
    // top-level window with ApplyTo.
    static void Install(int schemeIndex, int accentIndex);

    ColorScheme GetScheme() const { return m_scheme; }
    int GetAccentIndex() const { return m_accentIndex; }
    bool IsFullColour() const { return m_fullColour; }

    // The colour of a role in the current scheme (the desktop's colour for the
    // role when not in full-colour mode).
    wxColour GetColour(ColorRole role) const;
    // The text colour for a fill: white on dark fills, the scheme's text
    // colour otherwise.
    wxColour GetTextColourOn(const wxColour& fill) const;

    // Colours the window and its descendants: backgrounds of the program's
    // dialogs, frames and panels, property grids and grids; the program's own
    // controls are repainted and ask for their colours themselves.
    void ApplyTo(wxWindow* window) const;
    // The grid's colours: cells on the window colour, labels on the face,
    // selection in the pale accent tint with its text rule.
    void ApplyToGrid(wxGrid* grid) const;

    // Sets the mode from the display and the desktop theme (Install does this;
    // tests set it directly).
    void SetFullColour(bool fullColour) { m_fullColour = fullColour; }

private:
    CModernVisualManager() = default;
    void Select(int schemeIndex, int accentIndex);

    ColorScheme m_scheme = ColorScheme::White;
    int m_accentIndex = 0;
    bool m_fullColour = true;
};
