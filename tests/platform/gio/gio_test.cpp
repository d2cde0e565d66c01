// The desktop's file services: URIs of awkward names, the applications of a
// content type started with files (desktop entries in private XDG folders
// whose program records its arguments), and the file manager reached on a
// private session bus, or the folder opened when none answers.

#include <gio/gio.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gio/app_chooser.h"
#include "platform/gio/file_manager.h"
#include "platform/gio/file_uri.h"

namespace fs = std::filesystem;

namespace {

constexpr int kTimeoutMs = 30000;

fs::path g_root;

void WriteText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string DesktopEntry(const char* name, const char* field, const char* mimeTypes)
{
    return std::string("[Desktop Entry]\nType=Application\nName=") + name + "\nExec=" VANTYRA_ARG_RECORD " " + field +
           "\nMimeType=" + mimeTypes + "\n";
}

// Private XDG folders with three applications, made before GIO first looks.
class XdgEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        char pattern[] = "/tmp/vantyra-gio-XXXXXX";
        g_root = mkdtemp(pattern);
        const fs::path data = g_root / "data", config = g_root / "config";
        WriteText(data / "applications" / "vantyra-test-player.desktop",
                  DesktopEntry("Test Player", "%F", "video/x-ms-wmv;"));
        WriteText(data / "applications" / "vantyra-test-editor.desktop",
                  DesktopEntry("Test Editor", "%F", "video/x-ms-wmv;"));
        WriteText(data / "applications" / "vantyra-test-folder.desktop",
                  DesktopEntry("Test Folder", "%U", "inode/directory;"));
        // The desktop's index of the entries by type, as installing them makes it.
        WriteText(data / "applications" / "mimeinfo.cache",
                  "[MIME Cache]\n"
                  "video/x-ms-wmv=vantyra-test-player.desktop;vantyra-test-editor.desktop;\n"
                  "inode/directory=vantyra-test-folder.desktop;\n");
        WriteText(config / "mimeapps.list", "[Default Applications]\n"
                                            "video/x-ms-wmv=vantyra-test-player.desktop\n"
                                            "inode/directory=vantyra-test-folder.desktop\n");
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    }
    void TearDown() override { fs::remove_all(g_root); }
};

[[maybe_unused]] testing::Environment* const g_xdg = testing::AddGlobalTestEnvironment(new XdgEnvironment);

// The arguments the recorder got, once it has written them.
std::vector<std::string> RecordedArguments(const fs::path& record)
{
    std::vector<std::string> args;
    std::ifstream in(record, std::ios::binary);
    std::string arg;
    while (std::getline(in, arg, '\0'))
        args.push_back(arg);
    return args;
}

// Runs GLib's main context (where the bus's answers arrive) until the
// condition holds.
template <class Condition>
bool IterateUntil(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        if (!g_main_context_iteration(nullptr, FALSE))
            usleep(5000);
    }
    return true;
}

fs::path RecordFile(const char* name)
{
    const fs::path record = g_root / name;
    setenv("VANTYRA_ARG_RECORD", record.c_str(), 1);
    return record;
}

TEST(FileUri, AwkwardNamesStayOneUriEach)
{
    struct Case {
        const char* path;
        const char* uri;
    };
    const Case cases[] = {
        {"/v/plain.wmv", "file:///v/plain.wmv"},
        {"/v/a b#c%d.wmv", "file:///v/a%20b%23c%25d.wmv"},
        {"/v/two\nlines.wmv", "file:///v/two%0Alines.wmv"},
        {"/v/Vidéo 日本.wmv", "file:///v/Vid%C3%A9o%20%E6%97%A5%E6%9C%AC.wmv"},
        {"relative.wmv", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        const wxString path = wxString::FromUTF8(c.path);
        EXPECT_EQ(gio::FileNameToUri(path), c.uri) << c.path;
        if (*c.uri) {
            EXPECT_EQ(gio::UriToFileName(c.uri), path) << c.path;
        }
    }
    EXPECT_EQ(gio::MakeUriList({wxS("/v/two\nlines.wmv"), wxS("no"), wxS("/v/b.wmv")}),
              "file:///v/two%0Alines.wmv\r\nfile:///v/b.wmv\r\n");
}

TEST(AppChooser, TheDefaultApplicationComesFirstAndStartsWithEveryFile)
{
    fs::create_directories(g_root / "one");
    fs::create_directories(g_root / "two words");
    const fs::path a = g_root / "one" / "a.wmv", b = g_root / "two words" / "b #1.wmv";
    WriteText(a, "a");
    WriteText(b, "b");
    EXPECT_EQ(gio::GetContentType(wxString::FromUTF8(a.string())), "video/x-ms-wmv");

    bool hasDefault = false;
    const std::vector<gio::CAppChoice> apps = gio::GetAppsForType("video/x-ms-wmv", &hasDefault);
    ASSERT_TRUE(hasDefault);
    ASSERT_GE(apps.size(), 2u);
    EXPECT_EQ(apps[0].id, "vantyra-test-player.desktop");
    EXPECT_EQ(apps[0].name, "Test Player");
    int editors = 0;
    for (const gio::CAppChoice& app : apps)
        editors += app.id == "vantyra-test-editor.desktop" ? 1 : 0;
    EXPECT_EQ(editors, 1) << "each application once";

    const fs::path record = RecordFile("player.args");
    ASSERT_TRUE(gio::LaunchApp(apps[0].id, {wxString::FromUTF8(a.string()), wxString::FromUTF8(b.string())}));
    ASSERT_TRUE(IterateUntil([&] { return fs::exists(record); }));
    EXPECT_EQ(RecordedArguments(record), (std::vector<std::string>{a.string(), b.string()}));

    wxString error;
    EXPECT_FALSE(gio::LaunchApp("vantyra-not-installed.desktop", {wxString::FromUTF8(a.string())}, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(gio::GetAppsForType("application/x-vantyra-unknown", &hasDefault).empty());
    EXPECT_FALSE(hasDefault);
}

// A stand-in file manager on the private bus: it records the URIs of each
// ShowItems call.
class FakeFileManager {
public:
    explicit FakeFileManager(GDBusConnection* bus) : m_bus(bus)
    {
        static const char kXml[] =
            "<node><interface name='org.freedesktop.FileManager1'>"
            "<method name='ShowItems'><arg type='as' name='uris' direction='in'/>"
            "<arg type='s' name='startup' direction='in'/></method></interface></node>";
        m_info = g_dbus_node_info_new_for_xml(kXml, nullptr);
        static const GDBusInterfaceVTable vtable = {&FakeFileManager::OnCall, nullptr, nullptr, {}};
        m_object = g_dbus_connection_register_object(bus, "/org/freedesktop/FileManager1", m_info->interfaces[0],
                                                     &vtable, this, nullptr, nullptr);
        m_name = g_bus_own_name_on_connection(bus, "org.freedesktop.FileManager1", G_BUS_NAME_OWNER_FLAGS_NONE,
                                              &FakeFileManager::OnNameAcquired, nullptr, this, nullptr);
    }
    ~FakeFileManager()
    {
        g_bus_unown_name(m_name);
        g_dbus_connection_unregister_object(m_bus, m_object);
        g_dbus_node_info_unref(m_info);
    }

    bool owned = false;
    std::vector<std::vector<std::string>> calls;

private:
    static void OnNameAcquired(GDBusConnection*, const gchar*, gpointer self)
    {
        static_cast<FakeFileManager*>(self)->owned = true;
    }
    static void OnCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                       GDBusMethodInvocation* invocation, gpointer self)
    {
        GVariantIter* uris = nullptr;
        const gchar* startup = nullptr;
        g_variant_get(parameters, "(as&s)", &uris, &startup);
        std::vector<std::string> call;
        const gchar* uri = nullptr;
        while (g_variant_iter_next(uris, "&s", &uri))
            call.push_back(uri);
        g_variant_iter_free(uris);
        static_cast<FakeFileManager*>(self)->calls.push_back(call);
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }

    GDBusConnection* m_bus;
    GDBusNodeInfo* m_info = nullptr;
    guint m_object = 0;
    guint m_name = 0;
};

TEST(FileManager, ShowItemsReachesTheFileManagerOrOpensTheFolder)
{
    GTestDBus* testBus = g_test_dbus_new(G_TEST_DBUS_NONE);
    g_test_dbus_up(testBus);
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    ASSERT_NE(bus, nullptr);

    fs::create_directories(g_root / "shown folder");
    const fs::path a = g_root / "shown folder" / "a&b.wmv";
    WriteText(a, "a");
    const wxString path = wxString::FromUTF8(a.string());
    EXPECT_FALSE(gio::ShowItemsInFileManager({wxS("relative.wmv")}));

    // Nobody owns the name: the folder goes to its default application.
    const fs::path record = RecordFile("folder.args");
    ASSERT_TRUE(gio::ShowItemsInFileManager({path}));
    ASSERT_TRUE(IterateUntil([&] { return fs::exists(record); }));
    const std::vector<std::string> folder = RecordedArguments(record);
    ASSERT_EQ(folder.size(), 1u);
    // The application gets the folder as a path or as a URI, as its entry asks.
    const wxString opened = folder[0].rfind("file://", 0) == 0 ? gio::UriToFileName(folder[0])
                                                               : wxString::FromUTF8(folder[0]);
    EXPECT_EQ(opened, wxString::FromUTF8((g_root / "shown folder").string()));

    {
        FakeFileManager manager(bus);
        ASSERT_TRUE(IterateUntil([&] { return manager.owned; }));
        ASSERT_TRUE(gio::ShowItemsInFileManager({path, wxS("/elsewhere/b.wmv")}));
        ASSERT_TRUE(IterateUntil([&] { return !manager.calls.empty(); }));
        EXPECT_EQ(manager.calls[0], (std::vector<std::string>{gio::FileNameToUri(path), "file:///elsewhere/b.wmv"}));
    }
    g_object_unref(bus);
    g_test_dbus_down(testBus);
    g_object_unref(testBus);
}

}  // namespace
