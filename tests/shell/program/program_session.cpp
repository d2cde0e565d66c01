/*
 * Runs the program under test in a throwaway home folder and reads back what it does through
 * processes, files and the X server. The constructor makes the home; each start gets an
 * environment rewritten to point HOME and the XDG folders into it, and its pid is kept until
 * WaitForExit reaps it, so the destructor can kill and reap whatever is left. Window searches walk
 * the X window tree directly with xdotool-style criteria, while other X tools run as children
 * whose output is read through a pipe and read again when an X error spoiled it. Separate helpers
 * paint coloured windows, run a compositor, read the clipboard and write scripts that log their
 * arguments.
 */
#include "tests/shell/program/program_session.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/support/retry.h"
#include "tests/support/wait_for.h"

// Last: Xlib's macros (None, Status) would clash with other names.
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

// Read by Environment to copy the test's own variables, and handed unchanged to the compositor it
// spawns.
extern char** environ;

namespace fs = std::filesystem;

// VANTYRA_BINARY_DIR must expand to a string literal, since it is joined to the suffix by literal
// concatenation.
std::string ProgramPath() { return VANTYRA_BINARY_DIR "/shell/app/vantyra"; }

// A file that is missing or unreadable gives an empty string rather than an error, so polls built
// on it simply go on waiting.
std::string ReadFileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Parent folders are made first, so a test can seed Config.xml or Tasks.xml before the program has
// ever created its data folder; an existing file is overwritten.
void WriteFileText(const std::string& path, const std::string& text)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// mkdtemp makes a uniquely named folder readable only by the owner; the run folder becomes
// XDG_RUNTIME_DIR, which the XDG spec expects to be private to the user, hence mode 0700.
CProgramSession::CProgramSession()
{
    char pattern[] = "/tmp/vantyra-program-XXXXXX";
    m_home = mkdtemp(pattern);
    fs::create_directories(m_home + "/.config");
    fs::create_directories(m_home + "/.local/share");
    fs::create_directories(m_home + "/run");
    chmod((m_home + "/run").c_str(), 0700);
}

namespace {

// What a start of the program that should have ended is doing: each
// thread's name, state and kernel wait, and its stack when a debugger is at
// hand.
void DescribeStillRunning(pid_t pid)
{
    std::printf("[ PROGRAM  ] still running: %d\n", static_cast<int>(pid));
    std::error_code error;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        const auto read = [&](const char* name) {
            std::ifstream in(task.path() / name);
            std::string text;
            std::getline(in, text);
            return text;
        };
        const std::string stat = read("stat");
        // The command name in stat sits in parentheses and may itself hold spaces or ')', so the
        // last ')' is found; the state letter is two characters later, e.g. "1234 (vantyra) S ..."
        // has ')' at 13 and 'S' at 15.
        const size_t close = stat.rfind(')');
        const std::string state = close != std::string::npos && close + 2 < stat.size() ? stat.substr(close + 2, 1) : "?";
        std::printf("[ PROGRAM  ]   thread %s \"%s\" state %s waiting in %s\n", task.path().filename().c_str(),
                    read("comm").c_str(), state.c_str(), read("wchan").c_str());
    }
    // Flushed before std::system so these lines precede gdb's output, which the shell writes to
    // the same stdout.
    std::fflush(stdout);
    // Runs only when gdb is on PATH, keeps just thread headers and frames, at most 300 lines; the
    // status is diagnostic and ignored.
    const std::string stacks = "command -v gdb >/dev/null && gdb -p " + std::to_string(pid) +
                               " -batch -ex 'thread apply all bt' 2>/dev/null | grep -E '^(Thread|#)' | head -300";
    [[maybe_unused]] const int ignored = std::system(stacks.c_str());
}

}  // namespace

// The report comes before the kills below, while the program's windows can still be listed.
CProgramSession::~CProgramSession()
{
    // A failed program test says what the program itself reported and which
    // of its windows were on the screen (an unexpected question or message
    // box holds up a flow): the home folder with the log goes below.
    if (::testing::Test::HasFailure()) {
        std::ifstream log(LogFile());
        const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        std::printf("[ PROGRAM  ] log: %s\n", text.empty() ? "(empty)" : ("\n" + text).c_str());
        std::istringstream shown(SearchWindows({"--onlyvisible", "--class", "^Korvel.Vantyra.x64$"}));
        for (std::string id; std::getline(shown, id);) {
            std::string name = ToolOutput({"xdotool", "getwindowname", id});
            name = name.substr(0, name.find('\n'));
            std::printf("[ PROGRAM  ] shown: %s \"%s\"\n", id.c_str(), name.c_str());
        }
        std::fflush(stdout);
    }
    // Starts never reaped by WaitForExit are still listed; SIGKILL and a blocking waitpid ensure
    // none outlives the test or stays a zombie.
    for (pid_t pid : m_running) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    std::error_code ignored;
    // The error_code form keeps remove_all from throwing inside a destructor.
    fs::remove_all(m_home, ignored);
}

// Variables that would lead the program to the user's real folders are dropped and set again to
// the session home (XDG_VIDEOS_DIR is only dropped); DISPLAY is replaced only when the session has
// its own. Each change then applies by name: "NAME=value" replaces, a bare "NAME" removes, so
// {"XDG_RUNTIME_DIR"} starts the program with no runtime folder at all.
std::vector<std::string> CProgramSession::Environment(const EnvironmentChanges& changes) const
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const auto starts = [&entry](const char* name) { return entry.rfind(name, 0) == 0; };
        if (starts("HOME=") || starts("XDG_CONFIG_HOME=") || starts("XDG_DATA_HOME=") || starts("XDG_RUNTIME_DIR=") ||
            starts("XDG_VIDEOS_DIR=") || starts("XDG_STATE_HOME=") || (!m_display.empty() && starts("DISPLAY=")))
            continue;
        env.push_back(entry);
    }
    env.push_back("HOME=" + m_home);
    env.push_back("XDG_CONFIG_HOME=" + m_home + "/.config");
    env.push_back("XDG_DATA_HOME=" + m_home + "/.local/share");
    env.push_back("XDG_RUNTIME_DIR=" + m_home + "/run");
    env.push_back("XDG_STATE_HOME=" + m_home + "/.local/state");
    if (!m_display.empty())
        env.push_back("DISPLAY=" + m_display);
    for (const std::string& change : changes) {
        // With no '=' find gives npos and substr keeps the whole string as the name; matching on
        // name + "=" keeps XDG_DATA_HOME from also removing XDG_DATA_HOMES.
        const std::string name = change.substr(0, change.find('='));
        std::erase_if(env, [&name](const std::string& entry) { return entry.rfind(name + "=", 0) == 0; });
        if (change.find('=') != std::string::npos)
            env.push_back(change);
    }
    return env;
}

// An empty result leads the callers to pass nullptr to XOpenDisplay, which then falls back on
// DISPLAY itself.
std::string CProgramSession::Display() const
{
    if (!m_display.empty())
        return m_display;
    const char* display = std::getenv("DISPLAY");
    return display ? display : "";
}

// posix_spawnp searches PATH, so bare tool names such as "xdotool" work. Standard output goes to
// outputFd when given, else to /dev/null when quiet, else is inherited; standard error goes to
// errorFd or is inherited. The char pointers point into argv and env, which outlive the call;
// failure gives -1.
pid_t CProgramSession::Spawn(const std::vector<std::string>& argv, bool quietOutput, const EnvironmentChanges& changes,
                             int outputFd, int errorFd)
{
    std::vector<std::string> env = Environment(changes);
    std::vector<char*> args, envp;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outputFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, outputFd, 1);
    else if (quietOutput)
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (errorFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, errorFd, 2);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

pid_t CProgramSession::Start(const std::vector<std::string>& arguments, const EnvironmentChanges& changes,
                             const std::string& errorFile)
{
    return StartProgram(ProgramPath(), arguments, changes, errorFile);
}

pid_t CProgramSession::StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                                    const EnvironmentChanges& changes, const std::string& errorFile)
{
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // O_CLOEXEC only marks the parent's descriptor; the child's copy made by dup2 onto 2 does not
    // carry the flag, so the program keeps it as stderr. If open fails, stderr is inherited.
    const int errorFd =
        errorFile.empty() ? -1 : ::open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const pid_t pid = Spawn(argv, false, changes, -1, errorFd);
    if (errorFd >= 0)
        ::close(errorFd);
    // Recorded so the destructor can end it if no wait reaps it.
    if (pid > 0)
        m_running.push_back(pid);
    return pid;
}

// Polls waitpid without blocking until the child is reaped or timeoutMs passes. A death by signal
// is reported as 128 plus its number, as shells do: SIGTERM (15) gives 143. On timeout the pid
// stays listed for the destructor.
bool CProgramSession::WaitForExit(pid_t pid, unsigned timeoutMs, int* exitCode)
{
    int status = 0;
    const bool ended = testwait::WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, timeoutMs, 10);
    if (!ended)
        return false;
    // Removed once reaped, so the destructor never signals a pid the system may have reused.
    std::erase(m_running, pid);
    if (exitCode)
        *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
}

int CProgramSession::RunSecondStart(const std::vector<std::string>& arguments, unsigned timeoutMs,
                                    const EnvironmentChanges& changes, std::string* errorText)
{
    // Each call overwrites the same file; it is only opened when the caller asks for the text.
    const std::string errorFile = errorText ? m_home + "/second-start.err" : std::string();
    const pid_t pid = Start(arguments, changes, errorFile);
    int code = -1;
    if (pid <= 0)
        return -1;
    // A start still running is described here; it stays in m_running, so the destructor kills it.
    if (!WaitForExit(pid, timeoutMs, &code)) {
        DescribeStillRunning(pid);
        return -1;
    }
    if (errorText) {
        std::ifstream in(errorFile, std::ios::binary);
        errorText->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return code;
}

bool CProgramSession::WidgetShown()
{
    // The widget is found by a visible window whose instance name matches this fixed string.
    return !SearchWindows({"--onlyvisible", "--classname", "F679709C-EDAB-4F01-B841-2B6F3DEA3293"}).empty();
}

pid_t CProgramSession::StartQuietly()
{
    // The wait for the widget means a later second start meets a program that is already running;
    // failures are non-fatal, so the pid comes back either way.
    const pid_t pid = Start({"-quiet", "yes", "-nosplash"});
    EXPECT_GT(pid, 0);
    EXPECT_TRUE(testwait::WaitFor([&] { return WidgetShown(); }, 30000)) << "the widget never showed";
    return pid;
}

// Gives the tool's exit status, or -1 when it could not start or died from a signal.
int CProgramSession::RunTool(const std::vector<std::string>& argv)
{
    const pid_t pid = Spawn(argv, true);
    int status = 0;
    if (pid <= 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string CProgramSession::ToolOutput(const std::vector<std::string>& argv)
{
    // A window that the program destroys while an X tool walks the window
    // tree ends the tool with a BadWindow error and spoils its answer (an
    // empty search that the window did not cause). Such a read says nothing
    // about the program and is made again; every repeat is logged.
    constexpr int kAttempts = 5;
    // The loop stops at the first unspoiled read; after five spoiled ones the last output is
    // returned anyway, with the attempt counts passed to testretry::Report.
    std::string output;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        bool spoiled = false;
        output = ReadToolOnce(argv, &spoiled);
        if (!spoiled) {
            testretry::Report("read with " + argv[0] + " (a window vanished during the read)", attempt, kAttempts,
                              true);
            return output;
        }
    }
    testretry::Report("read with " + argv[0] + " (a window vanished during the read)", kAttempts, kAttempts, false);
    return output;
}

std::string CProgramSession::ReadToolOnce(const std::vector<std::string>& argv, bool* spoiledByXError)
{
    // The tool runs as the program does: with the session's environment.
    int pipe[2];
    // O_CLOEXEC keeps both ends out of the child except the write end that Spawn duplicates onto
    // its stdout.
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        return {};
    // When tmpfile fails, the tool's stderr is inherited and the read counts as unspoiled.
    FILE* errors = std::tmpfile();
    const pid_t pid = Spawn(argv, true, {}, pipe[1], errors ? fileno(errors) : -1);
    ::close(pipe[1]);
    std::string output;
    char buffer[4096];
    ssize_t n = 0;
    // Reads until EOF, which comes only after every write end is closed; the parent's was closed
    // just above for that reason.
    while (pid > 0 && (n = ::read(pipe[0], buffer, sizeof buffer)) > 0)
        output.append(buffer, size_t(n));
    ::close(pipe[0]);
    if (pid > 0)
        waitpid(pid, nullptr, 0);
    *spoiledByXError = false;
    if (errors) {
        std::string text;
        std::rewind(errors);
        for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, errors)) > 0;)
            text.append(buffer, got);
        std::fclose(errors);
        *spoiledByXError = text.find("X Error of failed request") != std::string::npos;
        if (!text.empty())
            std::fputs(text.c_str(), stderr);
    }
    return output;
}

CColourWindow::CColourWindow(int x, int y, int width, int height, unsigned long rgb)
{
    // Uses its own connection to the display named by DISPLAY, not the session's. Without one the
    // window is never made and SetColour does nothing.
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return;
    m_display = dpy;
    XSetWindowAttributes attributes{};
    // override_redirect keeps the window manager from moving or decorating it, so it covers
    // exactly the given rectangle; rgb is used as the pixel value as it stands.
    attributes.override_redirect = True;
    attributes.background_pixel = rgb;
    const int screen = DefaultScreen(dpy);
    m_window = XCreateWindow(dpy, RootWindow(dpy, screen), x, y, unsigned(width), unsigned(height), 0,
                             DefaultDepth(dpy, screen), InputOutput, DefaultVisual(dpy, screen),
                             CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(dpy, m_window);
    // Synced so the window is mapped on the server before the constructor returns.
    XSync(dpy, False);
}

CColourWindow::~CColourWindow()
{
    if (auto* dpy = static_cast<Display*>(m_display)) {
        if (m_window)
            XDestroyWindow(dpy, m_window);
        XCloseDisplay(dpy);
    }
}

void CColourWindow::SetColour(unsigned long rgb)
{
    auto* dpy = static_cast<Display*>(m_display);
    if (!dpy || !m_window)
        return;
    XSetWindowBackground(dpy, m_window, rgb);
    // Clearing repaints the window with the new background; XSync makes it visible before
    // returning.
    XClearWindow(dpy, m_window);
    XSync(dpy, False);
}

namespace {

bool CompositorRuns()
{
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return false;
    // A compositing manager owns the _NET_WM_CM_S0 selection for screen 0, so an owner means
    // compositing is on.
    const bool owned = XGetSelectionOwner(dpy, XInternAtom(dpy, "_NET_WM_CM_S0", False)) != 0;
    XCloseDisplay(dpy);
    return owned;
}

}  // namespace

CCompositor::CCompositor()
{
    // A compositor that is already running is used as it is and m_pid is left alone.
    if (CompositorRuns()) {
        m_running = true;
        return;
    }
    char program[] = "xcompmgr";
    char* argv[] = {program, nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&m_pid, program, &actions, nullptr, argv, environ) != 0)
        m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // True only when the selection shows up within 10000; xcompmgr's stderr went to /dev/null.
    m_running = m_pid > 0 && testwait::WaitFor(CompositorRuns, 10000, 10);
}

CCompositor::~CCompositor()
{
    // Only a compositor spawned here is ended with SIGTERM and reaped.
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
}

namespace {

// What a search asks of a window, as xdotool's options say it: patterns
// are extended regular expressions matched without case.
struct WindowCriteria {
    bool onlyVisible = false;
    // Set only for the options given; Matches treats each as an alternative.
    std::optional<std::regex> name, className, classInstance;
    std::optional<unsigned long> pid;
};

WindowCriteria ParseCriteria(const std::vector<std::string>& criteria)
{
    WindowCriteria parsed;
    const auto pattern = [](const std::string& text) {
        return std::regex(text, std::regex::extended | std::regex::icase);
    };
    for (size_t i = 0; i < criteria.size(); ++i) {
        const std::string& option = criteria[i];
        if (option == "--onlyvisible") {
            parsed.onlyVisible = true;
            continue;
        }
        // A missing value or unknown option is a non-fatal failure and parsing goes on; std::stoul
        // throws on a pid that is not a number.
        if (i + 1 >= criteria.size())
            ADD_FAILURE() << "window search: " << option << " without a value";
        else if (option == "--name")
            parsed.name = pattern(criteria[++i]);
        else if (option == "--class")
            parsed.className = pattern(criteria[++i]);
        else if (option == "--classname")
            parsed.classInstance = pattern(criteria[++i]);
        else if (option == "--pid")
            parsed.pid = std::stoul(criteria[++i]);
        else
            ADD_FAILURE() << "window search: unknown option " << option;
    }
    return parsed;
}

std::string WindowName(Display* display, Window window)
{
    // _NET_WM_NAME is tried before WM_NAME; only 8-bit UTF8_STRING or STRING data is taken, so
    // other encodings give an empty name. The length 1024 is in 32-bit units, up to 4096 bytes.
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    for (const Atom property : {XInternAtom(display, "_NET_WM_NAME", False), Atom(XA_WM_NAME)}) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, window, property, 0, 1024, False, AnyPropertyType, &type, &format, &count,
                               &after, &data) == Success &&
            data && format == 8 && (type == utf8 || type == XA_STRING)) {
            std::string name(reinterpret_cast<char*>(data), count);
            XFree(data);
            return name;
        }
        if (data)
            XFree(data);
    }
    return {};
}

std::optional<unsigned long> WindowPid(Display* display, Window window)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<unsigned long> pid;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL,
                           &type, &format, &count, &after, &data) == Success &&
        data && format == 32 && count == 1)
        pid = *reinterpret_cast<unsigned long*>(data);
    if (data)
        XFree(data);
    return pid;
}

// With --onlyvisible a window must be viewable, mapped together with all its ancestors. After that
// any one given pattern or the pid is enough; with none given nothing matches, so "--onlyvisible"
// alone finds no window.
bool Matches(Display* display, Window window, const WindowCriteria& criteria)
{
    if (criteria.onlyVisible) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
            return false;
    }
    // Any one of the patterns given, as the tool does by default.
    if (criteria.name && std::regex_search(WindowName(display, window), *criteria.name))
        return true;
    if (criteria.className || criteria.classInstance) {
        XClassHint hint{};
        if (XGetClassHint(display, window, &hint)) {
            const std::string instance = hint.res_name ? hint.res_name : "";
            const std::string className = hint.res_class ? hint.res_class : "";
            XFree(hint.res_name);
            XFree(hint.res_class);
            if ((criteria.className && std::regex_search(className, *criteria.className)) ||
                (criteria.classInstance && std::regex_search(instance, *criteria.classInstance)))
                return true;
        }
    }
    return criteria.pid && WindowPid(display, window) == criteria.pid;
}

// The tool's order: a window's children that match, then their children's.
void FindMatching(Display* display, Window parent, const WindowCriteria& criteria, std::string* found)
{
    Window root = 0, parentOfParent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, parent, &root, &parentOfParent, &children, &count))
        return;
    for (unsigned int i = 0; i < count; ++i)
        if (Matches(display, children[i], criteria))
            *found += std::to_string(children[i]) + "\n";
    for (unsigned int i = 0; i < count; ++i)
        FindMatching(display, children[i], criteria, found);
    if (children)
        XFree(children);
}

}  // namespace

std::string CProgramSession::SearchWindows(const std::vector<std::string>& criteria)
{
    const WindowCriteria parsed = ParseCriteria(criteria);
    const std::string name = Display();
    ::Display* display = XOpenDisplay(name.empty() ? nullptr : name.c_str());
    if (!display)
        return {};
    // A window destroyed during the walk fails the requests about it: it
    // is gone, so it matches nothing. (Grabbing the server instead held up
    // the program while it opened a drop-down, which then closed.)
    XSync(display, False);
    const XErrorHandler previous = XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
    std::string found;
    FindMatching(display, DefaultRootWindow(display), parsed, &found);
    // Synced before the old handler returns, so errors from the walk still reach the silent one.
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return found;
}

// Polls until a window is found or timeoutMs passes; gives the first id, or an empty string.
std::string CProgramSession::WaitForWindow(const std::vector<std::string>& criteria, unsigned timeoutMs)
{
    std::vector<std::string> search{"--onlyvisible"};
    search.insert(search.end(), criteria.begin(), criteria.end());
    std::string found;
    testwait::WaitFor(
        [&] {
            found = SearchWindows(search);
            return !found.empty();
        },
        timeoutMs);
    return found.substr(0, found.find('\n'));
}

std::string CProgramSession::ReadClipboard()
{
    const std::string name = Display();
    ::Display* display = XOpenDisplay(name.empty() ? nullptr : name.c_str());
    if (!display)
        return {};
    // An unmapped 1x1 window is enough to receive the selection data.
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom property = XInternAtom(display, "VANTYRA_TEST_PASTE", False);
    // Asks the CLIPBOARD owner to convert it to UTF8_STRING into the property on that window; the
    // answer arrives as a SelectionNotify event.
    XConvertSelection(display, clipboard, utf8, property, window, CurrentTime);
    XFlush(display);
    std::string text;
    testwait::WaitFor(
        [&] {
            while (XPending(display)) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type != SelectionNotify)
                    continue;
                // None means the conversion was refused or there was no owner; the wait still
                // ends, with empty text.
                if (event.xselection.property != None) {
                    Atom type = None;
                    int format = 0;
                    unsigned long count = 0, after = 0;
                    unsigned char* data = nullptr;
                    // Reads up to 1 << 20 32-bit units, 4 MiB, and deletes the property after
                    // reading.
                    if (XGetWindowProperty(display, window, property, 0, 1 << 20, True, AnyPropertyType, &type,
                                           &format, &count, &after, &data) == Success &&
                        data) {
                        text.assign(reinterpret_cast<char*>(data), count);
                        XFree(data);
                    }
                }
                return true;
            }
            return false;
        },
        10000);
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return text;
}

// Up to five rounds activate the box and send Ctrl+C until the clipboard holds marker; the last
// read is returned even without it.
std::string CProgramSession::CopyBoxText(const std::string& box, const std::string& marker)
{
    std::string copied;
    testretry::RepeatUntil(
        "copy the box with Ctrl+C", 5,
        [&](int) {
            RunTool({"xdotool", "windowactivate", "--sync", box});
            RunTool({"xdotool", "key", "ctrl+c"});
        },
        [&] {
            copied = ReadClipboard();
            return copied.find(marker) != std::string::npos;
        });
    return copied;
}

// The script writes each argument on its own line to log.part, then renames it to log, so a test
// polling for log never reads it half written; it exits with status. The bin folder is returned,
// e.g. for a PATH change.
std::string CProgramSession::FakeProgram(const std::string& name, const std::string& log, int status)
{
    const fs::path bin = fs::path(m_home) / "bin";
    fs::create_directories(bin);
    {
        std::ofstream script(bin / name);
        script << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << log << ".part'\nmv '" << log << ".part' '" << log
               << "'\nexit " << status << "\n";
    }
    fs::permissions(bin / name, fs::perms::owner_all);
    return bin.string();
}

// Only .wmv files, matched with case, sorted by path; a missing folder gives an empty list.
std::vector<std::string> CProgramSession::Recordings() const
{
    std::vector<std::string> files;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(RecordingsFolder(), ignored))
        if (entry.path().extension() == ".wmv")
            files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}
