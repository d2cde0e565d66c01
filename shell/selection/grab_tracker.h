#pragma once
// CGrabTrackerObj: the rectangle being selected in the capture-area
// selection, with its eight handles; also the base of the floating bar and
// the magnifier, which reuse its rectangle, clamping, invalidation and
// visibility. None of them is a window: the selection window draws them into
// its own picture and hands them its mouse events. All positions are client
// coordinates of the selection window, whose client area is the desktop.
//
// Handles are numbered 1 to 8 clockwise from the top-left corner (1
// top-left, 2 top middle, 3 top-right, 4 right middle, 5 bottom-right, 6
// bottom middle, 7 bottom-left, 8 left middle); 0 means none. An unknown
// number counts as 1.
//
// Owned by the selection window; UI thread only.

#include <wx/gdicmn.h>

#include "platform/core/types.h"

class wxGraphicsBitmap;
class wxGraphicsContext;

// What the tracker objects need of the window they are drawn in.
class ISelectionCanvas {
public:
    virtual ~ISelectionCanvas() = default;
    // Whether the window exists (a tracker without one keeps its rectangle).
    virtual bool HasWindow() const = 0;
    // The desktop in client coordinates.
    virtual RECT GetDesktopRect() const = 0;
    // Marks the area for the next paint.
    virtual void InvalidateArea(const RECT& area) = 0;
    // Marks the area and paints it at once.
    virtual void RedrawArea(const RECT& area) = 0;
    // Posts a command (WM_COMMAND) to the window itself.
    virtual void PostCommand(UINT id) = 0;
    // The pointer's shape over the window.
    virtual void SetCursorShape(wxStockCursor cursor) = 0;
};

// The handle half-size for the desktop's small-icon width: 3 for 16, 4 for
// 20, 5 for anything else.
int TrackerHandleHalfSize(int smallIconWidth);

// The handle's point on the rectangle as it stands.
POINT HandlePointOf(const RECT& rect, int handle);

class CGrabTrackerObj {
public:
    CGrabTrackerObj(ISelectionCanvas* owner, int smallIconWidth);
    virtual ~CGrabTrackerObj() = default;
    CGrabTrackerObj(const CGrabTrackerObj&) = delete;
    CGrabTrackerObj& operator=(const CGrabTrackerObj&) = delete;

    virtual int GetHandleCount() const { return 8; }
    // The handle's point on the rectangle as stored.
    virtual POINT GetHandlePoint(int handle) const;
    // The hit area of the handle, on the normalised rectangle: a square of
    // 2h around a corner; along the edge between the corner squares for a
    // middle.
    virtual RECT GetHandleRect(int handle) const;
    virtual wxStockCursor GetHandleCursor(int handle) const;
    // The bright picture of the desktop (drawn at the client origin) inside
    // the rectangle, its outline and its handles.
    virtual void Draw(wxGraphicsContext& gc, const wxGraphicsBitmap& bright) const;
    // Clamps a copy into the desktop; when it differs from the current
    // rectangle and the window exists, invalidates the old and the new area
    // (each normalised and grown by 10) and stores it.
    virtual void SetRect(const RECT& rect);
    // Normalises the stored rectangle, then the first handle whose hit area
    // holds the point, else 0.
    virtual int HitTest(POINT point);
    virtual bool Intersects(const RECT& rect) const;
    // Paints the normalised rectangle grown by 10 at once.
    virtual void Redraw();
    // Each edge clamped into the desktop's range on its own.
    virtual void ClampToDesktop(RECT& rect) const;

    // Moves the handle's edges to the point, through SetRect.
    void MoveHandleTo(int handle, POINT point);
    // The handle's cursor over a handle, the move cursor inside the
    // rectangle; FALSE (nothing set) elsewhere.
    bool SetCursorForPoint(POINT point);

    const RECT& GetRect() const { return m_rect; }
    RECT GetNormalizedRect() const;
    // Stores the rectangle as it is, without clamping or invalidation.
    void StoreRect(const RECT& rect) { m_rect = rect; }
    bool IsVisible() const { return m_visible; }
    void SetVisible(bool visible) { m_visible = visible; }
    int GetHandleHalfSize() const { return m_handleHalfSize; }

    // The area a change of the rectangle repaints around it.
    static constexpr LONG kRedrawMargin = 10;

protected:
    ISelectionCanvas* Owner() const { return m_owner; }

private:
    RECT m_rect{};
    int m_handleHalfSize;
    bool m_visible = true;
    ISelectionCanvas* m_owner;
};
