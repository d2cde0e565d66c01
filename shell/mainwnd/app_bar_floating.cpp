// The floating widget's behaviour of CAppBarWnd: hover tracking, the hide
// timing, sliding away to the nearest screen edge and back, the lip, and
// dragging the window by its caption or client area. Every slide is stepped
// by a timer of the UI thread on the bar's own handle.

#include <wx/utils.h>

#include "foundation/desktop/monitors.h"
#include "foundation/ui/work_area.h"
#include "platform/gtk/window_bridge.h"
#include "platform/metrics/system_metrics.h"
#include "platform/x11/bar_state.h"
#include "platform/x11/monitors.h"
#include "shell/mainwnd/app_bar_wnd.h"
#include "shell/mainwnd/bar_slide.h"

std::vector<RECT> CollectSiblingBars(const wxString& ownClassName, int edge)
{
    std::vector<RECT> bars;
    for (const char* className : kSiblingBarClasses) {
        if (ownClassName == wxString::FromUTF8(className))
            continue;
        const x11::XWindowId window = x11::FindWindowByInstanceName(className);
        long answer = 0;
        RECT rect;
        if (window && x11::ReadBarState(window, &answer, &rect) && answer == edge + 1)
            bars.push_back(rect);
    }
    return bars;
}

namespace {

// The work area of the monitor nearest the point, else the primary one's,
// and the edge its panel holds. The point and the work area are in the
// window's units; the panel's edge is found in the X server's pixels, where
// a panel narrower than the scale still shows.
RECT WorkAreaNear(POINT point, int* panelEdge = nullptr)
{
    CMonitor monitor(InServerPixels(point));
    RECT monitorRect{};
    RECT work;
    const bool known = monitor.GetMonitorRect(&monitorRect) && monitor.GetWorkAreaRect(&work);
    if (!known && !CMonitor().GetWorkAreaRect(&work))
        GetVirtualDesktopRect(&work);
    if (panelEdge)
        *panelEdge = FindPanelEdge(monitorRect, work, known);
    return InKitUnits(work);
}

}  // namespace

// --- placing -------------------------------------------------------------

BOOL CAppBarWnd::Float(BOOL bShow)
{
    if (!(m_dwBarFlags & kBarMayFloat))
        return FALSE;
    m_bSystemMove = FALSE;
    if (m_dwBarFlags & kBarFloatingWidget) {
        // The widget comes back at once: a slide still under way ends here
        // rather than moving the window away again afterwards.
        StopSlide();
        m_nHiddenEdge = kEdgeFloating;
        PublishBarState();
        KillTimer(m_hWnd, kTimerEdgeHide);
        ArmHideDelay();
    }
    m_nEdge = kEdgeFloating;
    if (m_rcFloat.IsEmpty())
        m_rcFloat = GetWindowRectScreen();
    PlaceBar(m_rcFloat);
    if (bShow && !IsShown())
        ShowBar(TRUE, FALSE);
    return TRUE;
}

BOOL CAppBarWnd::SetAutoHide(BOOL bOn)
{
    if (!(m_dwBarFlags & kBarMayAutoHide))
        return FALSE;
    const BOOL wasOn = m_bAutoHide;
    m_bAutoHide = bOn;
    if (m_dwBarFlags & kBarFloatingWidget) {
        OnCreateCaptionButtons(TRUE);
        if (wasOn && !bOn && IsScreenEdge(m_nHiddenEdge))
            Float(FALSE);
        KillTimer(m_hWnd, kTimerEdgeHide);
        ArmHideDelay();
    }
    // Only a docked bar registered with the desktop reports success.
    return FALSE;
}

// --- hover and hide timing -----------------------------------------------

void CAppBarWnd::TrackHover()
{
    POINT cursor{};
    const bool overWindow = x11::GetPointerPosition(&cursor) && GetWindowRectScreen().Contains(InKitUnits(cursor));
    const BOOL hover = overWindow || IsBarActive() || (m_bHover && !CanHideNow()) ? TRUE : FALSE;
    if (hover == m_bHover)
        return;
    m_bHover = hover;
    if (m_dwBarFlags & kBarFloatingWidget)
        OnActivationChanged();
}

void CAppBarWnd::OnActivationChanged()
{
    if (m_dwBarFlags & kBarFloatingWidget) {
        KillTimer(m_hWnd, kTimerEdgeHide);
        ArmHideDelay();
    }
}

void CAppBarWnd::ArmHideDelay()
{
    if (!m_hWnd)
        return;
    if (m_bHideDelayPassed) {
        SetTimer(m_hWnd, kTimerEdgeHide, kEdgeHideMs);
    } else {
        KillTimer(m_hWnd, kTimerHideDelay);
        SetTimer(m_hWnd, kTimerHideDelay, kHideDelayMs);
    }
}

void CAppBarWnd::UpdateEdgeHide()
{
    if (m_bHover && IsScreenEdge(m_nHiddenEdge)) {
        SlideBack();
    } else if (!m_bHover && !IsScreenEdge(m_nHiddenEdge) && m_bAutoHide) {
        SlideToEdge(FindNearestEdge());
        SetTimer(m_hWnd, kTimerKeepOnTop, kKeepOnTopMs);
    }
}

void CAppBarWnd::OnTimer(UINT_PTR nIDEvent)
{
    if (m_bDragging)
        return;
    switch (nIDEvent) {
    case kTimerTrackHover: TrackHover(); break;
    case kTimerEdgeHide:
        KillTimer(m_hWnd, kTimerEdgeHide);
        UpdateEdgeHide();
        break;
    case kTimerKeepOnTop:
        if (!IsScreenEdge(m_nHiddenEdge))
            KillTimer(m_hWnd, kTimerKeepOnTop);
        else if (!IsAreaSelectionOpen())
            gtkwin::SetKeepAbove(this, true);
        break;
    case kTimerHideDelay:
        m_bHideDelayPassed = TRUE;
        ArmHideDelay();
        break;
    case kTimerSlideStep: SlideStep(); break;
    default: break;
    }
}

// --- sliding -----------------------------------------------------------------

int CAppBarWnd::FindNearestEdge()
{
    const RECT window = GetWindowRectScreen();
    RECT virtualScreen;
    GetVirtualDesktopRect(&virtualScreen);
    int panelEdge = kEdgeBottom;
    WorkAreaNear(POINT{window.left, window.top}, &panelEdge);
    return ChooseNearestEdge(window, InKitUnits(virtualScreen), panelEdge);
}

void CAppBarWnd::SlideToEdge(int nEdge)
{
    const RECT window = GetWindowRectScreen();
    const RECT work = WorkAreaNear(POINT{window.left, window.top});
    const bool alongHorizontal = nEdge == kEdgeTop || nEdge == kEdgeBottom;
    const int step = GetSystemMetrics(alongHorizontal ? SM_CXVSCROLL : SM_CYHSCROLL);
    const CSlidePlan plan = PlanSlideToEdge(nEdge, window, work, GetSystemMetrics(SM_CXFRAME),
                                            GetSystemMetrics(SM_CYFRAME), step,
                                            CollectSiblingBars(GetBarClassName(), nEdge));
    m_bSystemMove = FALSE;
    m_rcFloat = plan.shown;
    // Window managers keep part of a managed window on the screen (openbox a
    // tenth of it), so the slid-away window ends as the strip that stays
    // inside the work area: the lip.
    if (!IntersectRect(&m_rcLip, plan.hidden, work))
        m_rcLip = RECT{};
    StartSlide(nEdge, plan.hidden, window, kSlideAwayMs);
}

void CAppBarWnd::SlideBack()
{
    if (!IsScreenEdge(m_nHiddenEdge))
        return;
    const RECT from = ResizeInPlaceForSlideBack(m_nHiddenEdge, GetWindowRectScreen(), m_rcFloat);
    m_nHiddenEdge = kEdgeFloating;
    PublishBarState();
    PlaceBar(from);
    StartSlide(kEdgeFloating, m_rcFloat, from, kSlideBackMs);
}

void CAppBarWnd::StartSlide(int nEdge, const RECT& rcTo, const RECT& rcFrom, UINT nDurationMs)
{
    StopSlide();
    m_slide = std::make_unique<CBarSlide>(nEdge, rcTo, rcFrom, nDurationMs);
    if (!m_hWnd || !SetTimer(m_hWnd, kTimerSlideStep, kSlideStepMs)) {
        // No timer: the window jumps to the end at once.
        std::unique_ptr<CBarSlide> slide = std::move(m_slide);
        EndSlide(*slide);
    }
}

void CAppBarWnd::SlideStep()
{
    if (!m_slide) {
        KillTimer(m_hWnd, kTimerSlideStep);
        return;
    }
    POINT position;
    if (!m_slide->Step(&position)) {
        MoveBarTo(position);
        return;
    }
    std::unique_ptr<CBarSlide> slide = std::move(m_slide);
    KillTimer(m_hWnd, kTimerSlideStep);
    EndSlide(*slide);
}

void CAppBarWnd::EndSlide(const CBarSlide& slide)
{
    m_nHiddenEdge = slide.GetEdge();
    if (IsScreenEdge(m_nHiddenEdge) && !m_rcLip.IsEmpty())
        PlaceBar(m_rcLip);
    else
        MoveBarTo(POINT{slide.GetTarget().left, slide.GetTarget().top});
    gtkwin::SetKeepAbove(this, true);
    Refresh();
    PublishBarState();
}

void CAppBarWnd::StopSlide()
{
    m_slide.reset();
    if (m_hWnd)
        KillTimer(m_hWnd, kTimerSlideStep);
}

// --- dragging ------------------------------------------------------------------

void CAppBarWnd::StartDrag(POINT ptScreen)
{
    m_bSystemMove = FALSE;
    const RECT window = GetWindowRectScreen();
    m_bDragging = TRUE;
    m_ptDragScreen = ptScreen;
    m_ptDragClient = POINT{ptScreen.x - window.left, ptScreen.y - window.top};
    m_rcDragStart = window;
    m_nDragStartEdge = m_nEdge;
    if (m_rcFloat.IsEmpty())
        m_rcFloat = window;
    if (!HasCapture())
        CaptureMouse();
    SetCursor(wxCursor(wxCURSOR_SIZING));
}

void CAppBarWnd::DragTo(POINT ptScreen)
{
    // The window follows the cursor, which keeps its place on the window.
    RECT rect = m_rcFloat;
    const LONG width = rect.Width();
    const LONG height = rect.Height();
    rect.left = ptScreen.x - m_ptDragClient.x;
    rect.top = ptScreen.y - m_ptDragClient.y;
    if (!RECT{rect.left, rect.top, rect.left + width, rect.top + height}.Contains(ptScreen)) {
        rect.left = ptScreen.x - GetCaptionHeight();
        rect.top = ptScreen.y - GetCaptionHeight();
    }
    rect.right = rect.left + width;
    rect.bottom = rect.top + height;
    m_rcFloat = rect;
    MoveBarTo(POINT{rect.left, rect.top});
}

void CAppBarWnd::EndDrag()
{
    if (HasCapture())
        ReleaseMouse();
    SetCursor(wxNullCursor);
    m_bDragging = FALSE;
    wxBusyCursor wait;
    Float(FALSE);
}

void CAppBarWnd::CancelDrag()
{
    m_bDragging = FALSE;
    SetCursor(wxNullCursor);
    PlaceBar(m_rcFloat);
}
