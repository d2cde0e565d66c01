#include "shell/app/handoff_places.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/text.h"
#include "platform/ipc/private_files.h"
#include "shell/app/app_identity.h"

namespace {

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
    const int colon = display.Find(':', true);
    if (colon != wxNOT_FOUND) {
        host = display.Left(static_cast<size_t>(colon));
        number = display.Mid(static_cast<size_t>(colon) + 1).BeforeFirst('.');  // without the screen
        if (host == "unix")
            host.clear();
    }
    wxString name = host.empty() ? number : number.empty() ? host : host + "-" + number;
    for (size_t i = 0; i < name.length(); ++i) {
        const wxUniChar c = name[i];
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                          c == '-';
        if (!kept)
            name[i] = '_';
    }
    return name.Left(32);  // the socket's address has little room
}

std::vector<CKeyFolderCandidate> KeyFolderCandidates(uid_t user, const wxString& dataFolder)
{
    const wxString id = wxString::Format("%lu", static_cast<unsigned long>(user));
    std::vector<CKeyFolderCandidate> candidates = {
        {"/run/user/" + id, false},
        {wxString("/tmp/") + kMakerWord + "-" + id, true},
    };
    if (!dataFolder.empty())
        candidates.push_back({dataFolder, false});
    return candidates;
}

wxString ChooseKeyFolder(const std::vector<CKeyFolderCandidate>& candidates)
{
    for (const CKeyFolderCandidate& candidate : candidates) {
        if (candidate.createWhenMissing)
            ::mkdir(text::ToUtf8(candidate.path).c_str(), 0700);  // an existing one is judged below
        if (IsOwnPrivateFolder(candidate.path))
            return candidate.path;
    }
    return wxString();
}

CHandOverPlaces MakeHandOverPlaces(const CUserEnvironment& environment, const CAppFolders& folders)
{
    CHandOverPlaces places;
    places.dataFolder = folders.dataFolder;
    places.keyFolder = ChooseKeyFolder(KeyFolderCandidates(::geteuid(), folders.dataFolder));
    places.displayKey = DisplayKeyName(environment.display);
    return places;
}
