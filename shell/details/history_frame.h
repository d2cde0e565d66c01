#pragma once
// CHistoryFrameWnd: the "Capture History" frame. Its content is the history
// grid (CRecHistoryWnd), to which it forwards the main window's requests: a
// finished recording to add, and the after-recording actions on it (play,
// show in its folder, copy its path, publish). It keeps its place in
// Workspace 12012 "WndPos" (History group); the grid keeps its own state
// and History.xml.
//
// Ownership and threads: those of CBaseDetailsWindow.

#include "shell/details/detail_frame.h"

class CRecHistoryWnd;

class CHistoryFrameWnd : public CBaseDetailsWindow {
public:
    using CBaseDetailsWindow::CBaseDetailsWindow;

    void GetClassAndTitle(wxString* className, wxString* caption) override;
    BOOL CreateView() override;
    void UpdateMetrics() override;
    // A recording to select is added at once, so that the frame opened for
    // it never takes a key before it is there; others are queued by the
    // grid and added a moment later.
    void AddFileToHistory(const wxString& path, BOOL select) override;
    int PlayFile(const wxString& path) override;
    int OpenFileLocation(const wxString& path) override;
    int CopyPathToClipboard(const wxString& path) override;
    int PublishFile(const wxString& path) override;
    // The frame's place, then the grid's state and rows.
    BOOL LoadState() override;
    // The stored place (the first run's one when none is stored), moved and
    // shrunk into the work area; the grid is left as it is.
    void RestorePlace() override;
    // The grid's state and History.xml, then the frame's place.
    BOOL SaveState() override;

    // About 60 characters of the dialog font wide and 35 lines high, centred
    // in the work area under the pointer (the first run's place).
    RECT GetDefaultDetailRect() const;
    CRecHistoryWnd* GetHistoryWnd() const { return m_history; }

private:
    CRecHistoryWnd* m_history = nullptr;
};
