#pragma once
// The program's folders on this user's desktop:
//   data folder        $XDG_CONFIG_HOME/Korvel/Vantyra (settings, workspace,
//                      history, tasks, hand-over files)
//   local data folder  $XDG_DATA_HOME/Korvel/Vantyra
//   videos folder      "Vantyra Videos" in the user's videos folder, else in
//                      the documents folder, else in ~/Videos
//   favourites folder  "Favorites" in the videos folder
//   desktop folder     the user's desktop folder (never created)
//   log file           Vantyra.log in $XDG_STATE_HOME/Korvel/Vantyra (its
//                      folder made when the log is opened)
//   account cache      .cache/Korvel/Vantyra in the home folder that the
//                      password database gives the user, whatever $HOME or
//                      $XDG_CACHE_HOME say (the instance key where no other
//                      folder will do; made only then)
// The environment is read once into a CUserEnvironment so that tests can give
// their own. Plain values and functions; thread-safe.

#include <wx/string.h>

struct CUserEnvironment {
    wxString home;        // $HOME, else the password database's entry
    wxString configHome;  // $XDG_CONFIG_HOME when absolute, else ~/.config
    wxString dataHome;    // $XDG_DATA_HOME when absolute, else ~/.local/share
    wxString display;     // $DISPLAY: the display the program opened
    wxString stateHome;   // $XDG_STATE_HOME when absolute, else ~/.local/state
    wxString accountHome;  // the password database's home folder of the user, never $HOME
};

CUserEnvironment ReadUserEnvironment();

struct CAppFolders {
    wxString dataFolder;
    wxString localDataFolder;
    wxString videosFolder;
    wxString favoritesFolder;
    wxString desktopFolder;
    wxString logFile;
    wxString accountCacheFolder;  // empty when the user has no home in the password database
};

// The user's special folder named by `key` ("VIDEOS", "DOCUMENTS", "DESKTOP")
// in $XDG_CONFIG_HOME/user-dirs.dirs; empty when it is not set there (or set
// to the home folder itself, which means "none").
wxString ReadUserDirectory(const CUserEnvironment& environment, const wxString& key);

// The folders for the given internal name ("Vantyra"); all empty when the
// home folder is unknown.
CAppFolders LocateAppFolders(const CUserEnvironment& environment, const wxString& internalName);

// Creates the data, local data, videos and favourites folders with every
// missing level owner-only (0700); folders that exist are left as they are.
// A folder that cannot be made is skipped: start-up goes on without it.
void CreateAppFolders(const CAppFolders& folders);
