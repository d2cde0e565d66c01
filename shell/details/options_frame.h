#pragma once
// COptionsFrameWnd: the "Options" frame. Its content, the options view, is
// made by the factory the main window hands in (options_content.h); the
// frame passes the profile's name, the settings' reload and the profile menu
// on to it, takes its size from the content's ideal size and keeps its place
// in Workspace "WndPos" (Options group).
//
// Ownership and threads: those of CBaseDetailsWindow; the content window is
// the frame's child.

#include "shell/details/detail_frame.h"
#include "shell/details/options_content.h"

class COptionsFrameWnd : public CBaseDetailsWindow {
public:
    COptionsFrameWnd(const CDetailFrameContext& context, OptionsContentFactory factory);

    void GetClassAndTitle(wxString* className, wxString* caption) override;
    BOOL CreateView() override;
    void OnProfileChanged(const wxString& profile) override;
    void OnSettingsApplied() override;
    void ShowProfiles() override;
    BOOL LoadState() override;
    BOOL SaveState() override;

    // The content, or null when the frame has none.
    IOptionsContent* GetOptionsContent() const { return m_view; }

private:
    OptionsContentFactory m_factory;
    IOptionsContent* m_view = nullptr;
};
