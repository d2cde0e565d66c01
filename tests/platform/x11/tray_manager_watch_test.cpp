// Following the XEmbed tray on a display of the test's own (the session's
// display keeps its tray for the other tests): a window of the test takes
// the tray's manager selection and announces itself as a tray host does,
// then ends with its connection, as a crashed panel's does.

#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/x11/tray_manager_watch.h"
#include "tests/support/private_x_server.h"
#include "tests/support/scoped_env.h"
#include "tests/support/wait_for.h"

// X headers last: their macros clash with the test framework's names.
#include <X11/Xlib.h>

namespace {

// A tray host: a connection of its own whose window owns the manager
// selection of screen 0 and tells the root window's listeners.
class CFakeTrayHost {
public:
    explicit CFakeTrayHost(const std::string& display) : m_display(XOpenDisplay(display.c_str()))
    {
        if (!m_display)
            return;
        const Window root = DefaultRootWindow(m_display);
        const Atom selection = XInternAtom(m_display, "_NET_SYSTEM_TRAY_S0", False);
        const Window window = XCreateSimpleWindow(m_display, root, 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(m_display, selection, window, CurrentTime);
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = root;
        event.xclient.message_type = XInternAtom(m_display, "MANAGER", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = CurrentTime;
        event.xclient.data.l[1] = static_cast<long>(selection);
        event.xclient.data.l[2] = static_cast<long>(window);
        XSendEvent(m_display, root, False, StructureNotifyMask, &event);
        XSync(m_display, False);
    }
    ~CFakeTrayHost() { End(); }
    CFakeTrayHost(const CFakeTrayHost&) = delete;
    CFakeTrayHost& operator=(const CFakeTrayHost&) = delete;

    bool Ok() const { return m_display != nullptr; }
    // The connection closes: the server destroys the host's window.
    void End()
    {
        if (m_display)
            XCloseDisplay(m_display);
        m_display = nullptr;
    }

private:
    Display* m_display;
};

// What the watch reported, from its thread.
class CReports {
public:
    void Add(bool present)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_reports.push_back(present);
    }
    std::vector<bool> Get()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_reports;
    }

private:
    std::mutex m_lock;
    std::vector<bool> m_reports;
};

TEST(TrayManagerWatch, FollowsATrayThatStartsEndsAndStartsAgain)
{
    CPrivateXServer server(320, 240);
    ASSERT_TRUE(server.Ok()) << "no private X display";
    ScopedEnv display("DISPLAY", server.Display().c_str());

    CReports reports;
    x11::CTrayManagerWatch watch;
    ASSERT_TRUE(watch.Start([&](bool present) { reports.Add(present); }));
    EXPECT_FALSE(watch.IsPresent()) << "a tray on a display without one";

    CFakeTrayHost first(server.Display());
    ASSERT_TRUE(first.Ok());
    ASSERT_TRUE(testwait::WaitFor([&] { return reports.Get() == std::vector<bool>{true}; }, 10000))
        << "the tray's start was not seen";
    EXPECT_TRUE(watch.IsPresent());

    first.End();
    ASSERT_TRUE(testwait::WaitFor([&] { return reports.Get() == std::vector<bool>{true, false}; }, 10000))
        << "the tray's end was not seen";
    EXPECT_FALSE(watch.IsPresent());

    CFakeTrayHost second(server.Display());
    ASSERT_TRUE(second.Ok());
    ASSERT_TRUE(testwait::WaitFor([&] { return reports.Get() == std::vector<bool>{true, false, true}; }, 10000))
        << "the tray that came back was not seen";

    // A watch started while a tray runs knows it at once, without a report.
    CReports laterReports;
    x11::CTrayManagerWatch later;
    ASSERT_TRUE(later.Start([&](bool present) { laterReports.Add(present); }));
    EXPECT_TRUE(later.IsPresent());
    later.Stop();
    watch.Stop();
    EXPECT_TRUE(laterReports.Get().empty());
}

}  // namespace
