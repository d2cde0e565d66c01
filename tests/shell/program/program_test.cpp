// The program end to end: the real `vantyra` in a private home, started,
// driven by its command line, second starts and hot keys typed with XTest,
// and its recordings read back.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include "tests/recording/wmv/wmv_test_support.h"
#include "tests/support/status_notifier_watcher.h"
#include "tests/shell/program/program_session.h"
#include "tests/support/fake_desktop.h"
#include "tests/support/retry.h"
#include "tests/support/wait_for.h"

// Toolkit and X headers last: their macros clash with the test framework's names.
#include <gio/gio.h>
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
    return !session.SearchWindows({"--onlyvisible", "--classname", kMainWindowClass}).empty();
}

// The program's override-redirect windows now shown (menus, the selection,
// notices), as width x height.
std::vector<std::pair<int, int>> ShownPopups(CProgramSession& session)
{
    std::vector<std::pair<int, int>> popups;
    std::istringstream ids(
        session.SearchWindows({"--onlyvisible", "--classname", "^Korvel\\.Vantyra\\.x64$"}));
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
// can take it is lost now and then. Each retry is logged under the step's
// name. True once done.
bool RepeatUntil(const std::string& step, int attempts, unsigned waitMs, const std::function<void()>& act,
                 const std::function<bool()>& done)
{
    return testretry::RepeatUntil(
        step, attempts, [&](int) { act(); }, [&] { return testwait::WaitFor(done, waitMs); });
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

// The selection draws its button bar just above where the pointer is when it
// opens, and a press on the bar is a button's, not a new rectangle's: the
// pointer waits in a corner no test drags through, whatever the test before
// left it.
bool ParkPointerAwayFromTheDrags(CProgramSession& session)
{
    return session.RunTool({"xdotool", "mousemove", "1700", "950"}) == 0;
}

// The selection is ready for the pointer once it has taken the keyboard
// (the toolkit gives the focus to a small child of the window).
bool SelectionReady(CProgramSession& session);

// Drags a rectangle in the selection of a `-rect` start and takes it with
// Return, then moves the pointer to `rest`.
void DragARectangle(CProgramSession& session, POINT from, POINT to, POINT rest)
{
    const auto move = [&](int x, int y) { return session.RunTool({"xdotool", "mousemove", std::to_string(x), std::to_string(y)}); };
    ASSERT_TRUE(testwait::WaitFor([&] { return SelectionReady(session); }, 30000)) << "no selection window";
    // The window takes a press only where it has seen the pointer arrive.
    ASSERT_EQ(move(from.x - 10, from.y - 10), 0);
    ASSERT_TRUE(testwait::WaitFor([&] { return SelectionReady(session); }, 10000));
    ASSERT_EQ(move(from.x, from.y), 0);
    ASSERT_EQ(session.RunTool({"xdotool", "mousedown", "1"}), 0);
    ASSERT_EQ(move((from.x + to.x) / 2, (from.y + to.y) / 2), 0);
    ASSERT_EQ(move(to.x, to.y), 0);
    ASSERT_EQ(session.RunTool({"xdotool", "mouseup", "1"}), 0);
    ASSERT_EQ(session.RunTool({"xdotool", "key", "Return"}), 0);
    ASSERT_EQ(move(rest.x, rest.y), 0);
}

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

// Waits until the header of the only recording, refreshed while it runs,
// tells at least that many seconds.
bool HeaderTellsAtLeast(CProgramSession& session, double seconds)
{
    return testwait::WaitFor(
        [&] {
            const auto files = session.Recordings();
            if (files.size() != 1)
                return false;
            const wmvtest::HeaderCounts counts = wmvtest::ReadHeaderCounts(files[0]);
            return counts.ok && counts.Seconds() >= seconds;
        },
        120000, 100);
}

// The recording's file is final once the program has ended it: the index
// that only the end writes follows the data, the header's size is the
// file's, and the header is the program's own again (the muxer's rewrite
// at the end still holds the room kept for completing it). A header that
// tells a length says nothing: it tells one while the file is written.
bool RecordingFinished(const std::string& path)
{
    std::error_code error;
    const uintmax_t onDisk = fs::file_size(path, error);
    const wmvtest::HeaderCounts counts = wmvtest::ReadHeaderCounts(path);
    if (error || !counts.ok || counts.fileSize != onDisk || onDisk <= counts.headerSize + counts.dataObjectSize ||
        wmvtest::ReadDescriptors(path).count(u"Vantyra/HeaderReserve"))
        return false;
    const wmvtest::FileInfo info = wmvtest::Probe(path);
    return info.opened && info.durationSeconds > 0;
}

// Whether the only recording's pictures on disk reach that time: the
// recording has got that far.
bool PicturesReach(const CProgramSession& session, double seconds)
{
    const auto files = session.Recordings();
    if (files.size() != 1)
        return false;
    const std::vector<double> times = wmvtest::VideoPacketTimes(files[0]);
    return !times.empty() && times.back() >= seconds;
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
    const std::string panels = session.SearchWindows({"--classname", "^panel$"});
    ASSERT_FALSE(panels.empty()) << "no tray host";
    const std::string panel = panels.substr(0, panels.find('\n'));
    // A press that arrives while the icon is still being realised is lost:
    // click again until the menu shows.
    const auto openTrayMenu = [&] {
        return RepeatUntil(
            "click the docked tray icon", 5, 4000,
            [&] {
                // Aimed only once the host has mapped the docked icon: before
                // that the press goes to the panel under it.
                std::string icon;
                if (testwait::WaitFor(
                        [&] {
                            icon = DockedTrayIcon(session, panel);
                            return !icon.empty() &&
                                   session.ToolOutput({"xwininfo", "-id", icon}).find("IsViewable") !=
                                       std::string::npos;
                        },
                        10000))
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
    ASSERT_TRUE(ParkPointerAwayFromTheDrags(session));
    const pid_t first = session.Start(Quiet({"-rect"}));
    ASSERT_GT(first, 0);
    // 101 x 51 pixels well inside the monitor.
    ASSERT_NO_FATAL_FAILURE(DragARectangle(session, {300, 300}, {401, 351}, {401, 351}));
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
    // 101 x 51 where the button was released (also when the toolkit merged
    // away the move before it): odd sides, recorded one pixel larger.
    int width = 0, height = 0;
    for (const wmvtest::StreamInfo& stream : wmvtest::Probe(files[0]).streams)
        if (stream.width > 0)
            width = stream.width, height = stream.height;
    EXPECT_EQ(width, 102);
    EXPECT_EQ(height, 52);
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
        ASSERT_TRUE(ParkPointerAwayFromTheDrags(session));
        const pid_t first = session.Start(Quiet({"-rect", "-initdelay", countdown, "-cursor", "no"}));
        ASSERT_GT(first, 0);
        ASSERT_TRUE(testwait::WaitFor([&] { return SelectionReady(session); }, 30000)) << "no selection window";
        window.SetColour(kAfter);  // hidden under the selection, which shows the desktop as it was
        // A rectangle inside the window, where the countdown shows too.
        ASSERT_NO_FATAL_FAILURE(DragARectangle(session, {770, 450}, {1150, 650}, {1150, 650}));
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

// --- Recordings without the program's own windows --------------------------------

namespace {

// The screen split into monitors side by side for a test (the test
// session's tool), one monitor again when the object goes.
class CMonitorSplit {
public:
    explicit CMonitorSplit(CProgramSession& session) : m_session(session) {}
    ~CMonitorSplit()
    {
        if (m_split)
            Split(1);
    }
    bool Split(int monitors)
    {
        m_split = monitors != 1;
        const std::string tool = std::string(VANTYRA_SOURCE_DIR) + "/tools/test-env-monitors";
        return m_session.RunTool({tool, std::to_string(monitors)}) == 0;
    }

private:
    CProgramSession& m_session;
    bool m_split = false;
};

// Whether a channel value lies near the colour's: the codec blurs a flat
// colour by a few steps at most.
bool NearColour(const BYTE* rgb, unsigned long colour)
{
    return std::abs(int(rgb[0]) - int(colour >> 16 & 0xFF)) < 24 && std::abs(int(rgb[1]) - int(colour >> 8 & 0xFF)) < 24 &&
           std::abs(int(rgb[2]) - int(colour & 0xFF)) < 24;
}

// How many pixels of the screen's rectangle show something other than the colour.
int ScreenPixelsOtherThan(const ScreenRect& rect, unsigned long colour)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return -1;
    int other = -1;
    if (XImage* image = XGetImage(display, DefaultRootWindow(display), rect.x, rect.y, unsigned(rect.width),
                                  unsigned(rect.height), AllPlanes, ZPixmap)) {
        other = 0;
        for (int y = 0; y < rect.height; ++y)
            for (int x = 0; x < rect.width; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                const BYTE rgb[3] = {BYTE(p >> 16), BYTE(p >> 8), BYTE(p)};
                other += !NearColour(rgb, colour);
            }
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return other;
}

// How many pixels of a decoded frame's rectangle show something other than the colour.
int FramePixelsOtherThan(const std::vector<BYTE>& rgb, int width, const ScreenRect& rect, unsigned long colour)
{
    int other = 0;
    for (int y = rect.y; y < rect.y + rect.height; ++y)
        for (int x = rect.x; x < rect.x + rect.width; ++x)
            other += !NearColour(&rgb[(size_t(y) * size_t(width) + size_t(x)) * 3], colour);
    return other;
}

}  // namespace

// A recording shows the screen without the program's notices: they keep
// out of the recorded area (on another monitor when one is free, else they
// are not shown while it records), and the capture frame lies outside a
// rectangle's frames. The screen is one colour (a window over the desktop);
// every picture of the first second must show it where the notices appear,
// at the work area's bottom-right corner, and a rectangle's whole picture
// must show it to its edges.
TEST(Program, TheProgramsNoticesAndFrameStayOutOfItsRecordings)
{
    constexpr unsigned long kColour = 0x2040C0;
    struct Case {
        const char* what;
        int monitors;
        bool rectangle;
        // Where the notice of the recording's start must show up on the
        // screen, if anywhere: outside what is recorded.
        ScreenRect notice;
    };
    const Case cases[] = {
        {"one monitor, recorded whole", 1, false, {}},
        {"two monitors, the left one recorded", 2, false, {1440, 780, 480, 270}},
        {"a rectangle away from the notices' corner", 1, true, {1440, 780, 480, 270}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CProgramSession session;
        CMonitorSplit split(session);
        if (c.monitors > 1) {
            ASSERT_TRUE(split.Split(c.monitors));
        }
        CColourWindow cover(0, 0, 1920, 1080, kColour);
        ASSERT_TRUE(cover.Ok());
        // The pointer on the recorded monitor, where the notices appear
        // unless told otherwise, and off the rectangle to be dragged.
        ASSERT_EQ(session.RunTool({"xdotool", "mousemove", "300", "950"}), 0);
        const pid_t first = session.Start(
            {"-initdelay", "0", "-preview", "no", "-nosplash", "-cursor", "no", c.rectangle ? "-rect" : "-screen"});
        ASSERT_GT(first, 0);
        if (c.rectangle) {
            ASSERT_NO_FATAL_FAILURE(DragARectangle(session, {200, 150}, {1000, 650}, {300, 950}));
        }
        // The notice of the start shows where nothing is recorded. The
        // pictures of the first second and a half are on disk before the
        // stop, so that every picture compared below was recorded.
        bool noticeSeen = false;
        ASSERT_TRUE(testwait::WaitFor(
            [&] {
                if (c.notice.width > 0 && !noticeSeen)
                    noticeSeen = ScreenPixelsOtherThan(c.notice, kColour) > 5000;
                return PicturesReach(session, 1.5);
            },
            60000, 50));
        EXPECT_EQ(noticeSeen, c.notice.width > 0) << "the notice of the start was not where it belongs";
        EXPECT_EQ(session.RunSecondStart({"-stop"}), 0);
        const auto files = session.Recordings();
        ASSERT_EQ(files.size(), 1u);
        ASSERT_TRUE(testwait::WaitFor([&] { return RecordingFinished(files[0]); }, 30000));

        for (int tenth = 0; tenth <= 10; ++tenth) {
            std::vector<BYTE> rgb;
            int width = 0, height = 0;
            ASSERT_TRUE(wmvtest::DecodeFrameAt(files[0], tenth / 10.0, &rgb, &width, &height));
            ASSERT_GT(width * height, 0);
            // A whole monitor's picture holds the widget too, in the middle
            // of the monitor: its bottom-right quarter is where the notices go.
            const ScreenRect compared = c.rectangle ? ScreenRect{0, 0, width, height}
                                                    : ScreenRect{width / 2, height * 3 / 4, width / 2, height / 4};
            EXPECT_EQ(FramePixelsOtherThan(rgb, width, compared, kColour), 0)
                << "the picture at " << tenth / 10.0 << " s shows more than the screen";
        }
        ExitThroughASecondStart(session, first);
    }
}

// A recording stopped as soon as its file appears keeps what was recorded:
// its first picture, a length of its own in its header while it is written
// and once it is finished (as players read it), and packets sent within
// that length. The compressed sound's first packet comes before the
// picture: its time once wrapped round to a header and a file that told
// some 49 days.
TEST(Program, ARecordingStoppedAsSoonAsItsFileAppearsKeepsItsPictureAndTellsItsLength)
{
    ASSERT_TRUE(wmvtest::ToolAvailable("ffprobe"));
    using Clock = std::chrono::steady_clock;
    const auto secondsSince = [](Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); };
    struct Case {
        const char* what;
        bool rectangle;
        int width, height;
    };
    for (const Case& c : {Case{"the screen", false, 1920, 1080}, Case{"a rectangle", true, 800, 500}}) {
        SCOPED_TRACE(c.what);
        CProgramSession session;
        ASSERT_TRUE(ParkPointerAwayFromTheDrags(session));
        Clock::time_point asked = Clock::now();
        const pid_t first = session.Start(Quiet({c.rectangle ? "-rect" : "-screen"}));
        ASSERT_GT(first, 0);
        if (c.rectangle) {
            asked = Clock::now();
            ASSERT_NO_FATAL_FAILURE(DragARectangle(session, {200, 150}, {1000, 650}, {1700, 950}));
        }
        ASSERT_TRUE(testwait::WaitFor([&] { return session.Recordings().size() == 1; }, 30000, 5));
        const std::string file = session.Recordings()[0];
        // Nothing can have been recorded before the recording was asked for.
        std::vector<std::string> claims;
        const auto lookAtHeader = [&] {
            const double most = secondsSince(asked);
            const wmvtest::HeaderCounts counts = wmvtest::ReadHeaderCounts(file);
            if (counts.ok && (counts.Seconds() < 0 || counts.Seconds() > most))
                claims.push_back(std::to_string(counts.Seconds()) + " s after " + std::to_string(most) + " s");
        };
        lookAtHeader();
        EXPECT_EQ(session.RunSecondStart({"-stop"}), 0);
        ASSERT_TRUE(testwait::WaitFor(
            [&] {
                lookAtHeader();
                return RecordingFinished(file);
            },
            30000, 5));
        const double most = secondsSince(asked);
        EXPECT_TRUE(claims.empty()) << "the header told a length longer than the recording could be: "
                                    << claims.front();

        std::vector<BYTE> rgb;
        int width = 0, height = 0;
        ASSERT_TRUE(wmvtest::DecodeFrameAt(file, 0, &rgb, &width, &height)) << "no picture";
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        const std::vector<double> pictures = wmvtest::VideoPacketTimes(file);
        ASSERT_FALSE(pictures.empty());
        int status = -1;
        const std::string told = wmvtest::RunCommand(
            "ffprobe -v error -show_entries format=duration -of default=noprint_wrappers=1:nokey=1 '" + file + "'",
            &status);
        ASSERT_EQ(status, 0) << told;
        const double length = std::atof(told.c_str());
        EXPECT_GE(length, pictures.back()) << "the length ffprobe reads: " << told;
        EXPECT_LE(length, std::min(most, pictures.back() + 0.25)) << "the length ffprobe reads: " << told;
        // ffprobe counts from the compressed sound's priming, 46 ms before the picture.
        EXPECT_NEAR(wmvtest::ReadHeaderCounts(file).Seconds(), length, 0.05);
        const std::vector<uint32_t> sent = wmvtest::PacketSendTimes(file);
        ASSERT_FALSE(sent.empty());
        EXPECT_TRUE(std::is_sorted(sent.begin(), sent.end())) << "the first packet sent at " << sent.front() << " ms";
        EXPECT_LE(sent.back(), uint32_t(length * 1000) + 100) << "the last packet sent at " << sent.back() << " ms";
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

    // Another program turns Show Widget off, writing the file anew, once the
    // program has stored the switches it was started with: its own write
    // of them would otherwise replace the edit.
    const std::string config = session.DataFolder() + "/Config.xml";
    ASSERT_TRUE(testwait::WaitFor(
        [&] { return ReadText(config).find("name=\"Play recorded video\" value=\"No\"") != std::string::npos; },
        30000))
        << "the program never stored its switches";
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
            box = session.SearchWindows({"--onlyvisible", "--name", "64-bit"});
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
    EXPECT_FALSE(session.SearchWindows({"--onlyvisible", "--name", "64-bit"}).empty());

    // Yes, the default: the recording is deleted and the program ends. A key
    // that reached the box before it was ready for it is typed again.
    const auto questionShown = [&] {
        return !session.SearchWindows({"--onlyvisible", "--name", "64-bit"}).empty();
    };
    EXPECT_TRUE(RepeatUntil(
        "type Return into the question", 3, 5000, [&] { session.RunTool({"xdotool", "key", "Return"}); },
        [&] { return !questionShown(); }))
        << "Return never answered the question";
    int code = -1;
    ASSERT_TRUE(session.WaitForExit(first, 60000, &code));
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(session.Recordings().empty());
}

// The first run says that the program has started, unless the start is
// quiet: quiet mode holds from the start, not only once the start's other
// switches apply.
TEST(Program, TheFirstRunsNoticeShowsUnlessTheStartIsQuiet)
{
    for (const bool quiet : {true, false}) {
        SCOPED_TRACE(quiet ? "quiet" : "not quiet");
        CProgramSession session;
        std::vector<std::string> arguments = {"-preview", "no", "-nosplash"};
        if (quiet)
            arguments.insert(arguments.begin(), {"-quiet", "yes"});
        const pid_t first = session.Start(arguments);
        ASSERT_GT(first, 0);
        // The switches reach Config.xml once start-up is over, after the
        // notice, which then stays for seconds.
        const std::string config = session.DataFolder() + "/Config.xml";
        const auto switchesApplied = [&] {
            return ReadText(config).find("name=\"Play recorded video\" value=\"No\"") != std::string::npos;
        };
        bool noticeSeen = false;
        EXPECT_TRUE(testwait::WaitFor(
            [&] {
                noticeSeen = noticeSeen || !ShownPopups(session).empty();
                return switchesApplied() && (quiet || noticeSeen);
            },
            30000));
        EXPECT_EQ(noticeSeen, !quiet);
        ExitThroughASecondStart(session, first);
    }
}

// While the exit question is open the program may end: a second start that
// comes then waits for the answer. No keeps the recording and the program,
// and the waiting start's line is carried out.
TEST(Program, AStartDuringTheExitQuestionIsCarriedOutWhenTheUserKeepsTheRecording)
{
    CProgramSession session;
    const pid_t first = session.Start({"-initdelay", "0", "-preview", "no", "-nosplash", "-screen"});
    ASSERT_GT(first, 0);
    ASSERT_TRUE(testwait::WaitFor([&] { return RecordingUnderWay(session); }, 30000));

    EXPECT_EQ(session.RunSecondStart({"-exit"}), 0);
    const auto question = [&] {
        const std::string found = session.SearchWindows({"--onlyvisible", "--name", "64-bit"});
        return found.substr(0, found.find('\n'));
    };
    ASSERT_TRUE(testwait::WaitFor([&] { return !question().empty(); }, 30000)) << "no question";
    const pid_t stop = session.Start({"-stop"});
    ASSERT_GT(stop, 0);

    EXPECT_TRUE(RepeatUntil(
        "answer No", 3, 5000,
        [&] {
            session.RunTool({"xdotool", "windowactivate", "--sync", question()});
            session.RunTool({"xdotool", "key", "alt+n"});
        },
        [&] { return question().empty(); }))
        << "the question was never answered";
    int code = -1;
    ASSERT_TRUE(session.WaitForExit(stop, 30000, &code)) << "the second start never ended";
    EXPECT_EQ(code, 0);
    ExpectOneFinishedRecording(session, 1920, 1080);
    ExitThroughASecondStart(session, first);
    EXPECT_EQ(session.Recordings().size(), 1u) << "the recording the user kept is gone";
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

// A recording killed outright (kill -9) between two of the header's timed
// refreshes leaves a whole file whose header tells its length to within
// the two seconds between them, and the length players take (ffprobe's)
// is that one: the header's sizes describe the bytes on disk, which
// readers check before they trust its length.
TEST(Program, ARecordingKilledOutrightTellsItsLength)
{
    ASSERT_TRUE(wmvtest::ToolAvailable("ffprobe"));
    CProgramSession session;
    const pid_t first = session.Start(Quiet({"-screen"}));
    ASSERT_GT(first, 0);
    ASSERT_TRUE(testwait::WaitFor([&] { return session.Recordings().size() == 1; }, 30000, 10));
    const auto appeared = std::chrono::steady_clock::now();
    ASSERT_TRUE(testwait::WaitFor([&] { return RecordingUnderWay(session); }, 30000));
    // The moment of the kill is the point of the test, not a wait for an event.
    std::this_thread::sleep_until(appeared + std::chrono::seconds(11));
    ASSERT_EQ(kill(first, SIGKILL), 0);
    ASSERT_TRUE(session.WaitForExit(first, 30000, nullptr));

    const auto files = session.Recordings();
    ASSERT_EQ(files.size(), 1u);
    const wmvtest::HeaderCounts counts = wmvtest::ReadHeaderCounts(files[0]);
    ASSERT_TRUE(counts.ok);
    const std::vector<double> times = wmvtest::VideoPacketTimes(files[0]);
    ASSERT_FALSE(times.empty());
    EXPECT_GT(times.back(), 6.0) << "the recording never got far";
    EXPECT_NEAR(counts.Seconds(), times.back(), 2.1) << "the header's length beside the pictures that can be read";
    int status = -1;
    const std::string told = wmvtest::RunCommand(
        "ffprobe -v error -show_entries format=duration -of default=noprint_wrappers=1:nokey=1 '" + files[0] + "'",
        &status);
    ASSERT_EQ(status, 0) << told;
    EXPECT_NEAR(std::atof(told.c_str()), times.back(), 2.0) << "the length ffprobe reads: " << told;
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
    ASSERT_TRUE(HeaderTellsAtLeast(session, 2.5)) << "the header never told the length recorded";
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
            [&] { return !session.SearchWindows({"--onlyvisible", "--name", "64-bit"}).empty(); },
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

// The countdown as the screen shows it: F10 with a three-second countdown,
// the middle of the screen read back ten times a second, each picture with
// the moment the server sent it. The box shows three different pictures,
// each standing for a while and none coming back (3, 2, 1: none frozen, none
// skipped), for about three seconds; the recording begins once it is gone.
// A reader held up on a busy machine reads fewer pictures, which widens what
// is known of each moment but never stretches a picture in time.
TEST(Program, TheCountdownCountsThreeTwoOneOnTheScreenAndTheRecordingFollows)
{
    CProgramSession session;
    const pid_t first = session.Start({"-quiet", "yes", "-initdelay", "3", "-preview", "no", "-nosplash"});
    ASSERT_GT(first, 0);
    ASSERT_TRUE(testwait::WaitFor([&] { return WidgetShown(session); }, 30000));

    using Clock = std::chrono::steady_clock;
    constexpr int kWidth = 480, kHeight = 360, kFps = 10, kSeconds = 7;
    struct Picture {
        Clock::time_point at;
        std::string pixels;
    };
    std::vector<Picture> pictures;
    std::mutex picturesLock;
    std::atomic<bool> readFailed{false};
    std::thread reader([&] {
        Display* display = XOpenDisplay(nullptr);
        if (!display) {
            readFailed = true;
            return;
        }
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < kFps * kSeconds; ++i) {
            std::this_thread::sleep_until(start + std::chrono::milliseconds(1000 / kFps) * i);
            XImage* image = XGetImage(display, DefaultRootWindow(display), (1920 - kWidth) / 2, (1080 - kHeight) / 2,
                                      kWidth, kHeight, AllPlanes, ZPixmap);
            const Clock::time_point at = Clock::now();  // the server drew it just before its reply
            if (!image) {
                readFailed = true;
                break;
            }
            std::string pixels(image->data, size_t(image->bytes_per_line) * kHeight);
            XDestroyImage(image);
            std::lock_guard<std::mutex> hold(picturesLock);
            pictures.push_back(Picture{at, std::move(pixels)});
        }
        XCloseDisplay(display);
    });
    // F10 once half a second of the desktop before the countdown is read.
    const size_t before = kFps / 2;
    testwait::WaitFor(
        [&] {
            std::lock_guard<std::mutex> hold(picturesLock);
            return readFailed || pictures.size() > before;
        },
        30000);
    const auto pressed = Clock::now();
    const int keyed = readFailed ? -1 : session.RunTool({"xdotool", "key", "F10"});
    double recordingAfter = -1;
    while (keyed == 0 && recordingAfter < 0 && Clock::now() - pressed < std::chrono::seconds(20)) {
        if (!session.Recordings().empty())
            recordingAfter = std::chrono::duration<double>(Clock::now() - pressed).count();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    reader.join();
    ASSERT_FALSE(readFailed) << "the screen could not be read";
    ASSERT_EQ(keyed, 0) << "F10 could not be typed";
    ASSERT_GT(recordingAfter, 0) << "no recording began";
    ASSERT_EQ(pictures.size(), size_t(kFps * kSeconds));

    // Seconds between two pictures' moments.
    auto between = [&](size_t from, size_t to) {
        return std::chrono::duration<double>(pictures[to].at - pictures[from].at).count();
    };
    // Half a second in, before F10, the desktop shows without the countdown;
    // runs of equal pictures that differ from it are the box at rest (its
    // number no longer growing).
    struct Run {
        size_t first, last;
    };
    std::vector<Run> runs;
    size_t shownFirst = 0, shownLast = 0;
    for (size_t i = before + 1; i < pictures.size(); ++i) {
        if (pictures[i].pixels == pictures[before].pixels)
            continue;
        if (!shownFirst)
            shownFirst = i;
        shownLast = i;
        if (!runs.empty() && runs.back().last + 1 == i && pictures[runs.back().first].pixels == pictures[i].pixels)
            runs.back().last = i;
        else
            runs.push_back(Run{i, i});
    }
    ASSERT_GT(shownFirst, 0u) << "the countdown never showed";
    ASSERT_LT(shownLast + 1, pictures.size()) << "the countdown was still showing at the end of the reading";
    std::vector<const std::string*> atRest;
    for (const Run& run : runs) {
        if (run.last == run.first)
            continue;  // a growing number
        EXPECT_LE(between(run.first, run.last), 1.0) << "a number stood still for more than a second";
        if (atRest.empty() || *atRest.back() != pictures[run.first].pixels) {
            for (const std::string* earlier : atRest)
                EXPECT_NE(*earlier, pictures[run.first].pixels) << "a number came back";
            atRest.push_back(&pictures[run.first].pixels);
        }
    }
    EXPECT_EQ(atRest.size(), 3u) << "3, 2 and 1 each at rest";
    // The box came between the picture before its first and that first, and
    // went between its last and the one after.
    EXPECT_GT(between(shownFirst - 1, shownLast + 1), 2.5) << "the countdown was gone too soon";
    EXPECT_LT(between(shownFirst, shownLast), 3.6) << "the countdown stayed too long";
    EXPECT_GT(recordingAfter, 2.8) << "the recording began before the countdown ended";
    ASSERT_EQ(session.RunSecondStart({"-stop", "-justnow"}), 0);
    int code = -1;
    ASSERT_TRUE(session.WaitForExit(first, 30000, &code));
    EXPECT_EQ(code, 0);
    ASSERT_EQ(session.Recordings().size(), 1u);
    EXPECT_TRUE(RecordingFinished(session.Recordings()[0]));
}

// One recording from -screen to -stop -justnow: the program ends once the
// recording's file is complete (a second start's line replaces the switches
// of the one before).
void RecordOnceAndEnd(CProgramSession& session, pid_t program)
{
    const size_t before = session.Recordings().size();
    ASSERT_EQ(session.RunSecondStart({"-screen"}), 0);
    ASSERT_TRUE(testwait::WaitFor(
        [&] {
            const auto files = session.Recordings();
            std::error_code ignored;
            for (const std::string& file : files)
                if (files.size() == before + 1 && fs::file_size(file, ignored) > 64 * 1024)
                    return true;
            return false;
        },
        30000));
    ASSERT_EQ(session.RunSecondStart({"-stop", "-justnow"}), 0);
    int code = -1;
    ASSERT_TRUE(session.WaitForExit(program, 30000, &code)) << "-justnow ends the program after the recording";
    EXPECT_EQ(code, 0);
}

// A null sink of the sound server while the object lives (or until
// Unload): its monitor is a source the program can record.
class CNullSink {
public:
    CNullSink(CProgramSession& session, const std::string& name, const std::string& description) : m_session(session)
    {
        m_module = session.ToolOutput({"pactl", "load-module", "module-null-sink", "sink_name=" + name,
                                       "sink_properties=device.description=" + description});
        m_module.erase(m_module.find_last_not_of(" \n") + 1);
    }
    ~CNullSink() { Unload(); }
    CNullSink(const CNullSink&) = delete;
    CNullSink& operator=(const CNullSink&) = delete;

    bool Loaded() const { return !m_module.empty(); }
    bool Unload()
    {
        if (m_module.empty())
            return true;
        const bool unloaded = m_session.RunTool({"pactl", "unload-module", m_module}) == 0;
        m_module.clear();
        return unloaded;
    }

private:
    CProgramSession& m_session;
    std::string m_module;
};

// A first quiet run writes Config.xml; the device is then chosen alone.
void ChooseOnlySoundDevice(CProgramSession& session, const std::string& device)
{
    const pid_t first = session.Start(Quiet({}));
    ASSERT_GT(first, 0);
    ASSERT_TRUE(testwait::WaitFor([&] { return WidgetShown(session); }, 30000));
    ExitThroughASecondStart(session, first);
    const std::string config = session.DataFolder() + "/Config.xml";
    std::string text = ReadText(config);
    const std::regex devices("name=\"Recording devices\" value=\"[^\"]*\"");
    ASSERT_TRUE(std::regex_search(text, devices)) << text;
    text = std::regex_replace(text, devices, "name=\"Recording devices\" value=\"" + device + "|\"");
    wmvtest::WriteAll(config, std::vector<char>(text.begin(), text.end()));
}

// A chosen sound device that cannot be opened when the recording starts is
// named; one stored in Config.xml but gone when the program reads it is
// named at the first recording, which records the default devices. Both go
// into the program's log (the notices are quiet here).
TEST(Program, SoundDevicesThatCannotBeRecordedAreNamedAndLogged)
{
    CProgramSession session;
    const std::string module = session.ToolOutput(
        {"pactl", "load-module", "module-null-sink", "sink_name=vantyra_test_vanishing",
         "sink_properties=device.description=Vanishing"});
    ASSERT_FALSE(module.empty()) << "no null sink";
    std::string unload = module;
    unload.erase(unload.find_last_not_of(" \n") + 1);

    ASSERT_NO_FATAL_FAILURE(ChooseOnlySoundDevice(session, "vantyra_test_vanishing.monitor"));

    // Present when the settings are read, gone when the recording starts.
    pid_t first = session.Start(Quiet({}));
    ASSERT_GT(first, 0);
    ASSERT_TRUE(testwait::WaitFor([&] { return WidgetShown(session); }, 30000));
    ASSERT_EQ(session.RunTool({"pactl", "unload-module", unload}), 0);
    RecordOnceAndEnd(session, first);
    EXPECT_NE(ReadText(session.LogFile()).find("Sound devices that could not be recorded: "
                                               "vantyra_test_vanishing.monitor"),
              std::string::npos)
        << ReadText(session.LogFile());

    // Gone when the settings are read: the defaults are recorded, and said so.
    first = session.Start(Quiet({}));
    ASSERT_GT(first, 0);
    ASSERT_TRUE(testwait::WaitFor([&] { return WidgetShown(session); }, 30000));
    RecordOnceAndEnd(session, first);
    EXPECT_NE(ReadText(session.LogFile()).find("The sound device vantyra_test_vanishing.monitor was not found: the "
                                               "sound is recorded from "),
              std::string::npos)
        << ReadText(session.LogFile());
    EXPECT_EQ(session.Recordings().size(), 2u);
}

// The text of the first visible window whose name matches the pattern (the
// notices name their windows with what they say); empty while none does.
std::string ShownWindowText(CProgramSession& session, const std::string& pattern)
{
    const std::string ids = session.SearchWindows({"--onlyvisible", "--name", pattern});
    if (ids.empty())
        return {};
    return session.ToolOutput({"xdotool", "getwindowname", ids.substr(0, ids.find('\n'))});
}

// The only recorded device goes away 5 s into a recording of the whole
// screen: its notice would be recorded and is left out, but the tray's tip
// says it while the recording runs, and the notice at the end names the
// device and from when the recording has no sound of it.
TEST(Program, ADeviceLostWhileTheWholeScreenIsRecordedIsToldAtTheEnd)
{
    CStatusNotifierWatcherStandIn watcher;
    ASSERT_TRUE(watcher.WaitOwned(10000)) << "the stand-in could not take the watcher's name";
    CProgramSession session;
    CNullSink sink(session, "LostSink", "LostSink");
    ASSERT_TRUE(sink.Loaded()) << "no null sink";
    ASSERT_NO_FATAL_FAILURE(ChooseOnlySoundDevice(session, "LostSink.monitor"));

    const pid_t first = session.Start({"-initdelay", "0", "-preview", "no", "-nosplash", "-screen"});
    ASSERT_GT(first, 0);
    ASSERT_FALSE(watcher.WaitForItem(20000).empty()) << "the program never registered its icon";
    ASSERT_TRUE(testwait::WaitFor([&] { return PicturesReach(session, 5.0); }, 60000, 50));
    ASSERT_TRUE(sink.Unload());
    const std::string lostTip = "No sound is recorded from Monitor of LostSink.";
    bool noticeShown = false;
    EXPECT_TRUE(testwait::WaitFor(
        [&] {
            noticeShown = noticeShown || !ShownWindowText(session, "No sound").empty();
            return watcher.GetToolTipText().find(" - Recorded...\n" + lostTip) != std::string::npos;
        },
        10000, 50))
        << "the tray's tip does not say it: " << watcher.GetToolTipText();
    ASSERT_TRUE(testwait::WaitFor([&] { return PicturesReach(session, 6.5); }, 30000, 50));
    EXPECT_FALSE(noticeShown) << "a notice over the recorded screen";
    EXPECT_TRUE(ShownWindowText(session, "No sound").empty()) << "a notice over the recorded screen";

    EXPECT_EQ(session.RunSecondStart({"-stop"}), 0);
    std::string notice;
    EXPECT_TRUE(testwait::WaitFor([&] { return !(notice = ShownWindowText(session, "No sound was recorded")).empty(); },
                                  30000, 50))
        << "no notice at the end";
    std::smatch told;
    EXPECT_TRUE(std::regex_search(notice, told,
                                  std::regex("The recording has been finished\n\nNo sound was recorded from "
                                             "Monitor of LostSink after 0:([0-9][0-9])\\.\n?$")))
        << notice;
    EXPECT_TRUE(testwait::WaitFor([&] { return watcher.GetToolTipText().find(" - Ready") != std::string::npos; }, 10000))
        << watcher.GetToolTipText();
    EXPECT_EQ(watcher.GetToolTipText().find("No sound"), std::string::npos) << watcher.GetToolTipText();
    const auto files = session.Recordings();
    ASSERT_EQ(files.size(), 1u);
    ASSERT_TRUE(testwait::WaitFor([&] { return RecordingFinished(files[0]); }, 30000));
    // The device went once the pictures on disk reached 5 s (the clock is
    // ahead of them on a busy machine, never behind), before the end.
    if (told.size() == 2) {
        const int second = std::stoi(told[1].str());
        EXPECT_GE(second, 5);
        EXPECT_LE(second, wmvtest::Probe(files[0]).durationSeconds);
    }
    ExitThroughASecondStart(session, first);
}

// The desktop's close request (WM_DELETE_WINDOW) to the widget, as its
// close button sends it.
bool CloseWidget(CProgramSession& session)
{
    const std::string ids = session.SearchWindows({"--classname", kMainWindowClass});
    if (ids.empty())
        return false;
    const unsigned long window = std::strtoul(ids.c_str(), nullptr, 10);
    Display* display = XOpenDisplay(session.Display().c_str());
    if (!display)
        return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(display, window, False, NoEventMask, &event) != 0;
    XSync(display, False);
    XCloseDisplay(display);
    return sent;
}

std::string TrayPanel(CProgramSession& session)
{
    const std::string panels = session.SearchWindows({"--classname", "^panel$"});
    return panels.substr(0, panels.find('\n'));
}

// Where the desktop runs a status notifier watcher the icon is a status
// notifier item, and only that: the watcher (a stand-in, a real peer on the
// session bus) receives the registration, reads the icon, clicks it and
// chooses in its menu.
TEST(Program, TheTrayIconIsAStatusNotifierItemWhereTheDesktopRunsAWatcher)
{
    CStatusNotifierWatcherStandIn watcher;
    ASSERT_TRUE(watcher.WaitOwned(10000)) << "the stand-in could not take the watcher's name";
    CProgramSession session;
    const pid_t first = session.Start(Quiet({}));
    ASSERT_GT(first, 0);
    ASSERT_TRUE(testwait::WaitFor([&] { return WidgetShown(session); }, 30000));
    ASSERT_FALSE(watcher.WaitForItem(20000).empty()) << "the program never registered its icon";
    EXPECT_NE(watcher.GetStringProperty("Title").find("Vantyra"), std::string::npos);
    int width = 0, height = 0, opaque = 0;
    ASSERT_TRUE(watcher.GetIcon(&width, &height, &opaque));
    EXPECT_GT(width, 0);
    EXPECT_GT(opaque, 0) << "an empty picture";
    const std::string panel = TrayPanel(session);
    ASSERT_FALSE(panel.empty()) << "no tray host";

    // Closing the widget hides it into this tray; a click on the icon
    // brings it back.
    ASSERT_TRUE(CloseWidget(session));
    ASSERT_TRUE(testwait::WaitFor([&] { return !WidgetShown(session); }, 20000)) << "the widget stayed";
    ASSERT_TRUE(watcher.Activate(0, 0));
    ASSERT_TRUE(testwait::WaitFor([&] { return WidgetShown(session); }, 20000)) << "the click did not bring it back";
    // Checked only now, after the program and the desktop have gone through
    // a hide and a show: an icon asked of the XEmbed tray at the start would
    // have been docked long since.
    EXPECT_TRUE(DockedTrayIcon(session, panel).empty()) << "a second icon in the XEmbed tray";

    // The host's menu is the tray menu; its Exit ends the program.
    const auto menu = watcher.GetMenu();
    std::vector<std::string> labels;
    int exitId = 0;
    for (const auto& entry : menu) {
        if (!entry.separator)
            labels.push_back(entry.label);
        if (entry.label == "Exit")
            exitId = entry.id;
    }
    EXPECT_NE(std::find(labels.begin(), labels.end(), "Record"), labels.end());
    EXPECT_NE(std::find(labels.begin(), labels.end(), "Show Record Widget"), labels.end());
    ASSERT_NE(exitId, 0) << "no Exit in the menu";
    ASSERT_TRUE(watcher.ClickMenuItem(exitId));
    int code = -1;
    ASSERT_TRUE(session.WaitForExit(first, 30000, &code)) << "Exit from the host's menu did not end the program";
    EXPECT_EQ(code, 0);
}

// Without a watcher the icon docks into the XEmbed tray, and closing the
// widget hides it there.
TEST(Program, ClosingTheWidgetHidesItIntoTheXEmbedTray)
{
    CProgramSession session;
    const pid_t first = session.Start(Quiet({}));
    ASSERT_GT(first, 0);
    ASSERT_TRUE(testwait::WaitFor([&] { return WidgetShown(session); }, 30000));
    const std::string panel = TrayPanel(session);
    ASSERT_FALSE(panel.empty()) << "no tray host";
    ASSERT_TRUE(testwait::WaitFor([&] { return !DockedTrayIcon(session, panel).empty(); }, 20000)) << "no icon";
    ASSERT_TRUE(CloseWidget(session));
    EXPECT_TRUE(testwait::WaitFor([&] { return !WidgetShown(session); }, 20000)) << "the widget stayed";
    ExitThroughASecondStart(session, first);
}

// The widget's window while it is shown; empty otherwise.
std::string ShownWidget(CProgramSession& session)
{
    const std::string ids = session.SearchWindows({"--onlyvisible", "--classname", kMainWindowClass});
    return ids.substr(0, ids.find('\n'));
}

// A right click in the middle of the widget (its status display), made
// again until the menu it opens is on the screen.
bool OpenWidgetMenu(CProgramSession& session)
{
    return RepeatUntil(
        "right-click the widget", 3, 4000,
        [&] {
            const std::string widget = ShownWidget(session);
            if (widget.empty())
                return;
            const ScreenRect rect = WindowRect(session, widget);
            session.RunTool({"xdotool", "mousemove", "--window", widget, std::to_string(rect.width / 2),
                                 std::to_string(rect.height / 2), "click", "3"});
        },
        [&] { return TrayMenuShown(session); });
}

// Show Widget as Config.xml holds it: "Yes", "No" or empty when not there.
std::string StoredShowWidget(CProgramSession& session)
{
    static const std::regex value("name=\"Show Widget\" value=\"(Yes|No)\"");
    const std::string text = ReadText(session.DataFolder() + "/Config.xml");
    std::smatch match;
    return std::regex_search(text, match, value) ? match[1].str() : std::string();
}

// A tray host as the test session runs one, for a session on a display of
// the test's own.
pid_t StartTrayHost(CProgramSession& session)
{
    return session.StartProgram("trayer",
                                {"--edge", "bottom", "--align", "right", "--widthtype", "request", "--height", "24",
                                 "--SetDockType", "true", "--SetPartialStrut", "true", "--transparent", "false"},
                                {}, session.Home() + "/trayer.log");
}

// A desktop with no tray at all: closing the widget keeps it where the user
// can reach it, with Show Widget still on; a right click on it opens the
// tray's menu, whose Exit ends the program; and a start with Show Widget
// off shows the widget all the same, leaving the setting as the user left it.
TEST(Program, WithoutATrayTheWidgetStaysReachableAndOpensTheTrayMenu)
{
    // A display of the test's own, without a tray host or a window manager:
    // a desktop that offers no tray at all.
    CPrivateXServer display(1280, 800);
    ASSERT_TRUE(display.Ok()) << "no private X display";
    CProgramSession session;
    session.SetDisplay(display.Display());
    pid_t first = session.Start(Quiet({}));
    ASSERT_GT(first, 0);
    ASSERT_TRUE(testwait::WaitFor([&] { return WidgetShown(session); }, 30000));
    ASSERT_TRUE(CloseWidget(session));
    // The click reaches the program after the close: once its menu shows,
    // the close has been handled.
    ASSERT_TRUE(OpenWidgetMenu(session)) << "a right click on the widget opened no menu";
    EXPECT_TRUE(WidgetShown(session)) << "hidden into a tray that is not there";
    // Exit is the menu's last item.
    ASSERT_EQ(session.RunTool({"xdotool", "key", "End", "Return"}), 0);
    int code = -1;
    ASSERT_TRUE(session.WaitForExit(first, 30000, &code)) << "Exit in the widget's menu did not end the program";
    EXPECT_EQ(code, 0);
    EXPECT_EQ(StoredShowWidget(session), "Yes") << "Show Widget turned off for a widget that stayed on the screen";

    const std::string config = session.DataFolder() + "/Config.xml";
    std::string text = ReadText(config);
    const std::string on = "name=\"Show Widget\" value=\"Yes\"";
    ASSERT_NE(text.find(on), std::string::npos);
    text.replace(text.find(on), on.size(), "name=\"Show Widget\" value=\"No\"");
    wmvtest::WriteAll(config, std::vector<char>(text.begin(), text.end()));
    first = session.Start(Quiet({}));
    ASSERT_GT(first, 0);
    EXPECT_TRUE(testwait::WaitFor([&] { return WidgetShown(session); }, 30000))
        << "started with no window and no icon";
    ExitThroughASecondStart(session, first);
    EXPECT_EQ(StoredShowWidget(session), "No") << "showing the widget without a tray changed the user's setting";
}

// A tray that ends while the program runs (its panel crashed) is followed:
// the widget hidden in it comes back, a close keeps it on the screen and
// its right click opens the tray's menu, as on a desktop without a tray;
// a tray that starts again gets the icon and the widget goes back into it,
// where the user had put it, as Show Widget still says.
TEST(Program, TheWidgetFollowsATrayThatGoesAndComesBack)
{
    CPrivateXServer display(1280, 800);
    ASSERT_TRUE(display.Ok()) << "no private X display";
    CProgramSession session;
    session.SetDisplay(display.Display());
    pid_t tray = -1;
    std::string panel;
    const auto trayStarted = [&] {
        tray = StartTrayHost(session);
        return tray > 0 && testwait::WaitFor(
                               [&] {
                                   panel = TrayPanel(session);
                                   return !panel.empty();
                               },
                               20000);
    };
    const auto iconDocked = [&] {
        return testwait::WaitFor([&] { return !DockedTrayIcon(session, panel).empty(); }, 20000);
    };
    ASSERT_TRUE(trayStarted()) << "no tray host";
    const pid_t first = session.Start(Quiet({}));
    ASSERT_GT(first, 0);
    ASSERT_TRUE(testwait::WaitFor([&] { return WidgetShown(session); }, 30000));
    ASSERT_TRUE(iconDocked()) << "no icon in the tray";
    ASSERT_TRUE(CloseWidget(session));
    ASSERT_TRUE(testwait::WaitFor([&] { return !WidgetShown(session); }, 20000)) << "not hidden into the tray";

    // The panel crashes.
    ASSERT_EQ(kill(tray, SIGKILL), 0);
    ASSERT_TRUE(session.WaitForExit(tray, 10000, nullptr));
    EXPECT_TRUE(testwait::WaitFor([&] { return WidgetShown(session); }, 20000))
        << "the widget stayed hidden in a tray that is gone";
    ASSERT_TRUE(CloseWidget(session));
    ASSERT_TRUE(OpenWidgetMenu(session)) << "a right click on the widget opened no menu without a tray";
    EXPECT_TRUE(WidgetShown(session)) << "hidden into a tray that is gone";
    ASSERT_EQ(session.RunTool({"xdotool", "key", "Escape"}), 0);
    ASSERT_TRUE(testwait::WaitFor([&] { return !TrayMenuShown(session); }, 10000));

    ASSERT_TRUE(trayStarted()) << "the tray host did not start again";
    EXPECT_TRUE(iconDocked()) << "no icon in the tray that came back";
    EXPECT_TRUE(testwait::WaitFor([&] { return !WidgetShown(session); }, 20000))
        << "the widget did not go back into the tray that came back";
    ExitThroughASecondStart(session, first);
    EXPECT_EQ(StoredShowWidget(session), "No") << "the tray's loss changed where the user had put the widget";
}

// A status notifier watcher that no host reads (its panel crashed while it
// runs, or a desktop runs the service without a panel) shows no icon: the
// widget stays on the screen with its menu, as without a tray. The host's
// registration is followed: once one shows the icon a close hides the
// widget into it, and when the host goes the widget comes back.
TEST(Program, AStatusNotifierWatcherWithoutAHostCountsAsNoTray)
{
    // A display of the test's own, without an XEmbed tray.
    CPrivateXServer display(1280, 800);
    ASSERT_TRUE(display.Ok()) << "no private X display";
    CStatusNotifierWatcherStandIn watcher(false);
    ASSERT_TRUE(watcher.WaitOwned(10000)) << "the stand-in could not take the watcher's name";
    CProgramSession session;
    session.SetDisplay(display.Display());
    const pid_t first = session.Start(Quiet({}));
    ASSERT_GT(first, 0);
    ASSERT_TRUE(testwait::WaitFor([&] { return WidgetShown(session); }, 30000));
    ASSERT_FALSE(watcher.WaitForItem(20000).empty()) << "the program never registered its icon";
    ASSERT_TRUE(CloseWidget(session));
    ASSERT_TRUE(OpenWidgetMenu(session)) << "a right click on the widget opened no menu with a watcher but no host";
    EXPECT_TRUE(WidgetShown(session)) << "hidden into a tray that nothing shows";
    ASSERT_EQ(session.RunTool({"xdotool", "key", "Escape"}), 0);
    ASSERT_TRUE(testwait::WaitFor([&] { return !TrayMenuShown(session); }, 10000));

    // The program hears of the host on the bus, the close on the display:
    // a close that comes first keeps the widget, and is made again.
    watcher.SetHostRegistered(true);
    EXPECT_TRUE(RepeatUntil(
        "close the widget", 3, 5000, [&] { CloseWidget(session); }, [&] { return !WidgetShown(session); }))
        << "not hidden into the tray of a host that came";
    watcher.SetHostRegistered(false);
    EXPECT_TRUE(testwait::WaitFor([&] { return WidgetShown(session); }, 20000))
        << "the widget stayed hidden in a tray whose host went";
    ExitThroughASecondStart(session, first);
}

// A desktop at twice the density scales the toolkit's windows (GDK_SCALE=2)
// and announces twice the resolution in the X server's pixels (Xft.dpi 192);
// either alone doubles the widget, and both together must double it once.
TEST(Program, OnADesktopAtTwiceTheDensityTheWidgetGrowsTwiceOnly)
{
    // A display of the test's own: its resources are the test's to set, and
    // no settings manager runs on it, as on a desktop without one.
    CPrivateXServer display(1920, 1080);
    ASSERT_TRUE(display.Ok()) << "no private X display";
    CProgramSession session;
    session.SetDisplay(display.Display());
    const auto widgetSize = [&](const CProgramSession::EnvironmentChanges& changes) {
        const pid_t first = session.Start(Quiet({}), changes);
        int width = 0, height = 0;
        const std::string widget = session.WaitForWindow({"--classname", kMainWindowClass});
        EXPECT_FALSE(widget.empty()) << "the widget never showed";
        EXPECT_TRUE(!widget.empty() && SettledSize(session, widget, &width, &height)) << "the widget never settled";
        ExitThroughASecondStart(session, first);
        return std::make_pair(width, height);
    };
    const auto single = widgetSize({"GDK_SCALE"});
    const auto scaled = widgetSize({"GDK_SCALE=2"});
    const std::string resources = session.Home() + "/resources";
    std::ofstream(resources) << "Xft.dpi: 192\n";
    ASSERT_EQ(session.RunTool({"xrdb", "-merge", resources}), 0);
    const auto both = widgetSize({"GDK_SCALE=2"});
    const auto dense = widgetSize({"GDK_SCALE"});

    ASSERT_GT(single.first, 0);
    EXPECT_EQ(both, scaled) << "GDK_SCALE=2 with Xft.dpi 192: " << both.first << "x" << both.second
                            << "; GDK_SCALE=2 alone: " << scaled.first << "x" << scaled.second;
    // The fonts' hinting differs a little between the two ways to twice the size.
    for (const auto& [what, size] : {std::make_pair("GDK_SCALE=2", scaled), std::make_pair("Xft.dpi 192", dense)}) {
        EXPECT_NEAR(size.first, 2 * single.first, single.first / 20) << what;
        EXPECT_NEAR(size.second, 2 * single.second, single.second / 20) << what;
    }
}

namespace {

// The session's work area as the window manager states it for the current
// desktop, in the X server's pixels; empty when it states none.
ScreenRect SessionWorkArea(CProgramSession& session)
{
    long desktop = 0;
    std::sscanf(session.ToolOutput({"xprop", "-root", "-notype", "_NET_CURRENT_DESKTOP"}).c_str(),
                "_NET_CURRENT_DESKTOP = %ld", &desktop);
    std::istringstream values(session.ToolOutput({"xprop", "-root", "-notype", "_NET_WORKAREA"}));
    values.ignore(1000, '=');
    std::vector<int> numbers;
    for (std::string number; std::getline(values, number, ',');)
        numbers.push_back(std::atoi(number.c_str()));
    const size_t at = static_cast<size_t>(desktop) * 4;
    if (at + 3 >= numbers.size())
        return {};
    return ScreenRect{numbers[at], numbers[at + 1], numbers[at + 2], numbers[at + 3]};
}

// The display's X resources while the object lives are the test's to set;
// they are put back as they were afterwards.
class CScopedXResources {
public:
    explicit CScopedXResources(CProgramSession& session) : m_session(session)
    {
        m_saved = session.Home() + "/saved-resources";
        std::ofstream(m_saved) << session.ToolOutput({"xrdb", "-query"});
    }
    ~CScopedXResources() { m_session.RunTool({"xrdb", "-load", m_saved}); }
    CScopedXResources(const CScopedXResources&) = delete;
    CScopedXResources& operator=(const CScopedXResources&) = delete;
    bool Merge(const std::string& lines)
    {
        const std::string file = m_session.Home() + "/resources";
        std::ofstream(file) << lines;
        return m_session.RunTool({"xrdb", "-merge", file}) == 0;
    }

private:
    CProgramSession& m_session;
    std::string m_saved;
};

}  // namespace

// The window manager's work area counts the X server's pixels; a toolkit
// that scales its windows counts them in units of two. Whatever the scale,
// the widget comes up wholly inside the work area, clear of the tray's
// strip: at its first start, and when its stored place lies off every
// monitor and it is brought back.
TEST(Program, AtAnyDensityTheWidgetComesUpInsideTheWorkArea)
{
    CProgramSession session;
    const ScreenRect work = SessionWorkArea(session);
    ASSERT_GT(work.height, 0) << "the window manager states no work area";
    CScopedXResources resources(session);
    struct Case {
        const char* what;
        CProgramSession::EnvironmentChanges environment;
        const char* resources;
    };
    const Case cases[] = {
        {"unscaled", {"GDK_SCALE"}, ""},
        {"GDK_SCALE=2", {"GDK_SCALE=2"}, ""},
        {"GDK_SCALE=2 with Xft.dpi 192", {"GDK_SCALE=2"}, "Xft.dpi: 192\n"},
        {"Xft.dpi 192", {"GDK_SCALE"}, "Xft.dpi: 192\n"},
    };
    // The widget stays where it was put: it does not slide away to an edge
    // before it is measured.
    const pid_t once = session.Start(Quiet({}));
    ASSERT_GT(once, 0);
    ASSERT_FALSE(session.WaitForWindow({"--classname", kMainWindowClass}).empty());
    ExitThroughASecondStart(session, once);
    const std::string config = session.DataFolder() + "/Config.xml";
    std::string text = ReadText(config);
    const std::string autoHide = "name=\"Auto-Hide Recorder Widget\" value=\"Yes\"";
    ASSERT_NE(text.find(autoHide), std::string::npos);
    text.replace(text.find(autoHide), autoHide.size(), "name=\"Auto-Hide Recorder Widget\" value=\"No\"");
    WriteFileText(config, text);

    const std::string workspace = session.DataFolder() + "/Workspace.xml";
    const std::string offEveryMonitor =
        "<?xml version=\"1.0\"?>\n<Korvel_Vantyra version=\"3.4.0\"><Group name=\"ControlWnd\">"
        "<Param name=\"Fr3.4.0\" value=\"No\"/>"
        "<Rect name=\"WndPos\" left=\"9000\" top=\"7000\" right=\"9300\" bottom=\"7150\"/></Group></Korvel_Vantyra>\n";
    for (const Case& c : cases) {
        ASSERT_EQ(session.RunTool({"xrdb", "-load", session.Home() + "/saved-resources"}), 0);
        ASSERT_TRUE(resources.Merge(c.resources)) << c.what;
        for (const bool stored : {false, true}) {
            const std::string where = std::string(c.what) + (stored ? ", stored place off the screen" : ", first start");
            std::error_code ignored;
            fs::remove(workspace, ignored);
            if (stored)
                WriteFileText(workspace, offEveryMonitor);
            const pid_t first = session.Start(Quiet({}), c.environment);
            ASSERT_GT(first, 0) << where;
            const std::string widget = session.WaitForWindow({"--classname", kMainWindowClass});
            int width = 0, height = 0;
            EXPECT_TRUE(!widget.empty() && SettledSize(session, widget, &width, &height))
                << where << ": the widget never settled";
            const ScreenRect r = widget.empty() ? ScreenRect{} : WindowRect(session, widget);
            ExitThroughASecondStart(session, first);
            EXPECT_GT(r.width, 0) << where;
            EXPECT_TRUE(r.x >= work.x && r.y >= work.y && r.x + r.width <= work.x + work.width &&
                        r.y + r.height <= work.y + work.height)
                << where << ": the widget at " << r.width << "x" << r.height << "+" << r.x << "+" << r.y
                << ", the work area " << work.width << "x" << work.height << "+" << work.x << "+" << work.y;
            // Brought back, it is centred there (to within one of the
            // toolkit's units).
            if (stored) {
                EXPECT_NEAR(r.x, work.x + (work.width - r.width) / 2, 2) << where;
                EXPECT_NEAR(r.y, work.y + (work.height - r.height) / 2, 2) << where;
            }
        }
    }
}

// The widget auto-hides alike at any scale of the toolkit's windows, though
// the pointer and the work area count the X server's pixels and the window
// its own units: with the pointer away it slides to the nearest edge but the
// tray's and leaves a strip inside the work area; the pointer resting on the
// strip brings it back whole against that edge, and it stays while the
// pointer rests on it.
TEST(Program, AtAnyDensityTheWidgetSlidesToTheNearestEdgeAndBackUnderThePointer)
{
    CProgramSession session;
    const ScreenRect work = SessionWorkArea(session);
    ASSERT_GT(work.height, 0) << "the window manager states no work area";
    const int workRight = work.x + work.width;
    const std::string workspace = session.DataFolder() + "/Workspace.xml";
    const auto describe = [](const ScreenRect& r) {
        return std::to_string(r.width) + "x" + std::to_string(r.height) + "+" + std::to_string(r.x) + "+" +
               std::to_string(r.y);
    };
    // The pointer rests well above the places the widget is given.
    const auto movePointer = [&](int x, int y) {
        return session.RunTool({"xdotool", "mousemove", std::to_string(x), std::to_string(y)}) == 0;
    };
    const auto pointerAway = [&] { return movePointer(work.x + work.width / 2, work.y + work.height / 8); };
    // Starts the program with the widget's place stored (in the window's
    // units) and waits for the widget.
    const auto startAt = [&](const CProgramSession::EnvironmentChanges& environment, int left, int top,
                             std::string* widget) {
        WriteFileText(workspace, "<?xml version=\"1.0\"?>\n<Korvel_Vantyra version=\"3.4.0\"><Group name=\"ControlWnd\">"
                                 "<Param name=\"Fr3.4.0\" value=\"No\"/><Rect name=\"WndPos\" left=\"" +
                                     std::to_string(left) + "\" top=\"" + std::to_string(top) + "\" right=\"" +
                                     std::to_string(left + 100) + "\" bottom=\"" + std::to_string(top + 40) +
                                     "\"/></Group></Korvel_Vantyra>\n");
        const pid_t program = session.Start(Quiet({}), environment);
        *widget = program > 0 ? session.WaitForWindow({"--classname", kMainWindowClass}) : std::string();
        return program;
    };
    // A slid-away widget leaves a strip of its frame, narrower than high.
    const auto isUpright = [](const ScreenRect& r) { return r.width > 0 && r.width * 4 < r.height; };
    struct Case {
        const char* what;
        int scale;
        CProgramSession::EnvironmentChanges environment;
    };
    const Case cases[] = {{"unscaled", 1, {"GDK_SCALE"}}, {"GDK_SCALE=2", 2, {"GDK_SCALE=2"}}};
    for (const Case& c : cases) {
        // Halfway down, 40 units off the left edge, then off the right edge:
        // that edge is the nearest. The right place needs the widget's width,
        // which the left run measures.
        const int top = (work.y + work.height / 2) / c.scale;
        int wholeWidth = 0;
        for (const bool right : {false, true}) {
            const char* edge = right ? "right" : "left";
            const int left = right ? workRight / c.scale - 40 - wholeWidth / c.scale : work.x / c.scale + 40;
            // Against the edge, inside the work area.
            const auto atEdge = [&](const ScreenRect& r) {
                return right ? r.x + r.width == workRight : r.x == work.x;
            };
            ASSERT_TRUE(pointerAway()) << c.what;
            std::string widget;
            const pid_t program = startAt(c.environment, left, top, &widget);
            ASSERT_GT(program, 0) << c.what;
            ASSERT_FALSE(widget.empty()) << c.what << ": the widget never showed";
            ScreenRect r;
            const auto slidAway = [&] {
                r = WindowRect(session, widget);
                return atEdge(r) && isUpright(r) && r.y >= work.y && r.y + r.height <= work.y + work.height;
            };
            EXPECT_TRUE(testwait::WaitFor(slidAway, 20000, 50))
                << c.what << ": the widget did not slide to the " << edge << " edge; it is at " << describe(r);

            // The pointer on the strip brings the widget back whole, against
            // the edge.
            if (!HasFailure()) {
                ASSERT_TRUE(movePointer(r.x + r.width / 2, r.y + r.height / 2)) << c.what;
                EXPECT_TRUE(testwait::WaitFor(
                    [&] {
                        r = WindowRect(session, widget);
                        return atEdge(r) && r.width > r.height;
                    },
                    15000, 50))
                    << c.what << ": the pointer on the " << edge << " strip did not bring the widget back; it is at "
                    << describe(r);
            }
            if (!HasFailure()) {
                int width = 0, height = 0;
                ASSERT_TRUE(SettledSize(session, widget, &width, &height)) << c.what << ": the widget never settled";
                const ScreenRect whole = WindowRect(session, widget);
                wholeWidth = whole.width;
                // Its first look at the pointer comes at most 2.35 s after it
                // came back, and another every 2.35 s: in 6 s it looks twice.
                EXPECT_FALSE(testwait::WaitFor(
                    [&] {
                        r = WindowRect(session, widget);
                        return r.x != whole.x || r.y != whole.y || r.width != whole.width;
                    },
                    6000, 100))
                    << c.what << ": the widget moved from " << describe(whole) << " to " << describe(r)
                    << " under the pointer";
                // Away from the pointer again, it slides away again.
                ASSERT_TRUE(pointerAway()) << c.what;
                EXPECT_TRUE(testwait::WaitFor(slidAway, 15000, 50))
                    << c.what << ": the widget did not slide away to the " << edge << " edge again; it is at "
                    << describe(r);
            }
            ExitThroughASecondStart(session, program);
            if (HasFailure())
                return;
        }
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
            frame = session.SearchWindows({"--onlyvisible", "--classname", kInfoFrameClass});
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
        "click the Contact Us tile", 3, 8000,
        [&] {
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
    const auto visibleWindow = [&](const std::vector<std::string>& search) {
        const std::string id = session.WaitForWindow(search);
        EXPECT_FALSE(id.empty());
        return id;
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
        return !session.SearchWindows({"--onlyvisible", "--name", "^About Korvel Vantyra$"}).empty();
    };
    RepeatUntil("click the About tile", 3, 8000, [&] { clickAt(info, 25, 51); }, aboutShown);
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
        [&] { return session.SearchWindows({"--onlyvisible", "--name", "^About Korvel"}).empty(); },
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
    const auto clickNamingDropDown = [&] {
        session.RunTool({"xdotool", "mousemove", "--window", frame, std::to_string(width - 23), "82", "click", "1"});
    };
    ASSERT_TRUE(RepeatUntil("click the File Naming drop-down", 3, 4000, clickNamingDropDown,
                            [&] { return !ShownPopups(session).empty(); }))
        << "the drop-down never opened";
    ASSERT_EQ(session.RunTool({"xdotool", "key", "--delay", "250", "Down", "Return"}), 0);
    EXPECT_TRUE(testwait::WaitFor(
        [&] { return ReadText(config).find("name=\"File Naming\" value=\"Ask for the file name\"") != std::string::npos; },
        20000))
        << "the choice never reached Config.xml";
    ExitThroughASecondStart(session, first);
}

// The Display row of the Options window follows the monitors while the
// program runs: offered once there is a second monitor, listing the monitors
// there are now, gone again with one. Its choices are read in the window
// itself: the first or last choice of the Source page's first row, taken
// with the keys, reaches Config.xml.
TEST(Program, TheOptionsDisplayRowFollowsTheMonitorsWhileTheProgramRuns)
{
    CProgramSession session;
    CMonitorSplit split(session);
    const pid_t first = session.Start(Quiet({"-options"}));
    ASSERT_GT(first, 0);
    const std::string frame = session.WaitForWindow({"--name", "^Options - Korvel Vantyra$"});
    ASSERT_FALSE(frame.empty()) << "the Options window never showed";
    ASSERT_TRUE(testwait::WaitFor(
        [&] { return session.ToolOutput({"xdotool", "getwindowfocus"}) == frame + "\n"; }, 10000))
        << "the Options window never took the keyboard";
    // From the profile button to the page list, down to the Source page and into its list.
    ASSERT_EQ(session.RunTool({"xdotool", "key", "alt+p", "Tab", "Down", "Down", "Tab"}), 0);
    int width = 0, height = 0;
    ASSERT_TRUE(SettledSize(session, frame, &width, &height));
    const std::string config = session.DataFolder() + "/Config.xml";

    // A display that is chosen and not there now is listed last, as not
    // connected: the choices are counted from the first.
    struct Step {
        int monitors;
        int downs;  // from the first choice; -1: to the last
        const char* stored;
    };
    const Step steps[] = {
        {1, -1, "name=\"Recording Area\" value=\"Rectangular Area\""},  // the layout at the start: no Display row
        {2, 2, "name=\"Display\" value=\"Display2 (960x1080)\""},
        {3, 3, "name=\"Display\" value=\"Display3 (640x1080)\""},
        {1, 0, "name=\"Recording Area\" value=\"Full Screen\""},  // the Display row gone again
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& step = steps[i];
        SCOPED_TRACE(std::to_string(step.monitors) + " monitors");
        if (i > 0) {
            ASSERT_TRUE(split.Split(step.monitors));
        }
        // The first row's drop-down button sits at the right end of the
        // row; on a busy machine the first click can come before the row's
        // editor is in place.
        const auto clickDropDown = [&] {
            session.RunTool({"xdotool", "mousemove", "--window", frame, std::to_string(width - 23), "82", "click", "1"});
        };
        ASSERT_TRUE(RepeatUntil("click the first row's drop-down", 3, 4000, clickDropDown,
                                [&] { return !ShownPopups(session).empty(); }))
            << "the drop-down never opened";
        std::vector<std::string> keys = {"xdotool", "key", "--delay", "100"};
        for (int k = 0; k < 6; ++k)
            keys.push_back(step.downs < 0 ? "Down" : "Up");
        for (int k = 0; k < step.downs; ++k)
            keys.push_back("Down");
        keys.push_back("Return");
        ASSERT_EQ(session.RunTool(keys), 0);
        EXPECT_TRUE(testwait::WaitFor([&] { return ReadText(config).find(step.stored) != std::string::npos; }, 20000))
            << "Config.xml never said " << step.stored;
    }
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
            frame = session.SearchWindows({"--onlyvisible", "--classname", kHistoryFrameClass});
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
        "type Return into the Capture History", 3, 8000, [&] { session.RunTool({"xdotool", "key", "Return"}); },
        [&] { return fs::exists(record); }))
        << "the player never started";
    EXPECT_EQ(fakedesktop::RecordedArguments(record), std::vector<std::string>{(videos / "first take.wmv").string()});
    ExitThroughASecondStart(session, first);
}

// Play recorded video hands the new recording to the desktop's default
// application for its type, the one Enter in the Capture History starts.
TEST(Program, PlayRecordedVideoOpensTheRecordingWithTheDefaultApplication)
{
    CProgramSession session;
    const fs::path record = fs::path(session.Home()) / "player.args";
    InstallFakePlayer(session, record);
    const pid_t first = session.Start(Quiet({"-preview", "yes", "-screen"}));
    ASSERT_GT(first, 0);
    ASSERT_TRUE(testwait::WaitFor([&] { return RecordingUnderWay(session); }, 30000));
    EXPECT_EQ(session.RunSecondStart({"-stop"}), 0);
    ExpectOneFinishedRecording(session, 1920, 1080);
    EXPECT_TRUE(testwait::WaitFor([&] { return fs::exists(record); }, 20000)) << "the player never started";
    EXPECT_EQ(fakedesktop::RecordedArguments(record), std::vector<std::string>{session.Recordings()[0]});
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
    EXPECT_EQ(session.ReadClipboard(), recording);
    ASSERT_TRUE(RepeatUntil(
        "type Return into the Capture History", 3, 8000, [&] { session.RunTool({"xdotool", "key", "Return"}); },
        [&] { return fs::exists(record); }))
        << "the new recording was not the selected one";
    EXPECT_EQ(fakedesktop::RecordedArguments(record), std::vector<std::string>{recording});

    ExitThroughASecondStart(session, first);
    EXPECT_NE(ReadText(session.DataFolder() + "/History.xml").find("file_path=\"" + recording + "\""), std::string::npos);
}

// The disk fills up during a recording: the box keeps the program's text
// and says under it why and where, and names the file that keeps what was
// recorded before; that file plays and is listed in the Capture History.
TEST(Program, AFullDiskIsExplainedAndThePartRecordedBeforeIsKeptAndListed)
{
    CProgramSession session;
    const std::string folder = session.RecordingsFolder();
    fs::create_directories(folder);
    // The tests run as root: a small file system of the test's own fills up.
    ASSERT_EQ(::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=3m"), 0)
        << "cannot mount a tmpfs on " << folder << " (needs root): " << std::strerror(errno);
    struct Unmount {
        std::string folder;
        ~Unmount() { ::umount2(folder.c_str(), MNT_DETACH); }
    } unmount{folder};
    {
        // A little more than a start needs is left.
        std::ofstream filler(folder + "/filler", std::ios::binary);
        const std::vector<char> block(64 * 1024, 'x');
        while (fs::space(folder).available > 1200 * 1024)
            filler.write(block.data(), std::streamsize(block.size())).flush();
    }

    // Not quiet: the box is shown.
    const pid_t first = session.Start({"-initdelay", "0", "-preview", "no", "-nosplash", "-screen"});
    ASSERT_GT(first, 0);
    // The box by its whole title: a notice's window is titled with its
    // text, which can name the program too.
    const std::string box = session.WaitForWindow({"--name", "^Korvel Vantyra \\(64-bit\\)$"}, 60000);
    ASSERT_FALSE(box.empty()) << "no box after the disk filled up";
    const auto files = session.Recordings();
    ASSERT_EQ(files.size(), 1u);
    const std::string kept = files[0];
    const std::string copied = session.CopyBoxText(box, "WMRiter");
    EXPECT_NE(copied.find("\nAn unexpected internal error was detected!\n\nWMRiter: Error writing to a file!\n"
                          "No space left on device: \"" + kept + "\"\n\n"
                          "What was recorded before the error is kept in \"" + kept +
                          "\" and listed in the Capture History.\n"),
              std::string::npos)
        << copied;
    session.RunTool({"xdotool", "windowactivate", "--sync", box});
    session.RunTool({"xdotool", "key", "Return"});

    const wmvtest::FileInfo info = wmvtest::Probe(kept);
    ASSERT_TRUE(info.opened);
    EXPECT_GT(info.videoPackets, 0);
    EXPECT_GT(info.durationSeconds, 0);
    ExitThroughASecondStart(session, first);
    EXPECT_NE(ReadText(session.DataFolder() + "/History.xml").find("file_path=\"" + kept + "\""), std::string::npos)
        << ReadText(session.DataFolder() + "/History.xml");
    EXPECT_NE(ReadText(session.LogFile()).find("No space left on device: \"" + kept + "\""), std::string::npos)
        << ReadText(session.LogFile());
}
