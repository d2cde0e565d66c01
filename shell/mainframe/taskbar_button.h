#pragma once
// CVntTaskbarSupport: the main window's taskbar-button state for a screen
// recorder: each recording command's button shows while the command can run,
// with the tooltip of its button on the widget. The desktops the program
// runs on draw no such button; the state is kept for its readers only.
//
// Lifetime: owned by the main window, made in its Create and gone with it.
// UI thread only.

#include "shell/taskbar/taskbar_support.h"

class CRecMainWnd;

class CVntTaskbarSupport final : public CBaseTaskbarSupport {
public:
    explicit CVntTaskbarSupport(CRecMainWnd& window) : m_window(window) {}

protected:
    BOOL GetThumbButtonTip(HWND owner, UINT command, wxString* tooltip) override;
    BOOL IsThumbButtonEnabled(HWND owner, UINT command) override;
    BOOL IsThumbButtonVisible(HWND owner, UINT command) override;

private:
    CRecMainWnd& m_window;
};
