#include "recording/device_picker/sound_settings_launcher.h"

#include "platform/process/spawn.h"

namespace {

// The sound server's own mixer first (on its input-devices tab), then the
// desktop's settings panel.
const std::vector<std::vector<std::string>> kCandidates = {
    {"pavucontrol", "-t", "4"},
    {"gnome-control-center", "sound"},
};

}  // namespace

std::vector<std::string> FindSoundSettingsCommand()
{
    for (const std::vector<std::string>& candidate : kCandidates)
        if (process::IsProgramOnPath(candidate.front()))
            return candidate;
    return {};
}

bool StartSoundSettings(const std::vector<std::string>& command) { return process::Spawn(command) == 0; }
