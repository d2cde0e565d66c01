// The program end to end: the real `vantyra` in a private home, started,
// driven by its command line, second starts and hot keys typed with XTest,
// and its recordings read back.

#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "tests/recording/wmv/wmv_test_support.h"
#include "tests/shell/program/program_session.h"
#include "tests/support/fake_desktop.h"
#include "tests/support/wait_for.h"

// Toolkit and X headers last: their macros clash with the test framework's names.
#include <gio/gio.h>
#include <gtk/gtk.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kMainWindowClass = "F679709C-EDAB-4F01-B841-2B6F3DEA3293";

// Arguments every test gives: no questions or notices, no countdown, no
// player after the recording.
std::vector<std::string> Quiet(std::vector<std::string> more)
{
    std::vector<std::string> args{"-quiet", "yes", "-initdelay", "0", "-preview", "no", "-nosplash"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// A recording has begun once its file has taken some frames.
bool RecordingUnderWay(const CProgramSession& session)
{
    const auto files = session.Recordings();
    std::error_code ignored;
    return files.size() == 1 && fs::file_size(files[0], ignored) > 64 * 1024;
}

bool WidgetShown(CProgramSession& session)
{
    return !session.ToolOutput({"xdotool", "search", "--onlyvisible", "--classname", kMainWindowClass}).empty();
}

// The program's override-redirect windows now shown (menus, the selection,
// notices), as width x height.
std::vector<std::pair<int, int>> ShownPopups(CProgramSession& session)
{
    std::vector<std::pair<int, int>> popups;
    std::istringstream ids(
        session.ToolOutput({"xdotool", "search", "--onlyvisible", "--classname", "^Korvel\\.Vantyra\\.x64$"}));
    for (std::string id; ids >> id;) {
        const std::string info = session.ToolOutput({"xwininfo", "-id", id});
        if (info.find("Override Redirect State: yes") == std::string::npos)
            continue;
        int width = 0, height = 0;
        std::sscanf(info.c_str() + info.find("Width:"), "Width: %d", &width);
        std::sscanf(info.c_str() + info.find("Height:"), "Height: %d", &height);
        popups.emplace_back(width, height);
    }
    return popups;
}

// A popup taller than the notices: the tray menu.
bool TrayMenuShown(CProgramSession& session)
{
    for (const auto& [width, height] : ShownPopups(session))
        if (height > 150 && width < 1000)
            return true;
    return false;
}

// The window's size once the window manager and the program have stopped
// moving and resizing it (the same geometry over two reads 300 ms apart):
// frames are placed and sized after they first show, and a click aimed
// from an earlier size misses. False when it never settles or is unknown.
bool SettledSize(CProgramSession& session, const std::string& window, int* width, int* height)
{
    std::string last;
    for (int read = 0; read < 30; ++read) {
        const std::string geometry = session.ToolOutput({"xdotool", "getwindowgeometry", window});
        if (!geometry.empty() && geometry == last)
            return std::sscanf(geometry.c_str() + geometry.find("Geometry:"), "Geometry: %dx%d", width, height) == 2;
        last = geometry;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    return false;
}

// Acts (at least once), then waits up to waitMs for the effect, as often as
// attempts allow: on a busy machine an input that reaches a window before it
// can take it is lost now and then. The act is given its attempt's number.
// True once done.
bool RepeatUntil(int attempts, unsigned waitMs, const std::function<void(int)>& act,
                 const std::function<bool()>& done)
{
    for (int attempt = 0; attempt < attempts; ++attempt) {
        act(attempt);
        if (testwait::WaitFor(done, waitMs))
            return true;
    }
    return done();
}

// The program's tray icon window docked in the tray host's panel, as a
// decimal id ("" while the panel holds none).
std::string DockedTrayIcon(CProgramSession& session, const std::string& panel)
{
    std::istringstream tree(session.ToolOutput({"xwininfo", "-tree", "-id", panel}));
    for (std::string line; std::getline(tree, line);) {
        if (line.find("(\"Korvel.Vantyra.x64\" ") == std::string::npos)
            continue;
        const unsigned long id = std::strtoul(line.c_str() + line.find("0x"), nullptr, 16);
        return id ? std::to_string(id) : std::string();
    }
    return {};
}

// A rectangle of the screen.
struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// The window's place on the screen (its client area, as the window manager
// placed it).
ScreenRect WindowRect(CProgramSession& session, const std::string& window)
{
    ScreenRect rect;
    std::istringstream lines(session.ToolOutput({"xdotool", "getwindowgeometry", "--shell", window}));
    for (std::string line; std::getline(lines, line);) {
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = line.substr(0, equals);
        const int value = std::atoi(line.c_str() + equals + 1);
        if (key == "X")
            rect.x = value;
        else if (key == "Y")
            rect.y = value;
        else if (key == "WIDTH")
            rect.width = value;
        else if (key == "HEIGHT")
            rect.height = value;
    }
    return rect;
}

// How many pixels of the screen's rectangle are dark (text, lines): a page
// drawn with rows has many, a blank one none.
int DarkPixels(const ScreenRect& rect)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display || rect.width <= 0 || rect.height <= 0) {
        if (display)
            XCloseDisplay(display);
        return 0;
    }
    int dark = 0;
    if (XImage* image = XGetImage(display, DefaultRootWindow(display), rect.x, rect.y, static_cast<unsigned>(rect.width),
                                  static_cast<unsigned>(rect.height), AllPlanes, ZPixmap)) {
        for (int y = 0; y < rect.height; ++y)
            for (int x = 0; x < rect.width; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                dark += ((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) / 3 < 110;
            }
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return dark;
}

// The window with the keyboard focus, or the window it sits in when it is
// one of the toolkit's small focus children; its xwininfo text in *info.
unsigned long FocusedWindow(CProgramSession& session, std::string* info)
{
    std::string window = session.ToolOutput({"xdotool", "getwindowfocus"});
    window = window.substr(0, window.find('\n'));
    for (int level = 0; level < 2 && !window.empty(); ++level) {
        *info = session.ToolOutput({"xwininfo", "-id", window});
        if (info->find("Width: 1\n") == std::string::npos)
            return std::stoul(window);
        const std::string tree = session.ToolOutput({"xwininfo", "-children", "-id", window});
        const size_t parent = tree.find("Parent window id: ");
        if (parent == std::string::npos)
            break;
        window = std::to_string(std::stoul(tree.substr(parent + 18, tree.find(' ', parent + 18) - (parent + 18)),
                                           nullptr, 16));
    }
    return 0;
}

// The selection is ready for the pointer once it has taken the keyboard
// (the toolkit gives the focus to a small child of the window).
bool SelectionReady(CProgramSession& session)
{
    std::string window = session.ToolOutput({"xdotool", "getwindowfocus"});
    window = window.substr(0, window.find('\n'));
    for (int level = 0; level < 2 && !window.empty(); ++level) {
        const std::string geometry = session.ToolOutput({"xwininfo", "-id", window});
        if (geometry.find("Override Redirect State: yes") != std::string::npos &&
            geometry.find("Width: 1920") != std::string::npos)
            return true;
        const std::string info = session.ToolOutput({"xwininfo", "-children", "-id", window});
        const size_t parent = info.find("Parent window id: ");
        if (parent == std::string::npos)
            return false;
        window = info.substr(parent + 18, info.find(' ', parent + 18) - (parent + 18));
    }
    return false;
}

void ExpectScreenRecording(const std::string& path, int width, int height)
{
    const wmvtest::FileInfo info = wmvtest::Probe(path);
    ASSERT_TRUE(info.opened) << path;
    bool video = false;
    for (const wmvtest::StreamInfo& stream : info.streams) {
        if (stream.width > 0) {
            video = true;
            EXPECT_EQ(stream.width, width);
            EXPECT_EQ(stream.height, height);
        }
    }
    EXPECT_TRUE(video) << "no video stream in " << path;
    EXPECT_GT(info.videoPackets, 0);
}

// The recording's file is final once its header tells a duration.
bool RecordingFinished(const std::string& path)
{
    const wmvtest::FileInfo info = wmvtest::Probe(path);
    return info.opened && info.durationSeconds > 0;
}

// The only recording, once its file is final, and its picture's size.
void ExpectOneFinishedRecording(CProgramSession& session, int width, int height)
{
    const auto files = session.Recordings();
    ASSERT_EQ(files.size(), 1u);
    ASSERT_TRUE(testwait::WaitFor([&] { return RecordingFinished(files[0]); }, 30000));
    ExpectScreenRecording(files[0], width, height);
}

// A second start ends the program, which ends cleanly.
void ExitThroughASecondStart(CProgramSession& session, pid_t first)
{
    EXPECT_EQ(session.RunSecondStart({"-exit"}), 0);
    int code = -1;
    ASSERT_TRUE(session.WaitForExit(first, 30000, &code));
    EXPECT_EQ(code, 0);
}

TEST(Program, RecordsFromTheCommandLineAndStopsWhenASecondStartSaysSo)
{
    CProgramSession session;
    const pid_t first = session.Start(Quiet({"-screen"}));
    ASSERT_GT(first, 0);
    ASSERT_TRUE(testwait::WaitFor([&] { return RecordingUnderWay(session); }, 30000))
        << "no recording appeared in " << session.RecordingsFolder();

    EXPECT_EQ(session.RunSecondStart({"-stop"}), 0) << "the second start hands over and ends";
    ExpectOneFinishedRecording(session, 1920, 1080);
    const auto files = session.Recordings();
    ExitThroughASecondStart(session, first);
    EXPECT_EQ(session.Recordings(), files) << "an idle exit keeps the recording";

    // The folders the program made are its user's alone, and both settings
    // files were written.
    struct stat folder {};
    ASSERT_EQ(stat(session.DataFolder().c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_TRUE(fs::exists(session.DataFolder() + "/Config.xml"));
    EXPECT_TRUE(fs::exists(session.DataFolder() + "/Workspace.xml"));
}

TEST(Program, HotKeysStartAndStopARecordingAndJustNowEndsTheProgramAfterIt)
{
    CProgramSession session;
    const pid_t first = session.Start(Quiet({"-justnow"}));
    ASSERT_GT(first, 0);
    ASSERT_TRUE(testwait::WaitFor([&] { return WidgetShown(session); }, 30000)) << "the widget never showed";
    EXPECT_TRUE(session.Recordings().empty());

    // F10 starts (Record-Pause), Ctrl+F10 stops.
    ASSERT_EQ(session.RunTool({"xdotool", "key", "F10"}), 0);
    ASSERT_TRUE(testwait::WaitFor([&] { return RecordingUnderWay(session); }, 30000));
    ASSERT_EQ(session.RunTool({"xdotool", "key", "ctrl+F10"}), 0);

    int code = -1;
    ASSERT_TRUE(session.WaitForExit(first, 30000, &code)) << "-justnow ends the program after the recording";
    EXPECT_EQ(code, 0);
    const auto files = session.Recordings();
    ASSERT_EQ(files.size(), 1u);
    ExpectScreenRecording(files[0], 1920, 1080);
}

TEST(Program, TheTrayMenuStartsAndStopsARecording)
{
    CProgramSession session;
    const pid_t first = session.Start(Quiet({}));
    ASSERT_GT(first, 0);
    ASSERT_TRUE(testwait::WaitFor([&] { return WidgetShown(session); }, 30000));
    // The program's icon window inside the tray host's panel. The panel grows
    // when it docks the icon, so a click at a fixed place in it can land
    // before the icon is there; and the icon's window is made anew when the
    // icon is docked again, so it is looked up for every click.
    const std::string panels = session.ToolOutput({"xdotool", "search", "--classname", "^panel$"});
    ASSERT_FALSE(panels.empty()) << "no tray host";
    const std::string panel = panels.substr(0, panels.find('\n'));
    // A press that arrives while the icon is still being realised is lost:
    // click again until the menu shows.
    const auto openTrayMenu = [&] {
        return RepeatUntil(
            5, 4000,
            [&](int) {
                std::string icon;
                if (testwait::WaitFor([&] { return !(icon = DockedTrayIcon(session, panel)).empty(); }, 10000))
                    session.RunTool({"xdotool", "mousemove", "--window", icon, "12", "11", "click", "3"});
            },
            [&] { return TrayMenuShown(session); });
    };

    // Idle menu: the profile submenu, Record, Record Full Screen, ...
    ASSERT_TRUE(openTrayMenu()) << "no tray menu";
    ASSERT_EQ(session.RunTool({"xdotool", "key", "Down", "Down", "Down", "Return"}), 0);
    ASSERT_TRUE(testwait::WaitFor([&] { return RecordingUnderWay(session); }, 30000));

    // Recording menu: Pause, Stop, ...
    ASSERT_TRUE(testwait::WaitFor([&] { return !TrayMenuShown(session); }, 10000));
    ASSERT_TRUE(openTrayMenu()) << "no tray menu while recording";
    ASSERT_EQ(session.RunTool({"xdotool", "key", "Down", "Down", "Return"}), 0);
    ExpectOneFinishedRecording(session, 1920, 1080);
    ExitThroughASecondStart(session, first);
}

TEST(Program, ARectangleDraggedInTheSelectionIsRecordedWithEvenSides)
{
    CProgramSession session;
    const pid_t first = session.Start(Quiet({"-rect"}));
    ASSERT_GT(first, 0);
    ASSERT_TRUE(testwait::WaitFor([&] { return SelectionReady(session); }, 30000)) << "no selection window";
    // 101 x 51 pixels well inside the monitor, through 51 x 31.
    // The window takes a press only where it has seen the pointer arrive.
    ASSERT_EQ(session.RunTool({"xdotool", "mousemove", "280", "280"}), 0);
    ASSERT_EQ(session.RunTool({"xdotool", "mousemove", "290", "290"}), 0);
    ASSERT_TRUE(testwait::WaitFor([&] { return SelectionReady(session); }, 10000));
    ASSERT_EQ(session.RunTool({"xdotool", "mousemove", "300", "300"}), 0);
    ASSERT_EQ(session.RunTool({"xdotool", "mousedown", "1"}), 0);
    ASSERT_EQ(session.RunTool({"xdotool", "mousemove", "351", "331"}), 0);
    ASSERT_EQ(session.RunTool({"xdotool", "mousemove", "401", "351"}), 0);
    ASSERT_EQ(session.RunTool({"xdotool", "mouseup", "1"}), 0);
    ASSERT_EQ(session.RunTool({"xdotool", "key", "Return"}), 0);
    ASSERT_TRUE(testwait::WaitFor([&] { return session.Recordings().size() == 1; }, 30000));
    // A small area makes a small file: it has begun once it grows.
    std::error_code ignored;
    const auto appeared = fs::file_size(session.Recordings()[0], ignored);
    ASSERT_TRUE(testwait::WaitFor([&] { return fs::file_size(session.Recordings()[0], ignored) > appeared + 4096; },
                                  30000));
    EXPECT_EQ(session.RunSecondStart({"-stop"}), 0);
    const auto files = session.Recordings();
    ASSERT_EQ(files.size(), 1u);
    ASSERT_TRUE(testwait::WaitFor([&] { return RecordingFinished(files[0]); }, 30000));
    // 101 x 51, or 51 x 31 when the selection ends the drag at the motion
    // before the release: odd either way, recorded one pixel larger.
    int width = 0, height = 0;
    for (const wmvtest::StreamInfo& stream : wmvtest::Probe(files[0]).streams)
        if (stream.width > 0)
            width = stream.width, height = stream.height;
    EXPECT_TRUE((width == 102 && height == 52) || (width == 52 && height == 32)) << width << " x " << height;
    ExitThroughASecondStart(session, first);
}

// The first frame of a rectangle's recording shows the screen as it is when
// the recording starts: not the selection's frozen picture of the desktop,
// and not the countdown, also where a compositing manager paints the
// screen a moment after a window has gone. A window under the selection
// changes its colour while the selection is open; the recording must show
// the new colour from its first frame on.
TEST(Program, ARectangleRecordingBeginsWithTheScreenNotTheSelectionOrTheCountdown)
{
    CCompositor compositor;
    ASSERT_TRUE(compositor.Ok()) << "no compositing manager (xcompmgr)";
    constexpr unsigned long kBefore = 0x2040C0, kAfter = 0xD0A020;
    for (const char* countdown : {"0", "1"}) {
        SCOPED_TRACE(std::string("countdown ") + countdown);
        CColourWindow window(700, 380, 520, 320, kBefore);
        ASSERT_TRUE(window.Ok());
        CProgramSession session;
        const pid_t first = session.Start(Quiet({"-rect", "-initdelay", countdown, "-cursor", "no"}));
        ASSERT_GT(first, 0);
        ASSERT_TRUE(testwait::WaitFor([&] { return SelectionReady(session); }, 30000)) << "no selection window";
        window.SetColour(kAfter);  // hidden under the selection, which shows the desktop as it was
        // A rectangle inside the window, where the countdown shows too.
        ASSERT_EQ(session.RunTool({"xdotool", "mousemove", "750", "430"}), 0);
        ASSERT_EQ(session.RunTool({"xdotool", "mousemove", "760", "440"}), 0);
        ASSERT_TRUE(testwait::WaitFor([&] { return SelectionReady(session); }, 10000));
        ASSERT_EQ(session.RunTool({"xdotool", "mousemove", "770", "450"}), 0);
        ASSERT_EQ(session.RunTool({"xdotool", "mousedown", "1"}), 0);
        ASSERT_EQ(session.RunTool({"xdotool", "mousemove", "1000", "550"}), 0);
        ASSERT_EQ(session.RunTool({"xdotool", "mousemove", "1150", "650"}), 0);
        ASSERT_EQ(session.RunTool({"xdotool", "mouseup", "1"}), 0);
        ASSERT_EQ(session.RunTool({"xdotool", "key", "Return"}), 0);
        ASSERT_TRUE(testwait::WaitFor([&] { return session.Recordings().size() == 1; }, 30000));
        std::error_code ignored;
        const auto appeared = fs::file_size(session.Recordings()[0], ignored);
        ASSERT_TRUE(testwait::WaitFor(
            [&] { return fs::file_size(session.Recordings()[0], ignored) > appeared + 4096; }, 30000));
        EXPECT_EQ(session.RunSecondStart({"-stop"}), 0);
        const auto files = session.Recordings();
        ASSERT_EQ(files.size(), 1u);
        ASSERT_TRUE(testwait::WaitFor([&] { return RecordingFinished(files[0]); }, 30000));

        std::vector<BYTE> rgb;
        int width = 0, height = 0;
        ASSERT_TRUE(wmvtest::DecodeFrameAt(files[0], 0, &rgb, &width, &height));
        ASSERT_GT(width * height, 0);
        size_t near = 0;
        for (size_t i = 0; i + 2 < rgb.size(); i += 3)
            near += std::abs(int(rgb[i]) - int(kAfter >> 16 & 0xFF)) < 24 &&
                    std::abs(int(rgb[i + 1]) - int(kAfter >> 8 & 0xFF)) < 24 &&
                    std::abs(int(rgb[i + 2]) - int(kAfter & 0xFF)) < 24;
        EXPECT_GT(double(near) / double(size_t(width) * size_t(height)), 0.98)
            << "the first frame shows something other than the screen under the rectangle";
        ExitThroughASecondStart(session, first);
    }
}

TEST(Program, ExitWhileRecordingInQuietModeDiscardsTheRecordingAndEnds)
{
    CProgramSession session;
    const pid_t first = session.Start(Quiet({"-screen"}));
    ASSERT_GT(first, 0);
    ASSERT_TRUE(testwait::WaitFor([&] { return RecordingUnderWay(session); }, 30000));

    ExitThroughASecondStart(session, first);
    EXPECT_TRUE(session.Recordings().empty()) << "the quiet answer to the question deletes the recording";
}

std::string ReadText(const std::string& path)
{
    const std::vector<char> bytes = wmvtest::ReadAll(path);
    return std::string(bytes.begin(), bytes.end());
}

TEST(Program, SettingsSwitchesOfASecondStartReachConfigXmlWhole)
{
    CProgramSession session;
    const pid_t first = session.Start(Quiet({}));
    ASSERT_GT(first, 0);
    ASSERT_TRUE(testwait::WaitFor([&] { return WidgetShown(session); }, 30000));

    // A folder name of 300 characters with blanks in it travels whole.
    std::string folder = session.Home() + "/recordings here";
    while (folder.size() < 300)
        folder += "/level with blanks";
    folder.resize(300);
    EXPECT_EQ(session.RunSecondStart({"-dir", folder, "-file", "take %Date"}), 0);
    const std::string config = session.DataFolder() + "/Config.xml";
    EXPECT_TRUE(testwait::WaitFor([&] { return ReadText(config).find(folder) != std::string::npos; }, 20000))
        << "the folder never reached Config.xml";
    EXPECT_NE(ReadText(config).find("take %Date"), std::string::npos);
    ExitThroughASecondStart(session, first);
}

TEST(Program, AnOutsideEditOfConfigXmlIsAppliedLive)
{
    CProgramSession session;
    const pid_t first = session.Start(Quiet({}));
    ASSERT_GT(first, 0);
    ASSERT_TRUE(testwait::WaitFor([&] { return WidgetShown(session); }, 30000));

    // Another program turns Show Widget off, writing the file anew.
    const std::string config = session.DataFolder() + "/Config.xml";
    std::string text = ReadText(config);
    const std::string shown = "name=\"Show Widget\" value=\"Yes\"";
    const size_t at = text.find(shown);
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, shown.size(), "name=\"Show Widget\" value=\"No\"");
    // Written right after the program's own first save: what the program
    // wrote is known by the file it left, not by the time.
    wmvtest::WriteAll(config + ".edit", std::vector<char>(text.begin(), text.end()));
    fs::rename(config + ".edit", config);

    EXPECT_TRUE(testwait::WaitFor([&] { return !WidgetShown(session); }, 20000)) << "the widget stayed";
    ExitThroughASecondStart(session, first);
    EXPECT_NE(ReadText(config).find("name=\"Show Widget\" value=\"No\""), std::string::npos);
}

TEST(Program, TheExitQuestionHoldsOffHotKeysAndYesDeletesTheRecording)
{
    CProgramSession session;
    // Not quiet: the question is asked.
    const pid_t first = session.Start({"-initdelay", "0", "-preview", "no", "-nosplash", "-screen"});
    ASSERT_GT(first, 0);
    ASSERT_TRUE(testwait::WaitFor([&] { return RecordingUnderWay(session); }, 30000));

    EXPECT_EQ(session.RunSecondStart({"-exit"}), 0);
    std::string box;
    ASSERT_TRUE(testwait::WaitFor(
        [&] {
            box = session.ToolOutput({"xdotool", "search", "--onlyvisible", "--name", "64-bit"});
            return !box.empty();
        },
        30000))
        << "no question";
    box = box.substr(0, box.find('\n'));

    // Record-Pause would resume the paused recording; with the question open
    // it does not: it brings the question to the front.
    ASSERT_EQ(session.RunTool({"xdotool", "key", "F10"}), 0);
    std::string info;
    ASSERT_TRUE(testwait::WaitFor([&] { return FocusedWindow(session, &info) == std::stoul(box); }, 10000))
        << "the question did not take the keyboard";
    EXPECT_FALSE(session.ToolOutput({"xdotool", "search", "--onlyvisible", "--name", "64-bit"}).empty());

    // Yes, the default: the recording is deleted and the program ends. A key
    // that reached the box before it was ready for it is typed again.
    const auto questionShown = [&] {
        return !session.ToolOutput({"xdotool", "search", "--onlyvisible", "--name", "64-bit"}).empty();
    };
    EXPECT_TRUE(RepeatUntil(
        3, 5000, [&](int) { session.RunTool({"xdotool", "key", "Return"}); }, [&] { return !questionShown(); }))
        << "Return never answered the question";
    int code = -1;
    ASSERT_TRUE(session.WaitForExit(first, 60000, &code));
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(session.Recordings().empty());
}

// The session's end (SIGTERM) and Ctrl+C in a terminal (SIGINT) stop and
// keep the recording and end the program cleanly.
TEST(Program, TheSessionsEndAndCtrlCStopAndKeepARecordingAndEndTheProgram)
{
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        CProgramSession session;
        const pid_t first = session.Start(Quiet({"-screen"}));
        ASSERT_GT(first, 0);
        ASSERT_TRUE(testwait::WaitFor([&] { return RecordingUnderWay(session); }, 30000));

        ASSERT_EQ(kill(first, signal), 0);
        int code = -1;
        ASSERT_TRUE(session.WaitForExit(first, 30000, &code));
        EXPECT_EQ(code, 0);
        ExpectOneFinishedRecording(session, 1920, 1080);
    }
}

// The name chosen for a recording is taken only when the recording starts,
// and exclusively: a file that appears under it during the countdown stays
// as it is, and the recording takes the next free name.
TEST(Program, AFileThatAppearsUnderTheChosenNameDuringTheCountdownIsKept)
{
    CProgramSession session;
    fs::create_directories(session.RecordingsFolder());
    // The choice ends with a probe of the folder: a file made and removed.
    const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, session.RecordingsFolder().c_str(), IN_DELETE), 0);
    const pid_t first = session.Start(Quiet({"-file", "clip", "-initdelay", "3", "-screen"}));
    ASSERT_GT(first, 0);
    const bool chosen = testwait::WaitFor(
        [&] {
            alignas(inotify_event) char buffer[4096];
            const ssize_t n = read(watch, buffer, sizeof buffer);
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len && std::string(event->name).rfind(".vantyra-probe-", 0) == 0)
                    return true;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
            return false;
        },
        30000);
    close(watch);
    ASSERT_TRUE(chosen) << "the output file was never chosen";
    const std::string chosenPath = session.RecordingsFolder() + "/clip.wmv";
    std::ofstream(chosenPath) << "made during the countdown";

    const std::string used = session.RecordingsFolder() + "/clip 001.wmv";
    std::error_code ignored;
    ASSERT_TRUE(testwait::WaitFor([&] { return fs::file_size(used, ignored) > 64 * 1024 && !ignored; }, 30000))
        << "no recording under the next free name";
    EXPECT_EQ(session.RunSecondStart({"-stop"}), 0);
    ASSERT_TRUE(testwait::WaitFor([&] { return RecordingFinished(used); }, 30000));
    ExpectScreenRecording(used, 1920, 1080);
    EXPECT_EQ(ReadText(chosenPath), "made during the countdown");
    ExitThroughASecondStart(session, first);
}

// A recording killed outright (kill -9) leaves a whole file whose header
// tells its length to within the two seconds between the header's
// refreshes, and the pictures up to there can be read.
TEST(Program, ARecordingKilledOutrightTellsItsLength)
{
    CProgramSession session;
    const pid_t first = session.Start(Quiet({"-screen"}));
    ASSERT_GT(first, 0);
    ASSERT_TRUE(testwait::WaitFor([&] { return RecordingUnderWay(session); }, 30000));
    std::this_thread::sleep_for(std::chrono::seconds(10));  // the length recorded
    ASSERT_EQ(kill(first, SIGKILL), 0);
    ASSERT_TRUE(session.WaitForExit(first, 30000, nullptr));

    const auto files = session.Recordings();
    ASSERT_EQ(files.size(), 1u);
    const wmvtest::HeaderCounts counts = wmvtest::ReadHeaderCounts(files[0]);
    ASSERT_TRUE(counts.ok);
    const std::vector<double> times = wmvtest::VideoPacketTimes(files[0]);
    ASSERT_FALSE(times.empty());
    EXPECT_GE(counts.Seconds(), 10 - 2 - 0.5) << "the header's length";
    EXPECT_NEAR(counts.Seconds(), times.back(), 2.1) << "the header's length beside the pictures that can be read";
}

// The X server going away during a recording: the program ends, leaving
// the recording finished (its header telling the length of all its
// pictures), and nothing else.
TEST(Program, LosingTheXServerDuringARecordingLeavesAFinishedFile)
{
    CPrivateXServer server(1280, 720);
    ASSERT_TRUE(server.Ok()) << "no X server of the test's own";
    CProgramSession session;
    session.SetDisplay(server.Display());
    const pid_t first = session.Start(Quiet({"-screen"}));
    ASSERT_GT(first, 0);
    ASSERT_TRUE(testwait::WaitFor([&] { return RecordingUnderWay(session); }, 30000));
    std::this_thread::sleep_for(std::chrono::seconds(3));  // the length recorded
    server.Kill();
    int code = -1;
    ASSERT_TRUE(session.WaitForExit(first, 30000, &code)) << "the program outlived its X server";
    EXPECT_NE(code, 0);

    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(session.RecordingsFolder()))
        if (!entry.is_directory())
            names.push_back(entry.path().filename().string());
    ASSERT_EQ(names.size(), 1u) << "one recording and nothing else";
    const std::string file = session.RecordingsFolder() + "/" + names[0];
    const wmvtest::HeaderCounts counts = wmvtest::ReadHeaderCounts(file);
    ASSERT_TRUE(counts.ok);
    const std::vector<double> times = wmvtest::VideoPacketTimes(file);
    ASSERT_FALSE(times.empty());
    EXPECT_GE(times.back(), 2.5);
    EXPECT_NEAR(counts.Seconds(), times.back(), 0.2) << "a header that tells the whole length";
    ExpectScreenRecording(file, 1280, 720);
}

// Ending the program while a message box is open: the box is ended by its
// own run and the program goes through its whole exit (the settings and the
// tasks it leaves are written), whether a second start, the session's end
// or a hang-up ends it.
TEST(Program, EndingWhileAMessageBoxIsOpenEndsTheBoxAndTheProgramCleanly)
{
    struct Case {
        const char* name;
        std::function<void(CProgramSession&, pid_t)> end;
    } cases[] = {
        {"-exit", [](CProgramSession& s, pid_t) { EXPECT_EQ(s.RunSecondStart({"-exit"}), 0); }},
        {"SIGTERM", [](CProgramSession&, pid_t pid) { EXPECT_EQ(kill(pid, SIGTERM), 0); }},
        {"SIGHUP", [](CProgramSession&, pid_t pid) { EXPECT_EQ(kill(pid, SIGHUP), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CProgramSession session;
        // Not quiet: the box is shown.
        const pid_t first = session.Start({"-nosplash", "-initdelay", "0", "-preview", "no"});
        ASSERT_GT(first, 0);
        ASSERT_TRUE(testwait::WaitFor([&] { return WidgetShown(session); }, 30000));
        const std::string tasks = session.DataFolder() + "/Tasks.xml";
        ASSERT_FALSE(fs::exists(tasks)) << "the tasks are left at exit only";

        // A switch the program does not know, handed over: a warning box (the
        // second start itself ends with the status of a refused command line).
        EXPECT_EQ(session.RunSecondStart({"-bogus"}), 2);
        ASSERT_TRUE(testwait::WaitFor(
            [&] { return !session.ToolOutput({"xdotool", "search", "--onlyvisible", "--name", "64-bit"}).empty(); },
            30000))
            << "no message box";

        c.end(session, first);
        int code = -1;
        ASSERT_TRUE(session.WaitForExit(first, 30000, &code));
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(fs::exists(tasks)) << "the exit's own work was done";
        EXPECT_NE(ReadText(session.DataFolder() + "/Workspace.xml").find("Fr3.4.0"), std::string::npos);
    }
}

TEST(Program, TheInfoSwitchShowsTheInfoFrameItsContactTileReachesTheBrowserAndItsPlaceIsSaved)
{
    constexpr const char* kInfoFrameClass = "F1ECC9FD-4B3C-4AAA-BC86-5A5897BE2A8D";
    CProgramSession session;
    const fs::path bin = fs::path(session.Home()) / "bin";
    const fs::path browserLog = fs::path(session.Home()) / "browser.log";
    fs::create_directories(bin);
    {
        std::ofstream script(bin / "xdg-open");
        script << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << browserLog.string() << ".part'\nmv '"
               << browserLog.string() << ".part' '" << browserLog.string() << "'\n";
    }
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
    const pid_t first = session.Start(Quiet({"-info"}));
    ASSERT_GT(first, 0);
    std::string frame;
    ASSERT_TRUE(testwait::WaitFor(
        [&] {
            frame = session.ToolOutput({"xdotool", "search", "--onlyvisible", "--classname", kInfoFrameClass});
            return !frame.empty();
        },
        30000))
        << "the Info frame never showed";
    frame = frame.substr(0, frame.find('\n'));
    EXPECT_EQ(session.ToolOutput({"xdotool", "getwindowname", frame}), "Info - Korvel Vantyra\n");

    // The Contact Us tile (the lower left one of the four) opens the support
    // page in the browser: a fake one first in PATH logs what it was given.
    int width = 0, height = 0;
    ASSERT_TRUE(SettledSize(session, frame, &width, &height));
    // A click that reached the tile before it could take it is made again.
    ASSERT_TRUE(RepeatUntil(
        3, 8000,
        [&](int) {
            session.RunTool({"xdotool", "mousemove", "--window", frame, std::to_string(width / 4),
                             std::to_string(height * 84 / 100), "click", "1"});
        },
        [&] { return fs::exists(browserLog); }))
        << "the browser never started";
    std::ifstream log(browserLog);
    std::string address;
    std::getline(log, address);
    EXPECT_EQ(address, "https://www.korvel.example/support/index.htm");

    ExitThroughASecondStart(session, first);
    std::ifstream in(session.DataFolder() + "/Workspace.xml");
    std::stringstream text;
    text << in.rdbuf();
    const std::string workspace = text.str();
    const size_t info = workspace.find("\"Info\"");
    ASSERT_NE(info, std::string::npos) << workspace;
    const size_t rect = workspace.find("WndPos", info);
    ASSERT_NE(rect, std::string::npos) << workspace;
    EXPECT_EQ(workspace.find("left=\"0\" top=\"0\" right=\"0\"", info), std::string::npos)
        << "the shown frame's place is stored: " << workspace.substr(info, 200);
    setenv("PATH", path.c_str(), 1);
}

TEST(Program, TheAboutBoxOpensFromTheInfoFrameAndItsLicenceButtonOpensTheInstalledTerms)
{
    CProgramSession session;
    const fs::path bin = fs::path(session.Home()) / "bin";
    const fs::path opened = fs::path(session.Home()) / "opened.log";
    fs::create_directories(bin);
    {
        std::ofstream script(bin / "xdg-open");
        script << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << opened.string() << ".part'\nmv '" << opened.string()
               << ".part' '" << opened.string() << "'\n";
    }
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (bin.string() + ":" + path).c_str(), 1);

    const pid_t first = session.Start(Quiet({"-info"}));
    ASSERT_GT(first, 0);
    const auto visibleWindow = [&](std::vector<std::string> search) {
        std::string id;
        search.insert(search.begin(), {"xdotool", "search", "--onlyvisible"});
        EXPECT_TRUE(testwait::WaitFor(
            [&] {
                id = session.ToolOutput(search);
                return !id.empty();
            },
            30000));
        return id.substr(0, id.find('\n'));
    };
    const auto clickAt = [&](const std::string& window, int percentX, int percentY) {
        int width = 0, height = 0;
        ASSERT_TRUE(SettledSize(session, window, &width, &height));
        ASSERT_EQ(session.RunTool({"xdotool", "mousemove", "--window", window, std::to_string(width * percentX / 100),
                                   std::to_string(height * percentY / 100), "click", "1"}),
                  0);
    };
    // The About tile is the upper left one; the licence button the left one
    // of the row below the text.
    const std::string info = visibleWindow({"--classname", "F1ECC9FD-4B3C-4AAA-BC86-5A5897BE2A8D"});
    ASSERT_FALSE(info.empty());
    // A click that reached the tile before it could take it is made again.
    const auto aboutShown = [&] {
        return !session.ToolOutput({"xdotool", "search", "--onlyvisible", "--name", "^About Korvel Vantyra$"}).empty();
    };
    RepeatUntil(3, 8000, [&](int) { clickAt(info, 25, 51); }, aboutShown);
    const std::string about = visibleWindow({"--name", "^About Korvel Vantyra$"});
    ASSERT_FALSE(about.empty()) << "the About box never showed";
    clickAt(about, 17, 76);

    ASSERT_TRUE(testwait::WaitFor([&] { return fs::exists(opened); }, 10000)) << "nothing was opened";
    std::ifstream log(opened);
    std::string license;
    std::getline(log, license);
    EXPECT_EQ(fs::path(license).filename(), "License.txt");
    EXPECT_TRUE(fs::exists(license)) << license;
    EXPECT_TRUE(testwait::WaitFor(
        [&] { return session.ToolOutput({"xdotool", "search", "--onlyvisible", "--name", "^About Korvel"}).empty(); },
        10000))
        << "the box closes before the command runs";

    ExitThroughASecondStart(session, first);
    setenv("PATH", path.c_str(), 1);
}

}  // namespace

TEST(Program, TheOptionsSwitchOpensTheOptionsWindowWhereAChoiceReachesConfigXml)
{
    CProgramSession session;
    const pid_t first = session.Start(Quiet({"-options"}));
    ASSERT_GT(first, 0);
    const std::string frame = session.WaitForWindow({"--name", "^Options - Korvel Vantyra$"});
    ASSERT_FALSE(frame.empty()) << "the Options window never showed";
    const std::string config = session.DataFolder() + "/Config.xml";
    ASSERT_NE(ReadText(config).find("name=\"File Naming\" value=\"Automatic naming\""), std::string::npos);

    // From the profile button (Alt+P) to the page list, quickly down to the
    // Output page, into its list, where File Naming is the first row; its
    // drop-down button sits at the right end of that row. The keys are
    // pressed once: the page they reach must show.
    ASSERT_TRUE(testwait::WaitFor(
        [&] { return session.ToolOutput({"xdotool", "getwindowfocus"}) == frame + "\n"; }, 10000))
        << "the Options window never took the keyboard";
    ASSERT_EQ(session.RunTool({"xdotool", "key", "alt+p", "Tab", "Down", "Down", "Down", "Down", "Down", "Tab"}), 0);
    int width = 0, height = 0;
    ASSERT_TRUE(SettledSize(session, frame, &width, &height));
    // The Output page's three rows fill the top of the page; below them the
    // page is empty (the Preferences page it came from has rows there).
    const auto outputPageShown = [&] {
        const ScreenRect page = WindowRect(session, frame);
        const ScreenRect rows{page.x + page.width * 3 / 10, page.y + page.height * 8 / 100, page.width * 6 / 10,
                              page.height * 10 / 100};
        const ScreenRect below{rows.x, page.y + page.height * 24 / 100, rows.width, page.height * 15 / 100};
        return DarkPixels(rows) > 300 && DarkPixels(below) < 20;
    };
    EXPECT_TRUE(testwait::WaitFor(outputPageShown, 10000)) << "the Output page stayed blank";

    // On a busy machine the first click can come before the row's editor is
    // in place: click again until the list drops.
    const auto clickNamingDropDown = [&](int) {
        session.RunTool({"xdotool", "mousemove", "--window", frame, std::to_string(width - 23), "82", "click", "1"});
    };
    ASSERT_TRUE(RepeatUntil(3, 4000, clickNamingDropDown, [&] { return !ShownPopups(session).empty(); }))
        << "the drop-down never opened";
    ASSERT_EQ(session.RunTool({"xdotool", "key", "--delay", "250", "Down", "Return"}), 0);
    EXPECT_TRUE(testwait::WaitFor(
        [&] { return ReadText(config).find("name=\"File Naming\" value=\"Ask for the file name\"") != std::string::npos; },
        20000))
        << "the choice never reached Config.xml";
    ExitThroughASecondStart(session, first);
}

// --- The Capture History ------------------------------------------------------------

namespace {

constexpr const char* kHistoryFrameClass = "155A5F33-AD1C-417F-9ACC-A2E8B276086F";

// A default player for recordings in the session's XDG folders; its program
// writes its arguments to the file VANTYRA_ARG_RECORD names.
void InstallFakePlayer(CProgramSession& session, const fs::path& record)
{
    fakedesktop::InstallApplications(fs::path(session.Home()) / ".local/share", fs::path(session.Home()) / ".config",
                                     VANTYRA_ARG_RECORD,
                                     {{"vantyra-test-player.desktop", "Test Player", "%F", "video/x-ms-wmv", true}});
    setenv("VANTYRA_ARG_RECORD", record.c_str(), 1);
}

// The shown Capture History frame's window, once it has the keyboard.
std::string FocusedHistoryFrame(CProgramSession& session)
{
    std::string frame;
    const bool shown = testwait::WaitFor(
        [&] {
            frame = session.ToolOutput({"xdotool", "search", "--onlyvisible", "--classname", kHistoryFrameClass});
            frame = frame.substr(0, frame.find('\n'));
            return !frame.empty() && session.ToolOutput({"xdotool", "getwindowfocus"}) == frame + "\n";
        },
        30000);
    return shown ? frame : std::string();
}

// Waits for the condition while GLib's main context runs here: the test's
// stand-in file manager answers the program on it.
bool WaitServing(const std::function<bool()>& condition, unsigned timeoutMs)
{
    return testwait::WaitFor(
        [&] {
            fakedesktop::IterateMainContext();
            return condition();
        },
        timeoutMs);
}

std::string ReadClipboard()
{
    static const bool toolkit = gtk_init_check(nullptr, nullptr);
    if (!toolkit)
        return std::string();
    gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    std::string result = text ? text : "";
    g_free(text);
    return result;
}

// Turns the after-recording settings on in Config.xml, which a first start
// has written.
void TurnOnAfterRecording(CProgramSession& session, const std::vector<std::string>& names)
{
    const pid_t first = session.Start(Quiet({"-exit"}));
    int code = -1;
    ASSERT_TRUE(session.WaitForExit(first, 30000, &code));
    const std::string config = session.DataFolder() + "/Config.xml";
    std::string text = ReadText(config);
    for (const std::string& name : names) {
        const std::string off = "name=\"" + name + "\" value=\"No\"";
        const size_t at = text.find(off);
        ASSERT_NE(at, std::string::npos) << name;
        text.replace(at, off.size(), "name=\"" + name + "\" value=\"Yes\"");
    }
    wmvtest::WriteAll(config, std::vector<char>(text.begin(), text.end()));
}

}  // namespace

TEST(Program, TheHistorySwitchShowsTheListedRecordingsAndEnterPlaysTheNewestWithTheDefaultApplication)
{
    CProgramSession session;
    const fs::path record = fs::path(session.Home()) / "player.args";
    InstallFakePlayer(session, record);
    const fs::path videos = session.RecordingsFolder();
    fs::create_directories(videos);
    fs::create_directories(session.DataFolder());
    for (const char* name : {"first take.wmv", "second take.wmv"})
        std::ofstream(videos / name) << name;
    std::ofstream(session.DataFolder() + "/History.xml")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Korvel_Vantyra version=\"3.4.0\">\n"
           "\t<History>\n\t\t<File file_path=\""
        << (videos / "first take.wmv").string() << "\" />\n\t\t<File file_path=\"" << (videos / "second take.wmv").string()
        << "\" />\n\t\t<File file_path=\"" << (videos / "gone.wmv").string() << "\" />\n\t</History>\n</Korvel_Vantyra>\n";

    const pid_t first = session.Start(Quiet({"-history"}));
    ASSERT_GT(first, 0);
    const std::string frame = FocusedHistoryFrame(session);
    ASSERT_FALSE(frame.empty()) << "the Capture History never showed";
    EXPECT_EQ(session.ToolOutput({"xdotool", "getwindowname", frame}), "Capture History - Korvel Vantyra\n");
    // The newest group is open with its first recording selected: Enter plays it.
    ASSERT_TRUE(RepeatUntil(
        3, 8000, [&](int) { session.RunTool({"xdotool", "key", "Return"}); },
        [&] { return fs::exists(record); }))
        << "the player never started";
    EXPECT_EQ(fakedesktop::RecordedArguments(record), std::vector<std::string>{(videos / "first take.wmv").string()});
    ExitThroughASecondStart(session, first);
}

TEST(Program, AFinishedRecordingIsListedAndShownCopiedAndOpenedInItsFolderAsTheSettingsSay)
{
    fakedesktop::CFileManager manager;
    ASSERT_TRUE(WaitServing([&] { return manager.owned; }, 10000));
    CProgramSession session;
    const fs::path record = fs::path(session.Home()) / "player.args";
    InstallFakePlayer(session, record);
    TurnOnAfterRecording(session, {"Open History window", "Open File Location", "Copy Path to Clipboard"});

    const pid_t first = session.Start(Quiet({"-screen"}));
    ASSERT_GT(first, 0);
    ASSERT_TRUE(testwait::WaitFor([&] { return RecordingUnderWay(session); }, 30000));
    EXPECT_EQ(session.RunSecondStart({"-stop"}), 0);
    ExpectOneFinishedRecording(session, 1920, 1080);
    const std::string recording = session.Recordings()[0];

    // Open History window: the frame shows, with the new recording selected.
    const std::string frame = FocusedHistoryFrame(session);
    ASSERT_FALSE(frame.empty()) << "the Capture History never showed";
    // Open File Location: the file manager is asked to show it.
    ASSERT_TRUE(WaitServing([&] { return !manager.uris.empty(); }, 20000)) << "the file manager was never asked";
    gchar* uri = g_filename_to_uri(recording.c_str(), nullptr, nullptr);
    EXPECT_EQ(manager.uris, std::vector<std::string>{uri});
    g_free(uri);
    // Copy Path to Clipboard.
    EXPECT_EQ(ReadClipboard(), recording);
    ASSERT_TRUE(RepeatUntil(
        3, 8000, [&](int) { session.RunTool({"xdotool", "key", "Return"}); },
        [&] { return fs::exists(record); }))
        << "the new recording was not the selected one";
    EXPECT_EQ(fakedesktop::RecordedArguments(record), std::vector<std::string>{recording});

    ExitThroughASecondStart(session, first);
    EXPECT_NE(ReadText(session.DataFolder() + "/History.xml").find("file_path=\"" + recording + "\""), std::string::npos);
}
