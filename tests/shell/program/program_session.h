#pragma once
// A private desktop user for the program's end-to-end tests: a home folder
// of its own with its own XDG folders (so each test has its own settings,
// recordings and instance key), and the real `vantyra` started in it as a
// process, driven by its command line, second starts and XTest (xdotool).

#include <sys/types.h>

#include <string>
#include <vector>

class CProgramSession {
public:
    CProgramSession();
    ~CProgramSession();
    CProgramSession(const CProgramSession&) = delete;
    CProgramSession& operator=(const CProgramSession&) = delete;

    // Changes to the session's environment for one start: "NAME=value" sets
    // a variable, a bare "NAME" removes it.
    using EnvironmentChanges = std::vector<std::string>;

    // Starts the program with the arguments; returns its process id. With
    // `errorFile`, its standard error goes to that file.
    pid_t Start(const std::vector<std::string>& arguments, const EnvironmentChanges& changes = {},
                const std::string& errorFile = {});
    // Waits for the process to end; true with its exit code when it did
    // within the time.
    bool WaitForExit(pid_t pid, unsigned timeoutMs, int* exitCode);
    // Runs a second start to its end; its exit code, -1 when it hung. With
    // `errorText`, what it wrote to standard error.
    int RunSecondStart(const std::vector<std::string>& arguments, unsigned timeoutMs = 15000,
                       const EnvironmentChanges& changes = {}, std::string* errorText = nullptr);
    // Runs a tool (xdotool...) with the session's environment; its exit code.
    int RunTool(const std::vector<std::string>& argv);
    // The tool's standard output.
    std::string ToolOutput(const std::vector<std::string>& argv);
    // The first shown window whose name matches the pattern, once there is
    // one (its id as xdotool gives it); empty when none showed in the time.
    std::string WaitForShownWindow(const std::string& namePattern, unsigned timeoutMs);

    const std::string& Home() const { return m_home; }
    std::string DataFolder() const { return m_home + "/.config/Korvel/Vantyra"; }
    std::string RecordingsFolder() const { return m_home + "/Videos/Vantyra Videos"; }
    // The recordings in the recordings folder (full paths, sorted).
    std::vector<std::string> Recordings() const;

private:
    std::vector<std::string> Environment(const EnvironmentChanges& changes = {}) const;
    pid_t Spawn(const std::vector<std::string>& argv, bool quietOutput, const EnvironmentChanges& changes = {},
                const std::string& errorFile = {});

    std::string m_home;
    std::vector<pid_t> m_running;
};

// The program under test.
std::string ProgramPath();
