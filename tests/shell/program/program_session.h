#pragma once
// A private desktop user for the program's end-to-end tests: a home folder
// of its own with its own XDG folders (so each test has its own settings,
// recordings and instance key), and the real `vantyra` started in it as a
// process, driven by its command line, second starts and XTest (xdotool).

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/private_x_server.h"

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
    // The same for another copy of the program (an installed one).
    pid_t StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                       const EnvironmentChanges& changes = {}, const std::string& errorFile = {});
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
    // The windows that `xdotool search` would find with the criteria
    // ({"--onlyvisible", "--name", "^Options"}; also --class, --classname and
    // --pid), as it prints them: decimal ids, one a line. A window the
    // program destroys during the walk is passed over, where it ends the
    // tool and spoils its whole answer.
    std::string SearchWindows(const std::vector<std::string>& criteria);
    // The first visible window that SearchWindows finds with the criteria
    // ({"--name", "^Options"}), once there is one; empty when none came
    // within the time.
    std::string WaitForWindow(const std::vector<std::string>& criteria, unsigned timeoutMs = 30000);
    // The text on the display's clipboard, as a pasting program gets it;
    // empty when none came within the time.
    std::string ReadClipboard();
    // The text of the message box (a window id as SearchWindows prints it),
    // copied with Ctrl+C as the user would once the box has the keyboard:
    // what the clipboard holds last, which has `marker` unless no copy came.
    std::string CopyBoxText(const std::string& box, const std::string& marker);
    // Whether the program's record widget is on the screen.
    bool WidgetShown();
    // Starts the program without questions, notices or splash and waits for
    // its widget; returns its process id.
    pid_t StartQuietly();
    // A stand-in for a program of the desktop in the session's own bin
    // folder (to be put first in PATH): it writes its arguments, one a
    // line, to `log` and ends with `status`. Returns the folder.
    std::string FakeProgram(const std::string& name, const std::string& log, int status = 0);

    // The X display the program and the tools use (default: the session's).
    void SetDisplay(const std::string& display) { m_display = display; }
    // The display the program runs on.
    std::string Display() const;

    const std::string& Home() const { return m_home; }
    std::string DataFolder() const { return m_home + "/.config/Korvel/Vantyra"; }
    std::string RecordingsFolder() const { return m_home + "/Videos/Vantyra Videos"; }
    std::string LogFile() const { return m_home + "/.local/state/Korvel/Vantyra/Vantyra.log"; }
    // The recordings in the recordings folder (full paths, sorted).
    std::vector<std::string> Recordings() const;

private:
    std::vector<std::string> Environment(const EnvironmentChanges& changes = {}) const;
    // outputFd: where the standard output goes (-1: the test's, or nowhere
    // when quietOutput); errorFd: where the standard error goes (-1: the
    // test's).
    pid_t Spawn(const std::vector<std::string>& argv, bool quietOutput, const EnvironmentChanges& changes = {},
                int outputFd = -1, int errorFd = -1);
    // One run of the tool: its standard output, and whether an X error ended it.
    std::string ReadToolOnce(const std::vector<std::string>& argv, bool* spoiledByXError);

    std::string m_home;
    std::string m_display;
    std::vector<pid_t> m_running;
};

// A plain window of one colour on the session's display, outside the
// window manager's control, drawn by the server itself (its background), so
// that it shows its colour again at once wherever another window leaves it.
class CColourWindow {
public:
    CColourWindow(int x, int y, int width, int height, unsigned long rgb);
    ~CColourWindow();
    CColourWindow(const CColourWindow&) = delete;
    CColourWindow& operator=(const CColourWindow&) = delete;

    bool Ok() const { return m_window != 0; }
    // Changes the colour and waits until the server has it.
    void SetColour(unsigned long rgb);

private:
    void* m_display = nullptr;
    unsigned long m_window = 0;
};

// A compositing manager (xcompmgr) on the session's display while the
// object lives, unless one runs already.
class CCompositor {
public:
    CCompositor();
    ~CCompositor();
    CCompositor(const CCompositor&) = delete;
    CCompositor& operator=(const CCompositor&) = delete;
    bool Ok() const { return m_running; }

private:
    pid_t m_pid = -1;
    bool m_running = false;
};

// The program under test.
std::string ProgramPath();

// A whole file's bytes (empty when it cannot be read), and a file written
// whole, its folders made first.
std::string ReadFileText(const std::string& path);
void WriteFileText(const std::string& path, const std::string& text);
