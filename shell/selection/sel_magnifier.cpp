/*
 * Places and draws the magnifier box: a round, enlarged view of the picture under the pointer,
 * above or below a line of text. ChooseMagnifierPlacement is a pure function that picks one of
 * four corner boxes, by what fits on the desktop and what stays clear of the rectangle being
 * sized. PlaceAt stores that box as the tracker rectangle and records in m_textAbove which side
 * the text goes on. Paint builds the lens image anew on each call and lays out the lens and the
 * text by those two values, so it follows the last PlaceAt.
 */
#include "shell/selection/sel_magnifier.h"

#include <cmath>

#include <wx/brush.h>
#include <wx/graphics.h>
#include <wx/pen.h>
#include <wx/settings.h>

#include "shell/selection/rect_math.h"

namespace {

enum Corner { kBelowRight, kAboveRight, kBelowLeft, kAboveLeft };

// Each box is pushed off the pointer by half the cursor size on both axes: with the pointer at
// (500, 300), half (16, 16) and a box 128 by 148, below-right spans (516, 316) to (644, 464).
RECT CandidateBox(Corner corner, POINT p, SIZE box, SIZE half)
{
    switch (corner) {
    case kBelowRight: return RECT{p.x + half.cx, p.y + half.cy, p.x + half.cx + box.cx, p.y + half.cy + box.cy};
    case kAboveRight: return RECT{p.x + half.cx, p.y - half.cy - box.cy, p.x + half.cx + box.cx, p.y - half.cy};
    case kBelowLeft: return RECT{p.x - half.cx - box.cx, p.y + half.cy, p.x - half.cx, p.y + half.cy + box.cy};
    default: return RECT{p.x - half.cx - box.cx, p.y - half.cy - box.cy, p.x - half.cx, p.y - half.cy};
    }
}

// Pixels outside the image are skipped, so the cross hair can run past the edge of a small lens.
void InvertPixel(wxImage& image, int x, int y)
{
    if (x < 0 || y < 0 || x >= image.GetWidth() || y >= image.GetHeight())
        return;
    image.SetRGB(x, y, 255 - image.GetRed(x, y), 255 - image.GetGreen(x, y), 255 - image.GetBlue(x, y));
}

}  // namespace

MagnifierPlacement ChooseMagnifierPlacement(POINT p, SIZE box, SIZE half, const RECT& desktop, const RECT* sized)
{
    // The fit tests choose the side first; overlap with the sized rectangle only decides among the
    // corners the desktop allows.
    const bool leftFits = p.x - half.cx - box.cx >= desktop.left;
    const bool rightFits = p.x + half.cx + box.cx <= desktop.right;
    const bool topFits = p.y - half.cy - box.cy >= desktop.top;
    const bool bottomFits = p.y + half.cy + box.cy <= desktop.bottom;
    auto isClear = [&](Corner corner) {
        // The sized rectangle is normalized because it can be dragged in any direction, which may
        // leave its right left of its left.
        return !sized || !selrect::Overlap(CandidateBox(corner, p, box, half), selrect::Normalized(*sized));
    };
    auto firstClear = [&](std::initializer_list<Corner> order) {
        for (Corner corner : order) {
            if (isClear(corner))
                return corner;
        }
        // When no corner in the order is clear, below-right is used even though it overlaps.
        return kBelowRight;
    };

    Corner chosen;
    if (!leftFits) {
        // With no room on the left or the top, below-right is taken without an overlap test.
        if (!topFits)
            chosen = kBelowRight;
        else if (!bottomFits)
            chosen = kAboveRight;
        else
            chosen = firstClear({kBelowRight, kAboveRight});
    } else if (!rightFits) {
        if (!topFits)
            chosen = kBelowLeft;
        else if (!bottomFits)
            chosen = kAboveLeft;
        else
            chosen = isClear(kBelowLeft) ? kBelowLeft : kAboveLeft;
    } else if (!topFits) {
        chosen = firstClear({kBelowRight, kBelowLeft});
    } else if (!bottomFits) {
        chosen = isClear(kAboveRight) ? kAboveRight : kAboveLeft;
    } else {
        // With room on every side, the order tries below-right, then the opposite corner
        // above-left, before the other two.
        chosen = firstClear({kBelowRight, kAboveLeft, kAboveRight, kBelowLeft});
    }
    MagnifierPlacement placement;
    placement.box = CandidateBox(chosen, p, box, half);
    // Above corners put the box's top above the pointer. Moving the text line to the top then
    // keeps the lens on the side next to the pointer.
    placement.textAbove = placement.box.top < p.y;
    return placement;
}

CSelMagnifier::CSelMagnifier(ISelectionCanvas* owner, int smallIconWidth, int lensSize, int textLineHeight,
                             const wxFont& font, SIZE halfCursor)
    : CGrabTrackerObj(owner, smallIconWidth),
      m_lensSize(lensSize),
      m_textLineHeight(textLineHeight),
      m_font(font),
      m_halfCursor(halfCursor)
{
}

void CSelMagnifier::PlaceAt(POINT pointer, const RECT* sized)
{
    const MagnifierPlacement placement =
        ChooseMagnifierPlacement(pointer, GetBoxSize(), m_halfCursor, Owner()->GetDesktopRect(), sized);
    m_textAbove = placement.textAbove;
    SetRect(placement.box);
    Redraw();
}

wxImage CSelMagnifier::MakeLensImage(const Common::CBitmap32& picture, POINT pointer, int zoom) const
{
    const int lens = m_lensSize;
    // Any zoom below 2, including 0 or a negative value, becomes 1, so the division below cannot
    // be by zero and one source pixel maps to one lens pixel.
    if (zoom < 2)
        zoom = 1;
    // For example, lens 128 and zoom 3 give round(42.67) = 43 source pixels. The max keeps at
    // least one pixel when a very large zoom rounds to 0.
    const int source = std::max(1, static_cast<int>(std::lround(static_cast<double>(lens) / zoom)));
    const int sourceLeft = pointer.x - source / 2;
    const int sourceTop = pointer.y - source / 2;
    wxImage image(lens, lens);
    image.InitAlpha();
    const double radius = lens / 2.0;
    for (int y = 0; y < lens; ++y) {
        // Integer scaling by source / lens repeats each source pixel: with lens 128 and source 32,
        // lens rows 0 to 3 all read source row sourceTop.
        const int sy = sourceTop + y * source / lens;
        for (int x = 0; x < lens; ++x) {
            const int sx = sourceLeft + x * source / lens;
            unsigned char r = 0, g = 0, b = 0;
            if (sx >= 0 && sy >= 0 && sx < picture.GetWidth() && sy < picture.GetHeight()) {
                const std::uint32_t pixel = picture.GetPixel(sx, sy);
                // Red is taken from bits 16 to 23, green from 8 to 15 and blue from 0 to 7. Pixels
                // off the picture stay black.
                r = (pixel >> 16) & 0xFF;
                g = (pixel >> 8) & 0xFF;
                b = pixel & 0xFF;
            }
            image.SetRGB(x, y, r, g, b);
            const double dx = x + 0.5 - radius, dy = y + 0.5 - radius;
            // The test uses each pixel's centre, giving a hard-edged circle inscribed in the
            // square.
            image.SetAlpha(x, y, dx * dx + dy * dy <= radius * radius ? 255 : 0);
        }
    }
    // The cross hair, each line inverting what lies below it.
    const int centre = lens / 2 - 1;
    // For lens 128, centre is 63 and both lines run 65 pixels, from 31 to 95. The pixel where they
    // cross is inverted twice and keeps its own colour.
    const int start = centre - lens / 4;
    for (int i = 0; i < lens / 2 + 1; ++i) {
        InvertPixel(image, start + i, centre);
        InvertPixel(image, centre, start + i);
    }
    return image;
}

void CSelMagnifier::Paint(wxGraphicsContext& gc, const Common::CBitmap32& picture, POINT pointer,
                          POINT pointerOnScreen, int zoom, const RECT& selection) const
{
    if (!IsVisible())
        return;
    const RECT box = GetRect();
    const int lens = m_lensSize;
    // With the text above, the text line is at the box's top and the lens under it; otherwise the
    // lens is at the top and the text starts lensSize below.
    const LONG lensTop = m_textAbove ? box.top + m_textLineHeight : box.top;
    const LONG textTop = m_textAbove ? box.top : box.top + lens;

    gc.PushState();
    gc.DrawBitmap(gc.CreateBitmapFromImage(MakeLensImage(picture, pointer, zoom)), box.left, lensTop, lens, lens);

    const wxColour shadow = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);
    gc.SetAntialiasMode(wxANTIALIAS_DEFAULT);
    gc.SetPen(wxPen(shadow, 3));
    gc.SetBrush(*wxTRANSPARENT_BRUSH);
    gc.DrawEllipse(box.left - 1, lensTop - 1, lens, lens);

    gc.SetAntialiasMode(wxANTIALIAS_NONE);
    gc.SetPen(wxPen(shadow, 1));
    gc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOBK)));
    gc.DrawRectangle(box.left + 0.5, textTop + 0.5, lens - 1, m_textLineHeight - 1);

    const wxString text = selection.IsEmpty()
                              ? wxString::Format("Pos: %d, %d", pointerOnScreen.x, pointerOnScreen.y)
                              : wxString::Format("Size: %d x %d", selection.Width(), selection.Height());
    gc.SetFont(m_font, wxSystemSettings::GetColour(wxSYS_COLOUR_INFOTEXT));
    double width = 0, height = 0;
    gc.GetTextExtent(text, &width, &height);
    // The text is centred by its measured extent across the lens width and within the line's
    // height.
    gc.DrawText(text, box.left + (lens - width) / 2, textTop + (m_textLineHeight - height) / 2);
    gc.PopState();
}
