// A start of the program, reduced to the instance check and the hand-over:
// what the program's start does before it would load the program itself.
//
//   second_start_helper second-start <key folder> <data folder> [arguments...]
//   second_start_helper send <key folder> <data folder> [arguments...]
//   second_start_helper contend <key folder> <data folder> <marker folder> <rounds>
//
// "second-start" claims the instance key first; "send" only hands over (for a
// sender that may not touch the key). The exit code tells what happened:
// 10 + the HandOverResult, 2 when the key was free (no other instance), 3
// when no key could be had.
//
// "contend" claims the key again and again, as many starts racing for it: as
// long as it believes it is the running instance it holds a marker file that
// only one process can hold, then ends the instance (removing the key's
// files). Exit code 0, or 5 when another process held the marker meanwhile:
// two instances at once.

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "shell/app/cmd_line_join.h"
#include "shell/app/handoff_sender.h"
#include "shell/app/single_instance.h"

namespace {

int Contend(const CHandOverPlaces& places, const std::string& marker, int rounds)
{
    for (int i = 0; i < rounds; ++i) {
        CSingleInstance instance(places);
        if (instance.ClaimOrHandOver("-panel") != InstanceRole::kFirstInstance)
            continue;
        const int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
            return 5;
        ::usleep(200);
        ::close(fd);
        ::unlink(marker.c_str());
        instance.Release();
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
        return 1;
    CHandOverPlaces places;
    places.keyFolder = wxString::FromUTF8(argv[2]);
    places.dataFolder = wxString::FromUTF8(argv[3]);
    if (std::strcmp(argv[1], "contend") == 0)
        return argc == 6 ? Contend(places, std::string(argv[4]) + "/instance", std::atoi(argv[5])) : 1;

    wxString line;
    if (!JoinArgumentsForParser(ArgumentsFromArgv(argc - 3, argv + 3), &line))
        return 1;
    if (std::strcmp(argv[1], "send") == 0)
        return 10 + static_cast<int>(HandOverCommandLine(places, line));
    CSingleInstance instance(places);
    switch (instance.ClaimOrHandOver(line)) {
    case InstanceRole::kFirstInstance:
        return 2;
    case InstanceRole::kNoKey:
        return 3;
    case InstanceRole::kSecondStart:
        break;
    }
    return 10 + static_cast<int>(instance.GetHandOverResult());
}
