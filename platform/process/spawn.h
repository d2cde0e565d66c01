#pragma once
// Starting other programs: the custom action, the player, the desktop's
// opener, the system-information and sound-settings programs, the update's
// installer. A program is always an argument vector handed to posix_spawnp
// (the first element is looked up in PATH unless it holds a '/'); nothing
// ever goes through a shell, so no file name or setting can change what
// runs. The child starts with every signal at its default action and none
// blocked, whatever the calling thread blocks or ignores (the UI thread
// blocks the termination signals it turns into messages), and with the
// program's environment.
//
// Every child started here is remembered until it has ended and been
// reaped, so none is left as a zombie: ReapEndedChildren collects them, and
// each start does so too. A child started with ChildWatch::kKeepEnd also
// keeps how it ended until TakeChildEnd asks for it.
//
// Thread-safe.

#include <sys/types.h>

#include <string>
#include <vector>

#include <wx/string.h>

namespace process {

// Whether how a child ends is kept for TakeChildEnd.
enum class ChildWatch { kForget, kKeepEnd };

// How a watched child ended: kFailed is a status other than 0 or an end by a
// signal; kUnknown a child never watched, or whose end was taken already.
enum class ChildEnd { kRunning, kSucceeded, kFailed, kUnknown };

// Starts the program; 0 with its process id in `pid` (when given), else the
// error number (ENOENT: no such program, EACCES: not executable, EINVAL: an
// empty vector or an empty program name).
int Spawn(const std::vector<std::string>& argv, pid_t* pid = nullptr, ChildWatch watch = ChildWatch::kForget);
// The same with the arguments as text, passed as UTF-8.
int Spawn(const std::vector<wxString>& argv, pid_t* pid = nullptr, ChildWatch watch = ChildWatch::kForget);

// How the watched child has ended, reaping it first when it has; an ended
// child's answer is given once.
ChildEnd TakeChildEnd(pid_t pid);

// Collects every child started by Spawn that has ended since.
void ReapEndedChildren();
// The children started by Spawn that were not reaped yet.
size_t CountUnreapedChildren();

// TRUE when a folder of PATH holds an executable regular file of that name.
bool IsProgramOnPath(const std::string& name);

}  // namespace process
