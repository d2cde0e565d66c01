#pragma once
// A stand-in for the desktop's tray host on the session bus: it owns
// org.kde.StatusNotifierWatcher, takes the registrations of status notifier
// items as a real watcher does, and calls a registered item back as a host
// would: its properties, a click, its menu (dbusmenu) and a choice in it.
//
// It runs the watcher on a thread of its own with its own main context and
// bus connection; the calls on the item may come from any thread.

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gio/gio.h>

class CStatusNotifierWatcherStandIn {
public:
    // One entry of the item's menu as the host reads it.
    struct MenuEntry {
        int id = 0;
        std::string label;
        bool enabled = true;
        bool separator = false;
        std::vector<MenuEntry> children;
    };

    // hostRegistered: whether a host that shows the items has registered
    // (a watcher whose panel crashed, or that runs without one, has none).
    explicit CStatusNotifierWatcherStandIn(bool hostRegistered = true);
    ~CStatusNotifierWatcherStandIn();
    CStatusNotifierWatcherStandIn(const CStatusNotifierWatcherStandIn&) = delete;
    CStatusNotifierWatcherStandIn& operator=(const CStatusNotifierWatcherStandIn&) = delete;

    // Whether the watcher's name is owned (within the time).
    bool WaitOwned(unsigned timeoutMs);
    // The service of the first item that registered (within the time);
    // empty when none did.
    std::string WaitForItem(unsigned timeoutMs);
    int RegistrationCount();
    // A host registers (true) or goes (false), announced as a watcher does.
    void SetHostRegistered(bool registered);

    // Calls on the registered item; FALSE (or empty) when the call failed.
    std::string GetStringProperty(const std::string& name);
    std::string GetMenuPath();
    // The text of the item's tooltip (without its title).
    std::string GetToolTipText();
    // The icon the item shows: width, height and how many pixels are not
    // fully transparent.
    bool GetIcon(int* width, int* height, int* opaquePixels);
    bool Activate(int x, int y);
    bool ContextMenu(int x, int y);
    std::vector<MenuEntry> GetMenu();
    bool ClickMenuItem(int id);

private:
    void Run();
    // A click on the item at the point.
    bool CallAt(const char* method, int x, int y);
    GVariant* CallItem(const std::string& path, const char* interface, const char* method, GVariant* parameters,
                       const GVariantType* replyType);
    // The item's property of that name, to be unreferenced; null when the
    // item does not answer.
    GVariant* GetItemProperty(const char* name);
    static void OnCall(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* method,
                       GVariant* parameters, GDBusMethodInvocation* invocation, gpointer user);
    static GVariant* OnProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GError**,
                                gpointer user);

    std::mutex m_lock;
    GMainContext* m_context = nullptr;
    GMainLoop* m_loop = nullptr;
    GDBusConnection* m_connection = nullptr;
    bool m_owned = false;
    bool m_failed = false;
    bool m_hostRegistered;
    std::string m_itemService;
    std::string m_itemPath;
    int m_registrations = 0;
    std::thread m_thread;
};
