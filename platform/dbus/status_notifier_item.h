#pragma once
// CStatusNotifierItem: the program's icon in the desktop's tray through the
// StatusNotifierItem D-Bus protocol, which desktops without an XEmbed tray
// offer (the tray host runs a watcher, org.kde.StatusNotifierWatcher, on
// the session bus). The item exports its icon, tip and menu (the menu in the
// dbusmenu form) on the session bus under a name of its own, registers with
// the watcher, and registers again whenever a watcher appears; the host's
// clicks and menu choices come back as calls of the handlers.
//
// D-Bus through GIO's GDBus on the session bus. The item lives on the UI
// thread: its objects are served from the thread's main loop (the toolkit's),
// so every handler runs on the UI thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sni {

// One entry of the tray menu.
struct MenuItem {
    int id = 0;  // handed back when chosen; unique within the menu
    std::string label;  // UTF-8, without mnemonic marks
    // The key that runs the command, as the host shows it: {"Control", "F10"}.
    std::vector<std::string> shortcut;
    bool separator = false;
    bool enabled = true;
    bool checkable = false;
    bool checked = false;
    std::vector<MenuItem> children;  // a submenu
};

// A picture: straight-alpha ARGB, top row first.
struct Pixmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;
};

class CStatusNotifierItem {
public:
    struct Handlers {
        // A click of the icon, at the point on the screen (0, 0 when unknown).
        std::function<void(int x, int y)> activate;
        std::function<void(int x, int y)> secondaryActivate;
        // The host asks the program to show its menu itself.
        std::function<void(int x, int y)> contextMenu;
        // The menu as it is now; asked each time the host shows it.
        std::function<std::vector<MenuItem>()> menu;
        std::function<void(int id)> menuItemChosen;
        // The item was taken by a watcher (true), or the watcher went or
        // refused it (false).
        std::function<void(bool registered)> registrationChanged;
        // A host that shows the watcher's items registered with it (true),
        // or the last one went (false). A watcher without a host shows
        // nothing: its items are as good as no icon.
        std::function<void(bool registered)> hostChanged;
    };

    // `id`: the application's identity for the host; `title`: its name.
    CStatusNotifierItem(std::string id, std::string title, Handlers handlers);
    ~CStatusNotifierItem();
    CStatusNotifierItem(const CStatusNotifierItem&) = delete;
    CStatusNotifierItem& operator=(const CStatusNotifierItem&) = delete;

    // Whether a watcher is on the session bus now; FALSE without a session
    // bus (none is started for the question).
    static bool IsWatcherPresent();
    // Whether a watcher is on the session bus now and a host has registered
    // with it; FALSE without a session bus.
    static bool IsHostPresent();

    // Connects to the session bus, exports the item and its menu, takes the
    // item's bus name and registers with the watcher when there is one
    // (registrationChanged tells when it was taken), once it has read
    // whether the watcher has a host; the host's registration is followed
    // from then on (hostChanged). FALSE without a session
    // bus or when the objects cannot be exported.
    bool Start();
    bool IsRegistered() const;
    // Whether the watcher has a host (as last read; FALSE until read).
    bool IsHostRegistered() const;
    // The bus name the item is exported under.
    const std::string& GetBusName() const;

    void SetIcon(const Pixmap& icon);
    void SetToolTip(const std::string& title, const std::string& text);
    // The menu's content changed: hosts that show it read it again.
    void MenuChanged();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace sni
