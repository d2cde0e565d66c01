#pragma once
// What the UI kit needs of the application above it, and the process-wide
// switches that the application sets for the kit.
//
// The kit never includes the application's code. The application derives
// from IUiHost, installs its object with SetUiHost at start-up (before the
// first dialog or notification) and removes it (nullptr) before destroying
// it; test programs install their own. Without a host the kit behaves as a
// program without a main window: no caption text, nobody told of modal
// windows, notifications off.
//
// UI thread only.

#include <wx/string.h>

#include "platform/core/types.h"

class wxWindow;

class IUiHost {
public:
    virtual ~IUiHost() = default;

    // The caption of every message box and the first line of every
    // notification.
    virtual wxString GetApplicationName() { return wxString(); }

    // The program's main window (the record widget), or null before it exists
    // and after it is gone.
    virtual wxWindow* GetMainWindow() { return nullptr; }
    // The main window's message-layer handle (it receives UWM_TRAY_NOTIFY);
    // null when there is none.
    virtual HWND GetMainWindowHandle() { return nullptr; }

    // Told right after a window entered the open-modal list (TRUE) and right
    // after the newest entry left it (FALSE); the list's count tells whether
    // it was the first open or the last close. Only called while
    // GetMainWindow() gives a window.
    virtual void OnModalStateChanged(BOOL opened) { (void)opened; }

    // Whether the main window is kept above other windows.
    virtual BOOL IsMainWindowAlwaysOnTop() { return FALSE; }
    // The main window's rectangle while it is docked at a screen edge as a
    // desktop toolbar; FALSE while it floats (or there is none).
    virtual BOOL GetDockedToolbarRect(RECT* rect) { (void)rect; return FALSE; }

    // TRUE while the capture-area selection is open: no notification is shown.
    virtual BOOL IsAreaSelectionActive() { return FALSE; }

    // The "Show Notification Messages" setting (FALSE when it cannot be read).
    virtual BOOL GetShowNotifications() { return FALSE; }
    // Where the user last dropped a notification: left and top of the stored
    // rectangle, (0, 0) when never.
    virtual RECT GetNotificationPosition() { return RECT{}; }
    virtual void SetNotificationPosition(const RECT& rect) { (void)rect; }
};

// The installed host is not owned here.
void SetUiHost(IUiHost* host);
// The installed host, or a host with the defaults above when none is.
IUiHost& GetUiHost();

// The main window of the installed host (null when none).
wxWindow* GetAppMainWindow();

// Set by the command-line switch "quiet" before any message box can appear.
// g_bQuietMode: every message box returns its default answer unseen.
// g_bQuietNotifications: no notification is shown.
extern BOOL g_bQuietMode;
extern BOOL g_bQuietNotifications;
