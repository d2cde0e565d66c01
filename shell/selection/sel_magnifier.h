#pragma once
// CSelMagnifier: the round lens of the capture-area selection that shows the
// desktop around the pointer enlarged, with a cross hair and a line of text
// ("Size: w x h" of the selection, or "Pos: x, y" of the pointer). Its
// rectangle (the tracker base's) is the box of the lens and the text line;
// it sits at a corner of the pointer, clear of a rectangle being sized.
//
// Owned by the selection window; UI thread only.

#include <wx/font.h>
#include <wx/image.h>

#include "foundation/common/bitmap.h"
#include "shell/selection/grab_tracker.h"

// The box's place around the pointer.
struct MagnifierPlacement {
    RECT box;
    // The box lies above the pointer: its text line is at its top.
    bool textAbove = false;
};

// Chooses among the four boxes of the given size at the pointer's corners
// (offset by half the cursor's size): the sides that fit on the desktop
// first, then one that does not overlap `sized` (the rectangle being sized;
// null while none is).
MagnifierPlacement ChooseMagnifierPlacement(POINT pointer, SIZE box, SIZE halfCursor, const RECT& desktop,
                                            const RECT* sized);

class CSelMagnifier : public CGrabTrackerObj {
public:
    // lensSize: the lens's side; textLineHeight: the height of the text
    // line under (or over) it; font: the text's font.
    CSelMagnifier(ISelectionCanvas* owner, int smallIconWidth, int lensSize, int textLineHeight, const wxFont& font,
                  SIZE halfCursor);

    int GetHandleCount() const override { return 0; }

    SIZE GetBoxSize() const { return SIZE{m_lensSize, m_lensSize + m_textLineHeight}; }
    int GetLensSize() const { return m_lensSize; }
    bool IsTextAbove() const { return m_textAbove; }

    // Moves the box to the pointer's best corner (clamped, invalidated) and
    // redraws it.
    void PlaceAt(POINT pointer, const RECT* sized);

    // Draws the lens and the text line: the picture (client coordinates) at
    // the pointer magnified `zoom` times (a zoom below 2 counts as 1); the
    // text is the selection's size when `selection` is not empty, else the
    // pointer's position on the screen.
    void Paint(wxGraphicsContext& gc, const Common::CBitmap32& picture, POINT pointer, POINT pointerOnScreen,
               int zoom, const RECT& selection) const;

    // The lens's picture: the square of the picture at the pointer, side
    // lens size / zoom rounded, scaled up to the lens, outside the inscribed
    // circle transparent, the cross hair inverted. Black beyond the picture.
    wxImage MakeLensImage(const Common::CBitmap32& picture, POINT pointer, int zoom) const;

private:
    int m_lensSize;
    int m_textLineHeight;
    wxFont m_font;
    SIZE m_halfCursor;
    bool m_textAbove = false;
};
