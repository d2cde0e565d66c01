#include "tests/support/status_notifier_watcher.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "tests/support/wait_for.h"

namespace {

// Run exports interfaces[0] of this node, so the watcher interface must stay the first and only
// one here.
const char kWatcherXml[] = R"xml(<node>
 <interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
  <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
  <signal name="StatusNotifierHostRegistered"/>
  <signal name="StatusNotifierHostUnregistered"/>
 </interface>
</node>)xml";

// The time-out for each blocking call CallItem makes; a call that runs out gives a null reply,
// like any other failed call.
constexpr int kCallTimeoutMs = 5000;

// Turns one dbusmenu layout node (id, property dictionary, children boxed in variants) into a
// MenuEntry and recurses into every child, so the result holds the whole subtree. A property
// missing from the dictionary leaves that field at MenuEntry's own default.
CStatusNotifierWatcherStandIn::MenuEntry ReadEntry(GVariant* layout)
{
    CStatusNotifierWatcherStandIn::MenuEntry entry;
    gint32 id = 0;
    GVariant* properties = nullptr;
    GVariant* children = nullptr;
    // The @ formats return new references to the dictionary and the child array, which are
    // released at the end.
    g_variant_get(layout, "(i@a{sv}@av)", &id, &properties, &children);
    entry.id = id;
    const gchar* text = nullptr;
    // "&s" only borrows the text from properties, so it is copied into label before properties is
    // released.
    if (g_variant_lookup(properties, "label", "&s", &text))
        entry.label = text;
    gboolean enabled = TRUE;
    if (g_variant_lookup(properties, "enabled", "b", &enabled))
        entry.enabled = enabled;
    const gchar* type = nullptr;
    if (g_variant_lookup(properties, "type", "&s", &type))
        entry.separator = std::strcmp(type, "separator") == 0;
    GVariantIter iter;
    g_variant_iter_init(&iter, children);
    GVariant* child = nullptr;
    while ((child = g_variant_iter_next_value(&iter))) {
        // Each child is a variant boxing an (ia{sv}av) node; both the box and its contents are
        // released after the recursive read.
        GVariant* inner = g_variant_get_variant(child);
        entry.children.push_back(ReadEntry(inner));
        g_variant_unref(inner);
        g_variant_unref(child);
    }
    g_variant_unref(properties);
    g_variant_unref(children);
    return entry;
}

}  // namespace

// The thread starts Run at once; nothing here waits for the bus name, which is what WaitOwned is
// for.
CStatusNotifierWatcherStandIn::CStatusNotifierWatcherStandIn(bool hostRegistered)
    : m_hostRegistered(hostRegistered), m_thread([this] { Run(); })
{
}

CStatusNotifierWatcherStandIn::~CStatusNotifierWatcherStandIn()
{
    // Quitting is possible only once Run has published its loop. m_failed is set in the same
    // locked step, so a start that failed also ends this wait.
    testwait::WaitFor([&] {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_loop != nullptr || m_failed;
    });
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // Run then tears down its bus objects and returns, which lets the join finish.
        if (m_loop)
            g_main_loop_quit(m_loop);
    }
    m_thread.join();
}

void CStatusNotifierWatcherStandIn::Run()
{
    // Pushed as the thread default so that object calls and name callbacks dispatch on this
    // thread's loop, not on the process's default context.
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    GError* error = nullptr;
    // A connection of its own rather than the shared bus singleton, so the name and object go away
    // with it. With no bus address there is no connection, and the start counts as failed.
    GDBusConnection* connection =
        address ? g_dbus_connection_new_for_address_sync(address,
                                                         GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                                         nullptr, nullptr, &error)
                : nullptr;
    if (error)
        g_error_free(error);
    GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kWatcherXml, nullptr);
    // Method calls go to OnCall and property reads to OnProperty; properties cannot be set.
    static const GDBusInterfaceVTable table = {&CStatusNotifierWatcherStandIn::OnCall,
                                               &CStatusNotifierWatcherStandIn::OnProperty, nullptr, {}};
    guint object = 0, owner = 0;
    if (connection && info) {
        object = g_dbus_connection_register_object(connection, "/StatusNotifierWatcher", info->interfaces[0], &table,
                                                   this, nullptr, nullptr);
        // The acquired callback marks the name owned. The lost callback reports failure only when
        // the name was never owned (another owner holds it), and clears m_owned either way.
        owner = g_bus_own_name_on_connection(
            connection, "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_NONE,
            [](GDBusConnection*, const gchar*, gpointer user) {
                auto* self = static_cast<CStatusNotifierWatcherStandIn*>(user);
                std::lock_guard<std::mutex> hold(self->m_lock);
                self->m_owned = true;
            },
            [](GDBusConnection*, const gchar*, gpointer user) {
                auto* self = static_cast<CStatusNotifierWatcherStandIn*>(user);
                std::lock_guard<std::mutex> hold(self->m_lock);
                self->m_failed = !self->m_owned;
                self->m_owned = false;
            },
            this, nullptr);
    }
    GMainLoop* loop = g_main_loop_new(context, FALSE);
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_context = context;
        m_connection = connection;
        // A missing connection or a failed object registration marks the start failed at once.
        m_failed = m_failed || !connection || !object;
        m_loop = loop;
    }
    g_main_loop_run(loop);
    // Teardown reverses setup: name, object, then flush and close, so pending replies and signals
    // go out first.
    if (owner)
        g_bus_unown_name(owner);
    if (object)
        g_dbus_connection_unregister_object(connection, object);
    if (connection) {
        g_dbus_connection_flush_sync(connection, nullptr, nullptr);
        g_dbus_connection_close_sync(connection, nullptr, nullptr);
    }
    // What the closing left to dispatch runs before the context goes.
    while (g_main_context_iteration(context, FALSE)) {
    }
    {
        // Cleared under the lock so SetHostRegistered and later CallItem calls stop using it. A
        // call that already took its own reference keeps the connection alive.
        std::lock_guard<std::mutex> hold(m_lock);
        m_connection = nullptr;
    }
    if (connection)
        g_object_unref(connection);
    if (info)
        g_dbus_node_info_unref(info);
    g_main_loop_unref(loop);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
}

void CStatusNotifierWatcherStandIn::OnCall(GDBusConnection*, const gchar* sender, const gchar*, const gchar*,
                                           const gchar* method, GVariant* parameters,
                                           GDBusMethodInvocation* invocation, gpointer user)
{
    auto* self = static_cast<CStatusNotifierWatcherStandIn*>(user);
    // Only item registration is recorded; RegisterStatusNotifierHost and every other method get an
    // empty reply and have no effect.
    if (std::strcmp(method, "RegisterStatusNotifierItem") == 0) {
        const gchar* service = nullptr;
        g_variant_get(parameters, "(&s)", &service);
        std::lock_guard<std::mutex> hold(self->m_lock);
        // A path alone names an object of the caller itself.
        if (service[0] == '/') {
            // sender is the caller's unique bus name. So '/tray' registered from ':1.7' records
            // service ':1.7' and path '/tray'.
            self->m_itemService = sender;
            self->m_itemPath = service;
        } else {
            self->m_itemService = service;
            self->m_itemPath = "/StatusNotifierItem";
        }
        // Repeats are counted too; each one replaces the recorded service and path.
        ++self->m_registrations;
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

// ProtocolVersion is fixed at 0. Any other name, meaning the item list, yields an array holding
// the recorded service, or an empty array before any registration.
GVariant* CStatusNotifierWatcherStandIn::OnProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                                    const gchar* name, GError**, gpointer user)
{
    auto* self = static_cast<CStatusNotifierWatcherStandIn*>(user);
    std::lock_guard<std::mutex> hold(self->m_lock);
    if (std::strcmp(name, "IsStatusNotifierHostRegistered") == 0)
        return g_variant_new_boolean(self->m_hostRegistered);
    if (std::strcmp(name, "ProtocolVersion") == 0)
        return g_variant_new_int32(0);
    const gchar* items[] = {self->m_itemService.c_str(), nullptr};
    return g_variant_new_strv(items, self->m_itemService.empty() ? 0 : 1);
}

bool CStatusNotifierWatcherStandIn::WaitOwned(unsigned timeoutMs)
{
    return testwait::WaitFor(
        [&] {
            std::lock_guard<std::mutex> hold(m_lock);
            return m_owned;
        },
        timeoutMs);
}

// If the wait runs out, the service is still empty and that empty string is returned.
std::string CStatusNotifierWatcherStandIn::WaitForItem(unsigned timeoutMs)
{
    testwait::WaitFor(
        [&] {
            std::lock_guard<std::mutex> hold(m_lock);
            return !m_itemService.empty();
        },
        timeoutMs);
    std::lock_guard<std::mutex> hold(m_lock);
    return m_itemService;
}

int CStatusNotifierWatcherStandIn::RegistrationCount()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_registrations;
}

// The signal is broadcast (null destination) only once connected. Emitting under m_lock keeps Run
// from clearing the connection mid-call.
void CStatusNotifierWatcherStandIn::SetHostRegistered(bool registered)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_hostRegistered = registered;
    if (m_connection)
        g_dbus_connection_emit_signal(m_connection, nullptr, "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                                      registered ? "StatusNotifierHostRegistered" : "StatusNotifierHostUnregistered",
                                      nullptr, nullptr);
}

// Takes its own reference to the connection under the lock, so Run's teardown cannot free it
// during the blocking call. A floating parameters value that is never sent is sunk and released
// here. Errors are dropped: callers see only a null reply.
GVariant* CStatusNotifierWatcherStandIn::CallItem(const std::string& path, const char* interface, const char* method,
                                                  GVariant* parameters, const GVariantType* replyType)
{
    GDBusConnection* connection = nullptr;
    std::string service;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_connection)
            connection = G_DBUS_CONNECTION(g_object_ref(m_connection));
        service = m_itemService;
    }
    if (!connection || service.empty()) {
        if (connection)
            g_object_unref(connection);
        if (parameters)
            g_variant_unref(g_variant_ref_sink(parameters));
        return nullptr;
    }
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(connection, service.c_str(), path.c_str(), interface, method,
                                                  parameters, replyType, G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs,
                                                  nullptr, &error);
    if (error)
        g_error_free(error);
    g_object_unref(connection);
    return reply;
}

// Reads one item property through Properties.Get at the recorded item path and unwraps the (v)
// reply. The caller owns the returned value; it is null on failure.
GVariant* CStatusNotifierWatcherStandIn::GetItemProperty(const char* name)
{
    std::string path;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        path = m_itemPath;
    }
    GVariant* reply = CallItem(path, "org.freedesktop.DBus.Properties", "Get",
                               g_variant_new("(ss)", "org.kde.StatusNotifierItem", name), G_VARIANT_TYPE("(v)"));
    if (!reply)
        return nullptr;
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    g_variant_unref(reply);
    return value;
}

std::string CStatusNotifierWatcherStandIn::GetStringProperty(const std::string& name)
{
    GVariant* value = GetItemProperty(name.c_str());
    if (!value)
        return {};
    std::string text;
    // The Menu property is an object path, so both string types are accepted; any other type
    // yields an empty string.
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) || g_variant_is_of_type(value, G_VARIANT_TYPE_OBJECT_PATH))
        text = g_variant_get_string(value, nullptr);
    g_variant_unref(value);
    return text;
}

std::string CStatusNotifierWatcherStandIn::GetMenuPath() { return GetStringProperty("Menu"); }

std::string CStatusNotifierWatcherStandIn::GetToolTipText()
{
    GVariant* value = GetItemProperty("ToolTip");
    if (!value)
        return {};
    std::string text;
    // Only a tooltip of exactly this shape is read; child 3, its fourth field, holds the text.
    if (g_variant_is_of_type(value, G_VARIANT_TYPE("(sa(iiay)ss)"))) {
        GVariant* field = g_variant_get_child_value(value, 3);
        text = g_variant_get_string(field, nullptr);
        g_variant_unref(field);
    }
    g_variant_unref(value);
    return text;
}

// Reads the first IconPixmap entry and counts as opaque every 4-byte pixel whose first byte is
// non-zero. The outputs are written whenever an entry exists. It returns true only when the byte
// count matches: 16 by 16 needs 1024 bytes.
bool CStatusNotifierWatcherStandIn::GetIcon(int* width, int* height, int* opaquePixels)
{
    GVariant* value = GetItemProperty("IconPixmap");
    if (!value)
        return false;
    bool found = false;
    if (g_variant_is_of_type(value, G_VARIANT_TYPE("a(iiay)")) && g_variant_n_children(value) > 0) {
        GVariant* first = g_variant_get_child_value(value, 0);
        GVariant* bytes = nullptr;
        gint32 w = 0, h = 0;
        g_variant_get(first, "(ii@ay)", &w, &h, &bytes);
        gsize count = 0;
        const guint8* data = static_cast<const guint8*>(g_variant_get_fixed_array(bytes, &count, 1));
        int opaque = 0;
        // i + 3 < count skips a trailing partial pixel.
        for (gsize i = 0; i + 3 < count; i += 4)
            opaque += data[i] != 0;
        *width = w;
        *height = h;
        *opaquePixels = opaque;
        found = count == gsize(w) * gsize(h) * 4;
        g_variant_unref(bytes);
        g_variant_unref(first);
    }
    g_variant_unref(value);
    return found;
}

bool CStatusNotifierWatcherStandIn::CallAt(const char* method, int x, int y)
{
    std::string path;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        path = m_itemPath;
    }
    // No reply type is given, so true only means the item answered without an error.
    GVariant* reply = CallItem(path, "org.kde.StatusNotifierItem", method, g_variant_new("(ii)", x, y), nullptr);
    if (reply)
        g_variant_unref(reply);
    return reply != nullptr;
}

bool CStatusNotifierWatcherStandIn::Activate(int x, int y) { return CallAt("Activate", x, y); }

bool CStatusNotifierWatcherStandIn::ContextMenu(int x, int y) { return CallAt("ContextMenu", x, y); }

std::vector<CStatusNotifierWatcherStandIn::MenuEntry> CStatusNotifierWatcherStandIn::GetMenu()
{
    const std::string path = GetMenuPath();
    if (path.empty())
        return {};
    // AboutToShow lets the item refresh the menu before it is read; its result is ignored.
    GVariant* shown = CallItem(path, "com.canonical.dbusmenu", "AboutToShow", g_variant_new("(i)", 0), nullptr);
    if (shown)
        g_variant_unref(shown);
    // Root 0 with depth -1 asks for the whole tree, and the empty list asks for all properties.
    // The root's children are the top-level entries.
    GVariant* reply = CallItem(path, "com.canonical.dbusmenu", "GetLayout",
                               g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)),
                               G_VARIANT_TYPE("(u(ia{sv}av))"));
    if (!reply)
        return {};
    guint32 revision = 0;
    GVariant* layout = nullptr;
    g_variant_get(reply, "(u@(ia{sv}av))", &revision, &layout);
    std::vector<MenuEntry> entries = ReadEntry(layout).children;
    g_variant_unref(layout);
    g_variant_unref(reply);
    return entries;
}

bool CStatusNotifierWatcherStandIn::ClickMenuItem(int id)
{
    const std::string path = GetMenuPath();
    if (path.empty())
        return false;
    // A dbusmenu "clicked" event for that id, with int32 0 as data and timestamp 0. It returns
    // true when the item replied without error.
    GVariant* reply = CallItem(path, "com.canonical.dbusmenu", "Event",
                               g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), 0u), nullptr);
    if (reply)
        g_variant_unref(reply);
    return reply != nullptr;
}
