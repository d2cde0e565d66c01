/*
 * Wraps Unix-domain stream sockets in a move-only CLocalSocket whose sockets are all made
 * non-blocking: Listen and Connect create them, and Accept, SendAll, ReceiveExact and
 * ReceiveAvailable move connections and bytes. Every wait goes through poll with the time left
 * until an absolute steady-clock Deadline, so several calls can share one time budget. Failures
 * come back as errno values through an optional int pointer. CWakeSignal wraps an eventfd that
 * WaitAnyReadableOrWoken polls ahead of the sockets, so another thread can end a wait.
 */
#include "platform/ipc/local_socket.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "platform/core/text.h"

namespace {

// Connections the kernel queues before Accept takes them; when the queue is full, Connect gets
// EAGAIN and retries.
constexpr int kListenBacklog = 64;

// The address for path; false when the path does not fit.
bool MakeAddress(const wxString& path, sockaddr_un* address, socklen_t* length)
{
    const std::string bytes = text::ToUtf8(path);
    std::memset(address, 0, sizeof(*address));
    address->sun_family = AF_UNIX;
    // The path must be non-empty and shorter than sun_path so that a terminating zero still fits:
    // with Linux's 108-byte sun_path, 107 bytes pass and 108 fail. The length counts the family
    // field, the bytes and that zero.
    if (bytes.empty() || bytes.size() >= sizeof(address->sun_path))
        return false;
    std::memcpy(address->sun_path, bytes.data(), bytes.size());
    *length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + bytes.size() + 1);
    return true;
}

void SetError(int* error, int value)
{
    if (error)
        *error = value;
}

// Milliseconds left until the deadline, at least 0.
int MsUntil(Deadline deadline)
{
    // A past deadline gives 0, so poll returns at once; the upper clamp keeps a far deadline
    // within poll's int timeout.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<long long>(left.count(), 0, 1 << 30));
}

// Waits for `events` on fd until the deadline; 0 when ready, else an errno value.
int WaitFor(int fd, short events, Deadline deadline)
{
    // The time left is recomputed each round, so EINTR cannot stretch the wait past the deadline.
    // Any revents, errors and hang-up included, counts as ready; the caller's next call tells
    // which it was.
    for (;;) {
        pollfd entry{fd, events, 0};
        const int rc = ::poll(&entry, 1, MsUntil(deadline));
        if (rc > 0)
            return 0;
        if (rc == 0)
            return ETIMEDOUT;
        if (errno != EINTR)
            return errno;
    }
}

}  // namespace

Deadline DeadlineAfterMs(unsigned ms)
{
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
}

CLocalSocket::~CLocalSocket() { Close(); }

CLocalSocket::CLocalSocket(CLocalSocket&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }

CLocalSocket& CLocalSocket::operator=(CLocalSocket&& other) noexcept
{
    if (this != &other) {
        Close();
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

void CLocalSocket::Close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

CLocalSocket CLocalSocket::Listen(const wxString& path, int* error)
{
    sockaddr_un address;
    socklen_t length = 0;
    if (!MakeAddress(path, &address, &length)) {
        SetError(error, ENAMETOOLONG);
        return {};
    }
    struct stat st {};
    // lstat is used so that a link is removed itself rather than its target, and rmdir only
    // succeeds on an empty folder. Something in the way must be cleared because bind fails on any
    // existing file at the path.
    if (::lstat(address.sun_path, &st) == 0) {
        const bool cleared = S_ISSOCK(st.st_mode) || S_ISLNK(st.st_mode) ? ::unlink(address.sun_path) == 0
                             : S_ISDIR(st.st_mode)                      ? ::rmdir(address.sun_path) == 0
                                                                        : false;
        if (!cleared) {
            SetError(error, EEXIST);
            return {};
        }
    }
    // Non-blocking, so Accept answers EAGAIN instead of waiting.
    CLocalSocket socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!socket.IsOpen()) {
        SetError(error, errno);
        return {};
    }
    if (::bind(socket.m_fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
        ::chmod(address.sun_path, 0600) != 0 || ::listen(socket.m_fd, kListenBacklog) != 0) {
        SetError(error, errno);
        return {};
    }
    SetError(error, 0);
    return socket;
}

CLocalSocket CLocalSocket::Connect(const wxString& path, Deadline deadline, int* error)
{
    sockaddr_un address;
    socklen_t length = 0;
    if (!MakeAddress(path, &address, &length)) {
        SetError(error, ENAMETOOLONG);
        return {};
    }
    // connect() follows links and reaches any listener: look first, and ask
    // the kernel who answered afterwards.
    struct stat st {};
    if (::lstat(address.sun_path, &st) != 0) {
        SetError(error, errno);
        return {};
    }
    // A FIFO, a link (lstat does not follow it) or another user's socket all give ENOTSOCK.
    if (!S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid()) {
        SetError(error, ENOTSOCK);
        return {};
    }
    for (;;) {
        CLocalSocket socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (!socket.IsOpen()) {
            SetError(error, errno);
            return {};
        }
        if (::connect(socket.m_fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
            uid_t peer = 0;
            // Credentials the kernel cannot give are treated like a listener of another user.
            if (!socket.GetPeerUserId(&peer) || peer != ::geteuid()) {
                SetError(error, EACCES);
                return {};
            }
            SetError(error, 0);
            return socket;
        }
        // Only EAGAIN and EINTR are retried, every 5 ms; ENOENT or ECONNREFUSED return at once,
        // and an EAGAIN at the deadline becomes ETIMEDOUT.
        const int failure = errno;
        // A full queue of a local listener answers EAGAIN; try again shortly.
        if ((failure != EAGAIN && failure != EINTR) || std::chrono::steady_clock::now() >= deadline) {
            SetError(error, failure == EAGAIN ? ETIMEDOUT : failure);
            return {};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void CLocalSocket::RemoveSocketFile(const wxString& path)
{
    const std::string bytes = text::ToUtf8(path);
    struct stat st {};
    // The type is checked with lstat first, so a regular file, folder or link that has taken the
    // name is never unlinked.
    if (::lstat(bytes.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
        ::unlink(bytes.c_str());
}

CLocalSocket CLocalSocket::Accept(int* error) const
{
    for (;;) {
        // accept4 makes the new descriptor close-on-exec and non-blocking in the same call.
        const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0) {
            SetError(error, 0);
            return CLocalSocket(fd);
        }
        if (errno != EINTR) {
            // EWOULDBLOCK is folded into EAGAIN, so callers test one value for an empty queue.
            SetError(error, errno == EWOULDBLOCK ? EAGAIN : errno);
            return {};
        }
    }
}

bool CLocalSocket::GetPeerUserId(uid_t* uid) const
{
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    // A reply shorter than ucred counts as unknown.
    if (::getsockopt(m_fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof(credentials))
        return false;
    *uid = credentials.uid;
    return true;
}

bool CLocalSocket::SendAll(const void* data, size_t size, Deadline deadline, int* error) const
{
    const char* bytes = static_cast<const char*>(data);
    // Partial sends advance through the buffer; only EAGAIN polls for room, each time against the
    // same deadline, so the whole send stays within it.
    while (size > 0) {
        const ssize_t sent = ::send(m_fd, bytes, size, MSG_NOSIGNAL);
        if (sent > 0) {
            bytes += sent;
            size -= static_cast<size_t>(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && errno != EAGAIN) {
            SetError(error, errno);
            return false;
        }
        if (const int failure = WaitFor(m_fd, POLLOUT, deadline)) {
            SetError(error, failure);
            return false;
        }
    }
    SetError(error, 0);
    return true;
}

bool CLocalSocket::ReceiveExact(void* data, size_t size, Deadline deadline, int* error) const
{
    char* bytes = static_cast<char*>(data);
    // Partial reads advance the buffer: 12 bytes arriving as 5 and then 7 take two recv calls.
    while (size > 0) {
        const ssize_t got = ::recv(m_fd, bytes, size, 0);
        if (got > 0) {
            bytes += got;
            size -= static_cast<size_t>(got);
            continue;
        }
        // Error 0 separates end of stream from ETIMEDOUT and from real errors.
        if (got == 0) {
            SetError(error, 0);  // the peer closed early
            return false;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN) {
            SetError(error, errno);
            return false;
        }
        if (const int failure = WaitFor(m_fd, POLLIN, deadline)) {
            SetError(error, failure);
            return false;
        }
    }
    SetError(error, 0);
    return true;
}

void CLocalSocket::ShutDownReceiving() const { ::shutdown(m_fd, SHUT_RD); }

CLocalSocket::ReceiveResult CLocalSocket::ReceiveAvailable(void* data, size_t size, size_t* received) const
{
    *received = 0;
    for (;;) {
        const ssize_t got = ::recv(m_fd, data, size, 0);
        if (got > 0) {
            *received = static_cast<size_t>(got);
            return ReceiveResult::kReceived;
        }
        // A zero-size recv also returns 0, so with size 0 that result means nothing yet, not a
        // closed peer.
        if (got == 0)
            return size == 0 ? ReceiveResult::kNothingYet : ReceiveResult::kClosed;
        if (errno == EINTR)
            continue;
        return errno == EAGAIN ? ReceiveResult::kNothingYet : ReceiveResult::kFailed;
    }
}

// Counter mode: Wake adds 1, and Reset's read returns the count and zeroes it, so many Wakes make
// one set state. A failed eventfd leaves m_fd at -1, which IsValid reports.
CWakeSignal::CWakeSignal() : m_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CWakeSignal::~CWakeSignal()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void CWakeSignal::Wake()
{
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t rc = ::write(m_fd, &one, sizeof(one));
}

void CWakeSignal::Reset()
{
    uint64_t value = 0;
    // On an unset signal, the non-blocking read fails with EAGAIN instead of waiting.
    [[maybe_unused]] ssize_t rc = ::read(m_fd, &value, sizeof(value));
}

WaitResult WaitReadableOrWoken(const CLocalSocket& socket, const CWakeSignal& wake, int timeoutMs)
{
    std::vector<bool> ready;
    return WaitAnyReadableOrWoken({&socket}, wake, timeoutMs, &ready);
}

WaitResult WaitAnyReadableOrWoken(const std::vector<const CLocalSocket*>& sockets, const CWakeSignal& wake,
                                  int timeoutMs, std::vector<bool>* ready)
{
    // Slot 0 is the signal, and sockets[i] sits at slot i+1.
    std::vector<pollfd> entries;
    entries.reserve(sockets.size() + 1);
    entries.push_back({wake.Fd(), POLLIN, 0});
    for (const CLocalSocket* socket : sockets)
        entries.push_back({socket ? socket->Fd() : -1, POLLIN, 0});  // poll skips -1
    for (;;) {
        const int rc = ::poll(entries.data(), entries.size(), timeoutMs);
        if (rc < 0 && errno == EINTR)
            continue;
        if (rc < 0)
            return WaitResult::kFailed;
        if (rc == 0)
            return WaitResult::kTimedOut;
        // When the signal is set, *ready is left as it was.
        if (entries[0].revents != 0)
            return WaitResult::kWoken;
        // Resized to sockets.size(); POLLHUP or POLLERR also count as readable.
        ready->assign(sockets.size(), false);
        for (size_t i = 0; i < sockets.size(); ++i)
            (*ready)[i] = entries[i + 1].revents != 0;
        return WaitResult::kReadable;
    }
}
