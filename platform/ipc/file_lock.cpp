#include "platform/ipc/file_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "platform/core/text.h"

namespace {

// A holder that removes the file lets go right after; a few rounds always
// see the file that bears the name by then.
constexpr int kMaxRounds = 100;

}  // namespace

CFileLock::~CFileLock() { Release(); }

CFileLock::Result CFileLock::TryAcquire(const wxString& path)
{
    Release();
    const std::string bytes = text::ToUtf8(path);
    for (int round = 0; round < kMaxRounds; ++round) {
        const int fd = ::open(bytes.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            m_lastError = errno;
            return Result::kFailed;
        }
        int rc;
        do {
            rc = ::flock(fd, LOCK_EX | LOCK_NB);
        } while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK)
                return Result::kHeldElsewhere;
            m_lastError = error;
            return Result::kFailed;
        }
        // The lock counts only on the file that still bears the name: the
        // previous holder may have removed it between our open and our lock.
        struct stat locked {}, named {};
        if (::fstat(fd, &locked) == 0 && ::lstat(bytes.c_str(), &named) == 0 && locked.st_dev == named.st_dev &&
            locked.st_ino == named.st_ino) {
            m_fd = fd;
            m_path = bytes;
            return Result::kAcquired;
        }
        ::close(fd);
    }
    m_lastError = EAGAIN;
    return Result::kFailed;
}

bool CFileLock::KeepNamed()
{
    if (m_fd < 0 || m_path.empty())
        return false;
    struct stat locked {}, named {};
    if (::fstat(m_fd, &locked) == 0 && ::lstat(m_path.c_str(), &named) == 0 && locked.st_dev == named.st_dev &&
        locked.st_ino == named.st_ino)
        return true;
    CFileLock renewed;
    if (renewed.TryAcquire(text::FromUtf8(m_path)) != Result::kAcquired)
        return false;
    std::swap(m_fd, renewed.m_fd);  // the lost file's lock goes with `renewed`
    return true;
}

void CFileLock::Release()
{
    if (m_fd >= 0) {
        ::close(m_fd);  // closing the only descriptor drops the lock
        m_fd = -1;
    }
    m_path.clear();
}

void CFileLock::ReleaseAndRemove()
{
    RemoveFile();
    Release();
}

void CFileLock::RemoveFile()
{
    // Only while the lock is held: whoever locks the file from now on finds
    // that it has no name and takes the next one.
    if (m_fd >= 0 && !m_path.empty())
        ::unlink(m_path.c_str());
    // Never twice: by then the name may be another holder's file.
    m_path.clear();
}
