// The program's tray icon through the StatusNotifierItem protocol, against
// a stand-in tray host on the session bus: the item registers with the
// watcher when there is one (also when it appears later), shows its icon,
// title and menu, and the host's click and menu choices reach the handlers;
// whether the watcher has a host that shows the items is followed.

#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "platform/dbus/status_notifier_item.h"
#include "tests/support/status_notifier_watcher.h"
#include "tests/support/wait_for.h"

namespace {

// Runs the call on another thread while this thread serves the item (its
// objects are served from this thread's main loop, as the program's UI
// thread does).
template <class Call>
auto WhileServing(Call call)
{
    auto result = std::async(std::launch::async, call);
    while (result.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
        g_main_context_iteration(nullptr, FALSE);
    return result.get();
}

bool ServeUntil(const std::function<bool()>& done, unsigned timeoutMs = 10000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

sni::MenuItem Entry(int id, const char* label)
{
    sni::MenuItem item;
    item.id = id;
    item.label = label;
    return item;
}

std::vector<sni::MenuItem> Menu(bool recording)
{
    sni::MenuItem record = Entry(25006, recording ? "Stop" : "Record");
    record.shortcut = {"Control", "F10"};
    sni::MenuItem separator;
    separator.separator = true;
    sni::MenuItem current = Entry(25060, "Default");
    current.checkable = current.checked = true;
    sni::MenuItem profile = Entry(25034, "Profile: Default");
    profile.children = {current, Entry(25061, "Second")};
    sni::MenuItem zoom = Entry(25016, "Zoom In");
    zoom.enabled = false;
    return {record, separator, profile, zoom, Entry(25030, "Exit")};
}

struct Seen {
    std::vector<int> chosen;
    int activations = 0;
    int lastX = 0, lastY = 0;
    std::vector<bool> registrations;
    std::vector<bool> hosts;
    bool recording = false;
};

sni::CStatusNotifierItem::Handlers HandlersFor(Seen& seen)
{
    sni::CStatusNotifierItem::Handlers h;
    h.activate = [&seen](int x, int y) {
        ++seen.activations;
        seen.lastX = x;
        seen.lastY = y;
    };
    h.menu = [&seen] { return Menu(seen.recording); };
    h.menuItemChosen = [&seen](int id) { seen.chosen.push_back(id); };
    h.registrationChanged = [&seen](bool registered) { seen.registrations.push_back(registered); };
    h.hostChanged = [&seen](bool registered) { seen.hosts.push_back(registered); };
    return h;
}

TEST(StatusNotifierItem, RegistersWithTheWatcherAndServesItsIconMenuAndClicks)
{
    ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "run inside tools/test-env";
    ASSERT_FALSE(sni::CStatusNotifierItem::IsWatcherPresent()) << "another watcher is on the bus";
    Seen seen;
    sni::CStatusNotifierItem item("vantyra", "Korvel Vantyra", HandlersFor(seen));
    ASSERT_TRUE(item.Start());
    sni::Pixmap icon{16, 16, std::vector<std::uint32_t>(256, 0xFF3060C0u)};
    icon.argb[0] = 0;  // one transparent corner
    item.SetIcon(icon);
    item.SetToolTip("Korvel Vantyra", "Ready");
    ServeUntil([] { return false; }, 200);
    EXPECT_FALSE(item.IsRegistered()) << "nothing to register with yet";

    {
        // A host that comes after the item still gets it.
        CStatusNotifierWatcherStandIn watcher;
        ASSERT_TRUE(watcher.WaitOwned(10000));
        EXPECT_TRUE(sni::CStatusNotifierItem::IsWatcherPresent());
        ASSERT_TRUE(ServeUntil([&] { return item.IsRegistered(); })) << "never registered";
        EXPECT_EQ(seen.registrations, std::vector<bool>{true});
        EXPECT_EQ(WhileServing([&] { return watcher.WaitForItem(1000); }), item.GetBusName());
        EXPECT_EQ(WhileServing([&] { return watcher.GetStringProperty("Id"); }), "vantyra");
        EXPECT_EQ(WhileServing([&] { return watcher.GetStringProperty("Title"); }), "Korvel Vantyra");
        EXPECT_EQ(WhileServing([&] { return watcher.GetStringProperty("Status"); }), "Active");
        int width = 0, height = 0, opaque = 0;
        EXPECT_TRUE(WhileServing([&] { return watcher.GetIcon(&width, &height, &opaque); }));
        EXPECT_EQ(width, 16);
        EXPECT_EQ(height, 16);
        EXPECT_EQ(opaque, 255);

        EXPECT_TRUE(WhileServing([&] { return watcher.Activate(120, 1070); }));
        ServeUntil([&] { return seen.activations == 1; });
        EXPECT_EQ(seen.activations, 1);
        EXPECT_EQ(seen.lastX, 120);
        EXPECT_EQ(seen.lastY, 1070);

        const auto entries = WhileServing([&] { return watcher.GetMenu(); });
        ASSERT_EQ(entries.size(), 5u);
        EXPECT_EQ(entries[0].label, "Record");
        EXPECT_TRUE(entries[1].separator);
        ASSERT_EQ(entries[2].children.size(), 2u);
        EXPECT_EQ(entries[2].children[1].label, "Second");
        EXPECT_FALSE(entries[3].enabled);
        EXPECT_EQ(entries[4].label, "Exit");

        // A choice reaches the program; a disabled entry, a separator and a
        // submenu's own entry do nothing.
        for (int id : {25030, 25016, entries[1].id, 25034, 25061})
            EXPECT_TRUE(WhileServing([&] { return watcher.ClickMenuItem(id); }));
        ServeUntil([&] { return seen.chosen.size() >= 2; }, 2000);
        EXPECT_EQ(seen.chosen, (std::vector<int>{25030, 25061}));

        // The menu is read anew: what the program shows now.
        seen.recording = true;
        item.MenuChanged();
        const auto now = WhileServing([&] { return watcher.GetMenu(); });
        ASSERT_FALSE(now.empty());
        EXPECT_EQ(now[0].label, "Stop");
    }
    // The host went away.
    EXPECT_TRUE(ServeUntil([&] { return !item.IsRegistered(); }));
    EXPECT_EQ(seen.registrations, (std::vector<bool>{true, false}));
}

// A watcher whose host is gone (its panel crashed) or never came takes the
// item all the same but shows nothing: the item tells whether a host is
// there, from before its registration is answered, and follows the host
// coming and going.
TEST(StatusNotifierItem, FollowsWhetherTheWatcherHasAHost)
{
    ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "run inside tools/test-env";
    CStatusNotifierWatcherStandIn watcher(false);
    ASSERT_TRUE(watcher.WaitOwned(10000));
    EXPECT_FALSE(sni::CStatusNotifierItem::IsHostPresent());
    Seen seen;
    sni::CStatusNotifierItem item("vantyra", "Korvel Vantyra", HandlersFor(seen));
    ASSERT_TRUE(item.Start());
    ASSERT_TRUE(ServeUntil([&] { return item.IsRegistered(); })) << "never registered";
    EXPECT_FALSE(item.IsHostRegistered());
    EXPECT_TRUE(seen.hosts.empty());

    for (bool host : {true, false, true}) {
        SCOPED_TRACE(host ? "a host registers" : "the host goes");
        watcher.SetHostRegistered(host);
        EXPECT_TRUE(ServeUntil([&] { return item.IsHostRegistered() == host; }));
        EXPECT_EQ(sni::CStatusNotifierItem::IsHostPresent(), host);
    }
    EXPECT_EQ(seen.hosts, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(seen.registrations, std::vector<bool>{true}) << "the host's coming and going is no new registration";
}

}  // namespace
