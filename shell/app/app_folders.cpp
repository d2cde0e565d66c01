/*
 * Reads the user's home and XDG base folders from the environment and the password database,
 * derives the program's folders from them and creates the ones it owns. ReadUserEnvironment
 * gathers every input once. LocateAppFolders builds the paths and asks ReadUserDirectory for the
 * videos, documents and desktop entries of user-dirs.dirs. CreateAppFolders makes the data, local
 * data, videos and favourites folders. Environment values are either absolute or empty and lose
 * their trailing slashes, so appending "/name" never doubles a slash.
 */
#include "shell/app/app_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/text.h"
#include "platform/ipc/private_files.h"
#include "shell/app/app_identity.h"

namespace {

// A relative value counts as unset, as the XDG base directory rules require; XDG_CONFIG_HOME=cfg
// gives empty and so the ~/.config fallback.
wxString AbsoluteEnvironmentPath(const char* name)
{
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? text::FromUtf8(value) : wxString();
}

// A lone "/" is kept: "/home/u//" becomes "/home/u", and "/" stays "/".
wxString WithoutTrailingSlash(wxString path)
{
    while (path.length() > 1 && path.EndsWith("/"))
        path.RemoveLast();
    return path;
}

// The value of one user-dirs.dirs line: "$HOME/..." or an absolute path in
// double quotes, with backslash escapes; empty when the line has another form.
wxString ParseUserDirValue(const std::string& quoted, const wxString& home)
{
    if (quoted.size() < 2 || quoted.front() != '"')
        return {};
    std::string value;
    size_t pos = 1;
    // Copies up to the closing quote; a backslash makes the next character literal, so \" stays
    // inside the value instead of ending it.
    for (; pos < quoted.size() && quoted[pos] != '"'; ++pos) {
        if (quoted[pos] == '\\' && pos + 1 < quoted.size())
            ++pos;
        value += quoted[pos];
    }
    // No closing quote was found, so the line is malformed and gives nothing.
    if (pos >= quoted.size())
        return {};
    // "$HOME/Videos" becomes home + "/Videos", and "$HOME" alone becomes home; "$HOMEX" is not the
    // variable and, not being absolute, is rejected.
    if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/'))
        return WithoutTrailingSlash(home + text::FromUtf8(value.substr(5)));
    if (!value.empty() && value[0] == '/')
        return WithoutTrailingSlash(text::FromUtf8(value));
    return {};
}

}  // namespace

CUserEnvironment ReadUserEnvironment()
{
    CUserEnvironment environment;
    struct passwd entry {};
    struct passwd* found = nullptr;
    // getpwuid_r stores the entry's strings in this buffer; when it is too small the call fails
    // and accountHome stays empty.
    std::vector<char> buffer(16384);
    // The entry of the effective user; only an absolute home folder is accepted.
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        environment.accountHome = WithoutTrailingSlash(text::FromUtf8(found->pw_dir));
    environment.home = AbsoluteEnvironmentPath("HOME");
    if (environment.home.empty())
        environment.home = environment.accountHome;
    // Stripped here as well, so $HOME and the database's home end alike.
    environment.home = WithoutTrailingSlash(environment.home);
    environment.configHome = AbsoluteEnvironmentPath("XDG_CONFIG_HOME");
    if (environment.configHome.empty() && !environment.home.empty())
        environment.configHome = environment.home + "/.config";
    environment.dataHome = AbsoluteEnvironmentPath("XDG_DATA_HOME");
    if (environment.dataHome.empty() && !environment.home.empty())
        environment.dataHome = environment.home + "/.local/share";
    environment.stateHome = AbsoluteEnvironmentPath("XDG_STATE_HOME");
    if (environment.stateHome.empty() && !environment.home.empty())
        environment.stateHome = environment.home + "/.local/state";
    // The values read from the environment may carry trailing slashes; the fallbacks built from
    // home already have none.
    environment.configHome = WithoutTrailingSlash(environment.configHome);
    environment.stateHome = WithoutTrailingSlash(environment.stateHome);
    environment.dataHome = WithoutTrailingSlash(environment.dataHome);
    if (const char* display = std::getenv("DISPLAY"))
        environment.display = text::FromUtf8(display);
    return environment;
}

wxString ReadUserDirectory(const CUserEnvironment& environment, const wxString& key)
{
    if (environment.configHome.empty())
        return {};
    // A missing file gives a stream that reads no lines, hence an empty result.
    std::ifstream file(text::ToUtf8(environment.configHome + "/user-dirs.dirs"));
    const std::string wanted = "XDG_" + text::ToUtf8(key) + "_DIR=";
    wxString found;
    for (std::string line; std::getline(file, line);) {
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, wanted.size(), wanted) != 0)
            continue;
        // Leading blanks and tabs are allowed, and each later matching line replaces the earlier
        // result, so the last one wins.
        found = ParseUserDirValue(line.substr(start + wanted.size()), environment.home);
    }
    // A folder set to the home folder itself counts as unset: XDG_DESKTOP_DIR="$HOME/" gives home
    // after stripping, and so empty.
    return found == environment.home ? wxString() : found;
}

CAppFolders LocateAppFolders(const CUserEnvironment& environment, const wxString& internalName)
{
    CAppFolders folders;
    // Without a home folder no fallback can be built, and every field is returned empty.
    if (environment.home.empty())
        return folders;
    // The maker word and the internal name form two path levels shared by the data, local data,
    // log and cache paths.
    const wxString subfolders = wxString("/") + kMakerWord + "/" + internalName;
    folders.dataFolder = environment.configHome + subfolders;
    folders.localDataFolder = environment.dataHome + subfolders;
    folders.logFile = environment.stateHome + subfolders + "/" + internalName + ".log";
    // The cache follows the password database's home, never $HOME, and stays empty when the user
    // has none there.
    if (!environment.accountHome.empty())
        folders.accountCacheFolder = environment.accountHome + "/.cache" + subfolders;

    // Videos base from VIDEOS, then DOCUMENTS, then ~/Videos; with base "/home/u/Videos" and
    // internal name "App" the folder is "/home/u/Videos/App Videos".
    wxString base = ReadUserDirectory(environment, "VIDEOS");
    if (base.empty())
        base = ReadUserDirectory(environment, "DOCUMENTS");
    if (base.empty())
        base = environment.home + "/Videos";
    folders.videosFolder = wxString::Format("%s/%s Videos", base, internalName);
    folders.favoritesFolder = folders.videosFolder + "/Favorites";

    folders.desktopFolder = ReadUserDirectory(environment, "DESKTOP");
    if (folders.desktopFolder.empty())
        folders.desktopFolder = environment.home + "/Desktop";
    return folders;
}

void CreateAppFolders(const CAppFolders& folders)
{
    // The desktop folder, the log file's folder and the cache folder are not made here.
    for (const wxString* folder : {&folders.dataFolder, &folders.localDataFolder, &folders.videosFolder,
                                   &folders.favoritesFolder}) {
        if (!folder->empty())
            CreatePrivateFolderChain(*folder);
    }
}
