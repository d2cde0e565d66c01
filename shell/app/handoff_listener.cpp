#include "shell/app/handoff_listener.h"

#include <cerrno>
#include <csignal>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <system_error>
#include <string>
#include <utility>

#include "platform/core/thread_name.h"
#include "shell/app/handoff_format.h"

namespace {

// Time a sender has to deliver its whole frame once connected: a second
// start sends it at once.
constexpr unsigned kFrameTimeoutMs = 2000;
// The answer is one byte to a peer that waits for it: it never has to wait
// for room.
constexpr unsigned kAnswerTimeoutMs = 1000;
// Connections read side by side; more wait in the socket's queue.
constexpr size_t kMaxPendingFrames = 32;
// Pause after an accept failure other than an empty queue (for example no
// descriptor left), so that the loop does not spin on it.
constexpr int kAcceptRetryMs = 100;
// How often the key's files are looked after.
constexpr auto kFileCheckPeriod = std::chrono::seconds(1);

}  // namespace

// One connection being read: its header, then its payload.
struct CCommandLineListener::CPendingFrame {
    CLocalSocket connection;
    Deadline deadline;
    char header[kHandOverHeaderSize];
    size_t headerRead = 0;
    uint32_t length = 0;
    std::string payload;
    size_t payloadRead = 0;
};

CCommandLineListener::CCommandLineListener(const CHandOverPlaces& places, EndingLineTest endsProgram,
                                           KeyKeeper keepKey)
    : m_places(places), m_endsProgram(std::move(endsProgram)), m_keepKey(std::move(keepKey))
{
}

CCommandLineListener::~CCommandLineListener() { Stop(); }

BOOL CCommandLineListener::Listen()
{
    m_listener = CLocalSocket::Listen(m_places.SocketPath(), &m_listenError);
    m_socketMade = m_listener.IsOpen();
    return m_listener.IsOpen() ? TRUE : FALSE;
}

BOOL CCommandLineListener::Start(LineIntake intake)
{
    if (!m_listener.IsOpen() || !m_stop.IsValid() || m_thread.joinable())
        return FALSE;
    {
        std::lock_guard lock(m_lock);
        m_intake = m_ended ? LineIntake::kEnding : intake;
    }
    m_stop.Reset();
    // The thread takes no signals: the program waits for its own on a thread
    // of its own, and the listener starts before it has blocked them.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    try {
        m_thread = std::thread([this] {
            SetCurrentThreadName("vantyra-handoff");
            try {
                Run();
            } catch (const std::exception& e) {
                Fail(wxString::Format("The hand-over listener failed: %s", wxString::FromUTF8(e.what())));
            } catch (...) {
                Fail("The hand-over listener failed.");
            }
        });
    } catch (const std::system_error&) {
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return m_thread.joinable() ? TRUE : FALSE;
}

void CCommandLineListener::DeliverTo(ICommandLineSink* sink)
{
    std::lock_guard lock(m_lock);
    m_sink = sink;
    if (!m_sink)
        return;
    for (const wxString& line : m_waiting)
        m_sink->TakeLine(line);
    m_waiting.clear();
    if (!m_failure.empty())
        m_sink->ListenerFailed(m_failure);
    m_failure.clear();
}

void CCommandLineListener::EndTaking()
{
    std::lock_guard lock(m_lock);
    m_intake = LineIntake::kEnding;
    m_ended = true;
}

void CCommandLineListener::ResumeTaking()
{
    std::lock_guard lock(m_lock);
    if (!m_ended && m_intake == LineIntake::kEnding)
        m_intake = LineIntake::kTake;
}

void CCommandLineListener::Stop()
{
    EndTaking();
    if (m_thread.joinable()) {
        m_stop.Wake();
        m_thread.join();
    }
    m_listener.Close();
    RemoveSocketFile();
    std::lock_guard lock(m_lock);
    m_sink = nullptr;
}

void CCommandLineListener::RemoveSocketFile()
{
    // Only the file this listener made: from then on the name may be
    // another instance's.
    std::lock_guard lock(m_socketFileLock);
    if (m_socketMade.exchange(false))
        CLocalSocket::RemoveSocketFile(m_places.SocketPath());
}

void CCommandLineListener::Fail(const wxString& text)
{
    std::lock_guard lock(m_lock);
    if (m_sink)
        m_sink->ListenerFailed(text);
    else if (m_failure.empty())
        m_failure = text;
}

void CCommandLineListener::Run()
{
    std::vector<CPendingFrame> pending;
    std::vector<const CLocalSocket*> sockets;
    std::vector<bool> ready;
    Deadline nextFileCheck = std::chrono::steady_clock::now() + kFileCheckPeriod;
    for (;;) {
        // The listener first, while there is room for another connection.
        sockets.assign(1, pending.size() < kMaxPendingFrames ? &m_listener : nullptr);
        const Deadline now = std::chrono::steady_clock::now();
        if (now >= nextFileCheck) {
            PutBackLostFiles();
            nextFileCheck = now + kFileCheckPeriod;
        }
        int timeoutMs = m_keepKey ? static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                         nextFileCheck - now).count()) + 1
                                  : -1;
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
            Fail("The hand-over socket cannot be waited on.");
            return;
        }
        if (wait == WaitResult::kReadable) {
            // Each connection only as far as its bytes have come: one bad
            // or slow connection never stops the others or the listener.
            for (size_t i = pending.size(); i-- > 0;) {
                if (ready[i + 1] && !ReadFrame(pending[i]))
                    pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
            }
            if (ready[0])
                AcceptWaiting(pending);
        }
        const Deadline later = std::chrono::steady_clock::now();
        std::erase_if(pending, [later](const CPendingFrame& frame) { return frame.deadline <= later; });
    }
}

void CCommandLineListener::PutBackLostFiles()
{
    // The key first: a start that took the key meanwhile owns the names.
    if (!m_keepKey || !m_keepKey())
        return;
    std::lock_guard lock(m_socketFileLock);
    struct stat named {};
    const std::string path = m_places.SocketPath().utf8_string();
    if (!m_socketMade || (::lstat(path.c_str(), &named) == 0 && S_ISSOCK(named.st_mode)))
        return;
    int error = 0;
    CLocalSocket socket = CLocalSocket::Listen(m_places.SocketPath(), &error);
    if (socket.IsOpen())
        m_listener = std::move(socket);  // connections waiting on the lost file are gone with it
}

void CCommandLineListener::AcceptWaiting(std::vector<CPendingFrame>& pending)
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

bool CCommandLineListener::ReadFrame(CPendingFrame& frame)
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
        if (DecodeHandOverPayload(frame.payload, &line) && !line.empty())
            Answer(frame, line);
        return false;
    }
}

void CCommandLineListener::Answer(const CPendingFrame& frame, const wxString& line)
{
    // The decision and the answer under one lock, so that EndTaking is
    // either before both or after both; the line is kept only when its
    // second start got the answer (one that gave up refuses it, see
    // CLocalSocket::ShutDownReceiving).
    std::lock_guard lock(m_lock);
    LineIntake intake = m_intake;
    // A window that is gone can carry out nothing: the program ends.
    if (intake == LineIntake::kTake && m_sink && !m_sink->CanTake())
        intake = LineIntake::kEnding;
    const char answer = intake == LineIntake::kTake     ? kHandOverAccepted
                        : intake == LineIntake::kEnding ? kHandOverEnding
                                                        : kHandOverNotTaken;
    const bool told = frame.connection.SendAll(&answer, 1, DeadlineAfterMs(kAnswerTimeoutMs), nullptr);
    if (!told || intake != LineIntake::kTake)
        return;
    if (m_sink)
        m_sink->TakeLine(line);
    else
        m_waiting.push_back(line);
    if (m_endsProgram && m_endsProgram(line))
        m_intake = LineIntake::kEnding;
}
