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

// The entry: the packaged group with Exec naming `programPath` and Actions
// listing the tasks, then one [Desktop Action TaskN] group per task that is
// not a separator. One line per refused task goes to `refusals`.
std::string BuildDesktopEntry(const std::string& packagedEntry, const wxString& programPath,
                              const CTaskItemsArray& tasks, std::vector<wxString>* refusals);
