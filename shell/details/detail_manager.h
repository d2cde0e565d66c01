#pragma once
// CDetailManager: the main window's only way to its detail frames (Options,
// Capture History, Info). It creates the three once, shows them on request,
// passes profile, settings and look changes on, hands finished recordings to
// the history and keeps the frames' places with the main window's state.
//
// Ownership: a member of the main window; it owns the frames (top-level wx
// windows) and destroys them in DestroyFrames or its destructor. UI thread
// only.

#include "shell/details/detail_frame.h"
#include "shell/details/options_content.h"

class CHistoryFrameWnd;
class COptionsFrameWnd;
class CResourcesFrameWnd;

enum class DetailFrame { kOptions = 0, kHistory = 1, kInfo = 2 };

class CDetailManager {
public:
    CDetailManager() = default;
    virtual ~CDetailManager();
    CDetailManager(const CDetailManager&) = delete;
    CDetailManager& operator=(const CDetailManager&) = delete;

    // Creates the Options (its content from the factory), Capture History
    // and Info frames, hidden. All three or none: FALSE when one cannot be
    // made, and none is kept.
    BOOL CreateFrames(const CDetailFrameContext& context, OptionsContentFactory optionsContent,
                      BOOL removeFromTaskbar);
    void DestroyFrames();

    virtual void OnMainWindowShown() {}
    virtual void CanClose() {}
    // The look changed: the frames re-colour and re-measure.
    virtual void UpdateMetrics();
    virtual void OnProfileChanged(const wxString& profile);
    // The main window's taskbar presence changes: the frames follow it.
    virtual BOOL CanChangeTaskbarPresence(BOOL remove);
    // Shows the frame (CBaseDetailsWindow::ShowDetailFrame). TRUE.
    virtual BOOL ShowFrame(DetailFrame which);
    virtual void AddFileToHistory(const wxString& path, BOOL select);
    virtual int PlayFile(const wxString& path);
    virtual int OpenFileLocation(const wxString& path);
    virtual int CopyPathToClipboard(const wxString& path);
    virtual int PublishFile(const wxString& path);
    virtual void OnSettingsApplied();
    virtual void ShowProfiles();
    // The frames' places from and to the Workspace settings, Options,
    // History and Info in this order.
    virtual BOOL LoadState();
    virtual BOOL SaveState();

    CBaseDetailsWindow* GetFrame(DetailFrame which) const;
    COptionsFrameWnd* GetOptionsFrame() const;
    CHistoryFrameWnd* GetHistoryFrame() const;
    CResourcesFrameWnd* GetInfoFrame() const;

private:
    CBaseDetailsWindow* m_frames[3] = {nullptr, nullptr, nullptr};
};
