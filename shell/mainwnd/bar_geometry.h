#pragma once
// The desktop bar's geometry as plain functions: where a point lies on the
// bar's own frame (hit testing), which screen edge a floating widget slides
// to, where it stops there and where it comes back to. CAppBarWnd feeds them
// the window, monitor and work-area rectangles; tests feed them tables.
//
// All rectangles are in screen (virtual-screen) coordinates unless a line
// says "window coordinates" (origin at the window's top-left corner).
// Plain functions of values; any thread.

#include <vector>

#include "platform/core/types.h"

// Screen edges, as the bar stores them.
constexpr int kEdgeLeft = 0;
constexpr int kEdgeTop = 1;
constexpr int kEdgeRight = 2;
constexpr int kEdgeBottom = 3;
// Not at an edge: a floating bar, or a widget that is not slid away.
constexpr int kEdgeFloating = -2;
// Passed where any edge is meant.
constexpr int kEdgeAny = -1;

inline bool IsScreenEdge(int edge) { return edge >= kEdgeLeft && edge <= kEdgeBottom; }

// Hit codes of the bar's frame.
constexpr UINT HTNOWHERE = 0;
constexpr UINT HTCLIENT = 1;
constexpr UINT HTCAPTION = 2;
constexpr UINT HTSYSMENU = 3;
constexpr UINT HTLEFT = 10;
constexpr UINT HTRIGHT = 11;
constexpr UINT HTTOP = 12;
constexpr UINT HTTOPLEFT = 13;
constexpr UINT HTTOPRIGHT = 14;
constexpr UINT HTBOTTOM = 15;
constexpr UINT HTBOTTOMLEFT = 16;
constexpr UINT HTBOTTOMRIGHT = 17;

// One caption button: its hit code (its id) and where it is (window coordinates).
struct CCaptionButtonPlace {
    UINT hit = 0;
    RECT rect;
};

// What the hit test needs to know of the bar.
struct CBarHitLayout {
    RECT window;                               // the window rectangle
    RECT client;                               // the client (widget) area
    RECT caption;                              // the caption band, window coordinates
    std::vector<CCaptionButtonPlace> buttons;  // window coordinates
    RECT borders;                              // widths of the resizable borders (left, top, right, bottom)
    int smallIconWidth = 16;                   // the system icon takes smallIconWidth + 2 pixels
    SIZE cornerZone;                           // half the cursor size while floating, 0 x 0 otherwise
};

// The frame element under the point:
//   outside the window 0, inside the client area 1;
//   on a caption button its hit code;
//   in the caption: 3 (system icon) in its leftmost smallIconWidth + 2
//   pixels, else 2 when `captionIsCaption`, 1 when not;
//   on the borders, tested in this order: top-left corner 13, top 12,
//   top-right corner 14, right 11, bottom-right 17, bottom 15, bottom-left
//   16, left 10 (corner zones reach cornerZone along each side);
//   anything else 0.
UINT HitTestBarLayout(const CBarHitLayout& layout, POINT screenPoint, BOOL captionIsCaption);

// The edge of a monitor that holds the desktop's panel (taskbar): the first
// of top, left and right where the monitor rectangle and its work area
// differ, else bottom; bottom too when the monitor could not be read.
int FindPanelEdge(const RECT& monitor, const RECT& workArea, bool monitorKnown);

// The edge a floating widget slides to: of the four edges of the virtual
// screen, the panel's edge last, then the nearest to the window (distance
// from the window's side to that screen side); equal candidates keep the
// order left, top, right, bottom.
int ChooseNearestEdge(const RECT& window, const RECT& virtualScreen, int panelEdge);

// Where a slide to an edge ends and where the widget comes back to.
struct CSlidePlan {
    // The window's rectangle once slid away: along the edge inside the work
    // area, across it with only the frame's width left inside.
    RECT hidden;
    // The same place, pulled fully inside the work area against the edge:
    // the floating rectangle the widget returns to (and that is saved).
    RECT shown;
    // How many times the window stepped along the edge to clear other bars.
    int steps = 0;
};

// The slide plan of the window W to the edge inside the work area A. frameX
// and frameY are the frame's width and height (what stays inside A across
// the edge); alongStep is how far one step along the edge moves the window
// when it overlaps another bar slid to the same edge. The steps go away
// from the first overlapped bar's centre and turn at the work area's ends;
// after 1000 passes the window stays where it is (still inside A along the
// edge). An edge that is not a screen edge gives W unchanged.
CSlidePlan PlanSlideToEdge(int edge, const RECT& window, const RECT& workArea, int frameX, int frameY, int alongStep,
                           const std::vector<RECT>& otherBars);

// Before a widget slides back from an edge, it takes the size of the floating
// rectangle in place, keeping the side that is on the screen: the right side
// when slid to the left, the bottom side when slid to the top, the left and
// top sides when slid to the right or the bottom.
RECT ResizeInPlaceForSlideBack(int hiddenEdge, const RECT& window, const RECT& floatRect);

// The dock area of a bar with several monitors: the virtual screen, and for
// the left and right edges its top and bottom taken from the work area of the
// monitor at the rectangle's top-left (left edge) or top-right (right edge)
// corner, given here as `cornerWorkArea`.
RECT MakeDockArea(const RECT& virtualScreen, int edge, const RECT& cornerWorkArea);
