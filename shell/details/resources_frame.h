#pragma once
// CResourcesFrameWnd: the "Info" frame: the tiles control (info_tiles.h)
// and the tiles' actions. About opens the About box over the frame; Contact
// Us opens the maker's support page in the browser; Help and Check For
// Updates are the main window's commands. Its size follows the tiles; its
// place is kept in Workspace "WndPos" (Info group).
//
// Ownership and threads: those of CBaseDetailsWindow.

#include "shell/details/detail_frame.h"

class CInfoTilesCtrl;

class CResourcesFrameWnd : public CBaseDetailsWindow {
public:
    using CBaseDetailsWindow::CBaseDetailsWindow;

    void GetClassAndTitle(wxString* className, wxString* caption) override;
    BOOL CreateView() override;
    void UpdateMetrics() override;
    BOOL LoadState() override;
    BOOL SaveState() override;

    CInfoTilesCtrl* GetTiles() const { return m_tiles; }
    // What a click on the tile with the command does.
    void OnTileClicked(UINT command);

private:
    CInfoTilesCtrl* m_tiles = nullptr;
};
