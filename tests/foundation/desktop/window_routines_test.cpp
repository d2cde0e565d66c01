#include "foundation/desktop/window_routines.h"

#include <gtest/gtest.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/desktop/region.h"
#include "platform/messages/message_layer_startup.h"
#include "tests/platform/x11/test_window.h"
#include "tests/support/startup_environment.h"
#include "tests/support/wait_for.h"

VANTYRA_TEST_STARTUP(CMessageLayerStartup);

namespace {

// Polls the condition until it holds or 5 s pass; the test connection's
// events are dropped meanwhile.
bool WaitUntil(Display* dpy, const std::function<bool()>& done)
{
    return testwait::WaitFor([&] {
        XSync(dpy, False);
        return done();
    });
}

std::vector<long> ReadLongs(Display* dpy, Window window, const char* name, Atom type)
{
    std::vector<long> values;
    Atom actual;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    Atom property = XInternAtom(dpy, name, False);
    if (XGetWindowProperty(dpy, window, property, 0, 1024, False, type, &actual, &format, &count, &after, &data) ==
            Success &&
        data && format == 32)
        values.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
    if (data)
        XFree(data);
    return values;
}

bool HasState(Display* dpy, Window window, const char* state)
{
    std::vector<long> states = ReadLongs(dpy, window, "_NET_WM_STATE", XA_ATOM);
    return std::find(states.begin(), states.end(), static_cast<long>(XInternAtom(dpy, state, False))) != states.end();
}

Window ActiveWindow(Display* dpy)
{
    std::vector<long> active = ReadLongs(dpy, DefaultRootWindow(dpy), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    return active.empty() ? 0 : static_cast<Window>(active[0]);
}

long WmState(Display* dpy, Window window)
{
    Atom wmState = XInternAtom(dpy, "WM_STATE", False);
    Atom actual;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    long state = -1;
    if (XGetWindowProperty(dpy, window, wmState, 0, 2, False, wmState, &actual, &format, &count, &after, &data) ==
            Success &&
        data && count > 0)
        state = reinterpret_cast<long*>(data)[0];
    if (data)
        XFree(data);
    return state;
}

int MapState(Display* dpy, Window window)
{
    XWindowAttributes attrs;
    return XGetWindowAttributes(dpy, window, &attrs) ? attrs.map_state : -1;
}

// Whether the window manager stacks `upper` above `lower` (the stacking list
// runs bottom to top; the tray host's dock stays above both).
bool IsAbove(Display* dpy, Window upper, Window lower)
{
    std::vector<long> stacking = ReadLongs(dpy, DefaultRootWindow(dpy), "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
    auto at = [&](Window w) { return std::find(stacking.begin(), stacking.end(), static_cast<long>(w)); };
    return at(upper) != stacking.end() && at(lower) != stacking.end() && at(upper) > at(lower);
}

// Asks the window manager to add a state to the window. The manager handles
// requests in the order they reach it, so once it has carried this one out it
// has also handled any request sent before it.
void RequestState(Display* dpy, Window window, const char* state)
{
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = window;
    request.xclient.message_type = XInternAtom(dpy, "_NET_WM_STATE", False);
    request.xclient.format = 32;
    request.xclient.data.l[0] = 1;  // add
    request.xclient.data.l[1] = static_cast<long>(XInternAtom(dpy, state, False));
    request.xclient.data.l[3] = 1;  // from an application
    XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
    XFlush(dpy);
}

// An ordinary application window that the window manager manages.
class AppWindow {
public:
    explicit AppWindow(Display* dpy, bool map = true) : m_dpy(dpy)
    {
        int screen = DefaultScreen(dpy);
        m_window = XCreateSimpleWindow(dpy, RootWindow(dpy, screen), 100, 100, 200, 150, 0, BlackPixel(dpy, screen),
                                       WhitePixel(dpy, screen));
        XClassHint hint{const_cast<char*>("vantyra-test"), const_cast<char*>("VantyraTest")};
        XSetClassHint(dpy, m_window, &hint);
        XStoreName(dpy, m_window, "window routines test");
        XSelectInput(dpy, m_window, StructureNotifyMask | PropertyChangeMask);
        if (map) {
            XMapWindow(dpy, m_window);
            XFlush(dpy);
            EXPECT_TRUE(WaitForEvent(MapNotify)) << "the window was never mapped";
            // Managed once the window manager has given it a state.
            EXPECT_TRUE(WaitUntil(dpy, [&] { return WmState(dpy, m_window) == NormalState; }));
            // The window manager gives a new window the focus; waiting for it
            // keeps that late change of the active window out of the tests.
            EXPECT_TRUE(WaitUntil(dpy, [&] { return ActiveWindow(dpy) == m_window; }));
        }
        XSync(dpy, False);
    }
    ~AppWindow()
    {
        if (m_window)
            XDestroyWindow(m_dpy, m_window);
        XSync(m_dpy, False);
    }
    AppWindow(const AppWindow&) = delete;
    AppWindow& operator=(const AppWindow&) = delete;

    Window Id() const { return m_window; }
    void Destroy()
    {
        XDestroyWindow(m_dpy, m_window);
        XSync(m_dpy, False);
        m_window = 0;
    }
    bool WaitForEvent(int type)
    {
        XEvent event;
        return WaitUntil(m_dpy, [&] { return XCheckTypedWindowEvent(m_dpy, m_window, type, &event) == True; });
    }
    void DropEvents()
    {
        XSync(m_dpy, False);
        XEvent event;
        while (XCheckWindowEvent(m_dpy, m_window, ~0L, &event))
            ;
    }
    // The events of one type that have arrived, taken from the queue.
    std::vector<XEvent> TakeEvents(int type)
    {
        XSync(m_dpy, False);
        std::vector<XEvent> events;
        XEvent event;
        while (XCheckTypedWindowEvent(m_dpy, m_window, type, &event))
            events.push_back(event);
        return events;
    }

private:
    Display* m_dpy;
    Window m_window;
};

class WindowRoutinesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dpy = testx11::OpenTestDisplay();
        if (!m_dpy)
            GTEST_FAIL() << "needs an X display";
        if (ReadLongs(m_dpy, DefaultRootWindow(m_dpy), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty())
            GTEST_FAIL() << "needs an EWMH window manager (run inside tools/test-env)";
    }
    void TearDown() override
    {
        if (m_dpy)
            XCloseDisplay(m_dpy);
    }
    Display* m_dpy = nullptr;
};

TEST_F(WindowRoutinesTest, ForceForegroundWindowActivatesAndRaises)
{
    AppWindow first(m_dpy);
    AppWindow second(m_dpy);
    for (Window target : {first.Id(), second.Id(), first.Id()}) {
        ASSERT_TRUE(WaitUntil(m_dpy, [&] { return ActiveWindow(m_dpy) != target; }))
            << "each step must change the active window";
        EXPECT_TRUE(ForceForegroundWindow(target));
        EXPECT_TRUE(WaitUntil(m_dpy, [&] { return ActiveWindow(m_dpy) == target; }));
        Window other = target == first.Id() ? second.Id() : first.Id();
        EXPECT_TRUE(WaitUntil(m_dpy, [&] { return IsAbove(m_dpy, target, other); }));
    }

    // Already active: TRUE and nothing sent, so a window stacked above it
    // stays there.
    XRaiseWindow(m_dpy, second.Id());
    XFlush(m_dpy);
    ASSERT_TRUE(WaitUntil(m_dpy, [&] { return IsAbove(m_dpy, second.Id(), first.Id()); }));
    ASSERT_EQ(ActiveWindow(m_dpy), first.Id());
    EXPECT_TRUE(ForceForegroundWindow(first.Id()));
    RequestState(m_dpy, second.Id(), "_NET_WM_STATE_SKIP_PAGER");
    ASSERT_TRUE(WaitUntil(m_dpy, [&] { return HasState(m_dpy, second.Id(), "_NET_WM_STATE_SKIP_PAGER"); }));
    EXPECT_TRUE(IsAbove(m_dpy, second.Id(), first.Id())) << "the active window was raised again";
    EXPECT_EQ(ActiveWindow(m_dpy), first.Id());
}

TEST_F(WindowRoutinesTest, ForceForegroundWindowRestoresAMinimisedWindow)
{
    AppWindow other(m_dpy);
    AppWindow window(m_dpy);
    ASSERT_TRUE(XIconifyWindow(m_dpy, window.Id(), DefaultScreen(m_dpy)));
    XFlush(m_dpy);
    ASSERT_TRUE(WaitUntil(m_dpy, [&] { return WmState(m_dpy, window.Id()) == IconicState; }));
    ASSERT_TRUE(WaitUntil(m_dpy, [&] { return MapState(m_dpy, window.Id()) == IsUnmapped; }));
    // The window manager hands the focus on after the unmap, in its own time.
    ASSERT_TRUE(WaitUntil(m_dpy, [&] { return ActiveWindow(m_dpy) != window.Id(); }));

    EXPECT_TRUE(ForceForegroundWindow(window.Id()));
    EXPECT_TRUE(WaitUntil(m_dpy, [&] { return ActiveWindow(m_dpy) == window.Id(); }));
    EXPECT_TRUE(WaitUntil(m_dpy, [&] { return MapState(m_dpy, window.Id()) == IsViewable; }));
    EXPECT_EQ(WmState(m_dpy, window.Id()), NormalState);
    EXPECT_FALSE(HasState(m_dpy, window.Id(), "_NET_WM_STATE_HIDDEN"));
}

TEST_F(WindowRoutinesTest, ForceForegroundWindowRefusesWindowsThatCannotBeActivated)
{
    AppWindow destroyed(m_dpy, /*map=*/false);
    Window gone = destroyed.Id();
    destroyed.Destroy();
    AppWindow hidden(m_dpy, /*map=*/false);  // never shown: not the routine's to show
    AppWindow active(m_dpy);
    ASSERT_TRUE(ForceForegroundWindow(active.Id()));

    struct Case {
        const char* what;
        Window window;
    } cases[] = {{"null", 0}, {"destroyed", gone}, {"never mapped", hidden.Id()}};
    for (const Case& c : cases) {
        EXPECT_FALSE(ForceForegroundWindow(c.window)) << c.what;
        EXPECT_EQ(ActiveWindow(m_dpy), active.Id()) << c.what;
    }
    EXPECT_EQ(MapState(m_dpy, hidden.Id()), IsUnmapped);
}

TEST_F(WindowRoutinesTest, RemoveFromTaskbarChangesTheStateOfAShownWindowInPlace)
{
    AppWindow window(m_dpy);
    ASSERT_FALSE(HasState(m_dpy, window.Id(), "_NET_WM_STATE_SKIP_TASKBAR"));

    EXPECT_TRUE(RemoveFromTaskbar(window.Id(), TRUE));
    EXPECT_TRUE(WaitUntil(m_dpy, [&] {
        return HasState(m_dpy, window.Id(), "_NET_WM_STATE_SKIP_TASKBAR") &&
               HasState(m_dpy, window.Id(), "_NET_WM_STATE_SKIP_PAGER");
    }));

    // The same call again sends nothing: once the window manager has carried
    // out a later request of ours (keep above), it would have carried out one
    // from the routine too.
    window.DropEvents();
    EXPECT_TRUE(RemoveFromTaskbar(window.Id(), TRUE));
    RequestState(m_dpy, window.Id(), "_NET_WM_STATE_ABOVE");
    ASSERT_TRUE(WaitUntil(m_dpy, [&] { return HasState(m_dpy, window.Id(), "_NET_WM_STATE_ABOVE"); }));
    Atom stateAtom = XInternAtom(m_dpy, "_NET_WM_STATE", False);
    int stateChanges = 0;
    for (const XEvent& e : window.TakeEvents(PropertyNotify))
        stateChanges += e.xproperty.atom == stateAtom;
    EXPECT_EQ(stateChanges, 1) << "only the marker may have changed the state";
    EXPECT_TRUE(window.TakeEvents(UnmapNotify).empty()) << "the window must stay shown";
    EXPECT_EQ(MapState(m_dpy, window.Id()), IsViewable);
    EXPECT_TRUE(HasState(m_dpy, window.Id(), "_NET_WM_STATE_SKIP_TASKBAR"));

    EXPECT_TRUE(RemoveFromTaskbar(window.Id(), FALSE));
    EXPECT_TRUE(WaitUntil(m_dpy, [&] {
        return !HasState(m_dpy, window.Id(), "_NET_WM_STATE_SKIP_TASKBAR") &&
               !HasState(m_dpy, window.Id(), "_NET_WM_STATE_SKIP_PAGER");
    }));
    EXPECT_TRUE(HasState(m_dpy, window.Id(), "_NET_WM_STATE_ABOVE")) << "other states are kept";
    EXPECT_TRUE(window.TakeEvents(UnmapNotify).empty());
}

TEST_F(WindowRoutinesTest, RemoveFromTaskbarWritesTheStateOfAWindowNotYetShown)
{
    AppWindow window(m_dpy, /*map=*/false);
    EXPECT_TRUE(RemoveFromTaskbar(window.Id(), TRUE));
    EXPECT_TRUE(HasState(m_dpy, window.Id(), "_NET_WM_STATE_SKIP_TASKBAR"));
    EXPECT_TRUE(HasState(m_dpy, window.Id(), "_NET_WM_STATE_SKIP_PAGER"));

    // The window manager takes the state over when the window is shown.
    XMapWindow(m_dpy, window.Id());
    ASSERT_TRUE(window.WaitForEvent(MapNotify));
    ASSERT_TRUE(WaitUntil(m_dpy, [&] { return WmState(m_dpy, window.Id()) == NormalState; }));
    EXPECT_TRUE(HasState(m_dpy, window.Id(), "_NET_WM_STATE_SKIP_TASKBAR"));
    EXPECT_TRUE(RemoveFromTaskbar(window.Id(), FALSE));
    EXPECT_TRUE(WaitUntil(m_dpy, [&] { return !HasState(m_dpy, window.Id(), "_NET_WM_STATE_SKIP_TASKBAR"); }));

    AppWindow destroyed(m_dpy, /*map=*/false);
    Window gone = destroyed.Id();
    destroyed.Destroy();
    EXPECT_FALSE(RemoveFromTaskbar(gone, TRUE));
    EXPECT_FALSE(RemoveFromTaskbar(0, TRUE));
}

int RunCommand(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str());
}

class WorkAreaNearPointTest : public WindowRoutinesTest {
protected:
    void SetUp() override
    {
        WindowRoutinesTest::SetUp();
        ASSERT_EQ(RunCommand(std::string(VANTYRA_SOURCE_DIR) + "/tools/test-env-monitors 2"), 0);
        m_split = true;
        std::vector<long> desktop = ReadLongs(m_dpy, DefaultRootWindow(m_dpy), "_NET_CURRENT_DESKTOP", XA_CARDINAL);
        m_workAreas = XInternAtom(
            m_dpy, ("_GTK_WORKAREAS_D" + std::to_string(desktop.empty() ? 0 : desktop[0])).c_str(), False);
        // Known per-monitor work areas: a 40-pixel strip off the left
        // monitor's bottom, 30 pixels off the right one's top.
        long areas[] = {0, 0, 960, 1040, 960, 30, 960, 1050};
        XChangeProperty(m_dpy, DefaultRootWindow(m_dpy), m_workAreas, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(areas), 8);
        XSync(m_dpy, False);
    }
    void TearDown() override
    {
        if (m_dpy && m_workAreas)
            XDeleteProperty(m_dpy, DefaultRootWindow(m_dpy), m_workAreas);
        if (m_split)
            RunCommand(std::string(VANTYRA_SOURCE_DIR) + "/tools/test-env-monitors 1");
        WindowRoutinesTest::TearDown();
    }
    Atom m_workAreas = 0;
    bool m_split = false;
};

const RECT kLeftWork{0, 0, 960, 1040};
const RECT kRightWork{960, 30, 1920, 1080};

TEST_F(WorkAreaNearPointTest, TakesTheWorkAreaOfTheNearestMonitor)
{
    struct Case {
        POINT point;
        RECT expected;
    } cases[] = {
        {{100, 100}, kLeftWork},  {{959, 1079}, kLeftWork},  {{960, 0}, kRightWork},
        {{1500, 500}, kRightWork}, {{5000, -50}, kRightWork}, {{-300, 2000}, kLeftWork},
    };
    for (const Case& c : cases) {
        RECT rect{};
        GetWorkAreaNearPoint(&rect, c.point);
        EXPECT_EQ(rect, c.expected) << c.point.x << "," << c.point.y;
    }

    // (-1, -1) is the pointer's position.
    for (POINT pointer : {POINT{1500, 600}, POINT{20, 30}}) {
        XWarpPointer(m_dpy, None, DefaultRootWindow(m_dpy), 0, 0, 0, 0, pointer.x, pointer.y);
        XSync(m_dpy, False);
        RECT rect{};
        GetWorkAreaNearPoint(&rect, POINT{-1, -1});
        EXPECT_EQ(rect, pointer.x >= 960 ? kRightWork : kLeftWork) << pointer.x;
    }
}

TEST_F(WorkAreaNearPointTest, GivesBackTheRoomOfADockedToolbar)
{
    struct Case {
        const char* what;
        POINT point;
        RECT toolbar;
        RECT expected;
    } cases[] = {
        {"docked at the right monitor's top", {1500, 500}, {960, 0, 1920, 30}, {960, 0, 1920, 1080}},
        {"docked at the left monitor's bottom", {10, 10}, {0, 1040, 960, 1080}, {0, 0, 960, 1080}},
        {"touching part of the edge", {1500, 500}, {1000, 0, 1400, 30}, {960, 0, 1920, 1080}},
        {"one pixel apart", {1500, 500}, {1000, 0, 1400, 29}, kRightWork},
        {"on the other monitor", {1500, 500}, {0, 1040, 900, 1080}, kRightWork},
    };
    for (const Case& c : cases) {
        RECT rect{};
        GetWorkAreaNearPoint(&rect, c.point, &c.toolbar);
        EXPECT_EQ(rect, c.expected) << c.what;
    }
}

TEST(RegionTest, NormalisesTheRectanglesAndBoundsThem)
{
    struct Case {
        const char* what;
        std::vector<RECT> in;
        std::vector<RECT> rects;
        RECT bounds;
    } cases[] = {
        {"empty list: one empty entry", {}, {{0, 0, 0, 0}}, {0, 0, 0, 0}},
        {"crossed rectangles",
         {{30, 40, 10, 20}, {50, 5, 60, 1}},
         {{10, 20, 30, 40}, {50, 1, 60, 5}},
         {10, 1, 60, 40}},
        {"bounds reach at least the origin", {{-20, -30, -10, -15}}, {{-20, -30, -10, -15}}, {-20, -30, 0, 0}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CRegion> region = CreateRegionFromRects(c.in);
        ASSERT_TRUE(region) << c.what;
        EXPECT_EQ(region->GetRects(), c.rects) << c.what;
        EXPECT_EQ(region->GetBoundingBox(), c.bounds) << c.what;
    }

    EXPECT_TRUE(CreateRegionFromRects({})->IsEmpty());
    EXPECT_FALSE(CreateRegionFromRects({})->Contains(POINT{0, 0}));

    const RECT crossed[] = {{30, 40, 10, 20}, {50, 5, 60, 1}};
    std::unique_ptr<CRegion> region = CreateRegionFromRects(crossed);
    EXPECT_FALSE(region->IsEmpty());
    struct PointCase {
        POINT point;
        bool inside;
    } points[] = {{{10, 20}, true},  {{29, 39}, true}, {{30, 20}, false}, {{10, 40}, false},
                  {{40, 3}, false},  {{50, 1}, true},  {{59, 4}, true},   {{45, 10}, false}};
    for (const PointCase& p : points)
        EXPECT_EQ(region->Contains(p.point), p.inside) << p.point.x << "," << p.point.y;
}

TEST_F(WindowRoutinesTest, RegionShapesAWindow)
{
    AppWindow window(m_dpy);
    const RECT rects[] = {{0, 0, 20, 10}, {30, 35, 10, 15}};  // the second crossed
    std::unique_ptr<CRegion> region = CreateRegionFromRects(rects);
    ASSERT_TRUE(region->ApplyAsWindowShape(window.Id()));

    int count = 0, ordering = 0;
    XRectangle* shape = XShapeGetRectangles(m_dpy, window.Id(), ShapeBounding, &count, &ordering);
    ASSERT_TRUE(shape);
    auto inShape = [&](int x, int y) {
        for (int i = 0; i < count; ++i)
            if (x >= shape[i].x && x < shape[i].x + shape[i].width && y >= shape[i].y && y < shape[i].y + shape[i].height)
                return true;
        return false;
    };
    int mismatches = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x)
            mismatches += inShape(x, y) != region->Contains(POINT{x, y});
    XFree(shape);
    EXPECT_EQ(mismatches, 0);

    AppWindow destroyed(m_dpy, /*map=*/false);
    Window gone = destroyed.Id();
    destroyed.Destroy();
    EXPECT_FALSE(region->ApplyAsWindowShape(gone));
}

}  // namespace
