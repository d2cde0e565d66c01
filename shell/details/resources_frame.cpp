/*
 * Hosts the tiles control as the Info frame's content, carries out the tile commands and sizes the
 * frame from the tiles' ideal client size. CreateView has to run before LoadState, because
 * LoadState takes its size from the tiles. UpdateMetrics rebuilds the tiles when colours or sizes
 * change.
 */
#include "shell/details/resources_frame.h"

#include <algorithm>

#include "foundation/desktop/monitors.h"
#include "foundation/ui/ui_host.h"
#include "platform/messages/messages.h"
#include "settings/model/props_provider.h"
#include "shell/app/command_ids.h"
#include "shell/details/app_about.h"
#include "shell/details/info_tiles.h"
#include "shell/details/support_actions.h"

namespace {

constexpr const char* kInfoFrameClassName = "F1ECC9FD-4B3C-4AAA-BC86-5A5897BE2A8D";

}  // namespace

void CResourcesFrameWnd::GetClassAndTitle(wxString* className, wxString* caption)
{
    *className = wxString::FromUTF8(kInfoFrameClassName);
    *caption = wxS("Info - ") + m_context.productName;
}

BOOL CResourcesFrameWnd::CreateView()
{
    // Clicks come back through OnTileClicked with the tile's command id.
    m_tiles = new CInfoTilesCtrl(this, m_context.productName, m_context.productVersion,
                                 [this](UINT command) { OnTileClicked(command); });
    SetContent(m_tiles);
    return TRUE;
}

void CResourcesFrameWnd::UpdateMetrics()
{
    if (m_tiles)
        m_tiles->ApplyColors();
}

void CResourcesFrameWnd::OnTileClicked(UINT command)
{
    switch (command) {
    case ID_SHOW_ABOUT: {
        CAppAbout about(this, m_context.productName, m_context.productVersion);
        // The About box runs modally over this frame, so the tile's click returns only after the
        // box closes.
        about.DoModal();
        break;
    }
    case ID_CONTACT_US:
        // What the opener answers is not the user's concern here.
        if (m_context.startProgram)
            m_context.startProgram(MakeOpenCommand(GetSupportPageAddress()));
        break;
    case ID_SHOW_HELP:
    case ID_CHECK_FOR_UPDATES:
        // Help and Check For Updates are posted to the main window as its own commands, so the
        // click handler returns first. Without a main window handle nothing happens.
        if (HWND main = GetUiHost().GetMainWindowHandle())
            PostMessage(main, WM_COMMAND, command, 0);
        break;
    default: break;
    }
}

BOOL CResourcesFrameWnd::LoadState()
{
    RECT rect = m_context.workspace ? m_context.workspace->GetRect(SettingId::kInfoWndPos, RECT{}) : RECT{};
    const wxSize decorations = GetDecorationSize();
    const wxSize client = m_tiles ? m_tiles->GetIdealClientSize() : wxSize();
    // Without tiles the size stays empty.
    const wxSize size = m_tiles ? client + decorations : wxSize();
    rect.Normalize();
    // The tiles decide the size; only a stored corner is kept.
    if (rect.IsEmpty())
        rect = CentreIn(GetWorkAreaUnderPointer(), size);
    else
        rect = RECT{rect.left, rect.top, rect.left + size.x, rect.top + size.y};
    // A minimised frame is placed where it was stored and is not pulled into the work area.
    if (!IsIconized())
        rect = KeepInWorkArea(rect);
    SetMinSize(wxDefaultSize);
    PlaceFrame(rect);
    // The minimum size is the ideal size, or the placed size where placing made the frame smaller,
    // so a small screen still fits it.
    SetMinSize(wxSize(std::min<int>(size.x, rect.Width()), std::min<int>(size.y, rect.Height())));
    return TRUE;
}

BOOL CResourcesFrameWnd::SaveState()
{
    // A minimised frame's rectangle is not stored, so the last normal place is kept.
    if (!IsIconized() && m_context.workspace)
        m_context.workspace->SetRect(SettingId::kInfoWndPos, GetFrameRect());
    return TRUE;
}
