/*
 * Runs the full-screen area selection: a borderless window over the virtual desktop shows a
 * frozen, dimmed copy of the screen with the rectangle being chosen, a magnifier, a floating
 * toolbar and a tooltip. BeginAreaSelection creates a window that owns itself; Open captures the
 * desktop, sets the starting rectangle and shows the window. The mouse handlers create, move or
 * resize the rectangle through CGrabTrackerObj, hiding the toolbar during a drag and placing it
 * again on release. Apply and cancel post a message to the owner carrying the shared selectedArea,
 * then call End; the window is destroyed in PostNcDestroy, or after a running context menu
 * returns. Client coordinates are desktop coordinates minus the virtual desktop's top-left corner.
 */
#include "shell/selection/getting_area_wnd.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/brush.h>
#include <wx/graphics.h>
#include <wx/pen.h>
#include <wx/settings.h>
#include <wx/utils.h>

#include "foundation/desktop/hooks.h"
#include "foundation/desktop/monitors.h"
#include "foundation/ui/notification.h"
#include "platform/gtk/overlay_window.h"
#include "platform/metrics/system_metrics.h"
#include "settings/model/key_names.h"
#include "settings/model/props_provider.h"
#include "shell/app/process_globals.h"
#include "shell/app/shell_messages.h"
#include "shell/selection/rect_math.h"

namespace {

constexpr int kRaiseIntervalMs = 100;
constexpr int kDefaultZoom = 4;
// The lens's side is this part of the primary monitor's smaller side.
constexpr int kLensFraction = 8;

// The one live selection; cleared on failure, in PostNcDestroy and in the destructor.
CGettingAreaWnd* g_pAreaSelection = nullptr;

wxFont MagnifierFont() { return wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT); }

// The magnifier's text line: the font's height and its descent above and below.
int TextLineHeight(const wxFont& font)
{
    // "Ag" has both a tall letter and a descender; e.g. height 15.2 and descent 3.4 round to 22
    // pixels.
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsRenderer::GetDefaultRenderer()->CreateMeasuringContext());
    gc->SetFont(font, *wxBLACK);
    double width = 0, height = 0, descent = 0;
    gc->GetTextExtent("Ag", &width, &height, &descent);
    return static_cast<int>(height + 2 * descent + 0.5);
}

int LensSize()
{
    RECT work{};
    CMonitor().GetWorkAreaRect(&work);
    const int side = std::min(work.Width(), work.Height());
    // E.g. a 1920x1040 work area gives 1040 / 8 = 130 pixels, and never less than 1.
    return std::max(side / kLensFraction, 1);
}

POINT ToPoint(const wxPoint& p) { return POINT{p.x, p.y}; }

}  // namespace

BOOL BeginAreaSelection(HWND owner, const RECT* initial, CPropsProvider* config)
{
    // A call while a selection is open reports success without opening a second window.
    if (IsAreaSelectionOpen())
        return TRUE;
    auto* selection = new CGettingAreaWnd();
    return selection->Open(owner, initial, config);
}

void EndAreaSelection()
{
    if (g_pAreaSelection)
        g_pAreaSelection->End();
}

BOOL IsAreaSelectionOpen() { return g_pAreaSelection && g_pAreaSelection->IsOpen() ? TRUE : FALSE; }

CGettingAreaWnd* CGettingAreaWnd::GetOpen() { return IsAreaSelectionOpen() ? g_pAreaSelection : nullptr; }

CGettingAreaWnd::CGettingAreaWnd()
    : m_zoom(kDefaultZoom),
      m_tip(MagnifierFont()),
      m_smallIconWidth(GetSystemMetrics(SM_CXSMICON)),
      m_cursorHeight(GetSystemMetrics(SM_CYCURSOR))
{
    const wxFont font = MagnifierFont();
    const SIZE halfCursor{GetSystemMetrics(SM_CXCURSOR) / 2, m_cursorHeight / 2};
    m_magnifier = std::make_unique<CSelMagnifier>(Canvas(), m_smallIconWidth, LensSize(), TextLineHeight(font), font,
                                                  halfCursor);
    m_bar = std::make_unique<CSelFloaty>(Canvas(), m_smallIconWidth, m_cursorHeight);
    m_lastMouse = POINT{};
    m_raiseTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnRaiseTimer(); });
    m_tipTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnTipTimer(); });
    OnMessage(UWM_HOOK_KEY, [this](WPARAM key, LPARAM) -> LRESULT {
        // Every press and release of Escape anywhere on the desktop.
        if (key == VK_ESCAPE)
            PostCommand(ID_AREA_CANCEL);
        return 0;
    });
    OnMessage(WM_DESTROY, [this](WPARAM, LPARAM) -> LRESULT {
        RemoveKeyboardHookObserver(GetSafeHwnd());
        return 0;
    });
    OnCommand(ID_AREA_APPLY, [this] { ApplySelection(); });
    OnCommand(ID_AREA_RESET, [this] { ResetSelection(); });
    OnCommand(ID_AREA_CANCEL, [this] { CancelSelection(); });
}

CGettingAreaWnd::~CGettingAreaWnd()
{
    m_raiseTimer.Stop();
    m_tipTimer.Stop();
    if (GetSafeHwnd())
        RemoveKeyboardHookObserver(GetSafeHwnd());
    if (g_pAreaSelection == this)
        g_pAreaSelection = nullptr;
}

BOOL CGettingAreaWnd::CreateSelectionWindow()
{
    // The window spans the whole virtual desktop, so client coordinates are offset by m_desktop's
    // top-left corner.
    GetVirtualDesktopRect(&m_desktop);
    if (m_desktop.IsEmpty())
        return FALSE;
    if (!wxFrame::Create(nullptr, wxID_ANY, wxString(), wxPoint(m_desktop.left, m_desktop.top),
                         wxSize(m_desktop.Width(), m_desktop.Height()), wxBORDER_NONE | wxFRAME_NO_TASKBAR))
        return FALSE;
    // The keys reach a child window with the focus, not the frame itself.
    m_canvas = new wxWindow(this, wxID_ANY, wxPoint(0, 0), wxSize(m_desktop.Width(), m_desktop.Height()),
                            wxWANTS_CHARS | wxBORDER_NONE);
    m_canvas->SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_canvas->SetCursor(wxCursor(wxCURSOR_CROSS));
    m_canvas->Bind(wxEVT_PAINT, &CGettingAreaWnd::OnPaint, this);
    m_canvas->Bind(wxEVT_LEFT_DOWN, &CGettingAreaWnd::OnLeftDown, this);
    m_canvas->Bind(wxEVT_MOTION, &CGettingAreaWnd::OnMotion, this);
    m_canvas->Bind(wxEVT_LEFT_UP, &CGettingAreaWnd::OnLeftUp, this);
    m_canvas->Bind(wxEVT_LEFT_DCLICK, &CGettingAreaWnd::OnLeftDoubleClick, this);
    m_canvas->Bind(wxEVT_CONTEXT_MENU, &CGettingAreaWnd::OnContextMenu, this);
    m_canvas->Bind(wxEVT_CHAR_HOOK, &CGettingAreaWnd::OnCharHook, this);
    if (!gtkwin::MakeOverrideRedirect(this) || !CreateHandle())
        return FALSE;
    AddKeyboardHookObserver(GetSafeHwnd());

    // If the capture below fails, Open clears m_open again and tears the window down.
    m_open = true;
    ShellGlobals().selectedArea = RECT{};
    m_lastMouse = PointerInClient();
    m_handle = 0;
    m_snapshot.reset();
    RECT area = m_desktop;
    // Taken before Open calls Show, so the snapshot holds the desktop beneath the window.
    m_snapshot = CaptureDesktopSnapshot(&area);
    if (!m_snapshot)
        return FALSE;
    InvalidateArea(GetDesktopRect());
    PlaceMagnifier(m_lastMouse);
    PlaceToolbar(m_lastMouse);
    return TRUE;
}

BOOL CGettingAreaWnd::Open(HWND owner, const RECT* initial, CPropsProvider* config)
{
    g_pAreaSelection = this;
    m_config = config;
    if (!CreateSelectionWindow()) {
        m_open = false;
        g_pAreaSelection = nullptr;
        if (GetSafeHwnd())
            DestroyHandle();  // deletes the window through PostNcDestroy
        else if (GetHandle())
            Destroy();
        else
            delete this;
        return FALSE;
    }
    m_owner = owner;
    m_selectedMessage = UWM_AREA_SELECTED;
    m_canceledMessage = UWM_AREA_CANCELED;

    RECT start{};
    // An explicit rectangle wins; otherwise the last one saved is clipped to the desktop;
    // otherwise the selection starts empty. The offset then maps it to client space: with the
    // desktop's left at -1920, a screen left of 0 becomes 1920.
    if (initial) {
        start = *initial;
    } else if (m_config) {
        IntersectRect(&start, m_config->GetRect(SettingId::kRecentRect, RECT{}), m_desktop);
    }
    SetSelectionRect(selrect::Offset(start, -m_desktop.left, -m_desktop.top));

    m_raiseTimer.Start(kRaiseIntervalMs);
    Show();
    m_canvas->SetFocus();
    // Both the wx focus and the native keyboard focus are needed so that Enter, F5 and Escape
    // reach OnCharHook.
    gtkwin::GiveKeyboardFocus(this);
    OnRaiseTimer();
    return TRUE;
}

void CGettingAreaWnd::End()
{
    if (!m_open)
        return;
    m_raiseTimer.Stop();
    m_tipTimer.Stop();
    CloseNotification();
    // The snapshot and tracker are freed at once, and the message ids are zeroed so nothing is
    // posted to the owner afterwards.
    m_snapshot.reset();
    m_tracker.reset();
    m_dragged = nullptr;
    m_dragMode = kNoDrag;
    m_open = false;
    m_owner = nullptr;
    m_selectedMessage = 0;
    m_canceledMessage = 0;
    if (m_menu)
        m_menu->Close();
    DestroyHandle();
}

void CGettingAreaWnd::PostNcDestroy()
{
    if (g_pAreaSelection == this)
        g_pAreaSelection = nullptr;
    Hide();
    // The menu's call still runs on this window: it goes once that returns.
    if (m_menu)
        m_destroyAfterMenu = true;
    else
        Destroy();
}

BOOL CGettingAreaWnd::SetSelectionRect(const RECT& rect)
{
    if (!m_tracker)
        m_tracker = std::make_unique<CGrabTrackerObj>(Canvas(), m_smallIconWidth);
    // The old area is invalidated before the rectangle is stored and the new one after, so both
    // repaint with kRedrawMargin around them.
    InvalidateArea(selrect::Inflated(m_tracker->GetNormalizedRect(), CGrabTrackerObj::kRedrawMargin));
    m_tracker->StoreRect(selrect::Normalized(rect));
    InvalidateArea(selrect::Inflated(m_tracker->GetNormalizedRect(), CGrabTrackerObj::kRedrawMargin));
    return TRUE;
}

void CGettingAreaWnd::PlaceMagnifier(POINT point)
{
    if (!m_magnifier)
        return;
    const RECT sized = m_tracker ? m_tracker->GetRect() : RECT{};
    // The magnifier is given the rectangle only while a handle is being dragged.
    m_magnifier->PlaceAt(point, m_dragMode == kSizing && m_tracker ? &sized : nullptr);
}

void CGettingAreaWnd::PlaceToolbar(POINT point)
{
    if (!m_bar)
        return;
    m_bar->SetRect(PlaceBarRect(point, m_bar->GetBarSize(), m_cursorHeight, GetDesktopRect()));
    m_bar->Redraw();
}

void CGettingAreaWnd::ApplySelection()
{
    if (!m_open)
        return;
    // The result lives in the shared globals and only its address is posted, so the owner reads it
    // after this window has gone.
    RECT& area = ShellGlobals().selectedArea;
    if (m_tracker)
        area = ClientToScreenRect(m_tracker->GetNormalizedRect());
    // A rectangle with zero width or height, such as one made by a click without a drag, leaves
    // the selection open.
    if (area.Width() == 0 || area.Height() == 0)
        return;
    if (m_config)
        m_config->SetRect(SettingId::kRecentRect, area);
    if (IsWindow(m_owner) && m_selectedMessage)
        PostMessage(m_owner, m_selectedMessage, 0, reinterpret_cast<LPARAM>(&area));
    End();
}

void CGettingAreaWnd::CancelSelection()
{
    if (!m_open)
        return;
    if (IsWindow(m_owner) && m_canceledMessage)
        PostMessage(m_owner, m_canceledMessage, 0, reinterpret_cast<LPARAM>(&ShellGlobals().selectedArea));
    End();
}

void CGettingAreaWnd::ResetSelection()
{
    if (!m_open)
        return;
    // Dropping the tracker removes the rectangle, so the toolbar is no longer drawn either
    // (IsBarDrawn needs a tracker).
    m_tracker.reset();
    m_dragged = nullptr;
    m_dragMode = kNoDrag;
    ShellGlobals().selectedArea = RECT{};
    WithdrawTip();
    RedrawArea(GetDesktopRect());
}

BOOL CGettingAreaWnd::GetToolTipText(POINT point, wxString* text, wxString* description) const
{
    if (!IsBarDrawn())
        return FALSE;
    return m_bar->GetToolTipText(point, text, description);
}

void CGettingAreaWnd::Render(wxGraphicsContext& gc) const
{
    if (!m_snapshot)
        return;
    // The dimmed desktop fills the window first; the tracker then draws using the bright bitmap,
    // and the magnifier reads the raw bright pixels.
    gc.DrawBitmap(m_snapshot->dimmedBitmap, 0, 0, m_snapshot->GetWidth(), m_snapshot->GetHeight());
    if (m_tracker)
        m_tracker->Draw(gc, m_snapshot->brightBitmap);
    if (m_magnifier && m_magnifier->IsVisible()) {
        const RECT selection = m_tracker ? m_tracker->GetNormalizedRect() : RECT{};
        const POINT screen = ToPoint(wxGetMousePosition());
        m_magnifier->Paint(gc, m_snapshot->bright, PointerInClient(), screen, m_zoom, selection);
    }
    if (IsBarDrawn())
        m_bar->Paint(gc);
    m_tip.Paint(gc);
}

// The toolbar is drawn only once a rectangle exists.
bool CGettingAreaWnd::IsBarDrawn() const { return m_bar && m_bar->IsVisible() && m_tracker; }

void CGettingAreaWnd::OnRaiseTimer()
{
    if (m_open)
        gtkwin::RaiseUnderOwnPopups(this);
}

void CGettingAreaWnd::OnTipTimer()
{
    if (m_open && m_tip.HasText())
        RedrawArea(m_tip.ShowAt(m_lastMouse, m_cursorHeight, GetDesktopRect()));
}

void CGettingAreaWnd::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(m_canvas);
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    if (gc)
        Render(*gc);
}

void CGettingAreaWnd::OnLeftDown(wxMouseEvent& event)
{
    if (!m_open)
        return;
    const POINT p = ToPoint(event.GetPosition());
    WithdrawTip();
    CloseNotification();
    // While a menu is open, a click only closes the menu.
    if (m_menu) {
        m_menu->Close();
        return;
    }
    if (IsBarDrawn() && m_bar->PressButtonAt(p))
        return;
    m_dragMode = kNoDrag;
    m_dragged = nullptr;
    if (m_tracker) {
        // A hit on a handle resizes, a hit inside the rectangle moves it, and anything else starts
        // a new rectangle.
        if (const int handle = m_tracker->HitTest(p)) {
            m_dragMode = kSizing;
            m_handle = handle;
            m_dragged = m_tracker.get();
        } else if (m_tracker->GetNormalizedRect().Contains(p)) {
            m_dragMode = kMoving;
            m_dragged = m_tracker.get();
        }
    }
    if (m_dragMode == kNoDrag) {
        // A new rectangle: its top-left handle follows the pointer while the
        // starting point stays as the opposite corner.
        if (!m_tracker)
            m_tracker = std::make_unique<CGrabTrackerObj>(Canvas(), m_smallIconWidth);
        // A zero-size rectangle at the press point, dragged by handle 1.
        m_tracker->SetRect(RECT{p.x, p.y, p.x, p.y});
        m_dragMode = kSizing;
        m_handle = 1;
        m_dragged = m_tracker.get();
    }
    m_lastMouse = p;
    // The toolbar is hidden during the drag and shown again in OnLeftUp.
    if (m_bar && m_bar->IsVisible()) {
        m_bar->SetVisible(false);
        RedrawArea(selrect::Inflated(m_bar->GetRect(), CGrabTrackerObj::kRedrawMargin));
    }
}

void CGettingAreaWnd::OnMotion(wxMouseEvent& event)
{
    if (!m_open)
        return;
    const POINT p = ToPoint(event.GetPosition());
    DragTo(p);

    // Cursor precedence: the arrow while a menu is open, a hand over the toolbar, the dragged
    // handle's cursor, the tracker's own cursor, and otherwise a cross.
    if (m_menu)
        SetCursorShape(wxCURSOR_ARROW);
    else if (m_bar && m_tracker && m_bar->GetRect().Contains(p))
        SetCursorShape(wxCURSOR_HAND);
    else if (m_dragged && m_dragMode == kSizing)
        SetCursorShape(m_dragged->GetHandleCursor(m_handle));
    else if (!m_tracker || !m_tracker->SetCursorForPoint(p))
        SetCursorShape(wxCURSOR_CROSS);

    // m_lastMouse already equals p here, because DragTo set it.
    PlaceMagnifier(m_lastMouse);
    if (m_bar)
        m_bar->UpdateHover(m_lastMouse);
    UpdateTip(p);
}

void CGettingAreaWnd::DragTo(POINT p)
{
    // Moving shifts the rectangle by the change since the last event: from (100,100) to (105,98)
    // moves it 5 right and 2 up.
    if (m_dragMode == kMoving && m_tracker)
        m_tracker->SetRect(selrect::Offset(m_tracker->GetRect(), p.x - m_lastMouse.x, p.y - m_lastMouse.y));
    else if (m_dragMode == kSizing && m_tracker)
        m_tracker->MoveHandleTo(m_handle, p);
    m_lastMouse = p;
}

void CGettingAreaWnd::OnLeftUp(wxMouseEvent& event)
{
    if (!m_open)
        return;
    const POINT p = ToPoint(event.GetPosition());
    // A press that started on a toolbar button clicks only if it is released over the toolbar; the
    // drag state is left untouched.
    if (m_bar && m_bar->GetPressedButton() != CSelFloaty::kNone) {
        if (m_bar->GetRect().Contains(p))
            m_bar->ClickAt(p);
        m_bar->ReleaseButton();
        m_bar->Redraw();
        return;
    }
    // The drag ends where the button is released: the toolkit merges away
    // a last move that comes just before the release, which would leave the
    // rectangle short of the pointer.
    if (p.x != m_lastMouse.x || p.y != m_lastMouse.y)
        DragTo(p);
    m_dragMode = kNoDrag;
    m_handle = 0;
    m_dragged = nullptr;
    if (m_tracker)
        m_tracker->Redraw();
    PlaceMagnifier(m_lastMouse);
    // The toolbar comes back at the release point.
    if (m_bar) {
        m_bar->SetVisible(true);
        PlaceToolbar(m_lastMouse);
        m_bar->UpdateHover(m_lastMouse);
    }
}

void CGettingAreaWnd::OnLeftDoubleClick(wxMouseEvent& event)
{
    if (!m_open)
        return;
    const POINT p = ToPoint(event.GetPosition());
    // A double-click on the toolbar clicks its button; a double-click inside the rectangle applies
    // the selection.
    if (IsBarDrawn() && m_bar->GetRect().Contains(p))
        m_bar->ClickAt(p);
    else if (m_tracker && m_tracker->GetNormalizedRect().Contains(p))
        ApplySelection();
}

void CGettingAreaWnd::OnContextMenu(wxContextMenuEvent& event)
{
    if (!m_open)
        return;
    WithdrawTip();
    CloseNotification();
    wxPoint position = event.GetPosition();
    // A menu opened from the keyboard comes with wxDefaultPosition, so the pointer's position is
    // used instead.
    position = position == wxDefaultPosition ? m_canvas->ScreenToClient(wxGetMousePosition())
                                             : m_canvas->ScreenToClient(position);
    CTrackingHelperPopup menu(this);
    menu.ShowMenu(ToPoint(position));
    // If End ran while the menu was up, PostNcDestroy left the final Destroy to this point.
    if (m_destroyAfterMenu && !m_menu)
        Destroy();
}

void CGettingAreaWnd::OnCharHook(wxKeyEvent& event)
{
    if (!m_open)
        return;
    WithdrawTip();
    switch (event.GetKeyCode()) {
    case WXK_RETURN:
    // Enter and F5 go through posted commands; Escape cancels directly; other keys are passed on.
    case WXK_NUMPAD_ENTER: PostCommand(ID_AREA_APPLY); break;
    case WXK_F5: PostCommand(ID_AREA_RESET); break;
    case WXK_ESCAPE: CancelSelection(); break;
    default: event.Skip(); break;
    }
}

void CGettingAreaWnd::UpdateTip(POINT point)
{
    wxString text, description;
    if (!GetToolTipText(point, &text, &description)) {
        text.clear();
        description.clear();
    }
    // When SetTexts reports no change, the tip and its timer are left as they are.
    if (!m_tip.SetTexts(text, description))
        return;
    // Another button (or none): the tip shown goes and comes back with the new text.
    const RECT shown = m_tip.Hide();
    if (!shown.IsEmpty())
        RedrawArea(shown);
    m_tipTimer.Stop();
    if (m_tip.HasText())
        m_tipTimer.StartOnce(CSelectionTip::kShowDelayMs);
}

void CGettingAreaWnd::WithdrawTip()
{
    m_tipTimer.Stop();
    const RECT shown = m_tip.Hide();
    if (!shown.IsEmpty())
        RedrawArea(shown);
}

POINT CGettingAreaWnd::PointerInClient() const
{
    const wxPoint screen = wxGetMousePosition();
    // E.g. with the desktop's left at -1920, a pointer at screen x 0 is at client x 1920.
    return POINT{screen.x - m_desktop.left, screen.y - m_desktop.top};
}

RECT CGettingAreaWnd::ClientToScreenRect(const RECT& rect) const
{
    return selrect::Offset(rect, m_desktop.left, m_desktop.top);
}

bool CGettingAreaWnd::HasWindow() const { return m_canvas != nullptr && !IsBeingDeleted(); }

RECT CGettingAreaWnd::GetDesktopRect() const { return RECT{0, 0, m_desktop.Width(), m_desktop.Height()}; }

void CGettingAreaWnd::InvalidateArea(const RECT& area)
{
    if (m_canvas && !area.IsEmpty())
        m_canvas->RefreshRect(wxRect(area.left, area.top, area.Width(), area.Height()), false);
}

void CGettingAreaWnd::RedrawArea(const RECT& area)
{
    InvalidateArea(area);
    // Paints synchronously only while the window is shown.
    if (m_canvas && IsShown())
        m_canvas->Update();
}

void CGettingAreaWnd::PostCommand(UINT id)
{
    // Commands go through this window's own queue and reach the OnCommand handlers.
    if (GetSafeHwnd())
        PostMessage(GetSafeHwnd(), WM_COMMAND, id, 0);
}

void CGettingAreaWnd::SetCursorShape(wxStockCursor cursor)
{
    if (m_canvas)
        m_canvas->SetCursor(wxCursor(cursor));
}

void CGettingAreaWnd::OnTrackingMenuOpened(CTrackingHelperPopup* menu)
{
    // Only one menu is tracked: opening another closes the first.
    if (m_menu && m_menu != menu)
        m_menu->Close();
    m_menu = menu;
    // The magnifier and toolbar are hidden while the menu is open and placed again at the pointer
    // when it closes.
    for (CGrabTrackerObj* part : {static_cast<CGrabTrackerObj*>(m_magnifier.get()),
                                  static_cast<CGrabTrackerObj*>(m_bar.get())}) {
        if (part && part->IsVisible()) {
            part->SetVisible(false);
            RedrawArea(selrect::Inflated(part->GetRect(), CGrabTrackerObj::kRedrawMargin));
        }
    }
}

void CGettingAreaWnd::OnTrackingMenuClosed(CTrackingHelperPopup* menu)
{
    if (m_menu == menu)
        m_menu = nullptr;
    // A menu that closes after End leaves both parts hidden.
    if (!m_open)
        return;
    const POINT pointer = PointerInClient();
    m_lastMouse = pointer;
    if (m_magnifier) {
        m_magnifier->SetVisible(true);
        PlaceMagnifier(pointer);
    }
    if (m_bar) {
        m_bar->SetVisible(true);
        PlaceToolbar(pointer);
    }
}
