#pragma once
// The program's desktop entry with the jump-list tasks as its Desktop
// Actions, so the desktop's launcher offers them while the program is not
// running. Each task's arguments are split as the program's own command
// line splits them, and every piece (and the program's path) is quoted for
// the Exec line, so a launcher hands the program exactly those arguments and
// no text of a task is ever read as a field code, a shell character or a
// second argument. A task whose title or arguments hold a control character
// (line ends among them) cannot be written faithfully: it is left out and
// named in the refusals.
//
// Plain functions, thread-safe.

#include <string>
#include <vector>

#include <wx/string.h>

class CTaskItemsArray;

// The [Desktop Entry] group the program is installed with, as built into it.
const std::string& GetPackagedDesktopEntry();

// Whether the text holds a character of the C0 or C1 control ranges or DEL.
bool HasControlCharacter(const wxString& text);

// The first line of every entry the program leaves: it tells the program's
// own entry from one the user made.
extern const char* const kDesktopEntryMarker;

// How the entry's Exec lines start the program: by its absolute path, or,
// for a program run from the prefix whose installed entry is the model, as
// that entry does (its main Exec line kept whole, its program word before
// each action's arguments).
enum class EntryProgram { kAbsolutePath, kAsTheModel };

// The entry: the marker, the model's [Desktop Entry] group (the installed
// entry's, else the packaged one) with Actions listing the tasks and Exec
// starting the program as `how` says, then one [Desktop Action TaskN] group
// per task that is not a separator. One line per refused task goes to
// `refusals`.
std::string BuildDesktopEntry(const std::string& modelEntry, const wxString& programPath, EntryProgram how,
                              const CTaskItemsArray& tasks, std::vector<wxString>* refusals);

// Whether the entry's actions are the tasks, in order: each action named as
// its task, starting the program with the task's arguments. Separators do
// not count. An entry with no actions matches no tasks but none.
bool DesktopActionsMatchTasks(const std::string& entry, const CTaskItemsArray& tasks);

// Whether the entry is one the program left (it starts with the marker).
bool IsProgramsOwnEntry(const std::string& entry);
