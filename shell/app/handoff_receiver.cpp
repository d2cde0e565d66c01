#include "shell/app/handoff_receiver.h"

#include <cerrno>
#include <unistd.h>

#include <string>

#include "platform/core/thread_name.h"
#include "foundation/common/file_watcher.h"
#include "platform/core/atoms.h"
#include "platform/messages/messages.h"
#include "shell/app/handoff_files.h"
#include "shell/app/handoff_format.h"
#include "shell/app/shell_messages.h"

namespace {

// Time a sender has to deliver its whole frame once connected.
constexpr unsigned kFrameTimeoutMs = 5000;
constexpr unsigned kAnswerTimeoutMs = 1000;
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
        m_thread = std::thread([this] {
            SetCurrentThreadName("vantyra-handoff");
            RunReportingErrors(m_errors, "hand-over listener", [this] { ListenerThread(); });
        });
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

void CCommandLineReceiver::ListenerThread()
{
    for (;;) {
        const WaitResult wait = WaitReadableOrWoken(m_listener, m_stop, -1);
        if (wait == WaitResult::kWoken)
            return;
        if (wait != WaitResult::kReadable) {
            m_errors.Report(E_FAIL, "The hand-over socket cannot be waited on.");
            return;
        }
        int error = 0;
        const CLocalSocket connection = m_listener.Accept(&error);
        if (!connection.IsOpen()) {
            const bool transient = error == EAGAIN || error == ECONNABORTED || error == EINTR;
            if (!transient && WaitReadableOrWoken(CLocalSocket(), m_stop, kAcceptRetryMs) == WaitResult::kWoken)
                return;
            continue;
        }
        // One bad connection never ends the listener.
        RunReportingErrors(m_errors, "hand-over listener", [&] { TakeConnection(connection); });
    }
}

void CCommandLineReceiver::TakeConnection(const CLocalSocket& connection)
{
    uid_t peer = 0;
    if (!connection.GetPeerUserId(&peer) || peer != ::geteuid())
        return;  // another user's process: refused unread

    const Deadline deadline = DeadlineAfterMs(kFrameTimeoutMs);
    char header[kHandOverHeaderSize];
    uint32_t length = 0;
    if (!connection.ReceiveExact(header, sizeof(header), deadline, nullptr) || !DecodeHandOverHeader(header, &length))
        return;
    std::string payload(length, '\0');
    wxString line;
    if (!connection.ReceiveExact(payload.data(), payload.size(), deadline, nullptr) ||
        !DecodeHandOverPayload(payload, &line) || line.empty())
        return;

    const char answer = Deliver(line) ? kHandOverAccepted : kHandOverNotTaken;
    connection.SendAll(&answer, 1, DeadlineAfterMs(kAnswerTimeoutMs), nullptr);
}

bool CCommandLineReceiver::Deliver(const wxString& line) { return PostCommandLine(m_window, line); }
