/*
 * Publishes a tray icon on the session bus as a StatusNotifierItem with a dbusmenu menu, and
 * registers it with the watcher. Start connects to the bus, exports the item and menu objects,
 * asks for a bus name unique to the process and item, and watches the watcher; all these callbacks
 * share one State through their user pointer. Registration waits for three things, in any order:
 * the name is owned, the watcher is present, and its host flag has been read. Each change is
 * passed on to the caller's handlers. The menu is pulled from the handlers on demand, compared
 * with the one served last, and given a new revision when it differs.
 */
#include "platform/dbus/status_notifier_item.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include <gio/gio.h>

namespace sni {
namespace {

// The watcher's well-known name and object, followed by the two paths this item exports; the Menu
// property points hosts at kMenuPath.
constexpr char kWatcherName[] = "org.kde.StatusNotifierWatcher";
constexpr char kWatcherPath[] = "/StatusNotifierWatcher";
constexpr char kWatcherInterface[] = "org.kde.StatusNotifierWatcher";
constexpr char kHostProperty[] = "IsStatusNotifierHostRegistered";
constexpr char kItemPath[] = "/StatusNotifierItem";
constexpr char kItemInterface[] = "org.kde.StatusNotifierItem";
constexpr char kMenuPath[] = "/MenuBar";
constexpr char kMenuInterface[] = "com.canonical.dbusmenu";
// A question to the bus itself never waits longer than this.
constexpr int kBusTimeoutMs = 2000;
// Separators carry no command: they are numbered from here.
constexpr int kFirstSeparatorId = 0x7FFF0000;

// Introspection data for the item object. Start parses it and exports its first interface, and
// OnItemProperty answers every property listed here.
const char kItemXml[] = R"xml(<node>
 <interface name="org.kde.StatusNotifierItem">
  <property name="Category" type="s" access="read"/>
  <property name="Id" type="s" access="read"/>
  <property name="Title" type="s" access="read"/>
  <property name="Status" type="s" access="read"/>
  <property name="WindowId" type="i" access="read"/>
  <property name="IconName" type="s" access="read"/>
  <property name="IconPixmap" type="a(iiay)" access="read"/>
  <property name="OverlayIconName" type="s" access="read"/>
  <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
  <property name="AttentionIconName" type="s" access="read"/>
  <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
  <property name="AttentionMovieName" type="s" access="read"/>
  <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
  <property name="ItemIsMenu" type="b" access="read"/>
  <property name="Menu" type="o" access="read"/>
  <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
  <signal name="NewTitle"/>
  <signal name="NewIcon"/>
  <signal name="NewAttentionIcon"/>
  <signal name="NewOverlayIcon"/>
  <signal name="NewToolTip"/>
  <signal name="NewStatus"><arg name="status" type="s"/></signal>
 </interface>
</node>)xml";

// Introspection data for the menu object: OnMenuCall serves its methods and OnMenuProperty its
// properties. GDBus checks incoming arguments against these signatures, which lets the handlers
// read parameters with fixed formats.
const char kMenuXml[] = R"xml(<node>
 <interface name="com.canonical.dbusmenu">
  <property name="Version" type="u" access="read"/>
  <property name="TextDirection" type="s" access="read"/>
  <property name="Status" type="s" access="read"/>
  <property name="IconThemePath" type="as" access="read"/>
  <method name="GetLayout">
   <arg type="i" name="parentId" direction="in"/>
   <arg type="i" name="recursionDepth" direction="in"/>
   <arg type="as" name="propertyNames" direction="in"/>
   <arg type="u" name="revision" direction="out"/>
   <arg type="(ia{sv}av)" name="layout" direction="out"/>
  </method>
  <method name="GetGroupProperties">
   <arg type="ai" name="ids" direction="in"/>
   <arg type="as" name="propertyNames" direction="in"/>
   <arg type="a(ia{sv})" name="properties" direction="out"/>
  </method>
  <method name="GetProperty">
   <arg type="i" name="id" direction="in"/>
   <arg type="s" name="name" direction="in"/>
   <arg type="v" name="value" direction="out"/>
  </method>
  <method name="Event">
   <arg type="i" name="id" direction="in"/>
   <arg type="s" name="eventId" direction="in"/>
   <arg type="v" name="data" direction="in"/>
   <arg type="u" name="timestamp" direction="in"/>
  </method>
  <method name="EventGroup">
   <arg type="a(isvu)" name="events" direction="in"/>
   <arg type="ai" name="idErrors" direction="out"/>
  </method>
  <method name="AboutToShow">
   <arg type="i" name="id" direction="in"/>
   <arg type="b" name="needUpdate" direction="out"/>
  </method>
  <method name="AboutToShowGroup">
   <arg type="ai" name="ids" direction="in"/>
   <arg type="ai" name="updatesNeeded" direction="out"/>
   <arg type="ai" name="idErrors" direction="out"/>
  </method>
  <signal name="ItemsPropertiesUpdated">
   <arg type="a(ia{sv})" name="updatedProps"/>
   <arg type="a(ias)" name="removedProps"/>
  </signal>
  <signal name="LayoutUpdated"><arg type="u" name="revision"/><arg type="i" name="parent"/></signal>
  <signal name="ItemActivationRequested"><arg type="i" name="id"/><arg type="u" name="timestamp"/></signal>
 </interface>
</node>)xml";

// A session bus is used only where one is set up: without an address the
// library would start one of its own for the question.
bool SessionBusConfigured()
{
    // An explicit address is checked first. Otherwise the entry "bus" under $XDG_RUNTIME_DIR, such
    // as /run/user/N/bus, must exist and be a socket.
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address)
        return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime)
        return false;
    struct stat info{};
    const std::string socket = std::string(runtime) + "/bus";
    return ::stat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

GDBusConnection* ConnectSessionBus()
{
    if (!SessionBusConfigured())
        return nullptr;
    GError* error = nullptr;
    // Errors are dropped: a null connection tells the caller, and the caller owns the returned
    // reference.
    GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (error)
        g_error_free(error);
    return connection;
}

// Properties.Get of the watcher's host flag, to call on a connection.
GVariant* HostQuery() { return g_variant_new("(ss)", kWatcherInterface, kHostProperty); }

// The host flag out of a Properties.Get reply; FALSE for no reply.
bool HostFromReply(GVariant* reply)
{
    if (!reply)
        return false;
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    // A missing or non-boolean value reads as no host.
    const bool host = g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
    g_variant_unref(value);
    return host;
}

// Declared ahead because SameItem and SameMenu call each other to compare submenus.
bool SameMenu(const std::vector<MenuItem>& a, const std::vector<MenuItem>& b);

bool SameItem(const MenuItem& a, const MenuItem& b)
{
    // Compares every field down through all submenus, so any visible change, even one check mark,
    // makes RefreshMenu bump the revision.
    return a.id == b.id && a.label == b.label && a.shortcut == b.shortcut && a.separator == b.separator &&
           a.enabled == b.enabled && a.checkable == b.checkable && a.checked == b.checked &&
           SameMenu(a.children, b.children);
}

bool SameMenu(const std::vector<MenuItem>& a, const std::vector<MenuItem>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!SameItem(a[i], b[i]))
            return false;
    return true;
}

// Numbers separators depth-first in menu order: a top-level separator followed by one in a submenu
// gets kFirstSeparatorId and kFirstSeparatorId + 1. Numbering starts afresh on every refresh, so
// an unchanged menu gets the same ids and still compares equal.
void NumberSeparators(std::vector<MenuItem>& items, int* next)
{
    for (MenuItem& item : items) {
        if (item.separator)
            item.id = (*next)++;
        NumberSeparators(item.children, next);
    }
}

// Searches depth-first and returns the first item with the id; null when none has it.
const MenuItem* FindItem(const std::vector<MenuItem>& items, int id)
{
    for (const MenuItem& item : items) {
        if (item.id == id)
            return &item;
        if (const MenuItem* inner = FindItem(item.children, id))
            return inner;
    }
    return nullptr;
}

GVariant* PixmapArray(const Pixmap& pixmap)
{
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a(iiay)"));
    const size_t count = size_t(pixmap.width) * size_t(pixmap.height);
    // An empty array, meaning no picture, is sent when either side is not positive or there are
    // fewer than width times height pixels.
    if (pixmap.width > 0 && pixmap.height > 0 && pixmap.argb.size() >= count) {
        // ARGB in network byte order, as the protocol has it.
        std::vector<guint8> bytes(count * 4);
        for (size_t i = 0; i < count; ++i) {
            const std::uint32_t p = pixmap.argb[i];
            // Each pixel is split high byte first: 0xFF102030 becomes FF 10 20 30.
            bytes[i * 4] = guint8(p >> 24);
            bytes[i * 4 + 1] = guint8(p >> 16);
            bytes[i * 4 + 2] = guint8(p >> 8);
            bytes[i * 4 + 3] = guint8(p);
        }
        GVariant* data = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, bytes.data(), bytes.size(), 1);
        g_variant_builder_add(&builder, "(ii@ay)", gint32(pixmap.width), gint32(pixmap.height), data);
    }
    return g_variant_builder_end(&builder);
}

// The item's properties in the dbusmenu form.
GVariant* ItemProperties(const MenuItem* item)
{
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
    // Null stands for the root (id 0), which only declares that it has children.
    if (!item) {
        g_variant_builder_add(&builder, "{sv}", "children-display", g_variant_new_string("submenu"));
        return g_variant_builder_end(&builder);
    }
    // A separator carries only its type; label, state and shortcut are left out.
    if (item->separator) {
        g_variant_builder_add(&builder, "{sv}", "type", g_variant_new_string("separator"));
        return g_variant_builder_end(&builder);
    }
    g_variant_builder_add(&builder, "{sv}", "label", g_variant_new_string(item->label.c_str()));
    g_variant_builder_add(&builder, "{sv}", "enabled", g_variant_new_boolean(item->enabled));
    if (item->checkable) {
        g_variant_builder_add(&builder, "{sv}", "toggle-type", g_variant_new_string("checkmark"));
        // The toggle state is 1 for checked and 0 for unchecked.
        g_variant_builder_add(&builder, "{sv}", "toggle-state", g_variant_new_int32(item->checked ? 1 : 0));
    }
    if (!item->children.empty())
        g_variant_builder_add(&builder, "{sv}", "children-display", g_variant_new_string("submenu"));
    // The shortcut is a single key combination: its key names form one inner list inside the list
    // of combinations.
    if (!item->shortcut.empty()) {
        GVariantBuilder keys;
        g_variant_builder_init(&keys, G_VARIANT_TYPE("aas"));
        GVariantBuilder one;
        g_variant_builder_init(&one, G_VARIANT_TYPE("as"));
        for (const std::string& key : item->shortcut)
            g_variant_builder_add(&one, "s", key.c_str());
        g_variant_builder_add_value(&keys, g_variant_builder_end(&one));
        g_variant_builder_add(&builder, "{sv}", "shortcut", g_variant_builder_end(&keys));
    }
    return g_variant_builder_end(&builder);
}

// The layout of the item (null: the root) with its children to the depth
// (below 0: all of them).
GVariant* Layout(const MenuItem* item, const std::vector<MenuItem>& root, int depth)
{
    const std::vector<MenuItem>& children = item ? item->children : root;
    GVariantBuilder list;
    g_variant_builder_init(&list, G_VARIANT_TYPE("av"));
    // Depth 0 lists no children. A positive depth counts down per level and a negative one stays
    // negative, so every level is included. With depth 1 the item lists its children, each with an
    // empty child list.
    if (depth != 0)
        for (const MenuItem& child : children)
            g_variant_builder_add(&list, "v", Layout(&child, root, depth < 0 ? depth : depth - 1));
    // The root is always sent with id 0.
    return g_variant_new("(i@a{sv}@av)", gint32(item ? item->id : 0), ItemProperties(item),
                         g_variant_builder_end(&list));
}

}  // namespace

// Holds everything the bus callbacks need. Its address is the user pointer of every registration
// and asynchronous call, and it lives behind m_state so that address stays fixed for the item's
// lifetime.
struct CStatusNotifierItem::State {
    std::string id;
    std::string title;
    Handlers handlers;
    GDBusConnection* connection = nullptr;
    GDBusNodeInfo* itemInfo = nullptr;
    GDBusNodeInfo* menuInfo = nullptr;
    // The registration ids are nonzero once the objects are exported; Emit sends only while
    // itemObject is set.
    guint itemObject = 0;
    guint menuObject = 0;
    guint ownerId = 0;
    guint watchId = 0;
    guint watcherSignals = 0;
    // The destructor cancels it, so replies to pending calls return before touching a freed State.
    GCancellable* cancellable = nullptr;
    std::string busName;
    bool nameOwned = false;
    bool watcherPresent = false;
    // The watcher's host flag has been read since the watcher appeared.
    bool hostKnown = false;
    bool hostRegistered = false;
    // The registration was sent to the watcher now present.
    bool registerSent = false;
    bool registered = false;
    Pixmap icon;
    std::string tipTitle;
    std::string tipText;
    // Starts at 1 with an empty menu; each change the host could see adds one.
    guint32 revision = 1;
    // The menu as last served, with its separators numbered.
    std::vector<MenuItem> menu;

    void Emit(const char* path, const char* interface, const char* signal, GVariant* parameters)
    {
        // Signals go out only while the objects are exported. Otherwise a floating parameter tuple
        // is sunk and released so that it does not leak.
        if (connection && itemObject)
            g_dbus_connection_emit_signal(connection, nullptr, path, interface, signal, parameters, nullptr);
        else if (parameters)
            g_variant_unref(g_variant_ref_sink(parameters));
    }

    // The menu as the program has it now; TRUE when it differs from the one
    // the host read last.
    bool RefreshMenu()
    {
        std::vector<MenuItem> now = handlers.menu ? handlers.menu() : std::vector<MenuItem>{};
        int next = kFirstSeparatorId;
        // Separators are numbered before the comparison so that the stored menu and the new one
        // carry comparable ids.
        NumberSeparators(now, &next);
        if (SameMenu(now, menu))
            return false;
        menu = std::move(now);
        ++revision;
        return true;
    }

    void SetRegistered(bool now)
    {
        // The handler hears only of real changes.
        if (registered == now)
            return;
        registered = now;
        if (handlers.registrationChanged)
            handlers.registrationChanged(now);
    }

    void SetHost(bool now)
    {
        if (hostRegistered == now)
            return;
        hostRegistered = now;
        if (handlers.hostChanged)
            handlers.hostChanged(now);
    }

    // Reads whether the watcher has a host; the first answer lets the item
    // register, so that the caller hears of the registration knowing
    // whether anything shows the item.
    void ReadHost()
    {
        if (!watcherPresent || !connection)
            return;
        // An asynchronous Properties.Get on the watcher; the answer arrives in OnHostRead.
        g_dbus_connection_call(connection, kWatcherName, kWatcherPath, "org.freedesktop.DBus.Properties", "Get",
                               HostQuery(), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, kBusTimeoutMs,
                               cancellable, &State::OnHostRead, this);
    }

    static void OnHostRead(GObject* source, GAsyncResult* result, gpointer user)
    {
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        const bool cancelled = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
        if (error)
            g_error_free(error);
        // A cancelled call may belong to a State that is already destroyed, so nothing is touched
        // after it.
        if (cancelled)
            return;
        // A watcher that cannot tell has no host the item can count on.
        const bool host = HostFromReply(reply);
        if (reply)
            g_variant_unref(reply);
        auto* state = static_cast<State*>(user);
        // The watcher vanished while the question was out: the answer is stale, and
        // OnWatcherVanished has already reset the flags.
        if (!state->watcherPresent)
            return;
        state->hostKnown = true;
        state->SetHost(host);
        // The first answer lets Register go ahead; later answers find registerSent set and only
        // update the host flag.
        state->Register();
    }

    // A host came or went: the watcher announces it with a signal of its
    // own or a change of its properties.
    static void OnWatcherSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
                                GVariant*, gpointer user)
    {
        // Any of these three signals triggers a fresh read of the flag; the signal's own arguments
        // are not used. Start limits the subscription to signals the watcher sends on its path.
        if (std::strcmp(signal, "StatusNotifierHostRegistered") == 0 ||
            std::strcmp(signal, "StatusNotifierHostUnregistered") == 0 || std::strcmp(signal, "PropertiesChanged") == 0)
            static_cast<State*>(user)->ReadHost();
    }

    // Registers once the item has its name, a watcher is there and its host
    // flag has been read.
    void Register()
    {
        if (!nameOwned || !watcherPresent || !hostKnown || registerSent || !connection)
            return;
        // Set before the call so that later triggers send nothing twice; losing the name or the
        // watcher clears it again.
        registerSent = true;
        g_dbus_connection_call(connection, kWatcherName, kWatcherPath, kWatcherInterface, "RegisterStatusNotifierItem",
                               g_variant_new("(s)", busName.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, kBusTimeoutMs,
                               cancellable, &State::OnRegistered, this);
    }

    static void OnRegistered(GObject* source, GAsyncResult* result, gpointer user)
    {
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        if (reply)
            g_variant_unref(reply);
        const bool cancelled = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
        if (error)
            g_error_free(error);
        if (cancelled)
            return;
        auto* state = static_cast<State*>(user);
        // Any reply means success; a null reply covers both a refusal and a time-out.
        if (reply) {
            state->SetRegistered(true);
        } else {
            // Refused: the caller hears of it even when it was not registered
            // before, so that it shows its icon some other way.
            state->registered = false;
            if (state->handlers.registrationChanged)
                state->handlers.registrationChanged(false);
        }
    }

    static void OnNameAcquired(GDBusConnection*, const gchar*, gpointer user)
    {
        auto* state = static_cast<State*>(user);
        // Owning the name is one of the conditions Register waits for.
        state->nameOwned = true;
        state->Register();
    }

    static void OnNameLost(GDBusConnection*, const gchar*, gpointer user)
    {
        auto* state = static_cast<State*>(user);
        state->nameOwned = false;
        // A new owner of the name needs a new registration, so the next acquisition registers
        // again.
        state->registerSent = false;
        state->SetRegistered(false);
    }

    static void OnWatcherAppeared(GDBusConnection*, const gchar*, const gchar*, gpointer user)
    {
        auto* state = static_cast<State*>(user);
        state->watcherPresent = true;
        state->ReadHost();
    }

    static void OnWatcherVanished(GDBusConnection*, const gchar*, gpointer user)
    {
        auto* state = static_cast<State*>(user);
        state->watcherPresent = false;
        // The next watcher starts from nothing: its host flag must be read and the item registered
        // anew. Meanwhile the caller hears that both host and registration are gone.
        state->hostKnown = false;
        state->registerSent = false;
        state->SetHost(false);
        state->SetRegistered(false);
    }

    static void OnItemCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                           GVariant* parameters, GDBusMethodInvocation* invocation, gpointer user)
    {
        auto* state = static_cast<State*>(user);
        const Handlers& h = state->handlers;
        gint32 x = 0, y = 0;
        // Scroll is answered and otherwise ignored. Every other item method takes two integers, as
        // the introspection data lays down.
        if (std::strcmp(method, "Scroll") == 0) {
            g_dbus_method_invocation_return_value(invocation, nullptr);
            return;
        }
        g_variant_get(parameters, "(ii)", &x, &y);
        // The answer first: a handler may run a menu or a dialog.
        g_dbus_method_invocation_return_value(invocation, nullptr);
        if (std::strcmp(method, "Activate") == 0 && h.activate)
            h.activate(x, y);
        else if (std::strcmp(method, "SecondaryActivate") == 0 && h.secondaryActivate)
            h.secondaryActivate(x, y);
        else if (std::strcmp(method, "ContextMenu") == 0 && h.contextMenu)
            h.contextMenu(x, y);
    }

    static GVariant* OnItemProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                                    GError**, gpointer user)
    {
        auto* state = static_cast<State*>(user);
        const std::string property = name;
        // Category and status are fixed, and the window id is 0.
        if (property == "Category")
            return g_variant_new_string("ApplicationStatus");
        if (property == "Id")
            return g_variant_new_string(state->id.c_str());
        if (property == "Title")
            return g_variant_new_string(state->title.c_str());
        if (property == "Status")
            return g_variant_new_string("Active");
        if (property == "WindowId")
            return g_variant_new_int32(0);
        if (property == "IconPixmap")
            return PixmapArray(state->icon);
        // The overlay and attention pictures are always empty, and the tool tip carries no icon
        // name and no picture.
        if (property == "OverlayIconPixmap" || property == "AttentionIconPixmap")
            return PixmapArray(Pixmap{});
        if (property == "ToolTip")
            return g_variant_new("(s@a(iiay)ss)", "", PixmapArray(Pixmap{}), state->tipTitle.c_str(),
                                 state->tipText.c_str());
        if (property == "ItemIsMenu")
            return g_variant_new_boolean(FALSE);
        if (property == "Menu")
            return g_variant_new_object_path(kMenuPath);
        // The icon names: the item draws its own pictures.
        return g_variant_new_string("");
    }

    static void OnMenuCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                           GVariant* parameters, GDBusMethodInvocation* invocation, gpointer user)
    {
        auto* state = static_cast<State*>(user);
        const std::string name = method;
        if (name == "GetLayout") {
            gint32 parent = 0, depth = -1;
            GVariant* properties = nullptr;
            // The requested property names are ignored; every item sends all of its properties.
            g_variant_get(parameters, "(ii@as)", &parent, &depth, &properties);
            g_variant_unref(properties);
            // The menu is refreshed before answering, so the host reads the current menu under its
            // current revision.
            state->RefreshMenu();
            const MenuItem* item = parent == 0 ? nullptr : FindItem(state->menu, parent);
            // An id not in the menu is an error; id 0 is always the root.
            if (parent != 0 && !item) {
                g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.InvalidArgs",
                                                           "no such menu item");
                return;
            }
            g_dbus_method_invocation_return_value(
                invocation, g_variant_new("(u@(ia{sv}av))", state->revision, Layout(item, state->menu, depth)));
        } else if (name == "GetGroupProperties") {
            GVariant* ids = nullptr;
            GVariant* properties = nullptr;
            g_variant_get(parameters, "(@ai@as)", &ids, &properties);
            GVariantBuilder list;
            g_variant_builder_init(&list, G_VARIANT_TYPE("a(ia{sv})"));
            gsize count = 0;
            const gint32* wanted = static_cast<const gint32*>(g_variant_get_fixed_array(ids, &count, sizeof(gint32)));
            for (gsize i = 0; i < count; ++i) {
                // Unknown ids are skipped rather than reported, and id 0 returns the root's
                // properties.
                const MenuItem* item = wanted[i] == 0 ? nullptr : FindItem(state->menu, wanted[i]);
                if (wanted[i] == 0 || item)
                    g_variant_builder_add(&list, "(i@a{sv})", wanted[i], ItemProperties(item));
            }
            g_variant_unref(ids);
            g_variant_unref(properties);
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(@a(ia{sv}))", g_variant_builder_end(&list)));
        } else if (name == "GetProperty") {
            gint32 id = 0;
            const gchar* property = nullptr;
            // &s borrows the string from parameters, which outlive its use here.
            g_variant_get(parameters, "(i&s)", &id, &property);
            const MenuItem* item = id == 0 ? nullptr : FindItem(state->menu, id);
            GVariant* all = ItemProperties(item);
            // A property the item does not have, such as a label on a separator, gets an error
            // answer.
            GVariant* value = g_variant_lookup_value(all, property, nullptr);
            // The builder's dictionary is floating, so it is sunk before being released.
            g_variant_unref(g_variant_ref_sink(all));
            if (!value) {
                g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.InvalidArgs",
                                                           "no such property");
                return;
            }
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
        } else if (name == "Event") {
            gint32 id = 0;
            const gchar* event = nullptr;
            GVariant* data = nullptr;
            guint32 timestamp = 0;
            g_variant_get(parameters, "(i&s@vu)", &id, &event, &data, &timestamp);
            // Only a click chooses; other event ids are answered and dropped, and the timestamp is
            // not used.
            const bool clicked = std::strcmp(event, "clicked") == 0;
            g_variant_unref(data);
            // The answer goes out before Choose, as in OnItemCall, since the handler may run a
            // menu or a dialog.
            g_dbus_method_invocation_return_value(invocation, nullptr);
            if (clicked)
                state->Choose(id);
        } else if (name == "EventGroup") {
            GVariantIter* events = nullptr;
            g_variant_get(parameters, "(a(isvu))", &events);
            gint32 id = 0;
            const gchar* event = nullptr;
            GVariant* data = nullptr;
            guint32 timestamp = 0;
            std::vector<int> chosen;
            // g_variant_iter_loop releases the previous pass's values on each step, so nothing
            // here is unreffed.
            while (g_variant_iter_loop(events, "(i&svu)", &id, &event, &data, &timestamp))
                if (std::strcmp(event, "clicked") == 0)
                    chosen.push_back(id);
            g_variant_iter_free(events);
            // Replies with an empty idErrors list before choosing, so unknown ids are not
            // reported.
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(@ai)", g_variant_new_array(
                                                                                         G_VARIANT_TYPE_INT32, nullptr, 0)));
            for (int one : chosen)
                state->Choose(one);
        } else if (name == "AboutToShow") {
            // When the menu has changed since the host last read it, the host gets a LayoutUpdated
            // for the root along with the answer.
            const bool changed = state->RefreshMenu();
            if (changed)
                state->Emit(kMenuPath, kMenuInterface, "LayoutUpdated", g_variant_new("(ui)", state->revision, 0));
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", changed));
        } else if (name == "AboutToShowGroup") {
            // Answers that no item needs an update, without refreshing the menu.
            GVariant* none = g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0);
            GVariant* errors = g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0);
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(@ai@ai)", none, errors));
        } else {
            g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod",
                                                       "no such method");
        }
    }

    static GVariant* OnMenuProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                                    GError**, gpointer)
    {
        const std::string property = name;
        // Reports dbusmenu version 3; IconThemePath and any other name get an empty string list.
        if (property == "Version")
            return g_variant_new_uint32(3);
        if (property == "TextDirection")
            return g_variant_new_string("ltr");
        if (property == "Status")
            return g_variant_new_string("normal");
        return g_variant_new_strv(nullptr, 0);
    }

    void Choose(int id)
    {
        const MenuItem* item = FindItem(menu, id);
        // Only enabled leaf items reach the handler; separators, submenus and ids no longer in the
        // menu are dropped.
        if (item && !item->separator && item->enabled && item->children.empty() && handlers.menuItemChosen)
            handlers.menuItemChosen(id);
    }

    ~State()
    {
        // Cancelling comes first, so replies still due return early instead of reaching this
        // State.
        if (cancellable) {
            g_cancellable_cancel(cancellable);
            g_object_unref(cancellable);
        }
        // The watch, the subscription and the name are given up before the objects are
        // unregistered.
        if (watchId)
            g_bus_unwatch_name(watchId);
        if (watcherSignals)
            g_dbus_connection_signal_unsubscribe(connection, watcherSignals);
        if (ownerId)
            g_bus_unown_name(ownerId);
        if (connection) {
            if (itemObject)
                g_dbus_connection_unregister_object(connection, itemObject);
            if (menuObject)
                g_dbus_connection_unregister_object(connection, menuObject);
            // Flushes messages still queued before the connection reference is dropped.
            g_dbus_connection_flush_sync(connection, nullptr, nullptr);
            g_object_unref(connection);
        }
        // The parsed introspection data goes last, after the objects exported from it.
        if (itemInfo)
            g_dbus_node_info_unref(itemInfo);
        if (menuInfo)
            g_dbus_node_info_unref(menuInfo);
    }
};

CStatusNotifierItem::CStatusNotifierItem(std::string id, std::string title, Handlers handlers)
    : m_state(std::make_unique<State>())
{
    // Nothing touches the bus until Start.
    m_state->id = std::move(id);
    m_state->title = std::move(title);
    // The tool tip's title starts as the item's title, with empty text.
    m_state->tipTitle = m_state->title;
    m_state->handlers = std::move(handlers);
}

CStatusNotifierItem::~CStatusNotifierItem() = default;

// Asks the bus synchronously, on its own connection reference, whether anyone owns the watcher
// name. It waits up to kBusTimeoutMs and treats any failure as absent.
bool CStatusNotifierItem::IsWatcherPresent()
{
    GDBusConnection* connection = ConnectSessionBus();
    if (!connection)
        return false;
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "NameHasOwner",
                                                  g_variant_new("(s)", kWatcherName), G_VARIANT_TYPE("(b)"),
                                                  G_DBUS_CALL_FLAGS_NONE, kBusTimeoutMs, nullptr, &error);
    gboolean present = FALSE;
    if (reply) {
        g_variant_get(reply, "(b)", &present);
        g_variant_unref(reply);
    }
    if (error)
        g_error_free(error);
    g_object_unref(connection);
    return present;
}

// Reads the watcher's host flag synchronously; no bus, no watcher or any error all give false.
bool CStatusNotifierItem::IsHostPresent()
{
    GDBusConnection* connection = ConnectSessionBus();
    if (!connection)
        return false;
    GVariant* reply = g_dbus_connection_call_sync(connection, kWatcherName, kWatcherPath,
                                                  "org.freedesktop.DBus.Properties", "Get", HostQuery(),
                                                  G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, kBusTimeoutMs, nullptr,
                                                  nullptr);
    const bool host = HostFromReply(reply);
    if (reply)
        g_variant_unref(reply);
    g_object_unref(connection);
    return host;
}

bool CStatusNotifierItem::Start()
{
    State& s = *m_state;
    // A connection already held means Start has run before, so it returns true without doing
    // anything more.
    if (s.connection)
        return true;
    s.connection = ConnectSessionBus();
    if (!s.connection)
        return false;
    s.itemInfo = g_dbus_node_info_new_for_xml(kItemXml, nullptr);
    s.menuInfo = g_dbus_node_info_new_for_xml(kMenuXml, nullptr);
    if (!s.itemInfo || !s.menuInfo)
        return false;
    // Each table routes method calls and property reads to State's handlers; there is no setter,
    // since every property is read-only.
    static const GDBusInterfaceVTable itemTable = {&State::OnItemCall, &State::OnItemProperty, nullptr, {}};
    static const GDBusInterfaceVTable menuTable = {&State::OnMenuCall, &State::OnMenuProperty, nullptr, {}};
    s.itemObject = g_dbus_connection_register_object(s.connection, kItemPath, s.itemInfo->interfaces[0], &itemTable,
                                                     &s, nullptr, nullptr);
    s.menuObject = g_dbus_connection_register_object(s.connection, kMenuPath, s.menuInfo->interfaces[0], &menuTable,
                                                     &s, nullptr, nullptr);
    if (!s.itemObject || !s.menuObject)
        return false;
    static int items = 0;
    // The process id plus a per-process counter keeps names distinct: the second item in process
    // 1234 is org.kde.StatusNotifierItem-1234-2.
    s.busName = "org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-" + std::to_string(++items);
    s.cancellable = g_cancellable_new();
    // Name ownership arrives asynchronously: OnNameAcquired and OnNameLost update nameOwned and
    // drive Register.
    s.ownerId = g_bus_own_name_on_connection(s.connection, s.busName.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
                                             &State::OnNameAcquired, &State::OnNameLost, &s, nullptr);
    // Every signal the watcher sends on its path reaches OnWatcherSignal, which picks out the host
    // changes.
    s.watcherSignals = g_dbus_connection_signal_subscribe(s.connection, kWatcherName, nullptr, nullptr, kWatcherPath,
                                                          nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &State::OnWatcherSignal,
                                                          &s, nullptr);
    // The appeared callback also fires when the watcher is already running; that starts the host
    // read and, with it, the registration.
    s.watchId = g_bus_watch_name_on_connection(s.connection, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                               &State::OnWatcherAppeared, &State::OnWatcherVanished, &s, nullptr);
    return true;
}

// Reflects the watcher's last answer, not merely that Start succeeded.
bool CStatusNotifierItem::IsRegistered() const { return m_state->registered; }

bool CStatusNotifierItem::IsHostRegistered() const { return m_state->hostRegistered; }

const std::string& CStatusNotifierItem::GetBusName() const { return m_state->busName; }

void CStatusNotifierItem::SetIcon(const Pixmap& icon)
{
    m_state->icon = icon;
    // NewIcon is sent on every call, even for the same picture, and the host then reads IconPixmap
    // again.
    m_state->Emit(kItemPath, kItemInterface, "NewIcon", nullptr);
}

void CStatusNotifierItem::SetToolTip(const std::string& title, const std::string& text)
{
    // An unchanged tool tip sends nothing.
    if (title == m_state->tipTitle && text == m_state->tipText)
        return;
    m_state->tipTitle = title;
    m_state->tipText = text;
    m_state->Emit(kItemPath, kItemInterface, "NewToolTip", nullptr);
}

void CStatusNotifierItem::MenuChanged()
{
    // Pulls the menu at once and announces a new layout only when it differs from the one last
    // served.
    if (m_state->RefreshMenu())
        m_state->Emit(kMenuPath, kMenuInterface, "LayoutUpdated", g_variant_new("(ui)", m_state->revision, 0));
}

}  // namespace sni
