/*
 * Carries CAsfOutputFile through its life. CheckTarget vets a path without creating anything, and
 * CreateTemporary opens a uniquely named hidden file beside it. Write, Seek and Sync work on that
 * descriptor, and Publish renames the file to its final name. Close releases the descriptor and
 * deletes the file if it was never published. An open descriptor with an empty m_tempPath means
 * published, and a failed write or flush latches m_failed until the next CreateTemporary.
 */
#include "platform/media/asf_output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdio.h>
#include <random>

#include "platform/media/descriptor_io.h"
#include "platform/media/media_types.h"

namespace media {

namespace {

constexpr size_t kMaxNameBytes = 255;
// Room left in a name for the temporary file's dot and suffix.
constexpr size_t kMaxTemporaryBaseBytes = 200;
constexpr int kTemporaryNameAttempts = 100;

struct SplitPath {
    std::string folder;
    std::string name;
};

// Splits at the last slash: "/a/b.wmv" gives "/a" and "b.wmv", "/x" gives "/" and "x", "x" gives
// "." and "x", and "dir/" gives an empty name, which CheckTarget refuses.
SplitPath Split(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {".", path};
    return {path.substr(0, slash == 0 ? 1 : slash), path.substr(slash + 1)};
}

}  // namespace

HRESULT CAsfOutputFile::CheckTarget(const std::string& path)
{
    const SplitPath parts = Split(path);
    struct stat st{};
    if (parts.name.empty() || parts.name.size() > kMaxNameBytes || ::stat(parts.folder.c_str(), &st) != 0 ||
        !S_ISDIR(st.st_mode) || ::access(parts.folder.c_str(), W_OK | X_OK) != 0)
        return NS_E_FILE_OPEN_FAILED;
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return NS_E_FILE_OPEN_FAILED;
    return S_OK;
}

HRESULT CAsfOutputFile::CreateTemporary(const std::string& path)
{
    Close();
    m_failed = false;
    m_failureError = 0;
    m_bytesWritten = 0;
    SplitPath parts = Split(path);
    // The temporary name is "." + base + ".xxxxxxxx.part", 15 bytes beyond the base, so a 200-byte
    // base gives 215 bytes, within the 255-byte limit.
    if (parts.name.size() > kMaxTemporaryBaseBytes)
        parts.name.resize(kMaxTemporaryBaseBytes);
    std::random_device random;
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%08x.part", unsigned(random()));
        std::string candidate = parts.folder + "/." + parts.name + suffix;
        // O_EXCL with O_CREAT fails with EEXIST when anything already has the name, a symbolic
        // link included, so another random suffix is tried; any other error ends the attempts at
        // once.
        int fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0) {
            m_fd = fd;
            m_path.clear();
            m_tempPath = candidate;
            return S_OK;
        }
        if (errno != EEXIST)
            return NS_E_FILE_OPEN_FAILED;
    }
    return NS_E_FILE_OPEN_FAILED;
}

namespace {

// Takes the name without replacing anything, where the file system allows
// it in one step; else by a second link; else by a placeholder made
// exclusively, which the rename then replaces. 0 or an errno value.
int RenameExclusively(const std::string& from, const std::string& to)
{
    // EINVAL, ENOSYS and EOPNOTSUPP mean the file system or kernel cannot refuse in one step; any
    // other error, EEXIST included, is the answer.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return errno;
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
        return errno;
    const int placeholder = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (placeholder < 0)
        return errno;
    ::close(placeholder);
    if (::rename(from.c_str(), to.c_str()) != 0) {
        const int error = errno;
        ::unlink(to.c_str());
        return error;
    }
    return 0;
}

}  // namespace

HRESULT CAsfOutputFile::Publish(const std::string& path, NameClash clash)
{
    if (m_fd < 0 || m_tempPath.empty() || path.empty())
        return NS_E_FILE_OPEN_FAILED;
    // Replace uses plain rename, which swaps out a file of that name in one step.
    const int error = clash == NameClash::Replace ? (::rename(m_tempPath.c_str(), path.c_str()) == 0 ? 0 : errno)
                                                  : RenameExclusively(m_tempPath, path);
    if (error == EEXIST)
        return E_FILE_EXISTS;
    if (error != 0)
        return NS_E_FILE_OPEN_FAILED;
    m_path = path;
    m_tempPath.clear();
    return S_OK;
}

// Retries after EINTR and continues a partial write from where it stopped; a write returning 0 or
// an error latches m_failed, keeping errno (0 for the zero case), and every later call returns
// false at once.
bool CAsfOutputFile::Write(const uint8_t* data, size_t size)
{
    if (m_failed)
        return false;
    while (size > 0) {
        ssize_t n = ::write(m_fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_failureError = n < 0 ? errno : 0;
            m_failed = true;
            return false;
        }
        data += n;
        size -= size_t(n);
        m_bytesWritten += uint64_t(n);
    }
    return true;
}

int64_t CAsfOutputFile::Seek(int64_t offset, int whence) { return SeekDescriptor(m_fd, offset, whence); }

bool CAsfOutputFile::Sync()
{
    if (!m_failed && ::fsync(m_fd) != 0) {
        m_failureError = errno;
        m_failed = true;
    }
    return !m_failed;
}

// Calling it again does nothing; after Publish m_tempPath is empty, so only a never-published file
// is unlinked.
void CAsfOutputFile::Close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_tempPath.empty()) {
        ::unlink(m_tempPath.c_str());
        m_tempPath.clear();
    }
}

}  // namespace media
