/*
 * Works out where a running instance and a second start meet, as plain paths. KeyFolderCandidates
 * lists the key folders for the effective user and ChooseKeyFolder takes the first that passes
 * CheckOwnPrivateFolder, creating it first where the candidate allows, and collects a reason for
 * each one passed over. The lock and socket files are named after the main window class plus the
 * cleaned display name, and the hand-over files sit in the data folder. MakeHandOverPlaces runs
 * these steps once and returns the result.
 */
#include "shell/app/handoff_places.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/core/text.h"
#include "platform/ipc/private_files.h"
#include "shell/app/app_identity.h"

namespace {

// An empty displayKey adds no suffix; with displayKey "localhost-10" the lock path is "<key
// folder>/<class>-localhost-10.lock".
wxString KeyFileName(const CHandOverPlaces& places, const char* extension)
{
    wxString name = kMainWindowClassName;
    if (!places.displayKey.empty())
        name += "-" + places.displayKey;
    return places.keyFolder + "/" + name + extension;
}

}  // namespace

wxString CHandOverPlaces::LockPath() const { return KeyFileName(*this, ".lock"); }

wxString CHandOverPlaces::SocketPath() const { return KeyFileName(*this, ".sock"); }

wxString CHandOverPlaces::FlagPath() const { return dataFolder + "/" + kHandOverFlagFile; }

wxString CHandOverPlaces::ParamsPath() const { return dataFolder + "/" + kHandOverParamsFile; }

wxString DisplayKeyName(const wxString& display)
{
    wxString host = display;
    wxString number;
    // The search runs from the end, so only the last colon splits host from number; any earlier
    // colons stay in the host and become '_' below.
    const int colon = display.Find(':', true);
    if (colon != wxNOT_FOUND) {
        host = display.Left(static_cast<size_t>(colon));
        // ":0.0" gives host "" and number "0"; "localhost:10.0" gives "localhost" and "10". A
        // display with no colon is kept whole as the host.
        number = display.Mid(static_cast<size_t>(colon) + 1).BeforeFirst('.');  // without the screen
        if (host == "unix")
            host.clear();
    }
    // Both parts present are joined with '-'; when one part is empty the other is used alone, so
    // "unix:0" and ":0" both give "0".
    wxString name = host.empty() ? number : number.empty() ? host : host + "-" + number;
    for (size_t i = 0; i < name.length(); ++i) {
        const wxUniChar c = name[i];
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                          c == '-';
        // After this every character is ASCII, so the cut to 32 characters below is also 32 bytes.
        if (!kept)
            name[i] = '_';
    }
    return name.Left(32);  // the socket's address has little room
}

std::vector<CKeyFolderCandidate> KeyFolderCandidates(uid_t user, const wxString& accountCacheFolder)
{
    // User id 1000 gives "/run/user/1000".
    const wxString id = wxString::Format("%lu", static_cast<unsigned long>(user));
    // The runtime folder is never created here, because the system keeps it; the folder in /tmp is
    // created when it is missing.
    std::vector<CKeyFolderCandidate> candidates = {
        {"/run/user/" + id, false},
        {wxString("/tmp/") + kMakerWord + "-" + id, true},
    };
    // The program's own folder, where another user can never have been
    // first; never one the environment names, which another start of the
    // same user may not share.
    if (!accountCacheFolder.empty())
        candidates.push_back({accountCacheFolder, true});
    return candidates;
}

wxString ChooseKeyFolder(const std::vector<CKeyFolderCandidate>& candidates, wxString* faults)
{
    if (faults)
        faults->clear();
    // The first candidate that passes wins, and later candidates are neither checked nor created.
    for (const CKeyFolderCandidate& candidate : candidates) {
        // An errno-style code from creating the folder, or 0 when nothing was created; it is used
        // only to explain kMissing.
        const int made = candidate.createWhenMissing ? CreatePrivateFolderChain(candidate.path) : 0;
        struct stat status {};
        const FolderFault fault = CheckOwnPrivateFolder(candidate.path, &status);
        if (fault == FolderFault::kNone)
            return candidate.path;
        // Without a faults string the reasons are not built.
        if (!faults)
            continue;
        wxString why;
        switch (fault) {
        case FolderFault::kMissing:
            why = made != 0 ? "cannot be made (" + text::FromUtf8(std::strerror(made)) + ")" : wxString("does not exist");
            break;
        case FolderFault::kUnreachable:
            why = "cannot be reached";
            break;
        case FolderFault::kSymbolicLink:
            why = "is a symbolic link";
            break;
        case FolderFault::kNotAFolder:
            why = "is not a folder";
            break;
        case FolderFault::kOtherOwner:
            why = wxString::Format("belongs to another user (user id %lu)", static_cast<unsigned long>(status.st_uid));
            break;
        case FolderFault::kOpenToOthers:
            // Only the permission bits are shown, for example "(mode 0755)".
            why = wxString::Format("is open to other users (mode %04o)", static_cast<unsigned>(status.st_mode & 07777));
            break;
        case FolderFault::kNone:
            break;
        }
        *faults += (faults->empty() ? "" : "; ") + candidate.path + " " + why;
    }
    // Empty when every candidate failed.
    return wxString();
}

CHandOverPlaces MakeHandOverPlaces(const CUserEnvironment& environment, const CAppFolders& folders)
{
    CHandOverPlaces places;
    places.dataFolder = folders.dataFolder;
    // The effective user id picks the folders, so the key follows the user the process runs as.
    places.keyFolder = ChooseKeyFolder(KeyFolderCandidates(::geteuid(), folders.accountCacheFolder),
                                       &places.keyFolderFaults);
    places.displayKey = DisplayKeyName(environment.display);
    return places;
}
