#include "foundation/desktop/monitors.h"

#include <gtest/gtest.h>
#include <X11/Xatom.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/exceptions.h"
#include "tests/platform/x11/test_window.h"

namespace {

int RunCommand(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str());
}

// Splits the 1920x1080 screen into two monitors side by side for one test.
class TwoMonitorsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dpy = testx11::OpenTestDisplay();
        if (!m_dpy)
            GTEST_FAIL() << "needs an X display";
        RECT root;
        GetVirtualDesktopRect(&root);
        ASSERT_EQ(root, (RECT{0, 0, 1920, 1080})) << "the test screen must be 1920x1080";
        ASSERT_EQ(RunCommand("xrandr --setmonitor VLEFT 960/254x1080/286+0+0 screen"), 0);
        ASSERT_EQ(RunCommand("xrandr --setmonitor VRIGHT 960/254x1080/286+960+0 none"), 0);
        m_split = true;
        ASSERT_TRUE(testx11::SettleLayout(2)) << "the window manager did not follow the two monitors";
    }
    void TearDown() override
    {
        if (m_split) {
            RunCommand("xrandr --delmonitor VRIGHT");
            RunCommand("xrandr --delmonitor VLEFT");
            EXPECT_TRUE(testx11::SettleLayout(1));
        }
        if (m_dpy) {
            XDeleteProperty(m_dpy, DefaultRootWindow(m_dpy), XInternAtom(m_dpy, WorkAreasProperty().c_str(), False));
            XCloseDisplay(m_dpy);
        }
    }
    std::vector<long> RootCardinals(const char* name)
    {
        std::vector<long> values;
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(m_dpy, DefaultRootWindow(m_dpy), XInternAtom(m_dpy, name, False), 0, 1024, False,
                               XA_CARDINAL, &type, &format, &count, &after, &data) == Success && data)
            values.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
        if (data)
            XFree(data);
        return values;
    }
    long CurrentDesktop()
    {
        std::vector<long> desktop = RootCardinals("_NET_CURRENT_DESKTOP");
        return desktop.empty() ? 0 : desktop[0];
    }
    // The per-monitor work areas of the desktop shown now.
    std::string WorkAreasProperty() { return "_GTK_WORKAREAS_D" + std::to_string(CurrentDesktop()); }
    RECT RectOf(const CMonitor& monitor)
    {
        RECT r;
        EXPECT_TRUE(monitor.GetMonitorRect(&r));
        return r;
    }
    Display* m_dpy = nullptr;
    bool m_split = false;
};

const RECT kLeft{0, 0, 960, 1080};
const RECT kRight{960, 0, 1920, 1080};

TEST_F(TwoMonitorsTest, ListsMonitorsInOrderAndFindsTheNearest)
{
    CMonitors monitors;
    ASSERT_EQ(monitors.GetCount(), 2);
    EXPECT_EQ(RectOf(monitors.GetMonitor(0)), kLeft);
    EXPECT_EQ(RectOf(monitors.GetMonitor(1)), kRight);
    EXPECT_THROW(monitors.GetMonitor(2), CInvalidArgException);
    EXPECT_THROW(monitors.GetMonitor(-1), CInvalidArgException);

    // No monitor is marked primary: the one at 0,0 is.
    EXPECT_EQ(CMonitor(), monitors.GetMonitor(0));
    RECT desktop;
    GetVirtualDesktopRect(&desktop);
    EXPECT_EQ(desktop, (RECT{0, 0, 1920, 1080}));

    struct PointCase {
        POINT point;
        int monitor;
    } points[] = {
        {{10, 10}, 0},     {{959, 1079}, 0}, {{960, 0}, 1},  {{1919, 500}, 1},
        {{-100, 500}, 0},  {{5000, -50}, 1}, {{950, 2000}, 0}, {{970, -3000}, 1},
    };
    for (const PointCase& c : points)
        EXPECT_EQ(CMonitor(c.point), monitors.GetMonitor(c.monitor)) << c.point.x << "," << c.point.y;

    struct RectCase {
        RECT rect;
        int monitor;
    } rects[] = {
        {{900, 0, 1100, 100}, 1},   // straddles: the larger part wins
        {{800, 0, 1000, 100}, 0},
        {{1100, 100, 900, 0}, 1},   // not normalised
        {{2000, 0, 2100, 100}, 1},  // outside: the nearest
        {{-300, 10, -200, 20}, 0},
    };
    for (const RectCase& c : rects)
        EXPECT_EQ(CMonitor(c.rect), monitors.GetMonitor(c.monitor)) << c.rect.left << "," << c.rect.top;
}

TEST_F(TwoMonitorsTest, MonitorDeviceContextReadsVirtualScreenCoordinates)
{
    testx11::SolidWindow window(m_dpy, 960, 0, 16, 16, 0x12AB34);
    CMonitors monitors;
    ASSERT_EQ(monitors.GetCount(), 2);
    std::unique_ptr<CMonitorDC> dc = monitors.GetMonitor(1).CreateDC();
    ASSERT_TRUE(dc);
    std::uint32_t pixels[2] = {};
    ASSERT_TRUE(dc->Grab(RECT{959, 0, 961, 1}, pixels, 8));
    EXPECT_EQ(pixels[1], 0x0012AB34u);  // the right monitor's top-left pixel
    EXPECT_NE(pixels[0], 0x0012AB34u);
}

TEST_F(TwoMonitorsTest, WorkAreasAndKeepingRectanglesReachable)
{
    // Without per-monitor work areas the desktop-wide one is cut to each monitor.
    // (The window manager's value leaves out the tray host's strip, if any.)
    std::vector<long> desktopWide = RootCardinals("_NET_WORKAREA");
    size_t at = static_cast<size_t>(CurrentDesktop()) * 4;
    ASSERT_GE(desktopWide.size(), at + 4) << "the window manager sets no work area";
    RECT expected;
    IntersectRect(&expected, kRight,
                  RECT{static_cast<LONG>(desktopWide[at]), static_cast<LONG>(desktopWide[at + 1]),
                       static_cast<LONG>(desktopWide[at] + desktopWide[at + 2]),
                       static_cast<LONG>(desktopWide[at + 1] + desktopWide[at + 3])});
    EXPECT_FALSE(expected.IsEmpty());
    CMonitors monitors;
    RECT work;
    ASSERT_TRUE(monitors.GetMonitor(1).GetWorkAreaRect(&work));
    EXPECT_EQ(work, expected);

    long areas[] = {0, 0, 960, 1040, 960, 30, 960, 1050};
    XChangeProperty(m_dpy, DefaultRootWindow(m_dpy), XInternAtom(m_dpy, WorkAreasProperty().c_str(), False), XA_CARDINAL,
                    32, PropModeReplace, reinterpret_cast<unsigned char*>(areas), 8);
    XSync(m_dpy, False);
    ASSERT_TRUE(monitors.GetMonitor(0).GetWorkAreaRect(&work));
    EXPECT_EQ(work, (RECT{0, 0, 960, 1040}));
    ASSERT_TRUE(monitors.GetMonitor(1).GetWorkAreaRect(&work));
    EXPECT_EQ(work, (RECT{960, 30, 1920, 1080}));

    struct Case {
        RECT in;
        RECT out;
    } cases[] = {
        {{3000, 3000, 3100, 3050}, {430, 495, 530, 545}},  // centred in the primary work area
        {{960, 500, 1000, 540}, {960, 500, 1000, 540}},    // touches its right edge: stays
        {{-50, -40, 0, 0}, {-50, -40, 0, 0}},              // touches its top-left corner: stays
        {{-3000, 0, -1000, 1141}, {-520, -50, 1480, 1091}},  // larger than the area: centred anyway
    };
    for (const Case& c : cases) {
        RECT r = c.in;
        KeepRectInWorkArea(&r);
        EXPECT_EQ(r, c.out) << c.in.left << "," << c.in.top;
    }
}

TEST(MonitorsTest, OneMonitorIsThePrimary)
{
    Display* dpy = testx11::OpenTestDisplay();
    if (!dpy)
        GTEST_FAIL() << "needs an X display";
    XCloseDisplay(dpy);
    CMonitors monitors;
    ASSERT_EQ(monitors.GetCount(), 1);
    EXPECT_EQ(monitors.GetMonitor(0), CMonitor());
    RECT rect;
    ASSERT_TRUE(CMonitor().GetMonitorRect(&rect));
    RECT desktop;
    GetVirtualDesktopRect(&desktop);
    EXPECT_EQ(rect, desktop);
    EXPECT_FALSE(CMonitor(HMONITOR{}).GetMonitorRect(&rect));
    EXPECT_FALSE(CMonitor(HMONITOR{}).CreateDC());
}

}  // namespace
