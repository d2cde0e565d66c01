#include "tests/support/fake_desktop.h"

#include <gio/gio.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <map>

namespace fakedesktop {

namespace fs = std::filesystem;

void InstallApplications(const fs::path& dataHome, const fs::path& configHome, const std::string& recorder,
                         const std::vector<CApplication>& applications)
{
    fs::create_directories(dataHome / "applications");
    fs::create_directories(configHome);
    std::map<std::string, std::string> byType;
    std::string defaults = "[Default Applications]\n";
    for (const CApplication& app : applications) {
        // The Exec line is the recorder followed by the file field, e.g. "recorder %F", and the
        // type gets the trailing ';' of desktop-entry lists.
        std::ofstream(dataHome / "applications" / app.id)
            << "[Desktop Entry]\nType=Application\nName=" << app.name << "\nExec=" << recorder << " " << app.field
            << "\nMimeType=" << app.mimeType << ";\n";
        // Ids gather per type, each followed by ';': two players of "video/x-ms-wmv" give
        // "a.desktop;b.desktop;". The map writes the types sorted.
        byType[app.mimeType] += app.id + ";";
        if (app.isDefault)
            defaults += app.mimeType + "=" + app.id + "\n";
    }
    // The index that installing the entries makes; the desktop reads types from it.
    std::ofstream cache(dataHome / "applications" / "mimeinfo.cache");
    cache << "[MIME Cache]\n";
    for (const auto& [type, ids] : byType)
        cache << type << "=" << ids << "\n";
    std::ofstream(configHome / "mimeapps.list") << defaults;
}

namespace {

// A function-local static gives the static Root() storage shared by every caller; it stays empty
// until SetUp runs.
fs::path& PrivateRoot()
{
    static fs::path root;
    return root;
}

}  // namespace

void CPrivateXdgEnvironment::SetUp()
{
    char pattern[] = "/tmp/vantyra-xdg-XXXXXX";
    // mkdtemp rewrites the X's in the writable array; the path is built from it before the array
    // leaves scope.
    PrivateRoot() = ::mkdtemp(pattern);
    InstallApplications(Root() / "data", Root() / "config", m_recorder, m_applications);
    // Overwriting replaces any outer values, so the registry, once read, sees only the private
    // folders.
    setenv("XDG_DATA_HOME", (Root() / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (Root() / "config").c_str(), 1);
}

void CPrivateXdgEnvironment::TearDown()
{
    std::error_code ignored;
    // The error_code overload keeps teardown from throwing when the root is missing.
    fs::remove_all(Root(), ignored);
}

const fs::path& CPrivateXdgEnvironment::Root() { return PrivateRoot(); }

std::vector<std::string> RecordedArguments(const fs::path& record)
{
    std::vector<std::string> args;
    std::ifstream in(record, std::ios::binary);
    // Each argument ends in a NUL. A missing file gives an empty list.
    for (std::string arg; std::getline(in, arg, '\0');)
        args.push_back(arg);
    return args;
}

namespace {

// An unset variable reads as "", so restoring it later sets it empty rather than unsetting it.
std::string Environment(const char* name) { return std::getenv(name) ? std::getenv(name) : ""; }

void OnAcquired(GDBusConnection*, const gchar*, gpointer self) { static_cast<CFileManager*>(self)->owned = true; }

void OnCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
            GDBusMethodInvocation* invocation, gpointer self)
{
    GVariantIter* list = nullptr;
    const gchar* startup = nullptr;
    // The iterator must be freed here; the startup string is borrowed and unused.
    g_variant_get(parameters, "(as&s)", &list, &startup);
    for (const gchar* uri = nullptr; g_variant_iter_next(list, "&s", &uri);)
        static_cast<CFileManager*>(self)->uris.push_back(uri);
    g_variant_iter_free(list);
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

}  // namespace

CFileManager::CFileManager(bool takeName)
{
    // The private bus unsets DISPLAY, and later the bus address: both are
    // put back for the rest of the test program.
    m_display = Environment("DISPLAY");
    m_address = Environment("DBUS_SESSION_BUS_ADDRESS");
    m_bus = g_test_dbus_new(G_TEST_DBUS_NONE);
    g_test_dbus_up(m_bus);
    // The bus address is left pointing at the private bus until the destructor, so programs
    // started meanwhile reach this file manager.
    setenv("DISPLAY", m_display.c_str(), 1);
    m_connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    static const char kXml[] =
        "<node><interface name='org.freedesktop.FileManager1'><method name='ShowItems'>"
        "<arg type='as' name='uris' direction='in'/><arg type='s' name='startup' direction='in'/>"
        "</method></interface></node>";
    m_info = g_dbus_node_info_new_for_xml(kXml, nullptr);
    static const GDBusInterfaceVTable vtable = {&OnCall, nullptr, nullptr, {}};
    m_object = g_dbus_connection_register_object(m_connection, "/org/freedesktop/FileManager1", m_info->interfaces[0],
                                                 &vtable, this, nullptr, nullptr);
    if (takeName)
        TakeName();
}

void CFileManager::TakeName()
{
    // A zero id means the name is not owned yet, so repeated calls own it once.
    if (m_name == 0)
        m_name = g_bus_own_name_on_connection(m_connection, "org.freedesktop.FileManager1",
                                              G_BUS_NAME_OWNER_FLAGS_NONE, &OnAcquired, nullptr, this, nullptr);
}

CFileManager::~CFileManager()
{
    // Teardown runs in reverse order of setup: name, object, connection, then the bus itself.
    if (m_name)
        g_bus_unown_name(m_name);
    g_dbus_connection_unregister_object(m_connection, m_object);
    g_dbus_node_info_unref(m_info);
    g_object_unref(m_connection);
    g_test_dbus_down(m_bus);
    g_object_unref(m_bus);
    setenv("DISPLAY", m_display.c_str(), 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", m_address.c_str(), 1);
}

void IterateMainContext()
{
    // Dispatches what is pending and returns once nothing is; messages that have not arrived yet
    // need another call.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

}  // namespace fakedesktop
