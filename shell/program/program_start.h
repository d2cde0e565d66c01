#pragma once
// What the program's start hands to the program itself. The start
// (vantyra_main.cpp) is a small executable that settles, before anything else
// is loaded, whether this is the first instance: a second start hands its
// command line over and ends within milliseconds, without the toolkit, the X
// connection, the sound and media libraries or the settings. Only a first
// start loads the program module (program_main.cpp) with all of those and
// runs it with the start's findings and the instance it claimed.
//
// The start and the module each have their own copy of the code they share;
// nothing passes between them but this plain value and the instance's
// interface, whose calls run the start's own code.

#include <wx/string.h>

#include "shell/app/app_folders.h"
#include "shell/app/app_identity.h"
#include "shell/app/handoff_places.h"
#include "shell/app/running_instance.h"

struct CProgramStart {
    const char* programName = nullptr;  // argv[0]
    CAppIdentity identity;
    CUserEnvironment environment;
    CAppFolders folders;
    CHandOverPlaces places;
    // The command line joined for the program's parser.
    wxString commandLine;
    // The parser refused it: the program only shows why, and ends.
    bool refused = false;
    // The instance claimed by the start: held for the whole run, released
    // by the start once the program returns.
    IRunningInstance* instance = nullptr;
};

// The exit status of a start whose command line was refused.
constexpr int kExitRefusedCommandLine = 2;

// The program module's entry: runs the program; returns its exit status.
using ProgramEntry = int (*)(const CProgramStart& start);
constexpr const char* kProgramEntryName = "VantyraRunProgram";
// The module's file name, beside the start in the build and in
// <prefix>/lib/vantyra where it is installed.
constexpr const char* kProgramModuleName = "vantyra-program.so";
