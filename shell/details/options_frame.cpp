#include "shell/details/options_frame.h"

#include <wx/panel.h>

#include "foundation/desktop/monitors.h"
#include "settings/model/props_provider.h"

namespace {

constexpr const char* kOptionsFrameClassName = "7A4F0E17-FD38-43EE-98A0-3BBDC46E5532";

}  // namespace

COptionsFrameWnd::COptionsFrameWnd(const CDetailFrameContext& context, OptionsContentFactory factory)
    : CBaseDetailsWindow(context), m_factory(std::move(factory))
{
}

void COptionsFrameWnd::GetClassAndTitle(wxString* className, wxString* caption)
{
    *className = wxString::FromUTF8(kOptionsFrameClassName);
    *caption = wxS("Options - ") + m_context.productName;
}

BOOL COptionsFrameWnd::CreateView()
{
    if (!m_factory) {
        // No options view in this build: an empty pane, and the main window
        // does not offer the frame.
        SetContent(new wxPanel(this, wxID_ANY));
        return TRUE;
    }
    m_view = m_factory(this);
    if (!m_view || !m_view->GetWindow())
        return FALSE;
    SetContent(m_view->GetWindow());
    return TRUE;
}

void COptionsFrameWnd::OnProfileChanged(const wxString& profile)
{
    if (m_view)
        m_view->SetProfileButtonText(profile);
}

void COptionsFrameWnd::OnSettingsApplied()
{
    if (m_view)
        m_view->ReloadPages();
}

void COptionsFrameWnd::ShowProfiles()
{
    if (m_view)
        m_view->ShowProfiles();
}

BOOL COptionsFrameWnd::LoadState()
{
    RECT stored = m_context.workspace ? m_context.workspace->GetRect(SettingId::kOptionsWndPos, RECT{}) : RECT{};
    stored.Normalize();
    // The content decides the size; only the stored corner is kept. A corner
    // at (0, 0) is what an empty value reads as: the frame is centred.
    const wxSize size = m_view ? m_view->GetIdealSize() : GetSize();
    RECT rect;
    if (stored.left != 0 || stored.top != 0)
        rect = RECT{stored.left, stored.top, stored.left + size.x, stored.top + size.y};
    else
        rect = CentreIn(GetWorkAreaUnderPointer(), size);
    if (!IsIconized())
        rect = KeepInWorkArea(rect);
    // The placed size becomes the smallest one; an older limit must not
    // hold the new place back.
    SetMinSize(wxDefaultSize);
    PlaceFrame(rect);
    SetMinSize(wxSize(rect.Width(), rect.Height()));
    return TRUE;
}

BOOL COptionsFrameWnd::SaveState()
{
    if (m_context.workspace)
        m_context.workspace->SetRect(SettingId::kOptionsWndPos, GetFrameRect());
    return TRUE;
}
