#include "shell/app/handoff_sender.h"

#include <cerrno>

#include <chrono>
#include <thread>

#include "shell/app/handoff_files.h"
#include "shell/app/handoff_format.h"

namespace {

constexpr auto kWaitForListener = std::chrono::milliseconds(500);
constexpr auto kConnectRetryPeriod = std::chrono::milliseconds(10);
constexpr unsigned kSendTimeoutMs = 5000;
// The running instance answers from a thread of its own as soon as the line
// is whole; only a machine under heavy load makes it wait at all.
constexpr unsigned kAnswerTimeoutMs = 5000;

// The listener closed the connection before it answered: it stopped, as it
// does when its program ends, and kept nothing.
bool ClosedByPeer(int error) { return error == EPIPE || error == ECONNRESET; }

}  // namespace

CLocalSocket ConnectToRunningInstance(const CHandOverPlaces& places, int* error)
{
    return CLocalSocket::Connect(places.SocketPath(), DeadlineAfterMs(kSendTimeoutMs), error);
}

bool NobodyListens(int error) { return error == ENOENT || error == ECONNREFUSED; }

HandOverResult HandOverThrough(const CLocalSocket& socket, const CHandOverPlaces& places, const wxString& line)
{
    const wxString text = line.empty() ? wxString("-panel") : line;
    const std::string frame = EncodeHandOverFrame(text);
    if (frame.empty())
        return HandOverResult::kFailed;
    int error = 0;
    const bool sent =
        socket.IsOpen() && socket.SendAll(frame.data(), frame.size(), DeadlineAfterMs(kSendTimeoutMs), &error);
    if (!sent && socket.IsOpen() && ClosedByPeer(error))
        return HandOverResult::kEnding;
    if (!sent)
        return WriteCommandLineHandOff(places, text) ? HandOverResult::kWrittenToFiles : HandOverResult::kFailed;

    char answer = kHandOverNotTaken;
    if (socket.ReceiveExact(&answer, 1, DeadlineAfterMs(kAnswerTimeoutMs), &error)) {
        if (answer == kHandOverAccepted)
            return HandOverResult::kDelivered;
        return answer == kHandOverEnding ? HandOverResult::kEnding : HandOverResult::kNotTaken;
    }
    if (error == 0 || ClosedByPeer(error))
        return HandOverResult::kEnding;
    if (error == ETIMEDOUT) {
        // From here on the running instance cannot answer, and it takes a
        // line only once its answer got through; an answer that came just
        // before still counts.
        socket.ShutDownReceiving();
        size_t received = 0;
        if (socket.ReceiveAvailable(&answer, 1, &received) == CLocalSocket::ReceiveResult::kReceived &&
            answer == kHandOverAccepted)
            return HandOverResult::kDelivered;
    }
    return HandOverResult::kNotTaken;
}

HandOverResult HandOverCommandLine(const CHandOverPlaces& places, const wxString& line)
{
    const auto giveUp = std::chrono::steady_clock::now() + kWaitForListener;
    for (;;) {
        int error = 0;
        const CLocalSocket socket = ConnectToRunningInstance(places, &error);
        if (socket.IsOpen() || !NobodyListens(error) || std::chrono::steady_clock::now() >= giveUp)
            return HandOverThrough(socket, places, line);
        std::this_thread::sleep_for(kConnectRetryPeriod);
    }
}
