#pragma once
// Starts the tests' tone player (tone_player.cpp) in a process of its own
// and talks to it a line at a time. Its sound server connection shares no
// client-library state with the connections under test, and a slow
// instrumented test process cannot hold it up. VANTYRA_TONE_PLAYER names the
// built program.

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace audiotest {

class TonePlayerProcess {
public:
    // Plays silence into `sink` until asked for a tone of `frequency` Hz at
    // `amplitude` (frequency 0: a constant level), keeping `leadMs` of sound
    // ahead of the sink: the longer, the longer the player may be held up
    // without the sink running dry.
    TonePlayerProcess(const std::string& sink, double frequency, double amplitude, int leadMs)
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
        std::vector<std::string> args{VANTYRA_TONE_PLAYER, sink, std::to_string(frequency), std::to_string(amplitude),
                                      std::to_string(leadMs)};
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        const int spawned = posix_spawn(&m_child, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(ends[1]);
        m_socket = ends[0];
        if (spawned != 0) {
            m_child = -1;
            m_error = std::string("cannot start ") + VANTYRA_TONE_PLAYER;
            return;
        }
        const std::string first = ReadLine();
        if (first != "ready")
            m_error = first.rfind("error ", 0) == 0 ? first.substr(6) : "the player did not start: " + first;
    }
    ~TonePlayerProcess()
    {
        if (m_socket >= 0)
            shutdown(m_socket, SHUT_WR);  // the player ends at the end of its input
        if (m_child > 0) {
            int status = 0;
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (waitpid(m_child, &status, WNOHANG) == 0) {
                if (std::chrono::steady_clock::now() > giveUp) {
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
    TonePlayerProcess(const TonePlayerProcess&) = delete;
    TonePlayerProcess& operator=(const TonePlayerProcess&) = delete;

    bool Ok() const { return m_error.empty(); }
    const std::string& Error() const { return m_error; }

    // Sends a request and returns its answer without `prefix`; empty, with
    // Error() saying why, when the player does not answer within 10 s.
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

    // The longest time between two writes while a tone played, in ms, for a
    // failure's message: a player held up for longer than the stream's lead
    // lets the sink run dry, which plays silence in the middle of the tone.
    double LongestToneWriteGapMs()
    {
        const std::string gap = Ask("gap", "gap ");
        return gap.empty() ? -1 : std::atof(gap.c_str()) / 1000.0;
    }

private:
    std::string ReadLine()
    {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            const size_t end = m_received.find('\n');
            if (end != std::string::npos) {
                std::string line = m_received.substr(0, end);
                m_received.erase(0, end + 1);
                return line;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(giveUp - std::chrono::steady_clock::now()).count();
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

}  // namespace audiotest
