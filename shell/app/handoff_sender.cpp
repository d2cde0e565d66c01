#include "shell/app/handoff_sender.h"

#include <cerrno>

#include <chrono>
#include <thread>

#include "platform/ipc/local_socket.h"
#include "shell/app/handoff_files.h"
#include "shell/app/handoff_format.h"

namespace {

// The running instance takes its key a moment before its socket listens.
constexpr auto kWaitForListener = std::chrono::milliseconds(500);
constexpr auto kConnectRetryPeriod = std::chrono::milliseconds(10);
constexpr unsigned kSendTimeoutMs = 5000;
constexpr unsigned kAnswerTimeoutMs = 3000;

CLocalSocket ConnectToInstance(const CHandOverPlaces& places)
{
    const auto giveUp = std::chrono::steady_clock::now() + kWaitForListener;
    for (;;) {
        int error = 0;
        CLocalSocket socket = CLocalSocket::Connect(places.SocketPath(), DeadlineAfterMs(kSendTimeoutMs), &error);
        const bool notYetListening = error == ENOENT || error == ECONNREFUSED;
        if (socket.IsOpen() || !notYetListening || std::chrono::steady_clock::now() >= giveUp)
            return socket;
        std::this_thread::sleep_for(kConnectRetryPeriod);
    }
}

}  // namespace

HandOverResult HandOverCommandLine(const CHandOverPlaces& places, const wxString& line)
{
    const wxString text = line.empty() ? wxString("-panel") : line;
    const std::string frame = EncodeHandOverFrame(text);
    if (frame.empty())
        return HandOverResult::kFailed;

    const CLocalSocket socket = ConnectToInstance(places);
    if (!socket.IsOpen() || !socket.SendAll(frame.data(), frame.size(), DeadlineAfterMs(kSendTimeoutMs), nullptr))
        return WriteCommandLineHandOff(places, text) ? HandOverResult::kWrittenToFiles : HandOverResult::kFailed;

    char answer = kHandOverNotTaken;
    if (socket.ReceiveExact(&answer, 1, DeadlineAfterMs(kAnswerTimeoutMs), nullptr) && answer == kHandOverAccepted)
        return HandOverResult::kDelivered;
    return HandOverResult::kNotTaken;
}
