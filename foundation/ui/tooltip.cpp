/*
 * Implements tooltips for windows registered with either a fixed text or a function from a point
 * to a text. Each control binds enter, leave, button, key and destroy events on its tools, plus
 * motion for the function kind. Entering a tool, or moving onto a new text, starts a one-shot
 * delay. When the delay fires, ShowTip creates a painted popup sized by MeasureTip, places it
 * below the pointer within the work area, shows it and then lets OnShow apply PlaceToolTip. Module
 * globals list every live control for HideAllToolTips and count the CNoToolTipsScope objects,
 * which block new tips. m_hot and m_tip are weak references, so a destroyed tool or popup reads as
 * null.
 */
#include "foundation/ui/tooltip.h"

#include <vector>

#include <wx/dcbuffer.h>
#include <wx/popupwin.h>
#include <wx/settings.h>
#include <wx/utils.h>

#include "foundation/ui/owner_modal_loop.h"
#include "foundation/ui/painted_window.h"
#include "foundation/ui/text_wrap.h"
#include "foundation/ui/ui_host.h"
#include "foundation/ui/visual_manager.h"
#include "foundation/ui/work_area.h"

namespace {

constexpr int kPadding = 4;
constexpr int kBelowCursor = 20;
constexpr int kInsideRightEdge = 4;
constexpr int kMaxTipWidth = 400;

// Every tooltip control alive, for HideAllToolTips.
std::vector<CAppToolTipCtrl*> g_toolTips;
// The CNoToolTipsScope objects alive.
int g_noToolTipScopes = 0;

// What on a tool makes its tip go.
const wxEventType kDismissEvents[] = {wxEVT_LEFT_DOWN, wxEVT_RIGHT_DOWN, wxEVT_MIDDLE_DOWN, wxEVT_KEY_DOWN};

// Whether a modal window of the program other than the tool's own is open.
bool IsBehindModalWindow(wxWindow* tool)
{
    wxWindow* modal = GetNewestModalRunWindow();
    // False when no modal run is active; otherwise true unless the tool's top-level window is the
    // modal window itself.
    return modal && wxGetTopLevelParent(tool) != modal;
}

}  // namespace

void HideAllToolTips()
{
    for (CAppToolTipCtrl* tips : g_toolTips)
        tips->HideTip();
}

CNoToolTipsScope::CNoToolTipsScope()
{
    ++g_noToolTipScopes;
    // Hides the tips already shown; ShowTip refuses new ones while the count is above zero.
    HideAllToolTips();
}

CNoToolTipsScope::~CNoToolTipsScope() { --g_noToolTipScopes; }

bool PlaceToolTip(const wxRect& tip, const wxRect* mainWindow, int cursorX, wxPoint* moved)
{
    // With no main window, or with the tip's top-left corner inside it, the tip stays where it is.
    if (!mainWindow || mainWindow->Contains(tip.GetTopLeft()))
        return false;
    int x = cursorX;
    const int mainRight = mainWindow->GetRight() + 1;
    // Example: a main window spanning x 100 to 899, a tip at x 50 that is 200 wide, and the cursor
    // at x 800. Since 800 + 200 passes 900, x becomes 900 - 200 - 4 = 696, and the tip keeps its
    // y.
    if (tip.x < mainWindow->x && x + tip.width > mainRight)
        x = mainRight - tip.width - kInsideRightEdge;
    *moved = wxPoint(x, tip.y);
    return true;
}

CAppToolTipCtrl::CAppToolTipCtrl()
{
    m_delay.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnDelayElapsed(); });
    g_toolTips.push_back(this);
}

CAppToolTipCtrl::~CAppToolTipCtrl()
{
    // Removed first, so HideAllToolTips no longer reaches this object while it is torn down.
    std::erase(g_toolTips, this);
    m_delay.Stop();
    HideTip();
    // Each tool destroyed earlier was erased from m_tools by OnToolDestroyed, so this loop unbinds
    // only live windows.
    for (auto& [tool, entry] : m_tools)
        UnbindTool(tool);
}

void CAppToolTipCtrl::BindTool(wxWindow* tool, bool followPointer)
{
    tool->Bind(wxEVT_ENTER_WINDOW, &CAppToolTipCtrl::OnEnter, this);
    tool->Bind(wxEVT_LEAVE_WINDOW, &CAppToolTipCtrl::OnLeave, this);
    for (const wxEventType type : kDismissEvents)
        tool->Bind(type, &CAppToolTipCtrl::OnDismiss, this);
    tool->Bind(wxEVT_DESTROY, &CAppToolTipCtrl::OnToolDestroyed, this);
    if (followPointer)
        tool->Bind(wxEVT_MOTION, &CAppToolTipCtrl::OnMotion, this);
}

void CAppToolTipCtrl::UnbindTool(wxWindow* tool)
{
    tool->Unbind(wxEVT_ENTER_WINDOW, &CAppToolTipCtrl::OnEnter, this);
    tool->Unbind(wxEVT_LEAVE_WINDOW, &CAppToolTipCtrl::OnLeave, this);
    for (const wxEventType type : kDismissEvents)
        tool->Unbind(type, &CAppToolTipCtrl::OnDismiss, this);
    tool->Unbind(wxEVT_DESTROY, &CAppToolTipCtrl::OnToolDestroyed, this);
    // Motion is unbound unconditionally; for a tool that never bound it, Unbind finds nothing to
    // remove.
    tool->Unbind(wxEVT_MOTION, &CAppToolTipCtrl::OnMotion, this);
}

void CAppToolTipCtrl::AddTool(wxWindow* tool, const wxString& text)
{
    const auto found = m_tools.find(tool);
    // A fixed-text tool only has its text replaced. A tool that was added with a TextAt is rebound
    // without motion tracking.
    if (found != m_tools.end() && !found->second.textAt) {
        found->second.text = text;
        return;
    }
    RemoveTool(tool);
    BindTool(tool, false);
    m_tools[tool].text = text;
}

void CAppToolTipCtrl::AddTool(wxWindow* tool, TextAt textAt)
{
    RemoveTool(tool);
    BindTool(tool, true);
    m_tools[tool].textAt = std::move(textAt);
}

void CAppToolTipCtrl::RemoveTool(wxWindow* tool)
{
    // Returns early for a tool that is not registered, so nothing is unbound twice.
    if (m_tools.erase(tool) == 0)
        return;
    UnbindTool(tool);
    if (m_hot.get() == tool)
        HideTip();
}

void CAppToolTipCtrl::OnToolDestroyed(wxWindowDestroyEvent& event)
{
    // Skipped so that other handlers of the destroy event still run; only the map entry is removed
    // here.
    event.Skip();
    m_tools.erase(static_cast<wxWindow*>(event.GetEventObject()));
}

wxWindow* CAppToolTipCtrl::GetTipWindow() const { return m_tip.get(); }

void CAppToolTipCtrl::OnEnter(wxMouseEvent& event)
{
    event.Skip();
    m_hot = dynamic_cast<wxWindow*>(event.GetEventObject());
    const auto found = m_tools.find(m_hot.get());
    if (found != m_tools.end() && found->second.textAt)
        m_textAtPointer = found->second.textAt(event.GetPosition());
    m_delay.StartOnce(m_delayMs);
}

void CAppToolTipCtrl::OnMotion(wxMouseEvent& event)
{
    event.Skip();
    auto* tool = dynamic_cast<wxWindow*>(event.GetEventObject());
    const auto found = m_tools.find(tool);
    if (found == m_tools.end() || !found->second.textAt)
        return;
    const wxString text = found->second.textAt(event.GetPosition());
    // Same tool and same text: the pending delay or the tip already shown stands.
    if (tool == m_hot.get() && text == m_textAtPointer)
        return;
    // Onto another item or area: its own tip, by it, once the pointer rests.
    HideTip();
    m_hot = tool;
    m_textAtPointer = text;
    // An empty text means no tip at this point, so no delay is started.
    if (text.empty())
        m_delay.Stop();
    else
        m_delay.StartOnce(m_delayMs);
}

void CAppToolTipCtrl::OnLeave(wxMouseEvent& event)
{
    event.Skip();
    m_delay.Stop();
    HideTip();
    m_hot = nullptr;
    m_textAtPointer.clear();
}

void CAppToolTipCtrl::OnDismiss(wxEvent& event)
{
    event.Skip();
    m_delay.Stop();
    HideTip();
}

void CAppToolTipCtrl::OnDelayElapsed()
{
    ShowTip();
    // The tip is due when the delay ran out but ShowTip produced no tip.
    m_due = !m_tip.get();
}

void CAppToolTipCtrl::HideTip()
{
    m_due = false;
    if (wxPopupWindow* tip = m_tip.get()) {
        // Cleared before Destroy, so GetTipWindow reads null at once.
        m_tip = nullptr;
        tip->Hide();
        tip->Destroy();
    }
    m_shownText.clear();
}

wxSize CAppToolTipCtrl::MeasureTip(wxDC& dc, const wxString& text) const
{
    const CWrappedText wrapped = WrapText(dc, text, kMaxTipWidth);
    // Padding is added on each side of the wrapped extent. Because the text wraps at 400 pixels,
    // the tip is at most 408 wide whenever every line fits.
    return wxSize(wrapped.extent.x + 2 * kPadding, wrapped.extent.y + 2 * kPadding);
}

void CAppToolTipCtrl::DrawTip(wxDC& dc, const wxRect& rect, const wxString& text) const
{
    const CModernVisualManager& look = CModernVisualManager::Get();
    dc.SetBrush(wxBrush(look.GetColour(ColorRole::Window)));
    dc.SetPen(wxPen(look.GetColour(ColorRole::Border)));
    dc.DrawRectangle(rect);
    // The same font that ShowTip sets before measuring, so the drawn lines match the measured
    // size.
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    dc.SetTextForeground(look.GetColour(ColorRole::WindowText));
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    DrawWrappedText(dc, WrapText(dc, text, kMaxTipWidth), wxRect(rect).Deflate(kPadding));
}

bool CAppToolTipCtrl::OnShow(wxWindow* tip)
{
    wxWindow* main = GetAppMainWindow();
    if (!main)
        return false;
    const wxRect mainRect = main->GetScreenRect();
    wxPoint moved;
    if (!PlaceToolTip(tip->GetScreenRect(), &mainRect, wxGetMousePosition().x, &moved))
        return false;
    tip->Move(moved);
    return true;
}

wxString CAppToolTipCtrl::GetToolText(wxWindow* tool)
{
    const auto found = m_tools.find(tool);
    if (found == m_tools.end())
        return wxString();
    if (found->second.textAt)
        return found->second.textAt(tool->ScreenToClient(wxGetMousePosition()));
    return found->second.text;
}

void CAppToolTipCtrl::RestartDelay(wxWindow* tool)
{
    // Ignored for unknown tools and while a tip is shown, so a tip already on screen stays.
    if (m_tools.count(tool) == 0 || m_tip.get())
        return;
    m_hot = tool;
    m_delay.StartOnce(m_delayMs);
}

void CAppToolTipCtrl::ShowTip()
{
    wxWindow* tool = m_hot.get();
    if (!tool || m_tools.count(tool) == 0)
        return;
    // Any shown tip, and the due flag, are cleared first, even when no new tip follows.
    HideTip();
    if (g_noToolTipScopes > 0 || IsBehindModalWindow(tool))
        return;
    const wxString text = GetToolText(tool);
    if (text.empty())
        return;
    // The popup is parented to the tool, and the lambda holds its own copy of the text, so every
    // repaint draws the text it was created with.
    auto* tip = new CPaintedWindow<wxPopupWindow>(
        [this, text](wxDC& dc, const wxRect& rect) { DrawTip(dc, rect, text); }, tool, wxBORDER_NONE);
    wxClientDC dc(tip);
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    const wxSize size = MeasureTip(dc, text);
    // Below the pointer, inside the work area there.
    const wxPoint pointer = wxGetMousePosition();
    const wxRect work = GetKitWorkArea(POINT{pointer.x, pointer.y});
    wxPoint at(pointer.x, pointer.y + kBelowCursor);
    // The tip is pushed left to end at the work area's right edge. If it would pass the bottom
    // edge, it goes above the pointer instead, with the padding as a gap.
    if (at.x + size.x > work.GetRight() + 1)
        at.x = work.GetRight() + 1 - size.x;
    if (at.y + size.y > work.GetBottom() + 1)
        at.y = pointer.y - size.y - kPadding;
    // The left clamp comes last, so a tip wider than the work area starts at the area's left edge.
    at.x = std::max(at.x, work.x);
    tip->SetSize(wxRect(at, size));
    m_tip = tip;
    m_shownText = text;
    // A popup has a place on the screen only once it is shown: read before,
    // it stands at the screen's corner and the rule sends it to the top edge.
    tip->Show();
    // The result is not used: whether or not OnShow moves the tip, the tip stays shown and m_tip
    // stays set.
    OnShow(tip);
}
