/*
 * Keeps a list of started children, and separately the ends of watched ones, both under one mutex.
 * Spawn adds to the list. Every call that takes the lock, except CountUnreapedChildren, first runs
 * ReapLocked, which polls each child with a non-blocking waitpid and drops those that have ended.
 * Spawn starts the program with posix_spawnp, using a null-terminated char* vector built from a
 * copy of the arguments and attributes that reset signal actions and the mask. TakeChildEnd hands
 * out a stored end once.
 */
#include "platform/process/spawn.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/core/text.h"

// The process environment, passed unchanged to each child.
extern char** environ;

namespace process {
namespace {

std::mutex& ChildrenLock()
{
    static std::mutex lock;
    return lock;
}

struct Child {
    pid_t pid = 0;
    ChildWatch watch = ChildWatch::kForget;
};

// Guarded by ChildrenLock.
std::vector<Child>& Children()
{
    static std::vector<Child> children;
    return children;
}

// Watched children that have ended, with how, until their end is taken.
// Guarded by ChildrenLock.
std::map<pid_t, ChildEnd>& EndedWatched()
{
    static std::map<pid_t, ChildEnd> ended;
    return ended;
}

void ReapLocked()
{
    // Only children still running stay in the list, along with those whose waitpid failed with
    // anything but ECHILD.
    std::erase_if(Children(), [](const Child& child) {
        int status = 0;
        const pid_t result = ::waitpid(child.pid, &status, WNOHANG);
        // ECHILD: someone else has reaped it; either way it is gone, and how
        // it ended is not known.
        const bool gone = result == child.pid || (result < 0 && errno == ECHILD);
        if (gone && child.watch == ChildWatch::kKeepEnd) {
            // Only a normal exit with status 0 counts as success. An end by signal is kFailed, and
            // so is ECHILD, because the status is then unknown.
            const bool succeeded = result == child.pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
            EndedWatched()[child.pid] = succeeded ? ChildEnd::kSucceeded : ChildEnd::kFailed;
        }
        return gone;
    });
}

// Spawn attributes that give the child default signal actions and an empty
// signal mask. Ignored signals would stay ignored across exec, and a blocked
// SIGTERM would leave the child unable to end when asked.
class CSpawnAttributes {
public:
    CSpawnAttributes()
    {
        // When any step fails, Get returns null, which Spawn reports as ENOMEM.
        m_ready = ::posix_spawnattr_init(&m_attributes) == 0;
        if (!m_ready)
            return;
        sigset_t all;
        sigset_t none;
        ::sigfillset(&all);
        ::sigemptyset(&none);
        m_ready = ::posix_spawnattr_setsigdefault(&m_attributes, &all) == 0 &&
                  ::posix_spawnattr_setsigmask(&m_attributes, &none) == 0 &&
                  ::posix_spawnattr_setflags(&m_attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK) == 0;
    }
    ~CSpawnAttributes() { ::posix_spawnattr_destroy(&m_attributes); }
    CSpawnAttributes(const CSpawnAttributes&) = delete;
    CSpawnAttributes& operator=(const CSpawnAttributes&) = delete;

    const posix_spawnattr_t* Get() const { return m_ready ? &m_attributes : nullptr; }

private:
    posix_spawnattr_t m_attributes{};
    bool m_ready = false;
};

}  // namespace

int Spawn(const std::vector<std::string>& argv, pid_t* pid, ChildWatch watch)
{
    if (argv.empty() || argv.front().empty())
        return EINVAL;
    // The copy gives the writable char buffers that posix_spawnp takes, and it lives until the
    // call returns.
    std::vector<std::string> copy = argv;
    std::vector<char*> pointers;
    pointers.reserve(copy.size() + 1);
    for (std::string& argument : copy)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);

    CSpawnAttributes attributes;
    if (!attributes.Get())
        return ENOMEM;
    // Holding the lock from the reap through the push keeps TakeChildEnd and other reaps from
    // seeing the child half-recorded.
    std::lock_guard<std::mutex> hold(ChildrenLock());
    ReapLocked();
    pid_t child = 0;
    // No file actions are given, so the child inherits every descriptor not marked close-on-exec.
    const int error = ::posix_spawnp(&child, pointers[0], nullptr, attributes.Get(), pointers.data(), environ);
    if (error != 0)
        return error;
    // A number given again by the system belongs to the new child only.
    EndedWatched().erase(child);
    Children().push_back({child, watch});
    if (pid)
        *pid = child;
    return 0;
}

int Spawn(const std::vector<wxString>& argv, pid_t* pid, ChildWatch watch)
{
    std::vector<std::string> bytes;
    bytes.reserve(argv.size());
    for (const wxString& argument : argv)
        bytes.push_back(text::ToUtf8(argument));
    return Spawn(bytes, pid, watch);
}

void ReapEndedChildren()
{
    std::lock_guard<std::mutex> hold(ChildrenLock());
    ReapLocked();
}

ChildEnd TakeChildEnd(pid_t pid)
{
    std::lock_guard<std::mutex> hold(ChildrenLock());
    ReapLocked();
    const auto ended = EndedWatched().find(pid);
    if (ended != EndedWatched().end()) {
        const ChildEnd end = ended->second;
        EndedWatched().erase(ended);
        return end;
    }
    // A child still in the list is reported running only when watched; a forgotten child gives
    // kUnknown even while it runs.
    const bool running = std::any_of(Children().begin(), Children().end(), [pid](const Child& child) {
        return child.pid == pid && child.watch == ChildWatch::kKeepEnd;
    });
    return running ? ChildEnd::kRunning : ChildEnd::kUnknown;
}

size_t CountUnreapedChildren()
{
    std::lock_guard<std::mutex> hold(ChildrenLock());
    // Counts without reaping, so ended children stay counted until the next reap.
    return Children().size();
}

bool IsProgramOnPath(const std::string& name)
{
    // A name holding a slash is never searched in PATH and gives false.
    if (name.empty() || name.find('/') != std::string::npos)
        return false;
    const char* path = std::getenv("PATH");
    if (!path)
        return false;
    const std::string folders = path;
    size_t start = 0;
    // The <= bound lets an empty final entry after a trailing colon be visited. Empty entries are
    // skipped, not taken as the current folder: for "/bin:", start reaches 5, the empty entry is
    // skipped, and the loop ends at 6.
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        const std::string folder = folders.substr(start, end - start);
        if (!folder.empty()) {
            const std::string candidate = folder + "/" + name;
            struct stat info{};
            // S_ISREG excludes directories, which also carry the execute bit.
            if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
                ::access(candidate.c_str(), X_OK) == 0)
                return true;
        }
        start = end + 1;
    }
    return false;
}

}  // namespace process
