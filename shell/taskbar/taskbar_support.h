#pragma once
// The main window's taskbar button: its thumbnail-toolbar buttons for the
// recording commands, the progress state and overlay icon that follow the
// recording, the thumbnail and live-preview pictures, and the live list of
// tasks. The desktops this program runs on have no such button: the object
// keeps what the main window sets and what it would show, so callers and
// tests can read it, and has no effect on the screen.
//
// CWin7TaskbarSupport holds the mechanism and leaves three questions about
// each button to a class that knows the main window (its tooltip, whether it
// is enabled, whether it is shown). CBaseTaskbarSupport adds nothing.
//
// Lifetime: made by the main window when it is created, deleted when it is
// destroyed. UI thread only.

#include <functional>
#include <span>
#include <vector>

#include <wx/icon.h>
#include <wx/string.h>

#include "platform/core/types.h"
#include "shell/app/command_ids.h"

class CTaskItemsArray;

// The recording commands on the thumbnail toolbar, in button order.
inline constexpr UINT kThumbButtonCommands[] = {ID_RECORD_START, ID_RECORD_PAUSE,   ID_RECORD_RESUME,
                                                ID_RECORD_STOP,  ID_RECORD_RESTART, ID_RECORD_CANCEL};

class CWin7TaskbarSupport {
public:
    // Fills the list of tasks (TRUE when it holds the list of now); with
    // queryOnly only answers whether there is one.
    using TaskListProvider = std::function<BOOL(HWND owner, CTaskItemsArray& tasks, BOOL queryOnly)>;

    // The button state as the main window last set it.
    struct ThumbButton {
        UINT command = 0;
        wxString tooltip;
        BOOL enabled = FALSE;
        BOOL hidden = TRUE;
    };

    enum ProgressState { kNoProgress = 0, kIndeterminate = 1, kPaused = 2, kError = 3 };

    CWin7TaskbarSupport();
    virtual ~CWin7TaskbarSupport();
    CWin7TaskbarSupport(const CWin7TaskbarSupport&) = delete;
    CWin7TaskbarSupport& operator=(const CWin7TaskbarSupport&) = delete;

    // Remembers the owner and the command ids of the buttons; FALSE without
    // an owner.
    BOOL Attach(HWND owner, std::span<const UINT> commandIds, TaskListProvider tasks);
    // The buttons, each with its tooltip, or hidden when it has none; then
    // UpdateThumbButtons(show). E_FAIL before Attach.
    HRESULT AddThumbButtons(BOOL show);
    // Each button's tooltip, enabled and shown state, none shown without
    // `show`. FALSE before the buttons were added.
    BOOL UpdateThumbButtons(BOOL show);
    // Rebuilds the live list of tasks through the provider; TRUE when it
    // gave one.
    BOOL RefreshJumpList();
    // The taskbar never asks for these pictures here.
    HRESULT SetIconicThumbnail(int maxWidth, int maxHeight);
    HRESULT SetLivePreview();
    // TRUE when the state changed; FALSE before Attach or when it is the
    // current one already.
    BOOL SetProgressState(int state);
    // An icon that is not Ok removes the overlay.
    BOOL SetOverlay(const wxIcon& icon, const wxString& description);

    HWND GetOwner() const { return m_owner; }
    BOOL AreButtonsAdded() const { return m_buttonsAdded; }
    const std::vector<ThumbButton>& GetButtons() const { return m_buttons; }
    int GetProgressState() const { return m_progressState; }
    const wxIcon& GetOverlayIcon() const { return m_overlayIcon; }
    const wxString& GetOverlayDescription() const { return m_overlayDescription; }
    // The titles and arguments of the live list as last refreshed.
    const std::vector<std::pair<wxString, wxString>>& GetLiveTasks() const { return m_liveTasks; }

protected:
    virtual BOOL GetThumbButtonTip(HWND owner, UINT command, wxString* tooltip) = 0;
    virtual BOOL IsThumbButtonEnabled(HWND owner, UINT command) = 0;
    virtual BOOL IsThumbButtonVisible(HWND owner, UINT command) = 0;

private:
    HWND m_owner = nullptr;
    std::vector<UINT> m_commands;
    TaskListProvider m_taskList;
    BOOL m_buttonsAdded = FALSE;
    std::vector<ThumbButton> m_buttons;
    int m_progressState = kNoProgress;
    wxIcon m_overlayIcon;
    wxString m_overlayDescription;
    std::vector<std::pair<wxString, wxString>> m_liveTasks;
};

class CBaseTaskbarSupport : public CWin7TaskbarSupport {};
