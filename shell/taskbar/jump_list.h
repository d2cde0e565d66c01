#pragma once
// CJumpList: the list of tasks left behind when the program ends. At exit
// the tasks of Tasks.xml (the default tasks, written there, when the file is
// missing, empty, unreadable or holds no task) become the Desktop Actions of
// the program's desktop entry in the user's applications folder, which the
// desktop's launcher offers while the program is not running; each starts
// the program with the task's arguments, and a running program receives
// them as a second start.
//
// That entry takes the place of the installed one of the same id, so it is
// written only when the tasks differ from the installed entry's actions, as
// a copy of the installed entry with other actions; a program run from the
// installed prefix starts itself as the installed entry does. When the tasks
// are the installed actions again, an entry the program left earlier goes.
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
    // The installed entry of the same id that the user's entry would hide:
    // the one of the prefix the program runs from (<prefix>/bin), else the
    // first in $XDG_DATA_DIRS; empty when there is none.
    wxString installedEntryFile;
    // The program runs from the prefix that holds installedEntryFile.
    BOOL fromInstalledPrefix = FALSE;
};

// The places for this program; programPath empty when its own file cannot
// be found.
CJumpListPlaces LocateJumpListPlaces(const CUserEnvironment& environment, const CAppFolders& folders,
                                     const CAppIdentity& identity);

// Finds the installed entry of that name ("/applications/<id>.desktop") for
// the places' program (see CJumpListPlaces).
void LocateInstalledEntry(CJumpListPlaces* places, const wxString& entryName);

class CJumpList {
public:
    CJumpList(const wxString& productName, const wxString& productVersion, const CJumpListPlaces& places);

    // Reads Tasks.xml (writing the defaults when it has none) and leaves the
    // desktop entry. TRUE when the launcher offers the tasks afterwards: the
    // entry was written (even when some tasks had to be left out, see
    // GetMessages), or the installed entry offers them already.
    BOOL CommitAtExit();

    // One line per problem met by CommitAtExit, for the user.
    const std::vector<wxString>& GetMessages() const { return m_messages; }

private:
    wxString m_productName;
    wxString m_productVersion;
    CJumpListPlaces m_places;
    std::vector<wxString> m_messages;
};
