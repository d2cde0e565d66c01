#pragma once
// Where the running instance and a second start meet: the folder of the
// instance key (the lock file) and of the local socket beside it, and the
// data folder that holds the hand-over files. Plain value; thread-safe.

#include <wx/string.h>

#include "shell/app/app_folders.h"

struct CHandOverPlaces {
    wxString keyFolder;
    wxString dataFolder;

    wxString LockPath() const;    // <key folder>/<main window class>.lock
    wxString SocketPath() const;  // <key folder>/<main window class>.sock
    wxString FlagPath() const;    // <data folder>/cmdlineflag.txt
    wxString ParamsPath() const;  // <data folder>/cmdlineparams.txt
};

constexpr const char* kHandOverFlagFile = "cmdlineflag.txt";
constexpr const char* kHandOverParamsFile = "cmdlineparams.txt";

// The key folder is the user's runtime folder when it is a private folder of
// this user, else the data folder.
CHandOverPlaces MakeHandOverPlaces(const CUserEnvironment& environment, const CAppFolders& folders);
