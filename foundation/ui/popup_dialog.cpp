/*
 * Keeps the open popups in one program-wide chain of weak references, newest last, and closes it
 * from outside. While the chain is not empty, an event filter watches every press and the
 * program's deactivation. After the current event it destroys the oldest popup, whose Destroy
 * first destroys every newer one. Create joins the chain, wraps the subclass's sizer in a
 * two-pixel frame, places the window against the anchor and shows it. A popup leaves through
 * Destroy or through its destroy event, and either way OnDestroyPopup runs once.
 */
#include "foundation/ui/popup_dialog.h"

#include <algorithm>
#include <memory>

#include <wx/app.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dcclient.h>
#include <wx/sizer.h>
#include <wx/weakref.h>

#include "foundation/ui/visual_manager.h"
#include "foundation/ui/work_area.h"
#include "platform/gtk/window_bridge.h"

// Set by the watchers that WatchDropDowns installs; while it is TRUE the chain closer lets every
// event pass without closing anything.
BOOL g_bPopupComboDropped = FALSE;

namespace {

// Room for the two one-pixel rectangles that OnPaint draws around the content.
constexpr int kBorder = 2;

std::vector<wxWeakRef<CPopupDlg>> g_chain;

void DropGone() { std::erase_if(g_chain, [](const wxWeakRef<CPopupDlg>& p) { return !p; }); }

bool InChain(wxWindow* window)
{
    return std::any_of(g_chain.begin(), g_chain.end(), [&](const wxWeakRef<CPopupDlg>& p) { return p.get() == window; });
}

// Closes the chain on a press outside it or when the program loses the
// activation; installed while the chain is not empty.
class CChainCloser : public wxEventFilter {
public:
    CChainCloser() { wxEvtHandler::AddFilter(this); }
    ~CChainCloser() override { wxEvtHandler::RemoveFilter(this); }

    int FilterEvent(wxEvent& event) override
    {
        const wxEventType type = event.GetEventType();
        if (g_bPopupComboDropped)
            return Event_Skip;
        const bool press = type == wxEVT_LEFT_DOWN || type == wxEVT_RIGHT_DOWN || type == wxEVT_MIDDLE_DOWN ||
                           type == wxEVT_LEFT_DCLICK || type == wxEVT_RIGHT_DCLICK;
        if (press) {
            auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
            // A press in any window whose top-level window is not a popup of the chain closes the
            // chain. The press still reaches its window, because the filter always skips.
            if (window && !InChain(wxGetTopLevelParent(window)))
                Close();
        } else if (type == wxEVT_ACTIVATE_APP && !static_cast<wxActivateEvent&>(event).GetActive()) {
            Close();
        }
        return Event_Skip;
    }

private:
    void Close()
    {
        // Deferred, so the chain is destroyed after the filtered event has been handled, not while
        // it is being dispatched.
        if (wxTheApp)
            wxTheApp->CallAfter([] { ClosePopupChain(); });
    }
};

std::unique_ptr<CChainCloser> g_closer;

void UpdateCloser()
{
    DropGone();
    if (g_chain.empty())
        g_closer.reset();
    else if (!g_closer)
        g_closer = std::make_unique<CChainCloser>();
}

void WatchDropDowns(wxWindow* window)
{
    for (wxWindow* child : window->GetChildren()) {
        if (dynamic_cast<wxChoice*>(child) || dynamic_cast<wxComboBox*>(child))
            gtkwin::WatchDropDown(child, [](bool shown) { g_bPopupComboDropped = shown ? TRUE : FALSE; });
        WatchDropDowns(child);
    }
}

}  // namespace

// Example: anchor top 500, bottom 520, work area 0 to 600, height 150. Below leaves 80, too
// little; above leaves 500, so top is 350. With orientation 1, anchor left 1800, width 200 and
// work right 1920, 2000 passes the edge, so left is 1720.
RECT CalcPopupPosition(const RECT& anchor, int orientation, SIZE size, const RECT& work)
{
    LONG top;
    if (work.bottom - anchor.bottom >= size.cy)
        top = anchor.bottom;
    else if (anchor.top - work.top >= size.cy)
        top = anchor.top - size.cy;
    else
        top = anchor.bottom;
    LONG left;
    if (orientation == 1) {
        left = std::max(anchor.left, work.left);
        if (work.right < anchor.left + size.cx)
            left = work.right - size.cx;
    } else {
        left = std::max(anchor.right - size.cx, work.left);
    }
    return RECT{left, top, left + size.cx, top + size.cy};
}

std::vector<CPopupDlg*> GetPopupChain()
{
    std::vector<CPopupDlg*> chain;
    for (const wxWeakRef<CPopupDlg>& p : g_chain)
        if (p)
            chain.push_back(p.get());
    return chain;
}

void ClosePopupChain()
{
    DropGone();
    if (!g_chain.empty())
        if (CPopupDlg* first = g_chain.front().get())
            first->Destroy();
}

CPopupDlg::CPopupDlg()
{
    Bind(wxEVT_PAINT, &CPopupDlg::OnPaint, this);
    Bind(wxEVT_CHAR_HOOK, &CPopupDlg::OnKey, this);
    // A popup deleted with its owner is not closed through Destroy.
    Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& event) {
        if (event.GetEventObject() == this) {
            NotifyDestroyOnce();
            // Deferred: during the destroy event the popup still sits in the chain, and
            // UpdateCloser drops only entries that are already gone.
            if (wxTheApp)
                wxTheApp->CallAfter([] { UpdateCloser(); });
        }
        event.Skip();
    });
}

CPopupDlg::~CPopupDlg()
{
    // The toolkit's own destructor would send the destroy event only after
    // this part of the object is gone; it must reach the handler above while
    // the popup is still one.
    SendDestroyEvent();
}

void CPopupDlg::NotifyDestroyOnce()
{
    // std::exchange tests and sets the flag in one step, so whichever of Destroy and the destroy
    // event comes first calls OnDestroyPopup.
    if (std::exchange(m_destroyNotified, true))
        return;
    OnDestroyPopup();
}

BOOL CPopupDlg::Create(wxWindow* parent, const RECT& anchor)
{
    // Joins the chain before its window exists, so it is already the newest popup while the window
    // is made and shown.
    g_chain.emplace_back(this);
    m_creating = true;
    // The direction is read from the anchor as given, before Normalize: left < right gives 1, and
    // any other anchor gives 2.
    m_orientation = anchor.left < anchor.right ? 1 : 2;
    m_anchor = anchor;
    m_anchor.Normalize();
    if (!CAppDialog::Create(parent, wxString(), wxBORDER_NONE, wxPoint(0, 0))) {
        m_creating = false;
        // On failure the popup leaves the chain, together with any dead entries, so the caller can
        // delete it.
        std::erase_if(g_chain, [this](const wxWeakRef<CPopupDlg>& p) { return p.get() == this || !p; });
        return FALSE;
    }
    UpdateCloser();
    InitDialogOnce();
    // The frame goes around the subclass's layout.
    if (wxSizer* content = GetSizer()) {
        auto* framed = new wxBoxSizer(wxVERTICAL);
        framed->Add(content, 1, wxEXPAND | wxALL, kBorder);
        // false keeps the old sizer alive, because it now lives inside the frame sizer.
        SetSizer(framed, false);
        Fit();
    }
    WatchDropDowns(this);
    const RECT r = CalcPosition();
    SetSize(r.left, r.top, r.right - r.left, r.bottom - r.top);
    Show();
    Raise();
    SetFocus();
    // m_creating stayed true through Show, Raise and SetFocus, so KeepOwnerActive kept the owner
    // looking active meanwhile.
    m_creating = false;
    return TRUE;
}

RECT CPopupDlg::CalcPosition() const
{
    // Uses the work area at the anchor's bottom-right corner; the wxRect becomes a RECT whose
    // right and bottom are x + width and y + height.
    const wxRect work = GetKitWorkArea(POINT{m_anchor.right, m_anchor.bottom});
    const wxSize size = GetSize();
    return CalcPopupPosition(m_anchor, m_orientation, SIZE{size.x, size.y},
                             RECT{work.x, work.y, work.x + work.width, work.y + work.height});
}

BOOL CPopupDlg::KeepOwnerActive(BOOL bActive, wxWindow* owner) const
{
    // When an enabled owner is being activated, it is kept only while this popup closes. In every
    // other case it is kept only while the popup is being created.
    if (owner && owner->IsEnabled() && bActive)
        return m_closing ? TRUE : FALSE;
    return m_creating ? TRUE : FALSE;
}

BOOL CPopupDlg::OnInitDialog()
{
    CAppDialog::OnInitDialog();
    EnableClientAreaDrag(false);
    return TRUE;
}

void CPopupDlg::OnOK()
{
    if (!Validate() || !TransferDataFromWindow())
        return;
    m_result = IDOK;
    Destroy();
}

void CPopupDlg::OnCancel()
{
    m_result = IDCANCEL;
    Destroy();
}

bool CPopupDlg::Destroy()
{
    // A second call from the chain, the closer or the destroy path returns at once.
    if (m_closing)
        return true;
    m_closing = true;
    // The popups opened after this one go first.
    DropGone();
    auto self = std::find_if(g_chain.begin(), g_chain.end(), [this](const wxWeakRef<CPopupDlg>& p) { return p.get() == this; });
    if (self != g_chain.end()) {
        // The newer popups are copied out first, because each one's Destroy erases it from
        // g_chain; they are then closed newest first.
        std::vector<CPopupDlg*> newer;
        for (auto it = self + 1; it != g_chain.end(); ++it)
            newer.push_back(it->get());
        for (auto it = newer.rbegin(); it != newer.rend(); ++it)
            (*it)->Destroy();
        std::erase_if(g_chain, [this](const wxWeakRef<CPopupDlg>& p) { return p.get() == this || !p; });
    }
    UpdateCloser();
    // Notified before the toolkit destroys the window, so OnDestroyPopup still sees the controls.
    NotifyDestroyOnce();
    return CAppDialog::Destroy();
}

void CPopupDlg::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    const CModernVisualManager& look = CModernVisualManager::Get();
    const wxSize size = GetClientSize();
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(look.GetColour(ColorRole::ActiveFrame)));
    dc.DrawRectangle(wxPoint(0, 0), size);
    dc.SetPen(wxPen(look.GetColour(ColorRole::Face)));
    dc.DrawRectangle(wxPoint(1, 1), size - wxSize(2, 2));
}

void CPopupDlg::OnKey(wxKeyEvent& event)
{
    // No window menu on a popup; Esc cancels it.
    if (event.GetKeyCode() == WXK_SPACE && event.GetModifiers() == wxMOD_ALT)
        return;
    if (event.GetKeyCode() == WXK_ESCAPE && event.GetModifiers() == wxMOD_NONE) {
        OnCancel();
        return;
    }
    event.Skip();
}
