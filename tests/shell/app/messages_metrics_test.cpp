// The shell's registered messages and process globals, and the metrics table
// with the display's DPI read from a private X server.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/messages/messages.h"
#include "platform/messages/thread_error.h"
#include "platform/metrics/system_metrics.h"
#include "platform/x11/xft_dpi.h"
#include "shell/app/process_globals.h"
#include "shell/app/shell_messages.h"

// After the test framework, whose names the X headers' macros would take.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

// The process's own environment, handed unchanged to the spawned Xvfb.
extern char** environ;

namespace {

// Each entry must be a different message: the distinct-id check below compares the number of
// collected ids with this array's length.
CRegisteredMessage* const kShellMessages[] = {&UWM_APPBAR_NOTIFY,   &UWM_APPBAR_QUERY,  &UWM_COUNTDOWN_DONE,
                                              &UWM_AREA_SELECTED,   &UWM_AREA_CANCELED, &UWM_COUNTDOWN_QUERY,
                                              &UWM_COMMAND_LINE};

// The message layer comes up first and the shell's start-up inside it. The test checks the ids
// while the shell object lives, checks that none is registered once it is gone, and checks that a
// second start-up inside the same layer gets the same id back.
TEST(ShellMessages, RegisteredByTheStartupObjectWithDistinctStableIds)
{
    {
        // Outlives both CShellStartup objects below, so the ids from the two starts are compared
        // against one message layer.
        CMessageLayerStartup layer;
        std::set<UINT> ids;
        UINT commandLineId = 0;
        {
            CShellStartup shell;
            for (CRegisteredMessage* message : kShellMessages) {
                ASSERT_TRUE(message->IsRegistered()) << message->Guid();
                EXPECT_GE(message->Id(), kFirstRegisteredMessage);
                ids.insert(message->Id());
                // Whoever registers the same text (in any case) gets the same id.
                EXPECT_EQ(RegisterWindowMessage(wxString(message->Guid()).Lower()), message->Id());
            }
            // A std::set keeps one copy of each value, so equal sizes mean no two messages share
            // an id.
            EXPECT_EQ(ids.size(), std::size(kShellMessages));
            commandLineId = UWM_COMMAND_LINE.Id();
            // The two pinned texts differ in form, one with braces and one without. The id follows
            // from the exact text, so editing either text changes which registration a sender has
            // to match.
            EXPECT_STREQ(UWM_COMMAND_LINE.Guid(), "4252127E-663E-4BF6-8746-754B1840D974");
            EXPECT_STREQ(UWM_APPBAR_NOTIFY.Guid(), "{B6CB9821-14D1-40D0-81E1-AC21EFADFE48}");
        }
        // The shell's start-up object has just left scope while the layer is still alive: all of
        // the shell's messages must be unregistered by now.
        for (CRegisteredMessage* message : kShellMessages)
            EXPECT_FALSE(message->IsRegistered()) << message->Guid();

        CShellStartup again;
        EXPECT_EQ(UWM_COMMAND_LINE.Id(), commandLineId) << "the same id on a second start-up";
    }
}

// Construction registers both the message layer's UWM_THREAD_ERROR and the shell's
// UWM_COMMAND_LINE. Leaving the scope must unregister both.
TEST(ProcessGlobals, BuildTheMessageLayerAndTheShellInOrderAndTakeThemDown)
{
    {
        CProcessGlobals globals;
        EXPECT_TRUE(UWM_THREAD_ERROR.IsRegistered());
        EXPECT_TRUE(UWM_COMMAND_LINE.IsRegistered());
        // The free accessor must hand out the very object that the CProcessGlobals instance owns,
        // not a copy.
        CShellGlobals& shell = ShellGlobals();
        EXPECT_EQ(&shell, &globals.Shell());
        // Fresh shell globals start with -1 in both remembered values and with an all-zero
        // selection rectangle.
        EXPECT_EQ(shell.lastColorScheme, -1);
        EXPECT_EQ(shell.lastAccentColor, -1);
        EXPECT_EQ(shell.selectedArea, RECT{});
    }
    EXPECT_FALSE(UWM_COMMAND_LINE.IsRegistered());
    EXPECT_FALSE(UWM_THREAD_ERROR.IsRegistered());
}

TEST(Metrics, ScaleWithTheDpiAndPickThePictureClass)
{
    // The expected values are 96-dpi base values scaled by dpi/96 and rounded to nearest. A
    // caption of 23 at 144 dpi gives 34.5, expected 35. A frame of 4 at 110 dpi gives 4.58,
    // expected 5. A small icon of 16 at 72 dpi gives 12.
    struct Case {
        int dpi;
        int smallIcon;
        int caption;
        int frame;
        // The cases expect the largest of 16, 20 and 24 that is not above the small-icon size.
        // Sizes below 16 get 16, as with 12 at 72 dpi, and sizes above 24 get 24, as with 32 at
        // 192 dpi; 18 gets 16.
        int imageClass;
    } cases[] = {
        {96, 16, 23, 4, 16},  {110, 18, 26, 5, 16}, {120, 20, 29, 5, 20},
        {144, 24, 35, 6, 24}, {192, 32, 46, 8, 24}, {72, 12, 17, 3, 16},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetSystemMetricsForDpi(SM_CXSMICON, c.dpi), c.smallIcon) << c.dpi;
        EXPECT_EQ(GetSystemMetricsForDpi(SM_CYSMICON, c.dpi), c.smallIcon) << c.dpi;
        EXPECT_EQ(GetSystemMetricsForDpi(SM_CYCAPTION, c.dpi), c.caption) << c.dpi;
        EXPECT_EQ(GetSystemMetricsForDpi(SM_CXFRAME, c.dpi), c.frame) << c.dpi;
        EXPECT_EQ(GetImageSizeClass(c.smallIcon), c.imageClass) << c.dpi;
    }
    EXPECT_EQ(GetSystemMetricsForDpi(SM_CXVSCROLL, 96), 17);
    EXPECT_EQ(GetSystemMetricsForDpi(SM_CXMINTRACK, 96), 136);
    EXPECT_EQ(GetSystemMetricsForDpi(12345, 96), 0) << "an index the table does not hold";

    // This sets the dpi that the one-argument GetSystemMetrics uses: at 144 the small icon is 24.
    // It is reset to kDefaultDpi so that later tests see the default again.
    SetSystemMetricsDpi(144);
    EXPECT_EQ(GetSystemMetrics(SM_CXSMICON), 24);
    SetSystemMetricsDpi(kDefaultDpi);
    EXPECT_EQ(GetSystemMetrics(SM_CXSMICON), 16);
}

TEST(Metrics, AResolutionInDevicePixelsScalesTheWindowsOnceWithTheContentScale)
{
    // The cases divide the announced dpi by the content scale but never go below 96. A value
    // already under 96 stays as it is. For example, 144 at scale 2 gives 72, which is raised to
    // 96, and 80 stays 80.
    struct Case {
        double announced;
        int contentScale;
        double inUnits;
    } cases[] = {
        {192, 2, 96},   // the usual 2x desktop: the scale alone doubles
        {288, 2, 144},  // 3x with whole-number window scaling: fonts make up the rest
        {96, 2, 96},    // the plain resolution keeps the scale's doubling
        {144, 2, 96},
        {80, 2, 80},    // below the plain resolution: as the user set it
        {192, 1, 192},  // no window scaling: the resolution does it all
        {288, 3, 96},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ScaleFontDpiOnce(c.announced, c.contentScale), c.inUnits)
            << c.announced << " dpi at scale " << c.contentScale;
}

TEST(Metrics, AnnouncedDpiIsReadSafely)
{
    // parsed is what ParseXftDpi returns: Xft.dpi, or a *dpi line, read as a double. It is 0 when
    // the key is missing, not a number, zero or negative. dpi is NormalizeDpi of that value:
    // rounded to nearest, 0 becomes 96, and the result is clamped so that 100000 gives 960 and 10
    // gives 48.
    struct Case {
        const char* resources;
        double parsed;
        int dpi;
    } cases[] = {
        {"Xft.dpi:\t120\n", 120, 120},
        {"Xcursor.size:\t24\nXft.antialias:\t1\nXft.dpi:\t96.4\nXft.hinting:\t1\n", 96.4, 96},
        {"! comment\nXft.dpi:    144.6\n", 144.6, 145},
        {"*dpi:\t110\n", 110, 110},
        {"Xft.antialias:\t1\n", 0, 96},
        {"Xft.dpi:\tlarge\n", 0, 96},
        {"Xft.dpi:\t-5\n", 0, 96},
        {"Xft.dpi:\t0\n", 0, 96},
        {"Xft.dpi:\t100000\n", 100000, 960},
        {"Xft.dpi:\t10\n", 10, 48},
        {"", 0, 96},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(x11::ParseXftDpi(c.resources), c.parsed) << c.resources;
        EXPECT_EQ(NormalizeDpi(x11::ParseXftDpi(c.resources)), c.dpi) << c.resources;
    }
}

// A private X server, so that the session's own resources stay as they are.
class PrivateXServer {
public:
    // Xvfb writes its display number, ended by a newline, to the pipe named by -displayfd. The
    // constructor reads that number and connects to ":N". If any step fails, m_display stays null.
    PrivateXServer()
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        // pipe() leaves close-on-exec off, so the write end reaches Xvfb under this same number.
        // Only the read end is closed in the child.
        const std::string fd = std::to_string(fds[1]);
        const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "64x64x24",
                              nullptr};
        // With m_pid at -1 the read loop is skipped and the destructor signals nothing.
        if (::posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        // The parent's copy of the write end is closed just above, so read sees end of file if
        // Xvfb exits before writing. The loop cannot hang on a dead server.
        std::string number;
        char c;
        while (m_pid > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        if (!number.empty())
            m_display = XOpenDisplay((":" + number).c_str());
    }
    // The connection is closed before the server is terminated. waitpid then reaps the child so
    // that no zombie is left.
    ~PrivateXServer()
    {
        if (m_display)
            XCloseDisplay(m_display);
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    // Null when Xvfb could not be spawned or reported no display.
    Display* Get() const { return m_display; }

private:
    pid_t m_pid = -1;
    Display* m_display = nullptr;
};

// A fresh private server has no RESOURCE_MANAGER property, so ReadXftDpi yields 0. After the
// property is written, 120 dpi gives a 20-pixel small icon and so picture class 20.
TEST(Metrics, DpiComesFromTheServersResourceDatabase)
{
    PrivateXServer server;
    Display* display = server.Get();
    ASSERT_NE(display, nullptr) << "Xvfb could not be started";
    EXPECT_EQ(x11::ReadXftDpi(display), 0) << "no resources set";

    const std::string resources = "Xft.antialias:\t1\nXft.dpi:\t120\n";
    // PropModeReplace replaces the whole resource string on screen 0's root window. Format 8 means
    // the length is counted in bytes.
    XChangeProperty(display, RootWindow(display, 0), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(resources.data()), static_cast<int>(resources.size()));
    // XSync waits until the server has processed the change, so the read below sees the new
    // property.
    XSync(display, False);
    const int dpi = NormalizeDpi(x11::ReadXftDpi(display));
    EXPECT_EQ(dpi, 120);
    EXPECT_EQ(GetImageSizeClass(GetSystemMetricsForDpi(SM_CXSMICON, dpi)), 20);
}

}  // namespace
