#pragma once
// History.xml: the list of recordings shown in the Capture History, kept
// from one run of the program to the next. It holds nothing but the full
// paths of the listed recordings, in the order of the history's rows; the
// date groups are computed anew from each file when it is read.
//
//   <?xml version="1.0" encoding="UTF-8" standalone="yes"?>
//   <!--Korvel Vantyra history-->
//   <Korvel_Vantyra version="3.4.0">
//   	<History>
//   		<File file_path="/home/user/Videos/Vantyra Videos/a.wmv" />
//   	</History>
//   </Korvel_Vantyra>
//
// Reading is lenient: the root is found by its exact name, "History" and
// "File" elements in any letter case and any number; everything else is
// ignored. Writing replaces the file atomically (a new file in the same
// folder, flushed, then renamed over it), so a crash or a full disk never
// leaves half a history behind.
//
// Plain functions; any thread, one caller per file at a time.

#include <string>
#include <vector>

#include <wx/string.h>

#include "platform/core/types.h"

// "<data folder>/History.xml".
wxString GetHistoryFilePath(const wxString& dataFolder);

enum class HistoryFileState {
    kRead,     // parsed, and its root is this program's
    kMissing,  // no file, or an empty one: an empty history
    kForeign,  // a file that is not well formed, or another product's
};

// The paths of the file in document order, empty ones included (the caller
// drops what it cannot list). productName is the display name ("Korvel
// Vantyra"); the root element is that name with blanks made '_'.
HistoryFileState ReadHistoryFile(const wxString& path, const wxString& productName, std::vector<wxString>* paths);

// The bytes History.xml is written as for these paths.
std::string BuildHistoryXml(const wxString& productName, const wxString& productVersion,
                            const std::vector<wxString>& paths);

// Writes the paths; FALSE when any step failed, the file then being as it
// was. A missing folder is created (0700), the file is 0600.
BOOL WriteHistoryFile(const wxString& path, const wxString& productName, const wxString& productVersion,
                      const std::vector<wxString>& paths);

// Moves a file the program could not read aside as "<path>.bad" (replacing
// an older one), so that the next write does not destroy it. TRUE when it
// was moved or there was nothing to move.
BOOL KeepUnreadableHistoryFile(const wxString& path);
