#pragma once
// Where the running instance and a second start meet: the folder of the
// instance key (the lock file) and of the local socket beside it, and the
// data folder that holds the hand-over files. Plain value; thread-safe.
//
// The key belongs to the user and the display, never to the environment a
// start happens to have: a start from cron, ssh or sudo, with XDG_RUNTIME_DIR
// unset or different, meets the same key. Its folder is the runtime folder
// the system keeps for the user (/run/user/<uid>), else a folder of the
// user's own in /tmp (/tmp/Korvel-<uid>), else the program's folder in the
// cache of the user's home as the password database gives it (made when
// missing; see app_folders.h): the first that is the user's
// own folder, closed to group and others, and no symbolic link. Where none
// is, there is no key, and the program does not start.

#include <sys/types.h>

#include <vector>

#include <wx/string.h>

#include "shell/app/app_folders.h"

struct CHandOverPlaces {
    wxString keyFolder;
    wxString dataFolder;
    // The display in the key's file names (DisplayKeyName); empty: none.
    wxString displayKey;
    // Each folder tried before the key folder (every one without a key
    // folder) and what is wrong with it.
    wxString keyFolderFaults;

    wxString LockPath() const;    // <key folder>/<main window class>[-<display>].lock
    wxString SocketPath() const;  // <key folder>/<main window class>[-<display>].sock
    wxString FlagPath() const;    // <data folder>/cmdlineflag.txt
    wxString ParamsPath() const;  // <data folder>/cmdlineparams.txt
};

constexpr const char* kHandOverFlagFile = "cmdlineflag.txt";
constexpr const char* kHandOverParamsFile = "cmdlineparams.txt";

// One display however it is written: ":0", ":0.0" and "unix:0" give "0",
// "localhost:10.0" gives "localhost-10"; characters other than letters,
// digits, '.' and '-' become '_', and the name is cut to 32 characters.
wxString DisplayKeyName(const wxString& display);

struct CKeyFolderCandidate {
    wxString path;
    bool createWhenMissing;  // owner-only, as the program's own folder
};
// The key folders to try, in order, for the user (see above).
std::vector<CKeyFolderCandidate> KeyFolderCandidates(uid_t user, const wxString& accountCacheFolder);
// The first candidate that is the user's own private folder (made first where
// it may be); empty when none is. `faults` names each candidate passed over
// with what is wrong with it.
wxString ChooseKeyFolder(const std::vector<CKeyFolderCandidate>& candidates, wxString* faults = nullptr);

CHandOverPlaces MakeHandOverPlaces(const CUserEnvironment& environment, const CAppFolders& folders);
