#pragma once
// CHistoryFrameWnd: the "Capture History" frame. Its content, the history
// grid, comes with the recording history; until then the frame holds an
// empty pane, and the file actions answer 0. It keeps its place in Workspace
// "WndPos" (History group).
//
// Ownership and threads: those of CBaseDetailsWindow.

#include "shell/details/detail_frame.h"

class CHistoryFrameWnd : public CBaseDetailsWindow {
public:
    using CBaseDetailsWindow::CBaseDetailsWindow;

    void GetClassAndTitle(wxString* className, wxString* caption) override;
    BOOL CreateView() override;
    BOOL LoadState() override;
    BOOL SaveState() override;

    // About 60 characters of the dialog font wide and 35 lines high, centred
    // in the work area under the pointer (the first run's place).
    RECT GetDefaultDetailRect() const;
};
