/*
 * Lays out, hit-tests and draws the floating bar with three buttons, and turns the pointer's
 * position into hover, press and fade state. BarOpacityAtDistance and PlaceBarRect are pure
 * functions: one holds the fade steps and the other the bar's placement. CSelFloaty keeps the
 * pressed button, the hovered button and the opacity. PressButtonAt and UpdateHover send the
 * changes the user can see through RedrawBar, which asks the owner to repaint the bar plus a
 * margin for its shadow. Button rectangles are worked out from the tracker rectangle on each call,
 * so they follow the bar wherever it moves.
 */
#include "shell/selection/sel_floaty.h"

#include <algorithm>

#include <wx/brush.h>
#include <wx/graphics.h>
#include <wx/pen.h>

#include "foundation/ui/kit_images.h"
#include "foundation/ui/visual_manager.h"
#include "platform/metrics/system_metrics.h"
#include "shell/selection/rect_math.h"

namespace {

// The pictures of the three buttons side by side, by icon size.
constexpr UINT IDB_AREA_COMMANDS_16 = 238;
constexpr UINT IDB_AREA_COMMANDS_20 = 239;
constexpr UINT IDB_AREA_COMMANDS_24 = 240;

// Below this opacity the bar is not drawn at all.
constexpr double kInvisibleOpacity = 0.05;
// Above this opacity the bar stands on a dark shadow.
constexpr double kShadowOpacity = 0.55;

// The tooltip texts, indexed by the Button values kApply, kReset and kCancel in the same order as
// kButtonCommands.
struct ButtonTexts {
    const char* text;
    const char* description;
};
constexpr ButtonTexts kButtonTexts[CSelFloaty::kButtonCount] = {
    {"Apply (Enter)", "Apply the selected area"},
    {"Reset (F5)", "Reset the selected area"},
    {"Cancel (Esc)", "Cancel the area selection"},
};
// The command each button posts, in the same order as kButtonTexts and as the icons in the picture
// strip.
constexpr UINT kButtonCommands[CSelFloaty::kButtonCount] = {ID_AREA_APPLY, ID_AREA_RESET, ID_AREA_CANCEL};

// Any size class other than 20 or 24 gets the 16 strip.
UINT PictureFor(int imageClass)
{
    switch (imageClass) {
    case 20: return IDB_AREA_COMMANDS_20;
    case 24: return IDB_AREA_COMMANDS_24;
    default: return IDB_AREA_COMMANDS_16;
    }
}

// Distance from the point to the rectangle, the larger of the two axes.
int DistanceTo(POINT point, const RECT& rect)
{
    // Right and bottom are exclusive, so a point on them is already one pixel away: with right
    // 188, x 188 gives 1 and x 200 gives 13.
    const LONG dx = point.x < rect.left ? rect.left - point.x : point.x >= rect.right ? point.x - rect.right + 1 : 0;
    const LONG dy = point.y < rect.top ? rect.top - point.y : point.y >= rect.bottom ? point.y - rect.bottom + 1 : 0;
    return std::max(dx, dy);
}

// A soft shadow: rings of faint black that darken towards the middle.
void DrawSoftShadow(wxGraphicsContext& gc, const RECT& rect, int spread)
{
    gc.SetPen(*wxTRANSPARENT_PEN);
    // Every ring uses the same faint brush and the rings nest. The middle is therefore covered by
    // every ring and is darkest, while the outer edge gets a single coat.
    for (int ring = spread; ring >= 1; --ring) {
        gc.SetBrush(wxBrush(wxColour(0, 0, 0, 24)));
        gc.DrawRoundedRectangle(rect.left - ring, rect.top - ring, rect.Width() + 2 * ring, rect.Height() + 2 * ring,
                                ring);
    }
}

}  // namespace

double BarOpacityAtDistance(int distance, int c)
{
    struct Step {
        int cursorHeights;
        double opacity;
    };
    // The steps are checked in order and the first limit above the distance wins: with c 32, a
    // distance of 50 fails 32 and passes 64, giving 0.5; a distance of 384 or more gives 0.
    static constexpr Step kSteps[] = {{1, 0.75}, {2, 0.5}, {3, 0.35}, {4, 0.25}, {6, 0.2}, {12, 0.1}};
    for (const Step& step : kSteps) {
        if (distance < step.cursorHeights * c)
            return step.opacity;
    }
    return 0.0;
}

RECT PlaceBarRect(POINT point, SIZE size, int cursorHeight, const RECT& desktop)
{
    // The left clamp runs before the right one, so a bar wider than the desktop ends flush with
    // the desktop's right edge.
    LONG left = point.x - size.cx / 2;
    if (left < desktop.left)
        left = desktop.left;
    if (left + size.cx > desktop.right)
        left = desktop.right - size.cx;
    // The bar's bottom sits a cursor height above the point so the bar stays clear of the cursor.
    // If that would cross the desktop's top, the bar's top goes the same distance below the point.
    LONG top = point.y - size.cy - cursorHeight;
    if (top < desktop.top)
        top = point.y + cursorHeight;
    return RECT{left, top, left + size.cx, top + size.cy};
}

CSelFloaty::CSelFloaty(ISelectionCanvas* owner, int smallIconWidth, int cursorHeight)
    : CGrabTrackerObj(owner, smallIconWidth), m_cursorHeight(cursorHeight)
{
    // If the strip holds the icons side by side, its smaller side is the icon size; without a
    // picture, the size class itself is used. With f 16, g is 4 and a button is 24, so the bar is
    // 88 by 32.
    const int imageClass = GetImageSizeClass(smallIconWidth);
    m_picture = LoadResourceImage(PictureFor(imageClass));
    m_iconSize = m_picture.IsOk() ? std::min(m_picture.GetWidth(), m_picture.GetHeight()) : imageClass;
    m_gap = m_iconSize / 4;
    m_buttonSize = m_iconSize + 2 * m_gap;
}

RECT CSelFloaty::GetButtonRect(int button) const
{
    const RECT& bar = GetRect();
    // With g 4 and buttons 24 wide, button 1 starts 4 + 28 = 32 past the bar's left and button 2
    // at 60, which leaves 4 px after it in an 88 px bar.
    const LONG left = bar.left + m_gap + button * (m_buttonSize + m_gap);
    return RECT{left, bar.top + m_gap, left + m_buttonSize, bar.bottom - m_gap};
}

int CSelFloaty::ButtonAt(POINT point) const
{
    for (int button = 0; button < kButtonCount; ++button) {
        const RECT r = GetButtonRect(button);
        // Both limits belong to the button.
        if (point.x >= r.left && point.x <= r.right && point.y >= r.top && point.y <= r.bottom)
            return button;
    }
    return kNone;
}

BOOL CSelFloaty::PressButtonAt(POINT point)
{
    if (!GetRect().Contains(point))
        return FALSE;
    const int button = ButtonAt(point);
    if (button == kNone)
        return FALSE;
    // Pressing the button that is already pressed returns TRUE without a repaint.
    if (button != m_pressed) {
        m_pressed = button;
        RedrawBar();
    }
    return TRUE;
}

BOOL CSelFloaty::ClickAt(POINT point)
{
    if (!GetRect().Contains(point))
        return FALSE;
    const int button = ButtonAt(point);
    // m_pressed is left unchanged here; the caller clears it with ReleaseButton.
    if (button != kNone)
        Owner()->PostCommand(kButtonCommands[button]);
    return TRUE;
}

void CSelFloaty::UpdateHover(POINT point)
{
    if (GetRect().Contains(point)) {
        bool changed = false;
        // Inside the bar the opacity is forced to 1. That change repaints only while the bar is
        // visible, but a change of the hovered button always repaints.
        if (m_opacity != 1.0) {
            m_opacity = 1.0;
            changed = IsVisible();
        }
        const int button = ButtonAt(point);
        // Over the padding the button hovered last stays hovered.
        if (button != kNone && button != m_hovered) {
            m_hovered = button;
            changed = true;
        }
        if (changed)
            RedrawBar();
        return;
    }
    bool changed = false;
    if (m_hovered != kNone) {
        m_hovered = kNone;
        changed = true;
    }
    // Outside the bar the opacity follows the distance, so a pointer moving away dims the bar in
    // steps, down to 0.
    const double opacity = BarOpacityAtDistance(DistanceTo(point, GetRect()), m_cursorHeight);
    if (opacity != m_opacity) {
        m_opacity = opacity;
        changed = changed || IsVisible();
    }
    if (changed)
        RedrawBar();
}

BOOL CSelFloaty::GetToolTipText(POINT point, wxString* text, wxString* description) const
{
    const int button = GetRect().Contains(point) ? ButtonAt(point) : kNone;
    if (button == kNone)
        return FALSE;
    *text = kButtonTexts[button].text;
    *description = kButtonTexts[button].description;
    return TRUE;
}

void CSelFloaty::Paint(wxGraphicsContext& gc) const
{
    if (!IsVisible() || m_opacity < kInvisibleOpacity)
        return;
    const CModernVisualManager& look = CModernVisualManager::Get();
    const RECT bar = GetRect();
    gc.PushState();
    gc.SetAntialiasMode(wxANTIALIAS_NONE);
    // The shadow is offset by g and spreads at most kRedrawMargin - g, so its outer edge stays
    // within kRedrawMargin of the bar. The black fill under the bar makes the layer drawn at
    // m_opacity blend towards black instead of towards what lies beneath.
    if (m_opacity > kShadowOpacity) {
        // The shadow stays inside the margin that a move of the bar repaints.
        DrawSoftShadow(gc, selrect::Offset(bar, m_gap, m_gap), std::min<int>(m_gap, kRedrawMargin - m_gap));
        gc.SetBrush(*wxBLACK_BRUSH);
        gc.DrawRectangle(bar.left, bar.top, bar.Width(), bar.Height());
    }
    gc.BeginLayer(m_opacity);
    gc.SetPen(wxPen(look.GetColour(ColorRole::Border), 1));
    gc.SetBrush(wxBrush(look.GetColour(ColorRole::Face)));
    // The half-pixel shift and the one-pixel shrink put the 1 px border on the bar's outermost
    // pixels while antialiasing is off.
    gc.DrawRectangle(bar.left + 0.5, bar.top + 0.5, bar.Width() - 1, bar.Height() - 1);
    for (int button = 0; button < kButtonCount; ++button) {
        const RECT r = GetButtonRect(button);
        wxBrush fill = *wxTRANSPARENT_BRUSH;
        // A pressed button's fill wins over a hovered one's.
        if (button == m_pressed)
            fill = wxBrush(look.GetColour(ColorRole::ActiveFrame));
        else if (button == m_hovered)
            fill = wxBrush(look.GetColour(ColorRole::Highlighted));
        gc.SetBrush(fill);
        gc.DrawRectangle(r.left + 0.5, r.top + 0.5, r.Width(), r.Height());
        // An icon is cut out only when the strip is wide enough to hold it, so a narrower picture
        // leaves the later buttons without icons.
        if (m_picture.IsOk() && (button + 1) * m_iconSize <= m_picture.GetWidth()) {
            const wxImage icon = m_picture.GetSubImage(wxRect(button * m_iconSize, 0, m_iconSize, m_iconSize));
            gc.DrawBitmap(gc.CreateBitmapFromImage(icon), r.left + m_gap, r.top + m_gap, m_iconSize, m_iconSize);
        }
    }
    gc.EndLayer();
    gc.PopState();
}

void CSelFloaty::RedrawBar()
{
    // The area is inflated by kRedrawMargin so the shadow around the bar is repainted too.
    if (Owner()->HasWindow())
        Owner()->RedrawArea(selrect::Inflated(GetRect(), kRedrawMargin));
}
