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
#include "tests/support/fake_desktop.h"

namespace fs = std::filesystem;

namespace {

// Each IterateUntil wait gives up after 30000 ms, so a launch or a bus answer that never comes
// fails an assertion instead of hanging the run.
constexpr int kTimeoutMs = 30000;

// The parent folders are created first, so callers may name a file in a folder that does not exist
// yet, and trunc replaces whatever an earlier run left there.
void WriteText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Private XDG folders with three applications.
[[maybe_unused]] testing::Environment* const g_xdg = testing::AddGlobalTestEnvironment(
    new fakedesktop::CPrivateXdgEnvironment(
        VANTYRA_ARG_RECORD, {{"vantyra-test-player.desktop", "Test Player", "%F", "video/x-ms-wmv", true},
                             {"vantyra-test-editor.desktop", "Test Editor", "%F", "video/x-ms-wmv", false},
                             {"vantyra-test-folder.desktop", "Test Folder", "%U", "inode/directory", true}}));

const fs::path& Root() { return fakedesktop::CPrivateXdgEnvironment::Root(); }

// Runs GLib's main context (where the bus's answers arrive) until the
// condition holds.
template <class Condition>
bool IterateUntil(Condition condition)
{
    // The deadline is fixed once before the loop, so slow iterations count against the same 30 s
    // budget.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // With may_block FALSE, g_main_context_iteration returns FALSE when it dispatched nothing;
        // the 5 ms sleep then keeps the loop from spinning while the launched program or the bus
        // is still working.
        if (!g_main_context_iteration(nullptr, FALSE))
            usleep(5000);
    }
    return true;
}

// Points VANTYRA_ARG_RECORD at a file under Root(), overwriting any earlier value, and returns
// that path so the test can wait for the file to appear.
fs::path RecordFile(const char* name)
{
    const fs::path record = Root() / name;
    setenv("VANTYRA_ARG_RECORD", record.c_str(), 1);
    return record;
}

// Reserved characters are percent-encoded one byte at a time: a space becomes %20, '#' becomes
// %23, '%' becomes %25 and a newline becomes %0A, while 'é' becomes its two UTF-8 bytes %C3%A9;
// relative and empty paths give an empty string.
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
        // The round trip back to a path is checked only where a URI exists, since relative and
        // empty paths have none.
        if (*c.uri) {
            EXPECT_EQ(gio::UriToFileName(c.uri), path) << c.path;
        }
    }
    // The relative "no" is dropped, and every URI ends with CRLF, the last one included.
    EXPECT_EQ(gio::MakeUriList({wxS("/v/two\nlines.wmv"), wxS("no"), wxS("/v/b.wmv")}),
              "file:///v/two%0Alines.wmv\r\nfile:///v/b.wmv\r\n");
}

TEST(AppChooser, TheDefaultApplicationComesFirstAndStartsWithEveryFile)
{
    fs::create_directories(Root() / "one");
    fs::create_directories(Root() / "two words");
    const fs::path a = Root() / "one" / "a.wmv", b = Root() / "two words" / "b #1.wmv";
    WriteText(a, "a");
    WriteText(b, "b");
    // The type must match the one the private desktop entries list, or the lookup below would find
    // none of them.
    EXPECT_EQ(gio::GetContentType(wxString::FromUTF8(a.string())), "video/x-ms-wmv");

    bool hasDefault = false;
    const std::vector<gio::CAppChoice> apps = gio::GetAppsForType("video/x-ms-wmv", &hasDefault);
    ASSERT_TRUE(hasDefault);
    ASSERT_GE(apps.size(), 2u);
    // The player is the entry whose last field is true for this type, and it must come first.
    EXPECT_EQ(apps[0].id, "vantyra-test-player.desktop");
    EXPECT_EQ(apps[0].name, "Test Player");
    int editors = 0;
    // An application listed twice, for example once as the default and once as a recommended one,
    // would make this count 2.
    for (const gio::CAppChoice& app : apps)
        editors += app.id == "vantyra-test-editor.desktop" ? 1 : 0;
    EXPECT_EQ(editors, 1) << "each application once";

    const fs::path record = RecordFile("player.args");
    ASSERT_TRUE(gio::LaunchApp(apps[0].id, {wxString::FromUTF8(a.string()), wxString::FromUTF8(b.string())}));
    // LaunchApp returns before the started program has written anything, so the test waits for the
    // record file to exist.
    ASSERT_TRUE(IterateUntil([&] { return fs::exists(record); }));
    // Both paths, including the one with a space and '#', arrive unquoted and in the given order,
    // as the entry's %F asks.
    EXPECT_EQ(fakedesktop::RecordedArguments(record), (std::vector<std::string>{a.string(), b.string()}));

    wxString error;
    EXPECT_FALSE(gio::LaunchApp("vantyra-not-installed.desktop", {wxString::FromUTF8(a.string())}, &error));
    EXPECT_FALSE(error.empty());
    // hasDefault was true from the earlier lookup, so reading false here shows an unknown type
    // resets it.
    EXPECT_TRUE(gio::GetAppsForType("application/x-vantyra-unknown", &hasDefault).empty());
    EXPECT_FALSE(hasDefault);
}

TEST(FileManager, ShowItemsReachesTheFileManagerOrOpensTheFolder)
{
    fakedesktop::CFileManager manager(false);

    fs::create_directories(Root() / "shown folder");
    const fs::path a = Root() / "shown folder" / "a&b.wmv";
    WriteText(a, "a");
    const wxString path = wxString::FromUTF8(a.string());
    // A relative path is refused before any folder or bus is tried.
    EXPECT_FALSE(gio::ShowItemsInFileManager({wxS("relative.wmv")}));

    // Nobody owns the name: the folder goes to its default application.
    const fs::path record = RecordFile("folder.args");
    ASSERT_TRUE(gio::ShowItemsInFileManager({path}));
    ASSERT_TRUE(IterateUntil([&] { return fs::exists(record); }));
    const std::vector<std::string> folder = fakedesktop::RecordedArguments(record);
    // One argument: the containing folder, not the file.
    ASSERT_EQ(folder.size(), 1u);
    // The application gets the folder as a path or as a URI, as its entry asks.
    const wxString opened = folder[0].rfind("file://", 0) == 0 ? gio::UriToFileName(folder[0])
                                                               : wxString::FromUTF8(folder[0]);
    EXPECT_EQ(opened, wxString::FromUTF8((Root() / "shown folder").string()));

    manager.TakeName();
    // The name is only owned once the bus answers through the main context, so the test iterates
    // until the fake manager reports ownership.
    ASSERT_TRUE(IterateUntil([&] { return manager.owned; }));
    ASSERT_TRUE(gio::ShowItemsInFileManager({path, wxS("/elsewhere/b.wmv")}));
    ASSERT_TRUE(IterateUntil([&] { return !manager.uris.empty(); }));
    // Items from two folders, one of which does not exist, reach the manager as URIs in a single
    // call, in the order given.
    EXPECT_EQ(manager.uris, (std::vector<std::string>{gio::FileNameToUri(path), "file:///elsewhere/b.wmv"}));
}

}  // namespace
