#include "shell/details/history_frame.h"

#include <wx/dcclient.h>
#include <wx/panel.h>
#include <wx/settings.h>

#include "foundation/desktop/monitors.h"
#include "settings/model/props_provider.h"

namespace {

constexpr const char* kHistoryFrameClassName = "155A5F33-AD1C-417F-9ACC-A2E8B276086F";
// The first run's frame sits a little right of and below the centre, so that
// it does not cover a frame opened there before.
constexpr int kDefaultOffset = 20;

}  // namespace

void CHistoryFrameWnd::GetClassAndTitle(wxString* className, wxString* caption)
{
    *className = wxString::FromUTF8(kHistoryFrameClassName);
    *caption = wxS("Capture History - ") + m_context.productName;
}

BOOL CHistoryFrameWnd::CreateView()
{
    auto* pane = new wxPanel(this, wxID_ANY);
    SetContent(pane);
    return TRUE;
}

RECT CHistoryFrameWnd::GetDefaultDetailRect() const
{
    wxClientDC dc(const_cast<CHistoryFrameWnd*>(this));
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    const wxFontMetrics metrics = dc.GetFontMetrics();
    const wxSize size(60 * metrics.averageWidth, 35 * metrics.height);
    return CentreIn(GetWorkAreaUnderPointer(), size);
}

BOOL CHistoryFrameWnd::LoadState()
{
    RECT rect = m_context.workspace ? m_context.workspace->GetRect(SettingId::kHistoryWndPos, RECT{}) : RECT{};
    rect.Normalize();
    if (rect.IsEmpty()) {
        rect = GetDefaultDetailRect();
        rect.left += kDefaultOffset;
        rect.right += kDefaultOffset;
        rect.top += kDefaultOffset;
        rect.bottom += kDefaultOffset;
    } else if (!IsIconized()) {
        KeepRectInWorkArea(&rect);
    }
    PlaceFrame(rect);
    return TRUE;
}

BOOL CHistoryFrameWnd::SaveState()
{
    // A minimised frame keeps the place it had before.
    if (!IsIconized() && m_context.workspace)
        m_context.workspace->SetRect(SettingId::kHistoryWndPos, GetFrameRect());
    return TRUE;
}
