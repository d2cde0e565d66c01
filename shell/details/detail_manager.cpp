/*
 * Holds the three detail frames in fixed slots, 0 Options, 1 History and 2 Info, matching the
 * DetailFrame values. CreateFrames fills every slot or none, and DestroyFrames empties them. Each
 * other call is forwarded to the frames concerned, skipping an empty slot: file actions go to slot
 * 1, profile and settings calls to slot 0, and look, taskbar and state calls to each.
 */
#include "shell/details/detail_manager.h"

#include "shell/details/history_frame.h"
#include "shell/details/options_frame.h"
#include "shell/details/resources_frame.h"

CDetailManager::~CDetailManager() { DestroyFrames(); }

BOOL CDetailManager::CreateFrames(const CDetailFrameContext& context, OptionsContentFactory optionsContent,
                                  BOOL removeFromTaskbar)
{
    // Earlier frames are dropped first, so calling it again does not leak them.
    DestroyFrames();
    m_frames[0] = new COptionsFrameWnd(context, std::move(optionsContent));
    m_frames[1] = new CHistoryFrameWnd(context);
    m_frames[2] = new CResourcesFrameWnd(context);
    for (CBaseDetailsWindow* frame : m_frames) {
        if (!frame->CreateFrame(removeFromTaskbar)) {
            // Frames created but not yet made into windows are deleted as plain objects here.
            DestroyFrames();
            return FALSE;
        }
    }
    return TRUE;
}

void CDetailManager::DestroyFrames()
{
    for (CBaseDetailsWindow*& frame : m_frames) {
        if (!frame)
            continue;
        // A frame whose window was never made is a plain object.
        if (frame->GetHandle())
            frame->Destroy();
        else
            delete frame;
        // Emptied so a second call, such as the destructor's, skips the slot.
        frame = nullptr;
    }
}

CBaseDetailsWindow* CDetailManager::GetFrame(DetailFrame which) const
{
    const int index = static_cast<int>(which);
    // A value outside 0 to 2, e.g. static_cast<DetailFrame>(3), gives null.
    return index >= 0 && index < 3 ? m_frames[index] : nullptr;
}

COptionsFrameWnd* CDetailManager::GetOptionsFrame() const
{
    // Unchecked cast: slot 0 only ever holds what CreateFrames puts there, or null.
    return static_cast<COptionsFrameWnd*>(m_frames[0]);
}

CHistoryFrameWnd* CDetailManager::GetHistoryFrame() const { return static_cast<CHistoryFrameWnd*>(m_frames[1]); }

CResourcesFrameWnd* CDetailManager::GetInfoFrame() const { return static_cast<CResourcesFrameWnd*>(m_frames[2]); }

void CDetailManager::UpdateMetrics()
{
    for (CBaseDetailsWindow* frame : m_frames)
        if (frame)
            frame->UpdateMetrics();
}

void CDetailManager::OnProfileChanged(const wxString& profile)
{
    if (m_frames[0])
        m_frames[0]->OnProfileChanged(profile);
}

BOOL CDetailManager::CanChangeTaskbarPresence(BOOL remove)
{
    for (CBaseDetailsWindow* frame : m_frames)
        if (frame)
            frame->SetRemoveFromTaskbar(remove);
    // TRUE whatever each frame's SetRemoveFromTaskbar returns.
    return TRUE;
}

BOOL CDetailManager::ShowFrame(DetailFrame which)
{
    if (CBaseDetailsWindow* frame = GetFrame(which))
        frame->ShowDetailFrame();
    return TRUE;
}

void CDetailManager::AddFileToHistory(const wxString& path, BOOL select)
{
    if (m_frames[1])
        m_frames[1]->AddFileToHistory(path, select);
}

// 0 when there is no history frame, as in the calls below.
int CDetailManager::PlayFile(const wxString& path) { return m_frames[1] ? m_frames[1]->PlayFile(path) : 0; }

int CDetailManager::OpenFileLocation(const wxString& path)
{
    return m_frames[1] ? m_frames[1]->OpenFileLocation(path) : 0;
}

int CDetailManager::CopyPathToClipboard(const wxString& path)
{
    return m_frames[1] ? m_frames[1]->CopyPathToClipboard(path) : 0;
}

int CDetailManager::PublishFile(const wxString& path) { return m_frames[1] ? m_frames[1]->PublishFile(path) : 0; }

void CDetailManager::OnSettingsApplied()
{
    if (m_frames[0])
        m_frames[0]->OnSettingsApplied();
}

void CDetailManager::ShowProfiles()
{
    if (m_frames[0])
        m_frames[0]->ShowProfiles();
}

BOOL CDetailManager::LoadState()
{
    for (CBaseDetailsWindow* frame : m_frames)
        if (frame)
            frame->LoadState();
    return TRUE;
}

BOOL CDetailManager::SaveState()
{
    for (CBaseDetailsWindow* frame : m_frames)
        if (frame)
            frame->SaveState();
    return TRUE;
}
