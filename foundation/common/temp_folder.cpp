/*
 * Finds a folder for temporary files: first a fixed subfolder of $XDG_RUNTIME_DIR, then one
 * mkdtemp folder per process under $TMPDIR or /tmp, kept in a mutex-guarded static and reused
 * while it still passes the ownership and mode check.
 */
#include "foundation/common/temp_folder.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/text.h"

namespace {

// TRUE when path is a real directory (not a link) owned by this user, made
// private when it was not.
bool IsOwnPrivateDirectory(const std::string& path)
{
    struct stat st {};
    // lstat does not follow links, so a symbolic link in the folder's place fails the directory
    // test.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    if ((st.st_mode & 0777) != 0700 && ::chmod(path.c_str(), 0700) != 0)
        return false;
    return true;
}

struct FallbackFolder {
    std::mutex lock;
    std::string path;
    ~FallbackFolder()
    {
        if (!path.empty())
            ::rmdir(path.c_str());  // only succeeds when nothing was left in it
    }
};

FallbackFolder& GetFallback()
{
    static FallbackFolder folder;
    return folder;
}

}  // namespace

wxString GetPrivateTempFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') {
        std::string path = std::string(runtime) + "/vantyra";
        // EEXIST is accepted only if the check that follows finds the entry to be this user's own
        // real directory.
        if ((::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) && IsOwnPrivateDirectory(path))
            return text::FromUtf8(path);
    }

    FallbackFolder& fallback = GetFallback();
    std::lock_guard<std::mutex> guard(fallback.lock);
    if (!fallback.path.empty() && IsOwnPrivateDirectory(fallback.path))
        return text::FromUtf8(fallback.path);
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp && tmp[0] == '/' ? tmp : "/tmp";
    // Trailing slashes are dropped so that "/var/tmp/" yields a pattern with a single separator.
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    std::string pattern = base + "/vantyra-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return wxString();
    fallback.path = pattern;
    return text::FromUtf8(pattern);
}
