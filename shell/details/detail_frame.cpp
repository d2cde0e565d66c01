#include "shell/details/detail_frame.h"

#include <algorithm>

#include "foundation/desktop/monitors.h"
#include "foundation/desktop/window_routines.h"
#include "foundation/ui/kit_images.h"
#include "foundation/ui/visual_manager.h"
#include "platform/gtk/window_bridge.h"
#include "platform/metrics/system_metrics.h"

namespace {

// The detail frames' own window class.
constexpr const char* kDetailFrameClassName = "81E4128B-4BA5-4484-BF75-7943D8B5D441";
// How long a frame that is shown again while it has the keyboard asks for
// attention: three flashes of the caption.
constexpr int kFlashMs = 3 * 2 * 100;
// How often, and how many times, a frame shown for the first time looks
// whether the window manager has told the size of its decorations.
constexpr int kDecorationCheckMs = 50;
constexpr int kDecorationChecks = 40;

}  // namespace

CBaseDetailsWindow::CBaseDetailsWindow(const CDetailFrameContext& context) : m_context(context)
{
    m_flashTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { gtkwin::SetUrgencyHint(this, false); });
    m_decorationTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        CheckDecorations();
        if (!m_checkDecorations || ++m_decorationChecks >= kDecorationChecks)
            m_decorationTimer.Stop();
    });
}

CBaseDetailsWindow::~CBaseDetailsWindow()
{
    m_flashTimer.Stop();
    m_decorationTimer.Stop();
}

void CBaseDetailsWindow::GetClassAndTitle(wxString* className, wxString* caption)
{
    *className = wxString::FromUTF8(kDetailFrameClassName);
    *caption = m_context.productName;
}

BOOL CBaseDetailsWindow::CreateFrame(BOOL removeFromTaskbar)
{
    wxString className, caption;
    GetClassAndTitle(&className, &caption);
    // No minimise or maximise: a detail frame is closed (hidden) or shown.
    long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxCLIP_CHILDREN;
    if (removeFromTaskbar)
        style |= wxFRAME_NO_TASKBAR;
    if (!wxFrame::Create(nullptr, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize, style))
        return FALSE;
    SetIcons(GetAppIconBundle());
    gtkwin::SetWindowInstanceName(this, className.utf8_str());
    SetMinSize(wxSize(GetSystemMetrics(SM_CXMINTRACK) * 3 / 2, GetSystemMetrics(SM_CYMINTRACK) * 3 / 2));
    Bind(wxEVT_CLOSE_WINDOW, &CBaseDetailsWindow::OnCloseWindow, this);
    Bind(wxEVT_SIZE, &CBaseDetailsWindow::OnSize, this);
    CModernVisualManager::Get().ApplyTo(this);

    Freeze();
    const BOOL made = OnBeforeCreateView() && CreateView() && OnAfterCreateView();
    Thaw();
    if (!made)
        return FALSE;
    // A frame lays its only child over its whole client area.
    Layout();
    if (m_content)
        m_content->Show();
    return TRUE;
}

void CBaseDetailsWindow::OnCloseWindow(wxCloseEvent& event)
{
    // Closing hides; only the detail manager destroys the frame.
    if (event.CanVeto()) {
        event.Veto();
        Hide();
        return;
    }
    Destroy();
}

BOOL CBaseDetailsWindow::SetRemoveFromTaskbar(BOOL remove)
{
    const long style = GetWindowStyleFlag();
    SetWindowStyleFlag(remove ? style | wxFRAME_NO_TASKBAR : style & ~wxFRAME_NO_TASKBAR);
    return TRUE;
}

bool CBaseDetailsWindow::HasFocusInside() const
{
    wxWindow* focus = wxWindow::FindFocus();
    return (focus && wxGetTopLevelParent(focus) == this) || const_cast<CBaseDetailsWindow*>(this)->IsActive();
}

void CBaseDetailsWindow::ShowDetailFrame()
{
    if (IsIconized()) {
        Iconize(false);
    } else if (!IsShown()) {
        Show();
        CheckDecorations();
        if (m_checkDecorations) {
            m_decorationChecks = 0;
            m_decorationTimer.Start(kDecorationCheckMs);
        }
    } else if (HasFocusInside()) {
        Flash();
        return;
    }
    ForceForegroundWindow(gtkwin::GetTopLevelXWindow(this));
}

void CBaseDetailsWindow::Flash()
{
    gtkwin::SetUrgencyHint(this, true);
    m_flashTimer.StartOnce(kFlashMs);
}

RECT CBaseDetailsWindow::GetFrameRect() const
{
    const wxRect r = GetRect();
    return RECT{r.x, r.y, r.x + r.width, r.y + r.height};
}

wxSize CBaseDetailsWindow::GetDecorationSize() const { return GetSize() - GetClientSize(); }

void CBaseDetailsWindow::PlaceFrame(const RECT& outer)
{
    const wxSize decorations = GetDecorationSize();
    SetClientSize(wxSize(outer.Width() - decorations.x, outer.Height() - decorations.y));
    Move(outer.left, outer.top);
    m_placedDecorations = decorations;
    m_checkDecorations = !IsShown();
}

void CBaseDetailsWindow::OnSize(wxSizeEvent& event)
{
    event.Skip();
    CheckDecorations();
}

void CBaseDetailsWindow::CheckDecorations()
{
    if (!m_checkDecorations || !IsShown())
        return;
    // The decorations' size is known once a frame was shown (at once when
    // the toolkit learned it from another frame, else a moment later): a
    // place worked out without them is worked out again, once.
    const wxSize decorations = GetDecorationSize();
    if (decorations == wxSize(0, 0))
        return;
    m_checkDecorations = false;
    if (decorations != m_placedDecorations)
        CallAfter([this] {
            RestorePlace();
            m_checkDecorations = false;
        });
}

namespace {

RECT ScaleRect(const RECT& rect, int multiply, int divide)
{
    return RECT{rect.left * multiply / divide, rect.top * multiply / divide, rect.right * multiply / divide,
                rect.bottom * multiply / divide};
}

}  // namespace

RECT CBaseDetailsWindow::GetWorkAreaUnderPointer()
{
    RECT workArea{};
    GetWorkAreaNearPoint(&workArea, POINT{-1, -1});
    return ScaleRect(workArea, 1, GetSystemContentScale());
}

RECT CBaseDetailsWindow::KeepInWorkArea(const RECT& rect)
{
    const int scale = GetSystemContentScale();
    RECT workArea{};
    if (!CMonitor(ScaleRect(rect, scale, 1)).GetWorkAreaRect(&workArea) && !CMonitor().GetWorkAreaRect(&workArea))
        return rect;
    return FitInWorkArea(rect, ScaleRect(workArea, 1, scale));
}

RECT CBaseDetailsWindow::FitInWorkArea(const RECT& rect, const RECT& workArea)
{
    const LONG width = std::min(rect.Width(), workArea.Width());
    const LONG height = std::min(rect.Height(), workArea.Height());
    const bool meets = rect.left < workArea.right && rect.right > workArea.left && rect.top < workArea.bottom &&
                       rect.bottom > workArea.top;
    // A place nowhere near this work area is no place: the frame is centred.
    if (!meets)
        return CentreIn(workArea, wxSize(width, height));
    const LONG left = std::clamp(rect.left, workArea.left, workArea.right - width);
    const LONG top = std::clamp(rect.top, workArea.top, workArea.bottom - height);
    return RECT{left, top, left + width, top + height};
}

RECT CBaseDetailsWindow::CentreIn(const RECT& workArea, wxSize size)
{
    const LONG left = workArea.left + (workArea.Width() - size.x) / 2;
    const LONG top = workArea.top + (workArea.Height() - size.y) / 2;
    return RECT{left, top, left + size.x, top + size.y};
}
