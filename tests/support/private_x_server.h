#pragma once
// An X server of a test's own (Xvfb, no window manager): for tests that end
// it, and for tests of what a desktop offers or lacks (a tray, say) that
// the session's shared display must keep for the other tests.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

class CPrivateXServer {
public:
    CPrivateXServer(int width, int height)
    {
        int pipeFds[2];
        if (pipe2(pipeFds, O_CLOEXEC) != 0)
            return;
        // The server writes its display number to the pipe (its descriptor 3)
        // once it accepts connections.
        const std::string fd = "3";
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        std::vector<std::string> argv{"Xvfb", "-displayfd", fd, "-nolisten", "tcp", "-noreset", "-screen", "0", screen};
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 3);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, args.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(pipeFds[1]);
        std::string number;
        char c = 0;
        while (m_pid > 0 && read(pipeFds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(pipeFds[0]);
        if (!number.empty())
            m_display = ":" + number;
    }
    ~CPrivateXServer() { Kill(); }
    CPrivateXServer(const CPrivateXServer&) = delete;
    CPrivateXServer& operator=(const CPrivateXServer&) = delete;

    bool Ok() const { return !m_display.empty(); }
    const std::string& Display() const { return m_display; }
    // Kills the server outright and waits for it to end.
    void Kill()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    std::string m_display;
};
