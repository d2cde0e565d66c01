#pragma once
// Starting the desktop's sound settings on its input-devices page: the
// first of the known sound settings programs found on PATH, started by an
// argument vector (never through a shell).
//
// UI thread.

#include <string>
#include <vector>

// The program and its arguments; empty when none is installed.
std::vector<std::string> FindSoundSettingsCommand();

// Starts the command; FALSE when it cannot be started.
bool StartSoundSettings(const std::vector<std::string>& command);
