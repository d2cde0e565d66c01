#pragma once
// The popup menu of the selected recordings as a list of entries, before it
// is shown: the desktop's applications that open the files come first (ids
// 12 and up), then the history's own commands are put in among them. Kept
// apart from the toolkit's menu so the layout can be checked item by item.
//
// Plain values; any thread.

#include <vector>

#include <wx/string.h>

// The history's own commands in the menu; ids below 12 are the history's,
// the applications' start at kFirstAppMenuCommand.
enum HistoryMenuCommand : int {
    kMenuOpenFileLocation = 1,
    kMenuRemoveFromHistory = 2,
    kMenuCopyPath = 3,
    kMenuPublish = 4,
    kMenuShowSearchBar = 5,
};
constexpr int kFirstAppMenuCommand = 12;
constexpr int kLastAppMenuCommand = 0x7FFF;

struct CMenuEntry {
    int id = 0;  // 0 for a separator
    wxString text;
    bool enabled = true;
    bool checkable = false;
    bool checked = false;
    bool isDefault = false;  // the command of Enter and a double click

    bool IsSeparator() const { return id == 0; }
};
using CMenuEntries = std::vector<CMenuEntry>;

// Inserts the entry before the one at the position; a position past the end
// appends.
void InsertMenuEntry(CMenuEntries& menu, size_t position, CMenuEntry entry);

// Puts the history's commands in among the applications': after the first
// entry, for one recording "Publish to YouTube" (enabled only while
// publishing is available), "Open File Location" and "Copy Path to
// Clipboard" between separators, for several "Copy Paths to Clipboard";
// then, in a menu of three entries or more, "Remove from History list"
// before the last two entries and "Show Search Bar" (checked while the bar
// is shown) before the very last.
void AddHistoryMenuItems(CMenuEntries& menu, size_t recordingCount, bool searchBarShown, bool publishAvailable);
