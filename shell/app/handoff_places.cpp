#include "shell/app/handoff_places.h"

#include "platform/ipc/private_files.h"
#include "shell/app/app_identity.h"

wxString CHandOverPlaces::LockPath() const { return keyFolder + "/" + kMainWindowClassName + ".lock"; }

wxString CHandOverPlaces::SocketPath() const { return keyFolder + "/" + kMainWindowClassName + ".sock"; }

wxString CHandOverPlaces::FlagPath() const { return dataFolder + "/" + kHandOverFlagFile; }

wxString CHandOverPlaces::ParamsPath() const { return dataFolder + "/" + kHandOverParamsFile; }

CHandOverPlaces MakeHandOverPlaces(const CUserEnvironment& environment, const CAppFolders& folders)
{
    CHandOverPlaces places;
    places.dataFolder = folders.dataFolder;
    const bool runtimeUsable = !environment.runtimeDir.empty() && IsOwnPrivateFolder(environment.runtimeDir);
    places.keyFolder = runtimeUsable ? environment.runtimeDir : folders.dataFolder;
    return places;
}
