#include "shell/app/handoff_receiver.h"

#include <cerrno>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "foundation/common/file_watcher.h"
#include "platform/core/atoms.h"
#include "platform/messages/messages.h"
#include "shell/app/handoff_files.h"
#include "shell/app/handoff_format.h"
#include "shell/app/shell_messages.h"

namespace {

// Time a sender has to deliver its whole frame once connected: a second
// start sends it at once.
constexpr unsigned kFrameTimeoutMs = 2000;
constexpr unsigned kAnswerTimeoutMs = 1000;
// Connections read side by side; more wait in the socket's queue.
constexpr size_t kMaxPendingFrames = 32;
// Pause after an accept failure other than an empty queue (for example no
// descriptor left), so that the loop does not spin on it.
constexpr int kAcceptRetryMs = 100;

}  // namespace

bool PostCommandLine(HWND window, const wxString& line)
{
    const ATOM atom = GlobalAddAtom(line);
    if (!atom)
        return false;
    if (!PostMessage(window, UWM_COMMAND_LINE, atom, 0)) {
        GlobalDeleteAtom(atom);
        return false;
    }
    return true;
}

// The data folder's watch: the deletion of the flag file says that a
// complete parameters file waits.
class CCommandLineReceiver::CFileChannel : public CFileWatcher {
public:
    explicit CFileChannel(CCommandLineReceiver& owner) : m_owner(owner) {}
    ~CFileChannel() override { RemoveAllDirectories(); }

protected:
    BOOL OnFileChange(CFileWatchNotifier record) override
    {
        // A lost-events record (action 0) may hide the signal: look anyway.
        const bool signalled =
            record.GetAction() == CFileWatchNotifier::kUnknown ||
            (record.GetAction() == CFileWatchNotifier::kRemoved && record.GetFileName() == kHandOverFlagFile);
        if (signalled) {
            wxString line;
            if (ReadCommandLineHandOff(m_owner.m_places, line) && !line.empty())
                m_owner.Deliver(line);
        }
        return TRUE;  // nothing else in the folder concerns the window
    }

private:
    CCommandLineReceiver& m_owner;
};

CCommandLineReceiver::CCommandLineReceiver(const CHandOverPlaces& places) : m_places(places) {}

CCommandLineReceiver::~CCommandLineReceiver() { Stop(); }

BOOL CCommandLineReceiver::Listen()
{
    m_listener = CLocalSocket::Listen(m_places.SocketPath(), &m_listenError);
    return m_listener.IsOpen() ? TRUE : FALSE;
}

BOOL CCommandLineReceiver::Start(HWND window)
{
    Stop();
    m_window = window;
    m_errors.Reset();
    m_errors.SetOwner(window);

    bool started = false;
    if (m_listener.IsOpen() && m_stop.IsValid()) {
        m_stop.Reset();
        m_thread = std::thread([this] { RunReportingErrors(m_errors, "hand-over listener", [this] { ListenerThread(); }); });
        started = true;
    }
    DiscardStaleCommandLineHandOff(m_places);
    m_files = std::make_unique<CFileChannel>(*this);
    if (m_files->AddWatchedDirectory(m_places.dataFolder, FALSE, FILE_NOTIFY_CHANGE_FILE_NAME))
        started = true;
    else
        m_files.reset();
    return started ? TRUE : FALSE;
}

void CCommandLineReceiver::Stop()
{
    m_files.reset();
    if (m_thread.joinable()) {
        m_stop.Wake();
        m_thread.join();
    }
}

// One connection being read: its header, then its payload.
struct CCommandLineReceiver::CPendingFrame {
    CLocalSocket connection;
    Deadline deadline;
    char header[kHandOverHeaderSize];
    size_t headerRead = 0;
    uint32_t length = 0;
    std::string payload;
    size_t payloadRead = 0;
};

void CCommandLineReceiver::ListenerThread()
{
    std::vector<CPendingFrame> pending;
    std::vector<const CLocalSocket*> sockets;
    std::vector<bool> ready;
    for (;;) {
        // The listener first, while there is room for another connection.
        sockets.assign(1, pending.size() < kMaxPendingFrames ? &m_listener : nullptr);
        int timeoutMs = -1;
        const Deadline now = std::chrono::steady_clock::now();
        for (const CPendingFrame& frame : pending) {
            sockets.push_back(&frame.connection);
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(frame.deadline - now).count();
            const int leftMs = static_cast<int>(std::max<long long>(left, 0) + 1);
            timeoutMs = timeoutMs < 0 ? leftMs : std::min(timeoutMs, leftMs);
        }
        const WaitResult wait = WaitAnyReadableOrWoken(sockets, m_stop, timeoutMs, &ready);
        if (wait == WaitResult::kWoken)
            return;
        if (wait == WaitResult::kFailed) {
            m_errors.Report(E_FAIL, "The hand-over socket cannot be waited on.");
            return;
        }
        if (wait == WaitResult::kReadable) {
            // Each connection only as far as its bytes have come: one bad
            // or slow connection never stops the others or the listener.
            for (size_t i = pending.size(); i-- > 0;) {
                if (!ready[i + 1])
                    continue;
                bool open = false;
                RunReportingErrors(m_errors, "hand-over listener", [&] { open = ReadFrame(pending[i]); });
                if (!open)
                    pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
            }
            if (ready[0])
                AcceptWaiting(pending);
        }
        const Deadline later = std::chrono::steady_clock::now();
        std::erase_if(pending, [later](const CPendingFrame& frame) { return frame.deadline <= later; });
    }
}

void CCommandLineReceiver::AcceptWaiting(std::vector<CPendingFrame>& pending)
{
    while (pending.size() < kMaxPendingFrames) {
        int error = 0;
        CLocalSocket connection = m_listener.Accept(&error);
        if (!connection.IsOpen()) {
            const bool transient = error == EAGAIN || error == ECONNABORTED || error == EINTR;
            // Another failure (no descriptor left, say): pause, so that the
            // loop does not spin on it.
            if (!transient)
                WaitReadableOrWoken(CLocalSocket(), m_stop, kAcceptRetryMs);
            return;
        }
        uid_t peer = 0;
        if (!connection.GetPeerUserId(&peer) || peer != ::geteuid())
            continue;  // another user's process: refused unread
        CPendingFrame frame;
        frame.connection = std::move(connection);
        frame.deadline = DeadlineAfterMs(kFrameTimeoutMs);
        pending.push_back(std::move(frame));
    }
}

bool CCommandLineReceiver::ReadFrame(CPendingFrame& frame)
{
    for (;;) {
        const bool inHeader = frame.headerRead < kHandOverHeaderSize;
        char* into = inHeader ? frame.header + frame.headerRead : frame.payload.data() + frame.payloadRead;
        const size_t wanted = inHeader ? kHandOverHeaderSize - frame.headerRead : frame.length - frame.payloadRead;
        if (wanted > 0) {
            size_t received = 0;
            const CLocalSocket::ReceiveResult result = frame.connection.ReceiveAvailable(into, wanted, &received);
            if (result == CLocalSocket::ReceiveResult::kNothingYet)
                return true;
            if (result != CLocalSocket::ReceiveResult::kReceived)
                return false;  // closed before the frame was whole, or broken
            (inHeader ? frame.headerRead : frame.payloadRead) += received;
            if (received < wanted)
                continue;
        }
        if (inHeader) {
            if (!DecodeHandOverHeader(frame.header, &frame.length))
                return false;
            frame.payload.assign(frame.length, '\0');
            continue;
        }
        wxString line;
        if (!DecodeHandOverPayload(frame.payload, &line) || line.empty())
            return false;
        const char answer = Deliver(line) ? kHandOverAccepted : kHandOverNotTaken;
        frame.connection.SendAll(&answer, 1, DeadlineAfterMs(kAnswerTimeoutMs), nullptr);
        return false;
    }
}

bool CCommandLineReceiver::Deliver(const wxString& line) { return PostCommandLine(m_window, line); }
