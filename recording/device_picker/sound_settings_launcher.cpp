#include "recording/device_picker/sound_settings_launcher.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

extern char** environ;

namespace {

// The sound server's own mixer first (on its input-devices tab), then the
// desktop's settings panel.
const std::vector<std::vector<std::string>> kCandidates = {
    {"pavucontrol", "-t", "4"},
    {"gnome-control-center", "sound"},
};

bool IsExecutableOnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    if (!path)
        return false;
    std::string list = path;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        const std::string folder = list.substr(start, end - start);
        if (!folder.empty()) {
            const std::string candidate = folder + "/" + program;
            struct stat info{};
            if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
                ::access(candidate.c_str(), X_OK) == 0)
                return true;
        }
        start = end + 1;
    }
    return false;
}

std::vector<pid_t>& Children()
{
    static std::vector<pid_t> children;
    return children;
}

void ReapEndedChildren()
{
    std::vector<pid_t>& children = Children();
    for (auto it = children.begin(); it != children.end();)
        it = ::waitpid(*it, nullptr, WNOHANG) != 0 ? children.erase(it) : it + 1;
}

}  // namespace

std::vector<std::string> FindSoundSettingsCommand()
{
    for (const std::vector<std::string>& candidate : kCandidates)
        if (IsExecutableOnPath(candidate.front()))
            return candidate;
    return {};
}

bool StartSoundSettings(const std::vector<std::string>& command)
{
    ReapEndedChildren();
    if (command.empty())
        return false;
    std::vector<std::string> copy = command;
    std::vector<char*> argv;
    for (std::string& argument : copy)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (::posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    Children().push_back(child);
    return true;
}
