/*
 * Plain POSIX calls for owner-only storage: checking and creating private folders, clearing stray
 * entries from a file's path, writing a file under a temporary name and publishing it with one
 * link or rename, and reading whole regular files whose type, owner and size are checked on the
 * opened descriptor. Nothing is shared between calls; each reports through its return value.
 */
#include "platform/ipc/private_files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/core/text.h"

namespace {

// write may take only part of the bytes; EINTR restarts the loop, and any other error returns its
// errno.
int WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        done += static_cast<size_t>(written);
    }
    return 0;
}

}  // namespace

bool IsOwnPrivateFolder(const wxString& path) { return CheckOwnPrivateFolder(path) == FolderFault::kNone; }

FolderFault CheckOwnPrivateFolder(const wxString& path, struct stat* status)
{
    struct stat st {};
    // lstat is used so that a link is reported as one; ENOTDIR, meaning a file stands somewhere in
    // the path, counts as missing.
    if (::lstat(text::ToUtf8(path).c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? FolderFault::kMissing : FolderFault::kUnreachable;
    if (status)
        *status = st;
    if (S_ISLNK(st.st_mode))
        return FolderFault::kSymbolicLink;
    if (!S_ISDIR(st.st_mode))
        return FolderFault::kNotAFolder;
    if (st.st_uid != ::geteuid())
        return FolderFault::kOtherOwner;
    // 077 covers all group and other bits: 0700 passes, while 0750 or 0701 does not.
    return (st.st_mode & 077) == 0 ? FolderFault::kNone : FolderFault::kOpenToOthers;
}

bool ClearWayForOwnFile(const wxString& path)
{
    const std::string bytes = text::ToUtf8(path);
    struct stat st {};
    if (::lstat(bytes.c_str(), &st) != 0)
        return errno == ENOENT;
    if (S_ISREG(st.st_mode))
        return true;
    // rmdir only removes an empty folder; a link, socket or FIFO is unlinked itself, never its
    // target.
    return (S_ISDIR(st.st_mode) ? ::rmdir(bytes.c_str()) : ::unlink(bytes.c_str())) == 0;
}

int CreatePrivateFolderChain(const wxString& path)
{
    const std::string bytes = text::ToUtf8(path);
    if (bytes.empty() || bytes[0] != '/')
        return EINVAL;
    // For "/a/b/c" the prefixes are "/a", "/a/b" and "/a/b/c"; a prefix ending in '/', from "//"
    // or a trailing slash, is skipped. EEXIST is accepted, so existing folders keep their mode.
    for (size_t end = bytes.find('/', 1);; end = bytes.find('/', end + 1)) {
        const std::string prefix = bytes.substr(0, end);
        if (!prefix.empty() && prefix.back() != '/' && ::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST)
            return errno;
        if (end == std::string::npos)
            break;
    }
    struct stat st {};
    // stat follows links, so a final component that links to a folder passes.
    if (::stat(bytes.c_str(), &st) != 0)
        return errno;
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

int WriteFileAtomically(const wxString& path, const std::string& bytes, ExistingFile existing)
{
    const std::string target = text::ToUtf8(path);
    // mkostemp rewrites the six X's in place, so the template must be a writable, zero-terminated
    // copy.
    std::vector<char> temp(target.begin(), target.end());
    const std::string suffix = ".XXXXXX";
    temp.insert(temp.end(), suffix.begin(), suffix.end());
    temp.push_back('\0');
    // mkostemp creates the file exclusively (never through a link), owner-only.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return errno;
    int error = WriteAll(fd, bytes);
    // The data is flushed before it gets the name, so the published name does not depend on data
    // held only in memory.
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    // After a link, or after any failure, the temporary name still exists; the unlink below
    // removes it in every case.
    if (error == 0) {
        // link refuses an existing name; rename replaces it in one step.
        const int rc = existing == ExistingFile::kKeep ? ::link(temp.data(), target.c_str())
                                                        : ::rename(temp.data(), target.c_str());
        if (rc != 0)
            error = errno;
    }
    ::unlink(temp.data());  // after a rename the name is gone already
    return error;
}

namespace {

enum class Owner { kThisUser, kAnyone };

// Checks are made on the opened descriptor, so type, owner and size are those of the file actually
// read. *bytes and *status change only on kRead.
ReadResult ReadWhole(const wxString& path, int extraFlags, Owner owner, size_t maxBytes, std::string* bytes,
                     struct stat* status)
{
    // O_NONBLOCK: a FIFO planted under the name must not stall the reader.
    const int fd = ::open(text::ToUtf8(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | extraFlags);
    // O_NOFOLLOW makes a final link fail with ELOOP, which is reported as kRefused rather than
    // kFailed.
    if (fd < 0)
        return errno == ENOENT ? ReadResult::kMissing : (errno == ELOOP ? ReadResult::kRefused : ReadResult::kFailed);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return ReadResult::kFailed;
    }
    if (!S_ISREG(st.st_mode) || (owner == Owner::kThisUser && st.st_uid != ::geteuid()) ||
        static_cast<unsigned long long>(st.st_size) > maxBytes) {
        ::close(fd);
        return ReadResult::kRefused;
    }
    // Reads exactly the size fstat gave: an early end of file gives kFailed, and bytes added after
    // fstat are left unread.
    std::string content(static_cast<size_t>(st.st_size), '\0');
    size_t done = 0;
    while (done < content.size()) {
        const ssize_t got = ::read(fd, content.data() + done, content.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    ::close(fd);
    if (done != content.size())
        return ReadResult::kFailed;  // the file shrank while it was read
    *bytes = std::move(content);
    if (status)
        *status = st;
    return ReadResult::kRead;
}

}  // namespace

ReadResult ReadOwnRegularFile(const wxString& path, size_t maxBytes, std::string* bytes)
{
    return ReadWhole(path, O_NOFOLLOW, Owner::kThisUser, maxBytes, bytes, nullptr);
}

ReadResult ReadRegularFile(const wxString& path, size_t maxBytes, std::string* bytes, struct stat* status)
{
    return ReadWhole(path, 0, Owner::kAnyone, maxBytes, bytes, status);
}
