/*
 * Provides the Capture History frame: CreateView builds a CRecHistoryWnd from the frame context
 * and makes it the content. The history's file actions are forwarded to it, giving 0 without it.
 * The frame's place is kept in the kHistoryWndPos workspace setting. LoadState restores the place
 * and then the list, while RestorePlace alone serves the base class's re-placement once the
 * decorations are known.
 */
#include "shell/details/history_frame.h"

#include <wx/dcclient.h>
#include <wx/panel.h>
#include <wx/settings.h>

#include "history/grid/rec_history_wnd.h"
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
    CHistoryWndContext context;
    context.historyFilePath = m_context.historyFilePath;
    context.productName = m_context.productName;
    context.productVersion = m_context.productVersion;
    context.workspace = m_context.workspace;
    // A child of this frame, so wx destroys it with the frame.
    m_history = new CRecHistoryWnd(this, wxID_ANY, context);
    SetContent(m_history);
    return TRUE;
}

void CHistoryFrameWnd::UpdateMetrics()
{
    if (m_history)
        m_history->ApplyVisualManagerColors();
}

void CHistoryFrameWnd::AddFileToHistory(const wxString& path, BOOL select)
{
    if (!m_history)
        return;
    // With select the file is added at once; otherwise the addition is posted.
    if (select)
        m_history->AddFileNow(path);
    else
        m_history->PostAddFile(path);
}

int CHistoryFrameWnd::PlayFile(const wxString& path) { return m_history ? m_history->OpenFiles(path) : 0; }

int CHistoryFrameWnd::OpenFileLocation(const wxString& path) { return m_history ? m_history->OpenFileLocation(path) : 0; }

int CHistoryFrameWnd::CopyPathToClipboard(const wxString& path)
{
    return m_history ? m_history->CopyPathToClipboard(path) : 0;
}

int CHistoryFrameWnd::PublishFile(const wxString& path) { return m_history ? m_history->PublishFile(path) : 0; }

RECT CHistoryFrameWnd::GetDefaultDetailRect() const
{
    wxClientDC dc(const_cast<CHistoryFrameWnd*>(this));
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    const wxFontMetrics metrics = dc.GetFontMetrics();
    // The size follows the GUI font: an average width of 7 and a height of 16 give 420 x 560.
    const wxSize size(60 * metrics.averageWidth, 35 * metrics.height);
    return CentreIn(GetWorkAreaUnderPointer(), size);
}

BOOL CHistoryFrameWnd::LoadState()
{
    RestorePlace();
    if (m_history)
        m_history->LoadState();
    return TRUE;
}

void CHistoryFrameWnd::RestorePlace()
{
    // The stored place is in the windows' units, as the frame reported it.
    RECT rect = m_context.workspace ? m_context.workspace->GetRect(SettingId::kHistoryWndPos, RECT{}) : RECT{};
    // Normalize orders swapped corners; an empty rectangle, also when there is no workspace, takes
    // the default place.
    rect.Normalize();
    if (rect.IsEmpty()) {
        rect = GetDefaultDetailRect();
        // Each edge moves by the same amount, so the default is shifted and not resized.
        rect.left += kDefaultOffset;
        rect.right += kDefaultOffset;
        rect.top += kDefaultOffset;
        rect.bottom += kDefaultOffset;
    }
    // A minimised frame is not fitted into the work area.
    if (!IsIconized())
        rect = KeepInWorkArea(rect);
    PlaceFrame(rect);
}

BOOL CHistoryFrameWnd::SaveState()
{
    // The list is saved even without a workspace; only the place needs one.
    if (m_history)
        m_history->SaveState();
    // A minimised frame keeps the place it had before.
    if (!IsIconized() && m_context.workspace)
        m_context.workspace->SetRect(SettingId::kHistoryWndPos, GetFrameRect());
    return TRUE;
}
