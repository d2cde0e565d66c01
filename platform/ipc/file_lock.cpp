#include "platform/ipc/file_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/core/text.h"

CFileLock::~CFileLock() { Release(); }

CFileLock::Result CFileLock::TryAcquire(const wxString& path)
{
    Release();
    const int fd = ::open(text::ToUtf8(path).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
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
    m_fd = fd;
    return Result::kAcquired;
}

void CFileLock::Release()
{
    if (m_fd >= 0) {
        ::close(m_fd);  // closing the only descriptor drops the lock
        m_fd = -1;
    }
}
