#pragma once
// The live list of tasks while the program runs: the commands that are
// possible now, each with its hot key, in the order of the recording's
// course, with separators between the groups. The main window answers the
// questions about its commands; the list goes to CWin7TaskbarSupport's
// RefreshJumpList, which keeps it.
//
// UI thread only.

#include <wx/string.h>

#include "platform/core/types.h"

class CTaskItemsArray;

// What the list asks of the main window.
class IJumpListCommands {
public:
    virtual ~IJumpListCommands() = default;
    virtual BOOL IsCommandEnabled(UINT id) = 0;
    // The command's label with its hot key after a blank ("Record (F10)");
    // a prefix goes before the label with a blank ("Record Full Screen").
    virtual wxString GetCommandLabel(UINT id, const wxString& prefix) = 0;
};

// FALSE without a main window and when only asked (queryOnly); TRUE with no
// task while tasks are withdrawn (a modal window is open); otherwise fills
// `tasks` and answers whether it holds any.
BOOL BuildJumpListTasks(IJumpListCommands* commands, BOOL tasksEnabled, CTaskItemsArray& tasks, BOOL queryOnly);
