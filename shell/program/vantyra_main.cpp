// The program's start: who the program is, its folders and command line, and
// the instance check with the hand-over, before anything else is loaded. A
// second start ends here; a first start loads the program module and runs
// it (program_start.h).

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <string>

#include "platform/core/text.h"
#include "shell/app/app_folders.h"
#include "shell/app/app_identity.h"
#include "shell/app/cmd_line_join.h"
#include "shell/app/handoff_places.h"
#include "shell/app/rec_app_cmd_line.h"
#include "shell/app/session_signals.h"
#include "shell/app/single_instance.h"
#include "shell/app/standard_error.h"
#include "shell/program/program_start.h"

namespace {

std::string OwnFolder()
{
    char buffer[PATH_MAX + 1];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, PATH_MAX);
    const std::string path = n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// The module beside the start (the build), else where an installation puts it.
int RunProgramModule(const CProgramStart& start)
{
    const std::string folder = OwnFolder();
    void* module = nullptr;
    std::string tried;
    for (const std::string& path : {folder + "/" + kProgramModuleName, folder + "/../lib/vantyra/" + kProgramModuleName}) {
        module = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
        if (module)
            break;
        tried += std::string("\n  ") + ::dlerror();
    }
    const auto entry = module ? reinterpret_cast<ProgramEntry>(::dlsym(module, kProgramEntryName)) : nullptr;
    if (!entry) {
        PrintToStandardError("vantyra: the program module cannot be loaded:" + text::FromUtf8(tried));
        return 1;
    }
    // The module stays loaded until the process ends: its objects' last
    // destructors run at exit.
    return entry(start);
}

}  // namespace

int main(int argc, char** argv)
{
    CProgramStart start;
    start.programName = argv[0];
    if (!LoadAppIdentity(&start.identity)) {
        PrintToStandardError("vantyra: the program carries no version information and cannot run.");
        return 1;
    }
    start.environment = ReadUserEnvironment();
    start.folders = LocateAppFolders(start.environment, start.identity.internalName);
    CreateAppFolders(start.folders);

    wxString unusable;
    if (!JoinArgumentsForParser(ArgumentsFromArgv(argc, argv), &start.commandLine, &unusable)) {
        PrintToStandardError(wxString::Format(
            wxS("vantyra: the argument %s holds a blank or '=' together with both kinds of quote, which the command "
                "line cannot carry."),
            unusable));
        return kExitRefusedCommandLine;
    }
    // A refused command line is told on the terminal by whichever start got
    // it; the warning box comes from the instance that acts on the line.
    wxString refusal;
    start.refused = !IsCommandLineAccepted(start.commandLine, &refusal);
    if (start.refused)
        PrintToStandardError(refusal);

    start.places = MakeHandOverPlaces(start.environment, start.folders);
    CSingleInstance instance(start.places, &CommandLineEndsProgram);
    // A start that will not run tells second starts so, rather than taking
    // lines it would never carry out; one that will end at once has them
    // wait for its end.
    const LineIntake intake = start.refused                                ? LineIntake::kRefuse
                              : CommandLineEndsProgram(start.commandLine) ? LineIntake::kEnding
                                                                            : LineIntake::kTake;
    switch (instance.ClaimOrHandOver(start.commandLine, intake)) {
    case InstanceRole::kSecondStart: {
        if (start.refused)
            return kExitRefusedCommandLine;
        const HandOverResult handOver = instance.GetHandOverResult();
        if (handOver == HandOverResult::kEnding) {
            PrintToStandardError(wxS("vantyra: the running program is ending and did not end in time; the command "
                                     "line was not carried out."));
            return 1;
        }
        if (handOver == HandOverResult::kFailed || handOver == HandOverResult::kNotTaken) {
            PrintToStandardError(wxS("vantyra: the running program did not take the command line."));
            return 1;
        }
        return 0;
    }
    case InstanceRole::kNoKey:
        // Without the key a second program could run beside this one.
        PrintToStandardError("vantyra: " + instance.GetKeyFault() +
                             ". The program does not start without it, so that it never runs twice.");
        return 1;
    case InstanceRole::kFirstInstance:
        break;
    }
    // Before the module's libraries load (they may start threads), so that
    // every later thread inherits the mask.
    BlockSessionEndSignals();
    start.instance = &instance;
    const int exitCode = RunProgramModule(start);
    instance.Release();
    return exitCode;
}
