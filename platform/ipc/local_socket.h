#pragma once
// Local (Unix-domain) stream sockets between processes of the same user on
// this machine, with every wait bounded by a deadline, and the wake-up signal
// a listening thread waits on beside its socket.
//
// The kernel tells a listener who connected (the peer's user id, fixed at
// connect time), so a receiver can refuse every other user.
//
// Threads: a CLocalSocket belongs to one thread at a time. CWakeSignal::Wake
// may be called from any thread.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <vector>

#include <wx/string.h>

using Deadline = std::chrono::steady_clock::time_point;

// Deadline `ms` milliseconds from now.
Deadline DeadlineAfterMs(unsigned ms);

class CLocalSocket {
public:
    CLocalSocket() = default;
    ~CLocalSocket();
    CLocalSocket(CLocalSocket&& other) noexcept;
    CLocalSocket& operator=(CLocalSocket&& other) noexcept;
    CLocalSocket(const CLocalSocket&) = delete;
    CLocalSocket& operator=(const CLocalSocket&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }
    void Close();

    // A listening socket at `path`. A socket left at that path by an ended
    // process is removed first, and so is a symbolic link or an empty folder
    // in its way, so only a caller that owns the path (holds the key that
    // guards it, in a folder of its own) may listen there; any other file at
    // the path stays and the call fails with EEXIST. The socket file is made
    // owner-only. ENAMETOOLONG for a path the address cannot hold.
    static CLocalSocket Listen(const wxString& path, int* error);
    // A connection to the listener at `path`, retried while the listener's
    // queue is full, until the deadline. ENOENT or ECONNREFUSED when nobody
    // listens there. Only a socket file of this process's user is connected
    // to, never through a symbolic link (ENOTSOCK otherwise), and only a
    // listener of this user is kept (EACCES otherwise): nothing is sent to
    // another user's process.
    static CLocalSocket Connect(const wxString& path, Deadline deadline, int* error);

    // Removes the socket file at `path` (nothing else that stands there): for
    // the listener that made it, once it no longer listens.
    static void RemoveSocketFile(const wxString& path);

    // One waiting connection of a listening socket, or a closed socket when
    // none waits (error EAGAIN) or accepting failed.
    CLocalSocket Accept(int* error) const;
    // The user id of the connected peer; false when the kernel cannot say.
    bool GetPeerUserId(uid_t* uid) const;

    // Sends every byte before the deadline; false (error ETIMEDOUT, EPIPE, ...)
    // otherwise. Never raises SIGPIPE.
    bool SendAll(const void* data, size_t size, Deadline deadline, int* error) const;
    // Receives exactly `size` bytes before the deadline; false when the peer
    // closed first (error 0), on time-out (ETIMEDOUT) or on an error.
    bool ReceiveExact(void* data, size_t size, Deadline deadline, int* error) const;

    // Takes nothing more from the peer: its sends fail from now on (EPIPE),
    // while what it sent before can still be received. A peer's send either
    // lands before this or fails, never both, so the two ends agree on
    // whether a byte got through.
    void ShutDownReceiving() const;

    enum class ReceiveResult { kReceived, kNothingYet, kClosed, kFailed };
    // What has arrived, up to `size` bytes, without waiting (for a socket
    // that a wait found readable): kReceived with *received > 0, kNothingYet,
    // kClosed when the peer closed, kFailed on an error.
    ReceiveResult ReceiveAvailable(void* data, size_t size, size_t* received) const;

private:
    explicit CLocalSocket(int fd) : m_fd(fd) {}
    int m_fd = -1;
};

// A level-triggered wake-up for a thread that waits on a socket.
class CWakeSignal {
public:
    CWakeSignal();
    ~CWakeSignal();
    CWakeSignal(const CWakeSignal&) = delete;
    CWakeSignal& operator=(const CWakeSignal&) = delete;

    bool IsValid() const { return m_fd >= 0; }
    // Sets the signal (any thread); it stays set until Reset.
    void Wake();
    void Reset();
    int Fd() const { return m_fd; }

private:
    int m_fd = -1;
};

enum class WaitResult { kReadable, kWoken, kTimedOut, kFailed };

// Waits until the socket can be read (for a listener: a connection waits;
// a socket that failed or was closed also counts, which its next read or
// accept tells) or the signal is set, for at most timeoutMs (negative: no
// limit). The signal wins when both hold. A closed CLocalSocket only waits.
WaitResult WaitReadableOrWoken(const CLocalSocket& socket, const CWakeSignal& wake, int timeoutMs);
// The same for several sockets at once (null entries are skipped): on
// kReadable, (*ready)[i] tells whether sockets[i] can be read.
WaitResult WaitAnyReadableOrWoken(const std::vector<const CLocalSocket*>& sockets, const CWakeSignal& wake,
                                  int timeoutMs, std::vector<bool>* ready);
