/*
 * Inserts the history's commands into a popup menu's entry list, working by position rather than
 * by id. Fixed commands go in at position 1, and the last two are placed relative to the menu's
 * end. For example, a menu of [Default, App] with one recording becomes [Default, Sep, Publish,
 * Open, Copy, Sep, App] and then [Default, Sep, Publish, Open, Copy, Remove, Sep, Search, App].
 */
#include "history/model/history_menu.h"

#include <algorithm>

namespace {

CMenuEntry Separator() { return CMenuEntry{}; }

CMenuEntry Command(int id, const wxString& text)
{
    CMenuEntry entry;
    entry.id = id;
    entry.text = text;
    return entry;
}

}  // namespace

void InsertMenuEntry(CMenuEntries& menu, size_t position, CMenuEntry entry)
{
    // The position is clamped to the size, so inserting at 1 into an empty menu appends. It is
    // cast because iterator arithmetic takes a signed difference.
    menu.insert(menu.begin() + static_cast<std::ptrdiff_t>(std::min(position, menu.size())), std::move(entry));
}

void AddHistoryMenuItems(CMenuEntries& menu, size_t recordingCount, bool searchBarShown, bool publishAvailable)
{
    // Each goes in at position 1, after the default command, so the last one
    // inserted stands first.
    if (recordingCount == 1) {
        CMenuEntry publish = Command(kMenuPublish, wxS("Publish to YouTube"));
        publish.enabled = publishAvailable;
        InsertMenuEntry(menu, 1, Separator());
        InsertMenuEntry(menu, 1, Command(kMenuCopyPath, wxS("Copy Path to Clipboard")));
        InsertMenuEntry(menu, 1, Command(kMenuOpenFileLocation, wxS("Open File Location")));
        InsertMenuEntry(menu, 1, publish);
        InsertMenuEntry(menu, 1, Separator());
    } else {
        InsertMenuEntry(menu, 1, Separator());
        InsertMenuEntry(menu, 1, Command(kMenuCopyPath, wxS("Copy Paths to Clipboard")));
        InsertMenuEntry(menu, 1, Separator());
    }
    const size_t count = menu.size();
    if (count < 3)
        return;
    // The count is taken before this insertion. Inserting at that same count afterwards therefore
    // lands before the very last entry: in a 7-entry menu Remove goes in at 5, and the search bar
    // at 7 of the now 8 entries.
    InsertMenuEntry(menu, count - 2, Command(kMenuRemoveFromHistory, wxS("Remove from History list")));
    CMenuEntry searchBar = Command(kMenuShowSearchBar, wxS("Show Search Bar"));
    searchBar.checkable = true;
    searchBar.checked = searchBarShown;
    InsertMenuEntry(menu, count, searchBar);
}
