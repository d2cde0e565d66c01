/*
 * Gives the Capture History grid its own context-menu commands. AddMenuItems passes
 * AddHistoryMenuItems the number of paths the host accepted, whether the search bar is shown and
 * whether publishing is available; OnMenuCommand then carries out the chosen entry on the paths.
 */
#include "history/grid/rec_history_wnd.h"

#include "history/model/publish.h"
#include "settings/model/props_provider.h"

namespace {

// Copied paths, one a line.
wxString JoinLines(const std::vector<wxString>& paths)
{
    wxString text;
    // A newline goes before every path but the first, so {a, b} gives "a\nb" and an empty list
    // gives an empty text.
    for (size_t i = 0; i < paths.size(); ++i)
        text << (i ? wxS("\n") : wxS("")) << paths[i];
    return text;
}

}  // namespace

void CRecHistoryWnd::AddMenuItems(CShellContextMenu& host, CMenuEntries& menu)
{
    AddHistoryMenuItems(menu, host.GetAcceptedPaths().size(), IsSearchBarShown() != FALSE, IsPublishAvailable());
}

void CRecHistoryWnd::OnMenuCommand(const std::vector<wxString>& paths, int id)
{
    switch (id) {
    // Only the first path is used here and for Publish.
    case kMenuOpenFileLocation: OpenFileLocation(paths.front()); break;
    case kMenuRemoveFromHistory:
        // Each removal skips redrawing, and a single LayoutRows after the loop redraws the whole
        // batch.
        for (const wxString& path : paths)
            RemoveFile(path, FALSE);
        LayoutRows();
        break;
    case kMenuCopyPath: CopyPathToClipboard(JoinLines(paths)); break;
    case kMenuPublish: PublishFile(paths.front()); break;
    case kMenuShowSearchBar: {
        ShowSearchBar(!IsSearchBarShown());
        // Written for the record; every start shows the bar.
        if (CPropsProvider* workspace = GetContext().workspace) {
            workspace->SetBool(SettingId::kHistoryShowSearch, IsSearchBarShown());
            workspace->NotifyMainWnd(SettingId::kHistoryShowSearch);
        }
        break;
    }
    default: break;
    }
}
