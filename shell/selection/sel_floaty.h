#pragma once
// CSelFloaty: the floating bar of the capture-area selection with the
// buttons Apply, Reset and Cancel. Its rectangle is the tracker base's. It
// fades with the pointer's distance, shows a pressed and a hovered button and
// posts the command of a clicked button to the selection window.
//
// Geometry, with f the icon size (16, 20 or 24 by the small-icon width) and
// g = f / 4: a button is f + 2g square, the bar 3f + 10g wide and f + 4g
// high; button i spans from bar left + g + i * (button width + g), from bar
// top + g to bar bottom - g; its icon sits at the button's corner + (g, g).
//
// Owned by the selection window; UI thread only.

#include <wx/image.h>
#include <wx/string.h>

#include "shell/selection/area_commands.h"
#include "shell/selection/grab_tracker.h"

// The opacity of the bar with the pointer `distance` pixels away from it
// (the larger of the horizontal and the vertical distance), for the cursor
// height c: 0.75 below c, 0.5 below 2c, 0.35 below 3c, 0.25 below 4c, 0.2
// below 6c, 0.1 below 12c, then 0.
double BarOpacityAtDistance(int distance, int cursorHeight);

// Where the bar goes for the point: centred on it horizontally and kept on
// the desktop; its bottom a cursor height above the point, or, when that
// would leave the desktop at the top, its top a cursor height below it.
RECT PlaceBarRect(POINT point, SIZE barSize, int cursorHeight, const RECT& desktop);

class CSelFloaty : public CGrabTrackerObj {
public:
    enum Button { kNone = -1, kApply = 0, kReset = 1, kCancel = 2 };
    static constexpr int kButtonCount = 3;

    CSelFloaty(ISelectionCanvas* owner, int smallIconWidth, int cursorHeight);

    int GetHandleCount() const override { return 0; }

    SIZE GetBarSize() const { return SIZE{3 * m_iconSize + 10 * m_gap, m_iconSize + 4 * m_gap}; }
    int GetIconSize() const { return m_iconSize; }
    // The button's rectangle on the bar as it is placed now.
    RECT GetButtonRect(int button) const;
    // The button under the point, kNone over the padding or off the bar.
    int ButtonAt(POINT point) const;

    // On a button: it becomes the pressed one (redrawn when it changed),
    // TRUE. Off the bar or on its padding: FALSE.
    BOOL PressButtonAt(POINT point);
    // In the bar: the command of the button under the point is posted and the
    // result is TRUE; on the padding nothing is posted (a release there must
    // not undo the selection). Off the bar: FALSE.
    BOOL ClickAt(POINT point);
    // Hover and opacity for the pointer's position; redraws what changed.
    void UpdateHover(POINT point);
    // The tip of the button under the point: TRUE with its text and
    // description, FALSE over no button.
    BOOL GetToolTipText(POINT point, wxString* text, wxString* description) const;
    // Draws the bar; nothing while it is hidden or nearly transparent.
    void Paint(wxGraphicsContext& gc) const;

    int GetPressedButton() const { return m_pressed; }
    void ReleaseButton() { m_pressed = kNone; }
    int GetHoveredButton() const { return m_hovered; }
    double GetOpacity() const { return m_opacity; }

private:
    void RedrawBar();

    int m_pressed = kNone;
    int m_hovered = kNone;
    wxImage m_picture;
    int m_iconSize;
    int m_gap;
    int m_buttonSize;
    double m_opacity = 1.0;
    int m_cursorHeight;
};
