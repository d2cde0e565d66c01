/*
 * Implements the bar window itself: its self-drawn frame, caption, caption buttons and lip, hit
 * testing, mouse and keyboard handling, and the bar state it publishes on its X window. The
 * constructor routes timer, system-command and destroy messages to member handlers, and CreateBar
 * binds the toolkit events that feed dragging, button presses and tooltips. Layout is derived on
 * demand from the cached frame metrics and m_nEdge, so painting, hit testing and button placement
 * all agree on the same rectangles. Floating-widget state (m_nHiddenEdge, m_slide, m_rcFloat) is
 * shared with the hover, slide and drag code and decides whether the lip or the normal frame is
 * painted.
 */
#include "shell/mainwnd/app_bar_wnd.h"

#include <algorithm>
#include <cmath>

#include <wx/dcclient.h>
#include <wx/graphics.h>
#include <wx/settings.h>
#include <wx/utils.h>

#include "foundation/desktop/monitors.h"
#include "foundation/desktop/window_routines.h"
#include "foundation/ui/kit_images.h"
#include "foundation/ui/visual_manager.h"
#include "foundation/ui/window_messages.h"
#include "platform/gtk/window_bridge.h"
#include "platform/metrics/system_metrics.h"
#include "platform/x11/bar_state.h"
#include "shell/mainwnd/bar_slide.h"
#include "shell/mainwnd/widget_commands.h"

// Instance names that CollectSiblingBars looks up; a bar skips the entry equal to its own class
// name.
const char* const kSiblingBarClasses[4] = {
    "F679709C-EDAB-4F01-B841-2B6F3DEA3293",
    "EC0AE50B-79BE-41E2-9977-0489B6D6BF84",
    "589357E1-5862-49C9-82A6-1A959977158C",
    "624E7838-66B2-4D53-8C2E-FD8E82ABE106",
};
// The instance name GetBarClassName returns, which CreateBar sets on the X window.
const char* const kAppBarClassName = "69F3CBC5-C875-4C88-8DAB-504E6E1C4E27";

namespace {

// Converts to a rectangle whose right and bottom lie one past the last pixel.
RECT ToRect(const wxRect& r) { return RECT{r.x, r.y, r.x + r.width, r.y + r.height}; }
wxRect ToWxRect(const RECT& r) { return wxRect(r.left, r.top, r.Width(), r.Height()); }

wxColour Role(ColorRole role) { return CModernVisualManager::Get().GetColour(role); }

// The accent colour of the lip of a slid-away widget.
wxColour LipColour()
{
    const wxColour accent = GetAccentTableColour(CModernVisualManager::Get().GetAccentIndex());
    // Falls back to pure red when the accent table has no usable colour for the index.
    return accent.IsOk() ? accent : wxColour(255, 0, 0);
}

void FillRect(wxGraphicsContext& gc, const wxRect& r, const wxColour& colour)
{
    // Empty or inverted rectangles draw nothing, so callers may pass strips computed as zero or
    // negative.
    if (r.width <= 0 || r.height <= 0)
        return;
    gc.SetPen(*wxTRANSPARENT_PEN);
    gc.SetBrush(wxBrush(colour));
    gc.DrawRectangle(r.x, r.y, r.width, r.height);
}

// A one-pixel line along the inside of a pixel row or column.
void PixelLine(wxGraphicsContext& gc, double x1, double y1, double x2, double y2, const wxColour& colour)
{
    gc.SetPen(wxPen(colour, 1));
    // The half-pixel offset puts the one-pixel pen on the centre of the pixel row or column, so
    // the line is not blurred across two.
    gc.StrokeLine(x1 + 0.5, y1 + 0.5, x2 + 0.5, y2 + 0.5);
}

// Draws a caption button's picture inside the square box.
void DrawGlyph(wxGraphicsContext& gc, CaptionGlyph glyph, const wxRect2DDouble& box, const wxColour& colour)
{
    // Sizes derive from the shorter side; for an 18-pixel box, half is 4.32 and the stroke is
    // max(1, 1.29), about 1.29.
    const double side = std::min(box.m_width, box.m_height);
    const double cx = box.m_x + box.m_width / 2;
    const double cy = box.m_y + box.m_height / 2;
    const double half = side * 0.24;
    const double stroke = std::max(1.0, side / 14.0);
    gc.SetPen(gc.CreatePen(wxGraphicsPenInfo(colour, stroke).Cap(wxCAP_ROUND).Join(wxJOIN_ROUND)));
    gc.SetBrush(*wxTRANSPARENT_BRUSH);
    switch (glyph) {
    case CaptionGlyph::Close:
        gc.StrokeLine(cx - half, cy - half, cx + half, cy + half);
        gc.StrokeLine(cx - half, cy + half, cx + half, cy - half);
        break;
    case CaptionGlyph::Minimize:
        gc.StrokeLine(cx - half, cy + half, cx + half, cy + half);
        break;
    case CaptionGlyph::Maximize:
        gc.DrawRectangle(cx - half, cy - half, 2 * half, 2 * half);
        break;
    case CaptionGlyph::PinIn:
    case CaptionGlyph::PinOut: {
        // A drawing pin seen from the side: head, collar, needle; lying down
        // (turned a quarter) when the bar slides away.
        gc.PushState();
        gc.Translate(cx, cy);
        if (glyph == CaptionGlyph::PinOut)
            gc.Rotate(M_PI / 2);
        // Pin coordinates use a 16-unit grid about the centre, so the drawing scales with the box;
        // PushState and PopState keep the rotation from leaking into later glyphs.
        const double u = side / 16.0;
        gc.SetBrush(wxBrush(colour));
        gc.DrawRectangle(-2.5 * u, -6 * u, 5 * u, 6.5 * u);    // head
        gc.StrokeLine(-4.5 * u, 0.5 * u, 4.5 * u, 0.5 * u);   // collar
        gc.StrokeLine(0, 0.5 * u, 0, 6 * u);                  // needle
        gc.PopState();
        break;
    }
    case CaptionGlyph::Info: {
        // A ring of radius 0.32 times the side, a filled dot above the centre and a butt-capped
        // stem below it.
        const double r = side * 0.32;
        gc.DrawEllipse(cx - r, cy - r, 2 * r, 2 * r);
        gc.SetBrush(wxBrush(colour));
        const double dot = std::max(1.5, stroke * 1.1);
        gc.SetPen(*wxTRANSPARENT_PEN);
        gc.DrawEllipse(cx - dot / 2, cy - r * 0.55 - dot / 2, dot, dot);
        gc.SetPen(gc.CreatePen(wxGraphicsPenInfo(colour, stroke).Cap(wxCAP_BUTT)));
        gc.StrokeLine(cx, cy - r * 0.15, cx, cy + r * 0.6);
        break;
    }
    }
}

}  // namespace

CAppBarWnd::CAppBarWnd(DWORD barFlags) : m_dwBarFlags(barFlags)
{
    // The frame metrics are cached before any layout call reads them.
    UpdateSysMetrics();
    OnMessage(WM_TIMER, [this](WPARAM id, LPARAM) {
        OnTimer(id);
        return LRESULT{0};
    });
    OnMessage(WM_SYSCOMMAND, [this](WPARAM id, LPARAM) {
        OnSysCommand(static_cast<UINT>(id));
        return LRESULT{0};
    });
    OnMessage(WM_IDLEUPDATECMDUI, [this](WPARAM wParam, LPARAM) {
        // The widget's controls refresh their command state even while a
        // modal loop runs.
        SendMessageToVisibleChildren(this, WM_IDLEUPDATECMDUI, wParam ? wParam : TRUE, 0, TRUE);
        return LRESULT{0};
    });
    OnMessage(WM_DESTROY, [this](WPARAM, LPARAM) {
        // The slide timer is killed by StopSlide; the other four timers are killed here so none
        // fires on a destroyed handle.
        StopSlide();
        for (UINT_PTR id : {kTimerTrackHover, kTimerEdgeHide, kTimerKeepOnTop, kTimerHideDelay})
            KillTimer(m_hWnd, id);
        return LRESULT{0};
    });
}

CAppBarWnd::~CAppBarWnd() { m_slide.reset(); }

// --- creation and destruction ---------------------------------------------

BOOL CAppBarWnd::CreateBar(const wxString& title, const RECT& rc, wxWindow* parent)
{
    const wxString caption = title.empty() ? GetBarTitle() : title;
    // An empty rectangle leaves the dock extents as they were; otherwise its width serves the side
    // edges and its height the top and bottom.
    if (!rc.IsEmpty()) {
        m_anDockExtent[kEdgeLeft] = m_anDockExtent[kEdgeRight] = rc.Width();
        m_anDockExtent[kEdgeTop] = m_anDockExtent[kEdgeBottom] = rc.Height();
    }
    // The window manager draws nothing: the border and caption are the bar's.
    long style = wxBORDER_NONE | wxSYSTEM_MENU | wxCLIP_CHILDREN;
    if (m_dwBarFlags & kBarAlwaysOnTopForced)
        style |= wxSTAY_ON_TOP;
    if (!wxFrame::Create(parent, wxID_ANY, caption, wxPoint(rc.left, rc.top), wxSize(rc.Width(), rc.Height()), style))
        return FALSE;
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetIcons(GetAppIconBundle());
    // The instance name lets FindWindowByInstanceName locate this bar from other bars.
    gtkwin::SetWindowInstanceName(this, GetBarClassName().utf8_str());
    if (m_bRemoveFromTaskbar)
        RemoveFromTaskbar(gtkwin::GetTopLevelXWindow(this), TRUE);
    // Creation fails, and the frame is destroyed, only when no handle exists at all after
    // CreateHandle.
    if (!CreateHandle() && !GetSafeHwnd()) {
        wxFrame::Destroy();
        return FALSE;
    }
    Bind(wxEVT_PAINT, &CAppBarWnd::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CAppBarWnd::OnLeftDown, this);
    Bind(wxEVT_LEFT_DCLICK, &CAppBarWnd::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &CAppBarWnd::OnLeftUp, this);
    Bind(wxEVT_RIGHT_DOWN, &CAppBarWnd::OnRightDown, this);
    Bind(wxEVT_RIGHT_UP, &CAppBarWnd::OnRightUp, this);
    Bind(wxEVT_MOTION, &CAppBarWnd::OnMotion, this);
    Bind(wxEVT_LEAVE_WINDOW, &CAppBarWnd::OnLeave, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CAppBarWnd::OnCaptureLost, this);
    Bind(wxEVT_SHOW, &CAppBarWnd::OnShowEvent, this);
    Bind(wxEVT_ACTIVATE, &CAppBarWnd::OnActivateEvent, this);
    Bind(wxEVT_MOVE, &CAppBarWnd::OnMoveEvent, this);
    Bind(wxEVT_CHAR_HOOK, &CAppBarWnd::OnCharHook, this);
    Bind(wxEVT_SIZE, &CAppBarWnd::OnSizeEvent, this);

    // Buttons are placed, and the initial bar state (-1 or -2 from AnswerBarQuery) is published
    // before the bar is used.
    RecalcCaptionLayout();
    PublishBarState();
    return TRUE;
}

bool CAppBarWnd::Destroy()
{
    // WM_DESTROY reaches the whole object (the main window's handlers too)
    // before the toolkit takes the window down.
    DestroyHandle();
    StopSlide();
    return wxFrame::Destroy();
}

void CAppBarWnd::DestroyBar() { Destroy(); }

// --- frame layout -----------------------------------------------------------

void CAppBarWnd::UpdateSysMetrics()
{
    m_nCxFrame = GetSystemMetrics(SM_CXFRAME);
    m_nCyFrame = GetSystemMetrics(SM_CYFRAME);
    m_nCyCaption = GetSystemMetrics(SM_CYCAPTION);
}

// Only the side facing away from the docked edge gets a border (a bar on the left edge has just a
// right border); a floating bar has all four, and an unknown edge none.
RECT CAppBarWnd::GetFrameBorders() const
{
    switch (m_nEdge) {
    case kEdgeLeft: return RECT{0, 0, m_nCxFrame, 0};
    case kEdgeTop: return RECT{0, 0, 0, m_nCyFrame};
    case kEdgeRight: return RECT{m_nCxFrame, 0, 0, 0};
    case kEdgeBottom: return RECT{0, m_nCyFrame, 0, 0};
    case kEdgeFloating: return RECT{m_nCxFrame, m_nCyFrame, m_nCxFrame, m_nCyFrame};
    default: return RECT{};
    }
}

// A floating bar's caption loses one frame height: with a 22-pixel caption and 4-pixel frame it is
// 18 pixels.
int CAppBarWnd::GetCaptionHeight() const { return m_bDocked ? m_nCyCaption : m_nCyCaption - m_nCyFrame; }

// Window-relative, between the side borders and just below the top border.
RECT CAppBarWnd::GetCaptionRect() const
{
    const RECT b = GetFrameBorders();
    const wxSize size = GetSize();
    return RECT{b.left, b.top, size.x - b.right, b.top + GetCaptionHeight()};
}

wxRect CAppBarWnd::GetBarClientRect() const
{
    const RECT b = GetFrameBorders();
    const wxSize size = GetSize();
    const int top = b.top + GetCaptionHeight();
    // Width and height are clamped at zero so a window smaller than its frame yields an empty
    // client area.
    return wxRect(b.left, top, std::max(0, size.x - b.left - b.right), std::max(0, size.y - top - b.bottom));
}

RECT CAppBarWnd::GetWindowRectScreen() const { return ToRect(GetRect()); }

UINT CAppBarWnd::HitTestBar(POINT ptScreen, BOOL bCaption)
{
    CBarHitLayout layout;
    layout.window = GetWindowRectScreen();
    wxRect client = GetBarClientRect();
    // The client rectangle is moved into screen coordinates before hit testing; the caption and
    // button rectangles are passed as computed.
    client.Offset(layout.window.left, layout.window.top);
    layout.client = ToRect(client);
    layout.caption = GetCaptionRect();
    for (const CAppCaptionBtn& button : m_captionButtons)
        layout.buttons.push_back(CCaptionButtonPlace{button.hit, button.rect});
    layout.borders = GetFrameBorders();
    layout.smallIconWidth = GetSystemMetrics(SM_CXSMICON);
    if (IsFloating())
        layout.cornerZone = SIZE{GetSystemMetrics(SM_CXCURSOR) / 2, GetSystemMetrics(SM_CYCURSOR) / 2};
    return HitTestBarLayout(layout, ptScreen, bCaption);
}

void CAppBarWnd::GetDockArea(RECT* prc, int nEdge)
{
    (void)nEdge;
    CMonitor primary;
    if (!primary.GetMonitorRect(prc))
        GetVirtualDesktopRect(prc);
}

wxString CAppBarWnd::GetSystemMenuTip() const { return wxS("System Menu"); }

wxString CAppBarWnd::GetBarClassName() const { return wxString::FromUTF8(kAppBarClassName); }

// --- caption buttons --------------------------------------------------------

void CAppBarWnd::OnCreateCaptionButtons(BOOL bRedraw)
{
    // While m_bRepositioning is set the request is ignored, leaving layout and repaint to whoever
    // set it.
    if (bRedraw && !m_bRepositioning) {
        RecalcCaptionLayout();
        Refresh();
    }
}

void CAppBarWnd::RemoveAllCaptionButtons()
{
    m_captionButtons.clear();
    // Hot and pressed ids are reset so they never name a button that no longer exists.
    m_nHotButton = m_nPressedButton = 0;
}

void CAppBarWnd::AddCaptionButton(const CAppCaptionBtn& button) { m_captionButtons.push_back(button); }

void CAppBarWnd::RecalcCaptionLayout()
{
    const RECT caption = GetCaptionRect();
    const LONG side = caption.Height();
    // Buttons are square, as tall as the caption, and laid from right to left in vector order: at
    // caption right 200 and height 18, the first takes 182-200 and the second 164-182.
    LONG right = caption.right;
    for (CAppCaptionBtn& button : m_captionButtons) {
        button.rect = RECT{right - side, caption.top, right, caption.bottom};
        right -= side;
    }
}

const CAppCaptionBtn* CAppBarWnd::FindCaptionButton(UINT hit) const
{
    // Zero means no button; the returned pointer points into m_captionButtons and stays valid only
    // until that vector changes.
    if (hit == 0)
        return nullptr;
    auto it = std::find_if(m_captionButtons.begin(), m_captionButtons.end(),
                           [hit](const CAppCaptionBtn& b) { return b.hit == hit; });
    return it == m_captionButtons.end() ? nullptr : &*it;
}

BOOL CAppBarWnd::OnCaptionButton(UINT nHit)
{
    // The commands are posted rather than run here, so they are handled after the current mouse
    // event has returned.
    const LPARAM self = reinterpret_cast<LPARAM>(m_hWnd);
    switch (nHit) {
    case kCaptionButtonClose:
        PostMessage(m_hWnd, WM_SYSCOMMAND, SC_CLOSE, self);
        return TRUE;
    case kCaptionButtonMaximize:
        PostMessage(m_hWnd, WM_SYSCOMMAND, IsMaximized() ? SC_RESTORE : SC_MAXIMIZE, self);
        return TRUE;
    case kCaptionButtonMinimize:
        PostMessage(m_hWnd, WM_SYSCOMMAND, IsIconized() ? SC_RESTORE : SC_MINIMIZE, self);
        return TRUE;
    default: return FALSE;
    }
}

void CAppBarWnd::SetHotCaptionButton(UINT hit)
{
    if (hit == m_nHotButton)
        return;
    m_nHotButton = hit;
    // Only the caption is repainted, since buttons only change look there.
    RefreshRect(ToWxRect(GetCaptionRect()));
}

BOOL CAppBarWnd::GetCaptionTipText(POINT ptWindow, wxString* text, int* element)
{
    text->clear();
    *element = 0;
    // A hot button's tip wins; otherwise the system-icon area, iconSize + 2 pixels wide at the
    // caption's left, shows the system menu tip with element -1.
    if (const CAppCaptionBtn* hot = FindCaptionButton(m_nHotButton)) {
        *text = hot->tip;
        *element = static_cast<int>(hot->hit);
        return TRUE;
    }
    const RECT caption = GetCaptionRect();
    if (caption.Contains(ptWindow) && ptWindow.x < caption.left + GetSystemMetrics(SM_CXSMICON) + 2) {
        *text = GetSystemMenuTip();
        *element = -1;
        return TRUE;
    }
    return FALSE;
}

void CAppBarWnd::UpdateCaptionTip(POINT ptWindow)
{
    wxString text;
    int element = 0;
    GetCaptionTipText(ptWindow, &text, &element);
    // Tooltip churn is avoided when neither the element nor its text changed.
    if (element == m_nTipHit && text == m_strTip)
        return;
    // Re-opening the tip makes the desktop show the new text at once.
    UnsetToolTip();
    m_strTip = text;
    m_nTipHit = element;
    if (!text.empty())
        SetToolTip(text);
}

// --- system commands --------------------------------------------------------

void CAppBarWnd::ShowSystemMenu(POINT ptScreen) { (void)ptScreen; }

void CAppBarWnd::OnSysCommand(UINT nID)
{
    // The low four bits of a system command id are masked off, as the Windows convention reserves
    // them.
    switch (nID & 0xFFF0) {
    case SC_KEYMENU:
    case SC_MOUSEMENU: {
        const RECT caption = GetCaptionRect();
        const RECT window = GetWindowRectScreen();
        ShowSystemMenu(POINT{window.left + caption.left, window.top + caption.bottom});
        break;
    }
    case SC_CLOSE: Close(); break;
    case SC_MOVE:
        // Marks the move as the window manager's own so OnMoveEvent records where it ends.
        m_bSystemMove = TRUE;
        gtkwin::BeginKeyboardMove(this);
        break;
    case SC_MINIMIZE: Iconize(true); break;
    case SC_MAXIMIZE: Maximize(true); break;
    case SC_RESTORE:
        // Restore undoes minimising first, and only a window not minimised is un-maximised.
        if (IsIconized())
            Iconize(false);
        else
            Maximize(false);
        break;
    default: break;
    }
}

// --- window state -----------------------------------------------------------

BOOL CAppBarWnd::DockToEdge(int nEdge)
{
    // Only a request to float, on a bar allowed to float, is honoured.
    if (nEdge == kEdgeFloating && (m_dwBarFlags & kBarMayFloat))
        return Float(FALSE);
    return FALSE;
}

BOOL CAppBarWnd::SetAlwaysOnTop(BOOL bOnTop)
{
    BOOL onTop = bOnTop;
    // A forced always-on-top bar stays on top without m_bAlwaysOnTop being changed; a docked bar
    // is kept above either way.
    if (m_dwBarFlags & kBarAlwaysOnTopForced)
        onTop = TRUE;
    else
        m_bAlwaysOnTop = bOnTop;
    gtkwin::SetKeepAbove(this, m_bDocked || onTop);
    return TRUE;
}

BOOL CAppBarWnd::SetRemoveFromTaskbar(BOOL bRemove)
{
    // The taskbar hint is sent only when the setting changes.
    if (bRemove != m_bRemoveFromTaskbar) {
        m_bRemoveFromTaskbar = bRemove;
        RemoveFromTaskbar(gtkwin::GetTopLevelXWindow(this), bRemove);
    }
    return TRUE;
}

namespace {
// Whether the bar was minimised when it was last hidden (one for the process).
bool g_barMinimisedWhenHidden = false;
}  // namespace

BOOL CAppBarWnd::ShowBar(BOOL bShow, BOOL bNoActivate)
{
    if (bShow) {
        if (bNoActivate)
            ShowWithoutActivating();
        else
            Show(true);
        // A bar hidden while minimised comes back minimised; the flag is global, so the last bar
        // hidden decides for every bar.
        if (g_barMinimisedWhenHidden)
            Iconize(true);
    } else {
        g_barMinimisedWhenHidden = IsIconized();
        Hide();
    }
    return TRUE;
}

BOOL CAppBarWnd::IsBarActive() { return IsShown() && !IsIconized() && IsActive() ? TRUE : FALSE; }

// Moves without resizing; PlaceBar below sets size too and repaints.
void CAppBarWnd::MoveBarTo(POINT topLeft) { gtkwin::MoveTopLevel(this, topLeft.x, topLeft.y); }

void CAppBarWnd::PlaceBar(const RECT& rect)
{
    gtkwin::PlaceTopLevel(this, rect.left, rect.top, rect.Width(), rect.Height());
    Refresh();
}

void CAppBarWnd::PublishBarState()
{
    RECT rect{};
    // The query answer and rectangle are written on the X window, where CollectSiblingBars reads
    // them with ReadBarState.
    const LRESULT answer = AnswerBarQuery(&rect);
    x11::PublishBarState(gtkwin::GetTopLevelXWindow(this), static_cast<long>(answer), rect);
}

LRESULT CAppBarWnd::AnswerBarQuery(RECT* rect)
{
    // -1 marks a bar that is not a floating widget, -2 a widget on screen; a slid-away widget
    // answers its edge plus one with its window rectangle, the value CollectSiblingBars compares
    // against.
    if (!(m_dwBarFlags & kBarFloatingWidget))
        return -1;
    if (!IsScreenEdge(m_nHiddenEdge))
        return -2;
    if (rect)
        *rect = GetWindowRectScreen();
    return m_nHiddenEdge + 1;
}

// --- painting -----------------------------------------------------------------

void CAppBarWnd::OnPaintClient(wxDC& dc, const wxRect& client)
{
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(Role(ColorRole::Face)));
    dc.DrawRectangle(client);
}

void CAppBarWnd::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    // The client area is painted on the DC first; if no graphics context can be made, nothing else
    // is drawn.
    OnPaintClient(dc, GetBarClientRect());
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    if (!gc)
        return;
    // A slid-away widget draws only the lip, which covers the whole window including the client
    // area.
    if ((m_dwBarFlags & kBarFloatingWidget) && IsScreenEdge(m_nHiddenEdge))
        PaintLip(*gc);
    else
        PaintFrame(*gc);
}

void CAppBarWnd::PaintLip(wxGraphicsContext& gc)
{
    // The window is the lip itself: all of it in the accent colour.
    const wxSize size = GetSize();
    FillRect(gc, wxRect(0, 0, size.x, size.y), LipColour());
    const wxColour shadow = wxSystemSettings::GetColour(wxSYS_COLOUR_3DDKSHADOW);
    const wxColour highlight = wxSystemSettings::GetColour(wxSYS_COLOUR_3DHILIGHT);
    // Dark lines on the top and left and light ones on the bottom and right give the strip a
    // sunken look.
    PixelLine(gc, 0, 0, size.x - 1, 0, shadow);
    PixelLine(gc, 0, 0, 0, size.y - 1, shadow);
    PixelLine(gc, 0, size.y - 1, size.x - 1, size.y - 1, highlight);
    PixelLine(gc, size.x - 1, 0, size.x - 1, size.y - 1, highlight);
}

void CAppBarWnd::PaintFrame(wxGraphicsContext& gc)
{
    const wxSize size = GetSize();
    const wxRect client = GetBarClientRect();
    const wxColour face = Role(ColorRole::Face);
    // The four fills cover the strips above, below, left and right of the client rectangle;
    // GetBottom and GetRight are the last pixels inside it, hence the +1.
    FillRect(gc, wxRect(0, 0, size.x, client.y), face);
    FillRect(gc, wxRect(0, client.GetBottom() + 1, size.x, size.y - client.GetBottom() - 1), face);
    FillRect(gc, wxRect(0, client.y, client.x, client.height), face);
    FillRect(gc, wxRect(client.GetRight() + 1, client.y, size.x - client.GetRight() - 1, client.height), face);
    PaintCaption(gc);
    const wxColour outline = IsActive() ? Role(ColorRole::ActiveFrame) : Role(ColorRole::InactiveFrame);
    gc.SetPen(wxPen(outline, 1));
    gc.SetBrush(*wxTRANSPARENT_BRUSH);
    // The outline colour follows activation, which is why OnActivateEvent repaints.
    gc.DrawRectangle(0.5, 0.5, size.x - 1, size.y - 1);
}

void CAppBarWnd::PaintCaption(wxGraphicsContext& gc)
{
    const RECT caption = GetCaptionRect();
    if (caption.IsEmpty())
        return;
    const int iconSize = GetSystemMetrics(SM_CXSMICON);
    const wxColour text = Role(ColorRole::Text);

    // System icon in the caption's leftmost iconSize + 2 pixels.
    const int side = std::min(iconSize, static_cast<int>(caption.Height()));
    // The scaled icon is cached and rebuilt only when its side changes, as when the caption height
    // changes.
    if (!m_systemIcon.IsOk() || m_systemIcon.GetWidth() != side) {
        const wxImage appIcon = LoadResourceImage(IDR_APP_ICON, kResourceTypeIcon);
        m_systemIcon = appIcon.IsOk() && side > 0 ? wxBitmap(appIcon.Scale(side, side, wxIMAGE_QUALITY_HIGH)) : wxBitmap();
    }
    if (m_systemIcon.IsOk())
        gc.DrawBitmap(m_systemIcon, caption.left + 1, caption.top + (caption.Height() - side) / 2.0, side, side);

    // Title, between the icon and the buttons.
    LONG buttonsLeft = caption.right;
    for (const CAppCaptionBtn& button : m_captionButtons)
        buttonsLeft = std::min(buttonsLeft, button.rect.left);
    const wxString title = GetTitle();
    // Text starts three pixels past the icon area: with caption left 4 and 16-pixel icons, at 25,
    // and with buttons from 164 the text gets 137 pixels.
    const int textLeft = caption.left + iconSize + 2 + 3;
    const int textWidth = buttonsLeft - textLeft - 2;
    // Titles are skipped when eight pixels or fewer remain.
    if (!title.empty() && textWidth > 8) {
        wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
        wxClientDC measure(this);
        measure.SetFont(font);
        // The title is shortened with an ellipsis, measured on a client DC in the same font; the
        // clip keeps any overhang off the buttons.
        const wxString shown = wxControl::Ellipsize(title, measure, wxELLIPSIZE_END, textWidth);
        gc.SetFont(font, text);
        double w = 0, h = 0;
        gc.GetTextExtent(shown, &w, &h);
        gc.Clip(textLeft, caption.top, textWidth, caption.Height());
        gc.DrawText(shown, textLeft, caption.top + (caption.Height() - h) / 2);
        gc.ResetClip();
    }

    for (const CAppCaptionBtn& button : m_captionButtons) {
        const wxRect r = ToWxRect(button.rect);
        wxColour ink = text;
        // Only the hot button is filled, pressed or highlighted depending on whether it is also
        // the pressed one, with a glyph colour chosen for contrast on that fill.
        if (button.hit == m_nHotButton) {
            const wxColour fill = button.hit == m_nPressedButton ? Role(ColorRole::Pressed) : Role(ColorRole::Highlighted);
            FillRect(gc, r, fill);
            ink = CModernVisualManager::Get().GetTextColourOn(fill);
        }
        DrawGlyph(gc, button.glyph, wxRect2DDouble(r.x, r.y, r.width, r.height), ink);
    }
}

// --- mouse and keyboard -------------------------------------------------------

POINT CAppBarWnd::ScreenPointOf(const wxMouseEvent& event) const
{
    const wxPoint p = ClientToScreen(event.GetPosition());
    return POINT{p.x, p.y};
}

void CAppBarWnd::OnMotion(wxMouseEvent& event)
{
    // While dragging, the pointer's screen position is read directly rather than converted from
    // the event's client position.
    if (m_bDragging) {
        const wxPoint cursor = wxGetMousePosition();
        DragTo(POINT{cursor.x, cursor.y});
        return;
    }
    const UINT hit = HitTestBar(ScreenPointOf(event), TRUE);
    SetHotCaptionButton(FindCaptionButton(hit) ? hit : 0);
    UpdateCaptionTip(POINT{event.GetX(), event.GetY()});
    event.Skip();
}

void CAppBarWnd::OnLeave(wxMouseEvent& event)
{
    // Hot and tip state are kept while a button is held or a drag runs, since capture keeps those
    // going outside the window.
    if (!m_nPressedButton && !m_bDragging) {
        SetHotCaptionButton(0);
        UpdateCaptionTip(POINT{-1, -1});
    }
    event.Skip();
}

void CAppBarWnd::OnLeftDown(wxMouseEvent& event)
{
    const POINT pt = ScreenPointOf(event);
    m_bSysMenuClick = FALSE;  // a new press: the release of an earlier menu click is gone
    const UINT hit = HitTestBar(pt, TRUE);
    // On a slid-away widget, a press anywhere but the client area brings the widget back instead
    // of starting anything else.
    if ((m_dwBarFlags & kBarFloatingWidget) && IsScreenEdge(m_nHiddenEdge) && hit != HTCLIENT) {
        Float(FALSE);  // a click on the lip
        return;
    }
    // A button press captures the mouse so its release is seen even outside the window; the button
    // fires only on release.
    if (FindCaptionButton(hit)) {
        m_nPressedButton = hit;
        m_nHotButton = hit;
        if (!HasCapture())
            CaptureMouse();
        RefreshRect(ToWxRect(GetCaptionRect()));
        return;
    }
    if (hit == HTSYSMENU) {
        m_bSysMenuClick = TRUE;
        OnSysCommand(SC_MOUSEMENU);
        return;
    }
    // Any other press, caption or client area, starts dragging the window.
    StartDrag(pt);
}

void CAppBarWnd::OnLeftUp(wxMouseEvent& event)
{
    // The release that ends a system menu click is swallowed; handling then runs as menu release,
    // drag end, then button release.
    if (m_bSysMenuClick) {
        m_bSysMenuClick = FALSE;
        return;
    }
    if (m_bDragging) {
        EndDrag();
        return;
    }
    if (m_nPressedButton) {
        const UINT pressed = m_nPressedButton;
        m_nPressedButton = 0;
        if (HasCapture())
            ReleaseMouse();
        const UINT hit = HitTestBar(ScreenPointOf(event), TRUE);
        // The release position is tested again, so the pressed button stays unfired if the pointer
        // left it.
        const UINT hot = FindCaptionButton(hit) ? hit : 0;
        m_nHotButton = hot;
        RefreshRect(ToWxRect(GetCaptionRect()));
        // A button fires only when released over itself.
        if (hot == pressed)
            OnCaptionButton(pressed);
        return;
    }
    event.Skip();
}

void CAppBarWnd::OnRightDown(wxMouseEvent& event)
{
    const POINT pt = ScreenPointOf(event);
    if ((m_dwBarFlags & kBarFloatingWidget) && IsScreenEdge(m_nHiddenEdge) && HitTestBar(pt, TRUE) != HTCLIENT) {
        Float(FALSE);
        return;
    }
    event.Skip();
}

void CAppBarWnd::OnRightUp(wxMouseEvent& event)
{
    const POINT pt = ScreenPointOf(event);
    const UINT hit = HitTestBar(pt, TRUE);
    // The system menu opens only on the caption or icon, and not while a button is hot.
    if (!m_nHotButton && (hit == HTCAPTION || hit == HTSYSMENU)) {
        ShowSystemMenu(pt);
        return;
    }
    event.Skip();
}

void CAppBarWnd::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // Losing capture ends a drag without floating again and drops a pressed button unfired.
    if (m_bDragging)
        CancelDrag();
    if (m_nPressedButton) {
        m_nPressedButton = 0;
        RefreshRect(ToWxRect(GetCaptionRect()));
    }
}

void CAppBarWnd::OnCharHook(wxKeyEvent& event)
{
    // Only Alt alone with Space opens the system menu from the keyboard.
    if (event.GetKeyCode() == WXK_SPACE && event.GetModifiers() == wxMOD_ALT) {
        OnSysCommand(SC_KEYMENU);
        return;
    }
    event.Skip();
}

void CAppBarWnd::OnShowEvent(wxShowEvent& event)
{
    // Hover tracking runs only while a floating widget is shown.
    if (m_dwBarFlags & kBarFloatingWidget) {
        if (event.IsShown())
            SetTimer(m_hWnd, kTimerTrackHover, kTrackHoverMs);
        else
            KillTimer(m_hWnd, kTimerTrackHover);
    }
    event.Skip();
}

void CAppBarWnd::OnActivateEvent(wxActivateEvent& event)
{
    Refresh();
    event.Skip();
}

void CAppBarWnd::OnMoveEvent(wxMoveEvent& event)
{
    // The window manager's keyboard move places the widget where the user
    // leaves it.
    if (m_bSystemMove && !m_bDragging && !m_slide && !IsScreenEdge(m_nHiddenEdge))
        m_rcFloat = GetWindowRectScreen();
    event.Skip();
}

void CAppBarWnd::OnSizeEvent(wxSizeEvent& event)
{
    // The caption's right end moves with the width, so the buttons are laid out again.
    RecalcCaptionLayout();
    Refresh();
    event.Skip();
}
