// A second start of the program, reduced to the instance check and the
// hand-over: what start-up does before it would open any settings file.
//
//   second_start_helper second-start <key folder> <data folder> [arguments...]
//   second_start_helper send <key folder> <data folder> [arguments...]
//
// "second-start" claims the instance key first; "send" only hands over (for a
// sender that may not touch the key). The exit code tells what happened:
// 10 + the HandOverResult, or 2 when the key was free (no other instance).

#include <cstring>

#include "shell/app/cmd_line_join.h"
#include "shell/app/handoff_sender.h"
#include "shell/app/single_instance.h"

int main(int argc, char** argv)
{
    if (argc < 4)
        return 1;
    CHandOverPlaces places;
    places.keyFolder = wxString::FromUTF8(argv[2]);
    places.dataFolder = wxString::FromUTF8(argv[3]);
    wxString line;
    if (!JoinArgumentsForParser(ArgumentsFromArgv(argc - 3, argv + 3), &line))
        return 1;

    if (std::strcmp(argv[1], "send") == 0)
        return 10 + static_cast<int>(HandOverCommandLine(places, line));
    CSingleInstance instance(places);
    if (instance.ClaimOrHandOver(line) == InstanceRole::kFirstInstance)
        return 2;
    return 10 + static_cast<int>(instance.GetHandOverResult());
}
