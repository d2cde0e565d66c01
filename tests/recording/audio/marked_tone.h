#pragma once
// Plays into a sink without pause: silence, and tone bursts (1 kHz at 0.5)
// when the test asks. When a burst's first sample reaches the sink is known
// from the playback stream's latency, so a test can mark that moment on the
// screen too, or find the burst in a recording and see where it was placed.
// The writes happen in a child process (marked_tone_player.cpp), 5 ms at a
// time: its sound server connection shares no client-library state with the
// connections under test, and a slow instrumented test process cannot hold
// the player up. The benchmarks use it too.

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace audiotest {

class MarkedTone {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kRate = 48000;
    static constexpr double kFrequency = 1000;

    explicit MarkedTone(const std::string& sink)
    {
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
            m_error = "cannot make the player's socket";
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
        std::string program = VANTYRA_MARKED_TONE_PLAYER;
        char* argv[] = {program.data(), const_cast<char*>(sink.c_str()), nullptr};
        const int spawned = posix_spawn(&m_child, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(ends[1]);
        m_socket = ends[0];
        if (spawned != 0) {
            m_child = -1;
            m_error = "cannot start " + program;
            return;
        }
        const std::string first = ReadLine();
        if (first != "ready")
            m_error = first.rfind("error ", 0) == 0 ? first.substr(6) : "the player did not start: " + first;
    }
    ~MarkedTone()
    {
        if (m_socket >= 0)
            shutdown(m_socket, SHUT_WR);  // the player ends at the end of its input
        if (m_child > 0) {
            int status = 0;
            const auto giveUp = Clock::now() + std::chrono::seconds(5);
            while (waitpid(m_child, &status, WNOHANG) == 0) {
                if (Clock::now() > giveUp) {
                    kill(m_child, SIGKILL);
                    waitpid(m_child, &status, 0);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        if (m_socket >= 0)
            close(m_socket);
    }
    MarkedTone(const MarkedTone&) = delete;
    MarkedTone& operator=(const MarkedTone&) = delete;

    bool Ok() const { return m_error.empty(); }
    const std::string& Error() const { return m_error; }

    // Plays a burst of `ms` milliseconds (0: until the next burst or the
    // end) from the next write; returns when the sink plays its first sample,
    // or the epoch when the player has gone (Error() says why).
    Clock::time_point Burst(unsigned ms)
    {
        const std::string due = Ask("burst " + std::to_string(ms), "due ");
        if (due.empty())
            return Clock::time_point{};
        return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(std::atoll(due.c_str()))));
    }
    Clock::time_point StartTone() { return Burst(0); }
    // The longest time between two writes while a burst played, in ms, for a
    // failure's message: a player held up for longer than the stream's lead
    // lets the sink run dry, which plays silence in the middle of the burst.
    double LongestBurstWriteGapMs()
    {
        const std::string gap = Ask("gap", "gap ");
        return gap.empty() ? -1 : std::atof(gap.c_str()) / 1000.0;
    }

private:
    // Sends a request and returns its answer without `prefix`; empty when the
    // player does not answer within 10 s.
    std::string Ask(const std::string& request, const std::string& prefix)
    {
        if (!Ok())
            return {};
        const std::string line = request + "\n";
        if (send(m_socket, line.data(), line.size(), MSG_NOSIGNAL) != ssize_t(line.size())) {
            m_error = "the player has gone";
            return {};
        }
        const std::string answer = ReadLine();
        if (answer.rfind(prefix, 0) != 0) {
            m_error = "the player answered \"" + answer + "\" to " + request;
            return {};
        }
        return answer.substr(prefix.size());
    }
    std::string ReadLine()
    {
        const auto giveUp = Clock::now() + std::chrono::seconds(10);
        for (;;) {
            const size_t end = m_received.find('\n');
            if (end != std::string::npos) {
                std::string line = m_received.substr(0, end);
                m_received.erase(0, end + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(giveUp - Clock::now()).count();
            pollfd in{m_socket, POLLIN, 0};
            const int ready = left <= 0 ? 0 : poll(&in, 1, int(left));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                return "(no answer)";
            char buffer[256];
            const ssize_t n = recv(m_socket, buffer, sizeof buffer, 0);
            if (n <= 0)
                return "(the player ended)";
            m_received.append(buffer, size_t(n));
        }
    }

    pid_t m_child = -1;
    int m_socket = -1;
    std::string m_received;
    std::string m_error;
};

// The first sample from `from` on whose level reaches `threshold`, in one
// channel of interleaved samples; -1 when none does.
inline long long FirstLoudFrame(const std::vector<float>& interleaved, int channels, size_t from, float threshold)
{
    for (size_t f = from; f < interleaved.size() / channels; ++f)
        if (std::fabs(interleaved[f * channels]) >= threshold)
            return static_cast<long long>(f);
    return -1;
}

}  // namespace audiotest
