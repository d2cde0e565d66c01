/*
 * Hit-tests the bar's own frame, finds the panel's edge, picks the edge a floating widget slides
 * to and works out the rectangles of a slide away and back, all as plain functions of rectangles
 * with no shared state. The unnamed helpers measure and move a rectangle along an edge
 * (horizontally for the top and bottom edges, vertically for the left and right ones) and across
 * it. PlanSlideToEdge combines them in a loop: keep the window inside the work area along the
 * edge, push it across until only the frame is inside, then step along while it overlaps another
 * bar.
 */
#include "shell/mainwnd/bar_geometry.h"

#include <algorithm>
#include <array>

namespace {

// Half-open: a point on the right or bottom side is outside, so two touching rectangles never both
// claim it.
bool InRect(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

bool Intersects(const RECT& a, const RECT& b)
{
    // Only whether the rectangles overlap is used; the intersection itself is thrown away.
    RECT unused;
    return IntersectRect(&unused, a, b) != FALSE;
}

bool IsHorizontalEdge(int edge) { return edge == kEdgeTop || edge == kEdgeBottom; }

// Moves the rectangle to the left/top position along the edge, keeping its size.
void PlaceAlong(RECT* r, int edge, LONG start)
{
    if (IsHorizontalEdge(edge)) {
        const LONG width = r->Width();
        r->left = start;
        r->right = start + width;
    } else {
        const LONG height = r->Height();
        r->top = start;
        r->bottom = start + height;
    }
}

LONG StartAlong(const RECT& r, int edge) { return IsHorizontalEdge(edge) ? r.left : r.top; }
LONG EndAlong(const RECT& r, int edge) { return IsHorizontalEdge(edge) ? r.right : r.bottom; }
// Twice the centre keeps the value whole: left 10, right 31 gives 41 rather than 20.5, and
// comparing two such sums orders the centres the same way.
LONG CentreAlong2(const RECT& r, int edge) { return StartAlong(r, edge) + EndAlong(r, edge); }  // twice the centre

// Places the rectangle across the edge: `inside` pixels of it within the
// work area (0: fully inside against the edge is given by inside = size).
void PlaceAcross(RECT* r, int edge, const RECT& area, LONG inside)
{
    const LONG width = r->Width();
    const LONG height = r->Height();
    switch (edge) {
    case kEdgeTop:
        // Example for the top edge: area.top 0, inside 4, height 100 gives bottom 4 and top -96,
        // so 4 pixels stay on the screen.
        r->bottom = area.top + inside;
        r->top = r->bottom - height;
        break;
    case kEdgeBottom:
        r->top = area.bottom - inside;
        r->bottom = r->top + height;
        break;
    case kEdgeLeft:
        r->right = area.left + inside;
        r->left = r->right - width;
        break;
    case kEdgeRight:
        r->left = area.right - inside;
        r->right = r->left + width;
        break;
    default: break;
    }
}

}  // namespace

UINT HitTestBarLayout(const CBarHitLayout& layout, POINT screenPoint, BOOL captionIsCaption)
{
    // The tests run from the most specific to the least: window, client, caption buttons, caption,
    // borders. The client is compared in screen coordinates; everything after it is compared in
    // window coordinates.
    if (!InRect(layout.window, screenPoint))
        return HTNOWHERE;
    if (InRect(layout.client, screenPoint))
        return HTCLIENT;

    const POINT p{screenPoint.x - layout.window.left, screenPoint.y - layout.window.top};
    for (const CCaptionButtonPlace& button : layout.buttons) {
        if (InRect(button.rect, p))
            return button.hit;
    }
    if (InRect(layout.caption, p)) {
        // With caption.left 0 and smallIconWidth 16, x from 0 to 17 is the system icon.
        if (p.x < layout.caption.left + layout.smallIconWidth + 2)
            return HTSYSMENU;
        return captionIsCaption ? HTCAPTION : HTCLIENT;
    }

    const LONG w = layout.window.Width();
    const LONG h = layout.window.Height();
    // Example: w 200, borders 4, cornerZone 16 x 16: (2, 10) is inLeft and nearTop, so HTTOPLEFT;
    // (2, 50) gives HTLEFT. With a zero corner zone no near flag can be true, so corners are never
    // returned and a border point gets its side's code.
    const LONG cw = layout.cornerZone.cx;
    const LONG ch = layout.cornerZone.cy;
    const RECT& b = layout.borders;
    const bool inTop = p.y < b.top;
    const bool inBottom = p.y >= h - b.bottom;
    const bool inLeft = p.x < b.left;
    const bool inRight = p.x >= w - b.right;
    const bool nearLeft = p.x < cw;
    const bool nearRight = p.x >= w - cw;
    const bool nearTop = p.y < ch;
    const bool nearBottom = p.y >= h - ch;

    if ((inTop && nearLeft) || (inLeft && nearTop))
        return HTTOPLEFT;
    if (inTop && !nearLeft && !nearRight)
        return HTTOP;
    if ((inTop && nearRight) || (inRight && nearTop))
        return HTTOPRIGHT;
    if (inRight && !nearTop && !nearBottom)
        return HTRIGHT;
    if ((inBottom && nearRight) || (inRight && nearBottom))
        return HTBOTTOMRIGHT;
    if (inBottom && !nearLeft && !nearRight)
        return HTBOTTOM;
    if ((inBottom && nearLeft) || (inLeft && nearBottom))
        return HTBOTTOMLEFT;
    if (inLeft && !nearTop && !nearBottom)
        return HTLEFT;
    // Inside the window but in no caption, button, border or client area, for example a gap
    // between the caption and the client.
    return HTNOWHERE;
}

int FindPanelEdge(const RECT& monitor, const RECT& workArea, bool monitorKnown)
{
    // A work area equal to the monitor, with no panel taking room, also ends at bottom.
    if (!monitorKnown)
        return kEdgeBottom;
    if (monitor.top != workArea.top)
        return kEdgeTop;
    if (monitor.left != workArea.left)
        return kEdgeLeft;
    if (monitor.right != workArea.right)
        return kEdgeRight;
    return kEdgeBottom;
}

int ChooseNearestEdge(const RECT& window, const RECT& virtualScreen, int panelEdge)
{
    struct Candidate {
        int edge;
        LONG distance;
        bool allowed;
    };
    // A window reaching past a screen side has a negative distance there, so that edge sorts first
    // among the allowed ones.
    std::array<Candidate, 4> candidates{{
        {kEdgeLeft, window.left - virtualScreen.left, panelEdge != kEdgeLeft},
        {kEdgeTop, window.top - virtualScreen.top, panelEdge != kEdgeTop},
        {kEdgeRight, virtualScreen.right - window.right, panelEdge != kEdgeRight},
        {kEdgeBottom, virtualScreen.bottom - window.bottom, panelEdge != kEdgeBottom},
    }};
    // Allowed edges come first, then shorter distances; stable_sort keeps left, top, right, bottom
    // for ties. Example: window 50..250 x 300..400 on a 1920 x 1080 screen with the panel at the
    // bottom gives left 50, top 300, right 1670 and a disallowed bottom: left wins.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.allowed != b.allowed)
            return a.allowed;
        return a.distance < b.distance;
    });
    return candidates.front().edge;
}

CSlidePlan PlanSlideToEdge(int edge, const RECT& window, const RECT& workArea, int frameX, int frameY, int alongStep,
                           const std::vector<RECT>& otherBars)
{
    // A non-edge returns the window itself as both rectangles, with zero steps.
    CSlidePlan plan{window, window, 0};
    if (!IsScreenEdge(edge))
        return plan;

    constexpr int kMaxPasses = 1000;
    // The frame thickness across the edge: its height for the top and bottom edges, its width for
    // the sides.
    const LONG inside = IsHorizontalEdge(edge) ? frameY : frameX;
    const LONG size = IsHorizontalEdge(edge) ? window.Width() : window.Height();
    enum class Direction { Undecided, Increasing, Decreasing } direction = Direction::Undecided;

    RECT target = window;
    for (int pass = 1;; ++pass) {
        // Along the edge: inside the work area.
        if (StartAlong(target, edge) < StartAlong(workArea, edge)) {
            PlaceAlong(&target, edge, StartAlong(workArea, edge));
            direction = Direction::Increasing;
        }
        if (EndAlong(target, edge) > EndAlong(workArea, edge)) {
            PlaceAlong(&target, edge, EndAlong(workArea, edge) - size);
            direction = Direction::Decreasing;
        }
        // Across the edge: only the frame stays inside.
        PlaceAcross(&target, edge, workArea, inside);

        // Only the first overlapping bar in the list steers the direction.
        const auto blocker = std::find_if(otherBars.begin(), otherBars.end(),
                                          [&](const RECT& bar) { return Intersects(target, bar); });
        // The test comes after the window has been clamped and placed, so even after the last pass
        // the window is inside the work area along the edge.
        if (blocker == otherBars.end() || pass >= kMaxPasses)
            break;
        // Decided once unless clamping sets it: a centre sum of 400 against a blocker's 600 gives
        // Decreasing. Equal centres also go Decreasing.
        if (direction == Direction::Undecided)
            direction = CentreAlong2(target, edge) > CentreAlong2(*blocker, edge) ? Direction::Increasing
                                                                                  : Direction::Decreasing;
        // The step itself is not clamped; the next pass does that.
        PlaceAlong(&target, edge,
                   StartAlong(target, edge) + (direction == Direction::Increasing ? alongStep : -alongStep));
        ++plan.steps;
    }

    plan.hidden = target;
    plan.shown = target;
    // The same position along the edge, but with the full thickness inside: on the top edge with
    // height 100, shown is 0..100 while hidden is -96..4 when frameY is 4.
    PlaceAcross(&plan.shown, edge, workArea, IsHorizontalEdge(edge) ? window.Height() : window.Width());
    return plan;
}

// Example, slid to the left: window -296..4 across (width 300), floatRect 200 x 150 gives left
// -196, right 4 and bottom top + 150, so the strip on the screen stays where it is.
RECT ResizeInPlaceForSlideBack(int hiddenEdge, const RECT& window, const RECT& floatRect)
{
    const LONG width = floatRect.Width();
    const LONG height = floatRect.Height();
    RECT r = window;
    switch (hiddenEdge) {
    case kEdgeLeft:  // the right side is on the screen
        r.left = r.right - width;
        r.bottom = r.top + height;
        break;
    case kEdgeTop:  // the bottom side is on the screen
        r.top = r.bottom - height;
        r.right = r.left + width;
        break;
    default:  // right or bottom: the left and top sides
        r.right = r.left + width;
        r.bottom = r.top + height;
        break;
    }
    return r;
}

RECT MakeDockArea(const RECT& virtualScreen, int edge, const RECT& cornerWorkArea)
{
    // The top and bottom edges keep the whole virtual screen; only the side edges take their
    // vertical extent from the corner monitor's work area.
    RECT area = virtualScreen;
    if (edge == kEdgeLeft || edge == kEdgeRight) {
        area.top = cornerWorkArea.top;
        area.bottom = cornerWorkArea.bottom;
    }
    return area;
}
