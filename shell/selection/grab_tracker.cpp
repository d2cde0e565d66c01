/*
 * Implements the selection rectangle. It keeps a rectangle that may be inverted, clamps each
 * change into the desktop reported by its ISelectionCanvas owner, and invalidates the union of the
 * old and new areas before storing the change. Hit tests, cursors and drawing work on the
 * normalised rectangle. MoveHandleTo edits the stored edges directly, so a handle dragged past the
 * opposite edge leaves an inverted rectangle until HitTest normalises it. Draw paints the bright
 * desktop picture clipped to the selection, then a one-pixel outline broken around the handles,
 * then the handles themselves.
 */
#include "shell/selection/grab_tracker.h"

#include <algorithm>

#include <wx/brush.h>
#include <wx/graphics.h>
#include <wx/pen.h>

#include "shell/selection/rect_math.h"

namespace {

const wxColour kOutlineColour(0xFF, 0x00, 0x00);
const wxColour kHandleFillColour(0xFF, 0xA4, 0xA4);

// Odd handle numbers are the corners; Draw shows them as circles and the middle handles as
// squares.
bool IsCorner(int handle) { return handle == 1 || handle == 3 || handle == 5 || handle == 7; }

// A one-pixel line along pixel centres, so that it covers whole pixels.
void DrawPixelLine(wxGraphicsContext& gc, LONG x1, LONG y1, LONG x2, LONG y2)
{
    // Adding 0.5 puts the line on pixel centres; from integer ends a one-pixel line would straddle
    // two pixel rows and look blurred under antialiasing.
    gc.StrokeLine(x1 + 0.5, y1 + 0.5, x2 + 0.5, y2 + 0.5);
}

}  // namespace

// For example, a width of 16 gives 3: a 6-pixel hit square around each corner and a drawn handle
// of side 7.
int TrackerHandleHalfSize(int smallIconWidth)
{
    if (smallIconWidth == 16)
        return 3;
    if (smallIconWidth == 20)
        return 4;
    return 5;
}

CGrabTrackerObj::CGrabTrackerObj(ISelectionCanvas* owner, int smallIconWidth)
    : m_handleHalfSize(TrackerHandleHalfSize(smallIconWidth)), m_owner(owner)
{
}

POINT HandlePointOf(const RECT& rect, int handle)
{
    // Integer division rounds the middle down for positive edges, so left 0 and right 5 give a
    // middle of 2.
    const LONG middleX = (rect.left + rect.right) / 2;
    const LONG middleY = (rect.top + rect.bottom) / 2;
    switch (handle) {
    case 2: return POINT{middleX, rect.top};
    case 3: return POINT{rect.right, rect.top};
    case 4: return POINT{rect.right, middleY};
    case 5: return POINT{rect.right, rect.bottom};
    case 6: return POINT{middleX, rect.bottom};
    case 7: return POINT{rect.left, rect.bottom};
    case 8: return POINT{rect.left, middleY};
    default: return POINT{rect.left, rect.top};
    }
}

POINT CGrabTrackerObj::GetHandlePoint(int handle) const { return HandlePointOf(m_rect, handle); }

RECT CGrabTrackerObj::GetHandleRect(int handle) const
{
    const RECT r = GetNormalizedRect();
    const POINT point = HandlePointOf(r, handle);
    const LONG h = m_handleHalfSize;
    LONG dx = h, dy = h;
    // Middle handles stretch along their edge: with width 100, left 0 and h 3, dx is 47, so the
    // top-middle area runs from 3 to 97 and meets the corner squares. Normalized keeps the area
    // valid when the rectangle is narrower than 2h and dx turns negative.
    if (handle == 2 || handle == 6)
        dx = r.Width() / 2 - h;
    else if (handle == 4 || handle == 8)
        dy = r.Height() / 2 - h;
    return selrect::Normalized(RECT{point.x - dx, point.y - dy, point.x + dx, point.y + dy});
}

wxStockCursor CGrabTrackerObj::GetHandleCursor(int handle) const
{
    switch (handle) {
    case 2:
    case 6: return wxCURSOR_SIZENS;
    case 3:
    case 7: return wxCURSOR_SIZENESW;
    case 4:
    case 8: return wxCURSOR_SIZEWE;
    default: return wxCURSOR_SIZENWSE;
    }
}

void CGrabTrackerObj::Draw(wxGraphicsContext& gc, const wxGraphicsBitmap& bright) const
{
    const RECT r = GetNormalizedRect();
    // An empty selection draws neither the bright picture nor the outline.
    if (r.IsEmpty())
        return;
    const RECT desktop = m_owner->GetDesktopRect();
    gc.PushState();
    // The clip limits the full-desktop bitmap, drawn at the origin and stretched to the desktop's
    // size, to the selected rectangle.
    gc.Clip(r.left, r.top, r.Width(), r.Height());
    gc.DrawBitmap(bright, 0, 0, desktop.Width(), desktop.Height());
    gc.PopState();

    gc.PushState();
    gc.SetAntialiasMode(wxANTIALIAS_DEFAULT);
    gc.SetPen(wxPen(kOutlineColour, 1));
    gc.SetBrush(wxBrush(kHandleFillColour));
    const LONG h = m_handleHalfSize;
    const LONG middleX = (r.left + r.right) / 2;
    const LONG middleY = (r.top + r.bottom) / 2;
    // Each edge in two pieces that leave room for the handles.
    for (LONG y : {r.top, r.bottom}) {
        // With h 3 each piece ends 4 pixels from a handle's centre, on the pixel centre where the
        // handle square drawn below begins.
        DrawPixelLine(gc, r.left + h + 1, y, middleX - h - 1, y);
        DrawPixelLine(gc, middleX + h + 1, y, r.right - h - 1, y);
    }
    for (LONG x : {r.left, r.right}) {
        DrawPixelLine(gc, x, r.top + h + 1, x, middleY - h - 1);
        DrawPixelLine(gc, x, middleY + h + 1, x, r.bottom - h - 1);
    }
    // Handles are drawn after the lines so that their fill covers the ends of the outline.
    for (int handle = 1; handle <= GetHandleCount(); ++handle) {
        const POINT p = HandlePointOf(r, handle);
        const double left = p.x - h - 1 + 0.5;
        const double top = p.y - h - 1 + 0.5;
        const double side = 2 * h + 1;
        if (IsCorner(handle))
            gc.DrawEllipse(left, top, side, side);
        else
            gc.DrawRectangle(left, top, side, side);
    }
    gc.PopState();
}

void CGrabTrackerObj::SetRect(const RECT& rect)
{
    RECT clamped = rect;
    ClampToDesktop(clamped);
    // Without a window nothing is stored either, so the rectangle stays as it was. The old area is
    // read through GetNormalizedRect before m_rect changes, so both the vacated area and the new
    // one are repainted.
    if (clamped == m_rect || !m_owner->HasWindow())
        return;
    m_owner->InvalidateArea(selrect::Bounding(selrect::Inflated(GetNormalizedRect(), kRedrawMargin),
                                              selrect::Inflated(selrect::Normalized(clamped), kRedrawMargin)));
    m_rect = clamped;
}

int CGrabTrackerObj::HitTest(POINT point)
{
    // Normalising first makes the handle areas, and the Contains check in SetCursorForPoint, agree
    // with what Draw shows.
    m_rect.Normalize();
    for (int handle = 1; handle <= GetHandleCount(); ++handle) {
        if (GetHandleRect(handle).Contains(point))
            return handle;
    }
    return 0;
}

bool CGrabTrackerObj::Intersects(const RECT& rect) const
{
    return selrect::Overlap(GetNormalizedRect(), selrect::Normalized(rect));
}

void CGrabTrackerObj::Redraw()
{
    if (m_owner->HasWindow())
        m_owner->RedrawArea(selrect::Inflated(GetNormalizedRect(), kRedrawMargin));
}

void CGrabTrackerObj::ClampToDesktop(RECT& rect) const
{
    const RECT desktop = m_owner->GetDesktopRect();
    // Each edge is clamped on its own, so a rectangle lying wholly outside the desktop collapses
    // to zero width or height along the desktop's edge.
    rect.left = std::clamp(rect.left, desktop.left, desktop.right);
    rect.right = std::clamp(rect.right, desktop.left, desktop.right);
    rect.top = std::clamp(rect.top, desktop.top, desktop.bottom);
    rect.bottom = std::clamp(rect.bottom, desktop.top, desktop.bottom);
}

void CGrabTrackerObj::MoveHandleTo(int handle, POINT point)
{
    // Works on the stored rectangle, which may be inverted, so a handle dragged past the opposite
    // edge keeps following the pointer.
    RECT moved = m_rect;
    switch (handle) {
    case 2: moved.top = point.y; break;
    case 3: moved.right = point.x; moved.top = point.y; break;
    case 4: moved.right = point.x; break;
    case 5: moved.right = point.x; moved.bottom = point.y; break;
    case 6: moved.bottom = point.y; break;
    case 7: moved.left = point.x; moved.bottom = point.y; break;
    case 8: moved.left = point.x; break;
    default: moved.left = point.x; moved.top = point.y; break;
    }
    SetRect(moved);
}

bool CGrabTrackerObj::SetCursorForPoint(POINT point)
{
    if (const int handle = HitTest(point)) {
        m_owner->SetCursorShape(GetHandleCursor(handle));
        return true;
    }
    // HitTest has just normalised m_rect, so this containment test also works for a rectangle that
    // was dragged inverted.
    if (m_rect.Contains(point)) {
        m_owner->SetCursorShape(wxCURSOR_SIZING);
        return true;
    }
    return false;
}

RECT CGrabTrackerObj::GetNormalizedRect() const { return selrect::Normalized(m_rect); }
