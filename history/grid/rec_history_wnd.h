#pragma once
// CRecHistoryWnd: the history grid of the Capture History frame, with the
// history's own commands in the recordings' context menu: open the file's
// location, remove recordings from the list (the files stay), copy their
// paths, publish one, and show or hide the search bar.
//
// Ownership and threads: those of CBaseHistoryWnd.

#include "history/grid/history_wnd.h"

class CRecHistoryWnd : public CBaseHistoryWnd {
public:
    using CBaseHistoryWnd::CBaseHistoryWnd;

    void AddMenuItems(CShellContextMenu& host, CMenuEntries& menu) override;
    void OnMenuCommand(const std::vector<wxString>& paths, int id) override;
};
