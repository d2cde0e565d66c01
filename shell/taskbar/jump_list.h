#pragma once
// CJumpList: the list of tasks left behind when the program ends. At exit
// the tasks of Tasks.xml (the default tasks, written there, when the file is
// missing, empty, unreadable or holds no task) become the Desktop Actions of
// the program's desktop entry in the user's applications folder, which the
// desktop's launcher offers while the program is not running; each starts
// the program with the task's arguments, and a running program receives
// them as a second start.
//
// Nothing is lost on the way: a Tasks.xml that is not used is kept aside as
// Tasks.xml.bad before the defaults replace it, and the entry is replaced in
// one step, so a failed write (a full disk, a folder that takes no file)
// leaves the entry that was there. What went wrong is collected as
// messages for the caller to tell; the program has no window left by then.
//
// UI thread only, once, while the program ends.

#include <vector>

#include <wx/string.h>

#include "platform/core/types.h"

struct CAppFolders;
struct CAppIdentity;
struct CUserEnvironment;

struct CJumpListPlaces {
    // Tasks.xml in the data folder.
    wxString tasksFile;
    // $XDG_DATA_HOME/applications/<desktop id>.desktop, where the user's
    // entry takes the place of the installed one of the same id.
    wxString desktopEntryFile;
    // The program the actions start (absolute).
    wxString programPath;
};

// The places for this program; programPath empty when its own file cannot
// be found.
CJumpListPlaces LocateJumpListPlaces(const CUserEnvironment& environment, const CAppFolders& folders,
                                     const CAppIdentity& identity);

class CJumpList {
public:
    CJumpList(const wxString& productName, const wxString& productVersion, const CJumpListPlaces& places);

    // Reads Tasks.xml (writing the defaults when it has none) and writes the
    // desktop entry. TRUE when the entry was written, even when some tasks
    // had to be left out (see GetMessages).
    BOOL CommitAtExit();

    // One line per problem met by CommitAtExit, for the user.
    const std::vector<wxString>& GetMessages() const { return m_messages; }

private:
    wxString m_productName;
    wxString m_productVersion;
    CJumpListPlaces m_places;
    std::vector<wxString> m_messages;
};
