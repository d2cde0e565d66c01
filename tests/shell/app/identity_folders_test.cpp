// The program's identity, its folders on the desktop and where the instance
// key lives.

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "shell/app/app_folders.h"
#include "shell/app/app_identity.h"
#include "shell/app/handoff_places.h"
#include "tests/support/scoped_env.h"

namespace {

namespace fs = std::filesystem;

class TempFolder {
public:
    TempFolder()
    {
        char name[] = "/tmp/vantyra-folders-XXXXXX";
        path = ::mkdtemp(name);
    }
    ~TempFolder() { fs::remove_all(path); }
    // Appends `below` to the path as it is, with no separator added, so callers pass a leading
    // slash, e.g. Text("/.config") gives the folder's path followed by "/.config".
    wxString Text(const std::string& below = "") const { return wxString::FromUTF8(path + below); }
    std::string path;
};

// Returns the permission bits together with the setuid, setgid and sticky bits (mask 07777), so a
// folder with any extra bit set fails a comparison against 0700. Returns 0xFFFF when stat fails;
// no mode can equal that, so a missing path never passes a mode check.
unsigned Mode(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0xFFFF;
}

TEST(AppIdentity, NamesThatDependOnTheBuildsBitness)
{
    // The name gets the bitness in parentheses, while the model id gets an architecture suffix,
    // x64 or x86.
    EXPECT_EQ(FormatApplicationName("Korvel Vantyra", BuildBitness::k64Bit), "Korvel Vantyra (64-bit)");
    EXPECT_EQ(FormatApplicationName("Korvel Vantyra", BuildBitness::k32Bit), "Korvel Vantyra (32-bit)");
    EXPECT_EQ(FormatAppUserModelId("Vantyra", BuildBitness::k64Bit), "Korvel.Vantyra.x64");
    EXPECT_EQ(FormatAppUserModelId("Vantyra", BuildBitness::k32Bit), "Korvel.Vantyra.x86");
    // kBuildBitness must match the pointer size of the build running the test: 8-byte pointers
    // mean 64-bit, anything else 32-bit.
    EXPECT_EQ(kBuildBitness, sizeof(void*) == 8 ? BuildBitness::k64Bit : BuildBitness::k32Bit);
}

TEST(AppIdentity, ComesFromTheProgramsVersionBlock)
{
    CAppIdentity identity;
    // Loads the real identity for a 64-bit build, so the application name and model id are derived
    // from the internal and product names just as in the formatting test above.
    ASSERT_TRUE(LoadAppIdentity(&identity, BuildBitness::k64Bit));
    EXPECT_EQ(identity.internalName, "Vantyra");
    EXPECT_EQ(identity.productName, "Korvel Vantyra");
    EXPECT_EQ(identity.productVersion, "3.4.0");
    EXPECT_EQ(identity.applicationName, "Korvel Vantyra (64-bit)");
    EXPECT_EQ(identity.appUserModelId, "Korvel.Vantyra.x64");
}

TEST(AppIdentity, HelpFileTakesTheDigitsOutOfTheFileNameOnly)
{
    // Digits are removed only from the file name, never from the folders, and the extension is
    // replaced by .html. For example, "/home/u64/apps32/vantyra64" keeps u64 and apps32, and
    // "v6432a" loses all four digits to become "va".
    struct Case {
        const char* executable;
        const char* help;
    } cases[] = {
        {"/usr/bin/vantyra", "/usr/bin/vantyra.html"},
        {"/home/u64/apps32/vantyra64", "/home/u64/apps32/vantyra.html"},
        {"/opt/x/Vantyra32.bin", "/opt/x/Vantyra.html"},
        {"/opt/x/v6432a", "/opt/x/va.html"},
        {"vantyra", "vantyra.html"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildHelpFilePath(c.executable), c.help) << c.executable;
}

TEST(AppFolders, FollowTheDesktopsFolderSettings)
{
    TempFolder config;
    // The fields are given positionally, with the fourth value, the display, left empty. The data
    // folder is built from the config folder created here, so each case below can write a
    // user-dirs.dirs into it.
    CUserEnvironment environment{"/home/ann", config.Text(), "/home/ann/.local/share", "", "/home/ann/.local/state",
                                 "/home/ann/.cache"};

    CAppFolders folders = LocateAppFolders(environment, "Vantyra");
    EXPECT_EQ(folders.dataFolder, config.Text("/Korvel/Vantyra"));
    EXPECT_EQ(folders.localDataFolder, "/home/ann/.local/share/Korvel/Vantyra");
    // With no user-dirs.dirs present, videos default to home plus "/Videos" and desktop to home
    // plus "/Desktop".
    EXPECT_EQ(folders.videosFolder, "/home/ann/Videos/Vantyra Videos") << "no user-dirs.dirs: the usual name";
    EXPECT_EQ(folders.favoritesFolder, "/home/ann/Videos/Vantyra Videos/Favorites");
    EXPECT_EQ(folders.desktopFolder, "/home/ann/Desktop");
    EXPECT_EQ(folders.logFile, "/home/ann/.local/state/Korvel/Vantyra/Vantyra.log");

    struct Case {
        const char* file;
        const char* videos;
        const char* desktop;
    } cases[] = {
        {"# comment\nXDG_VIDEOS_DIR=\"$HOME/Filme\"\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n",
         "/home/ann/Filme/Vantyra Videos", "/home/ann/Schreibtisch"},
        // A folder set to the home folder itself is switched off: documents then.
        {"XDG_VIDEOS_DIR=\"$HOME/\"\nXDG_DOCUMENTS_DIR=\"/data/ann docs\"\n", "/data/ann docs/Vantyra Videos",
         "/home/ann/Desktop"},
        {"  XDG_VIDEOS_DIR=\"/srv/a \\\"q\\\" b/\"\n", "/srv/a \"q\" b/Vantyra Videos", "/home/ann/Desktop"},
        // Forms the file does not allow are not taken.
        {"XDG_VIDEOS_DIR=relative/path\nXDG_DESKTOP_DIR=\"Desk\"\n", "/home/ann/Videos/Vantyra Videos",
         "/home/ann/Desktop"},
        {"XDG_VIDEOS_DIR=\"$HOMEWORK/x\"\n", "/home/ann/Videos/Vantyra Videos", "/home/ann/Desktop"},
    };
    // Each pass overwrites user-dirs.dirs, since the ofstream truncates, and locates the folders
    // again. The cases show that $HOME is expanded, that a value of $HOME alone switches videos
    // off in favour of the documents folder, that escaped quotes are unescaped, and that unquoted,
    // relative or $HOMEWORK values fall back to the defaults.
    for (const Case& c : cases) {
        std::ofstream(config.path + "/user-dirs.dirs") << c.file;
        folders = LocateAppFolders(environment, "Vantyra");
        EXPECT_EQ(folders.videosFolder, wxString::FromUTF8(c.videos)) << c.file;
        EXPECT_EQ(folders.favoritesFolder, wxString::FromUTF8(c.videos) + "/Favorites") << c.file;
        EXPECT_EQ(folders.desktopFolder, wxString::FromUTF8(c.desktop)) << c.file;
    }

    // A default-constructed environment has an empty home, and then even the data folder stays
    // empty.
    EXPECT_TRUE(LocateAppFolders(CUserEnvironment{}, "Vantyra").dataFolder.empty()) << "no home: no folders";
}

TEST(AppFolders, EnvironmentDefaultsFollowTheXdgRules)
{
    // The test's values, and the session's back afterwards.
    ScopedEnv home("HOME", "/home/bob/");
    // A relative XDG_CONFIG_HOME is set on purpose, to show that it is dropped in favour of home
    // plus "/.config". A nullptr value leaves the variable unset for the scope.
    ScopedEnv configHome("XDG_CONFIG_HOME", "relative/config");
    ScopedEnv dataHome("XDG_DATA_HOME", nullptr);
    ScopedEnv display("DISPLAY", ":7.0");
    ScopedEnv stateHome("XDG_STATE_HOME", nullptr);
    ScopedEnv cacheHome("XDG_CACHE_HOME", nullptr);
    CUserEnvironment environment = ReadUserEnvironment();
    // The trailing slash of HOME="/home/bob/" is stripped, and the same happens to
    // XDG_STATE_HOME="/state/" below.
    EXPECT_EQ(environment.home, "/home/bob");
    EXPECT_EQ(environment.configHome, "/home/bob/.config") << "a relative value is ignored";
    EXPECT_EQ(environment.dataHome, "/home/bob/.local/share");
    EXPECT_EQ(environment.display, ":7.0");
    EXPECT_EQ(environment.stateHome, "/home/bob/.local/state");
    // The account's home is the password database's, whatever HOME says.
    const struct passwd* account = ::getpwuid(::geteuid());
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(environment.accountHome, wxString::FromUTF8(account->pw_dir));
    // The account cache is built from the password database's home, not from cacheHome, and gets
    // the same two trailing folders as the other app folders.
    const wxString accountCache = LocateAppFolders(environment, "Vantyra").accountCacheFolder;
    EXPECT_EQ(accountCache, environment.accountHome + "/.cache/Korvel/Vantyra");

    ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
    ::setenv("XDG_DATA_HOME", "/dat", 1);
    ::unsetenv("DISPLAY");
    ::setenv("XDG_STATE_HOME", "/state/", 1);
    ::setenv("XDG_CACHE_HOME", "/cache", 1);
    // These setenv and unsetenv calls touch only variables that a ScopedEnv above already covers,
    // so they too are undone when the test ends.
    environment = ReadUserEnvironment();
    EXPECT_EQ(environment.configHome, "/cfg");
    EXPECT_EQ(environment.dataHome, "/dat");
    EXPECT_EQ(environment.display, "");
    EXPECT_EQ(environment.stateHome, "/state");
    // XDG_CACHE_HOME is now "/cache", yet the account cache stays where it was.
    EXPECT_EQ(LocateAppFolders(environment, "Vantyra").accountCacheFolder, accountCache)
        << "the environment never moves the account's cache";
}

TEST(AppFolders, AreCreatedOwnerOnlyAndExistingOnesKeepTheirMode)
{
    TempFolder home;
    fs::create_directory(home.path + "/.local");
    ::chmod((home.path + "/.local").c_str(), 0755);
    CUserEnvironment environment{home.Text(), home.Text("/.config"), home.Text("/.local/share"), "",
                                 home.Text("/.local/state"), home.Text("/.cache")};
    const CAppFolders folders = LocateAppFolders(environment, "Vantyra");
    // .local exists beforehand with mode 0755. Everything missing below home is created with mode
    // 0700, while the existing folder is left untouched.
    CreateAppFolders(folders);

    // "/.local" is absent from this list because it existed before; only folders that
    // CreateAppFolders had to create are expected at mode 0700.
    for (const char* created : {"/.config", "/.config/Korvel", "/.config/Korvel/Vantyra", "/.local/share",
                                "/.local/share/Korvel/Vantyra", "/Videos", "/Videos/Vantyra Videos",
                                "/Videos/Vantyra Videos/Favorites"})
        EXPECT_EQ(Mode(home.path + created), 0700u) << created;
    EXPECT_EQ(Mode(home.path + "/.local"), 0755u);
    EXPECT_FALSE(fs::exists(home.path + "/Desktop")) << "the desktop folder is never made";
}

// The key never comes from the environment: whatever XDG_RUNTIME_DIR a start
// has (unset from cron, another one from sudo), it meets the same key.
TEST(HandOverPlaces, TheKeyBelongsToTheUserAndTheDisplayNotToTheEnvironment)
{
    CAppFolders folders;
    folders.dataFolder = "/home/ann/.config/Korvel/Vantyra";
    folders.accountCacheFolder = "/home/ann/.cache/Korvel/Vantyra";
    CUserEnvironment environment;
    environment.display = ":50.0";
    const CHandOverPlaces places = MakeHandOverPlaces(environment, folders);
    // The effective user id in decimal, the same number the candidate folder names must carry.
    const wxString id = wxString::Format("%lu", static_cast<unsigned long>(::geteuid()));
    const std::vector<CKeyFolderCandidate> candidates =
        KeyFolderCandidates(::geteuid(), folders.accountCacheFolder);
    // There are three candidates, in order: the per-user runtime folder, a folder in /tmp named
    // after the user id, and the account cache, which is the only one created when missing. The
    // key folder is the first of them that ChooseKeyFolder accepts, and the test needs at least
    // one of them to qualify on the machine.
    ASSERT_EQ(candidates.size(), 3u);
    EXPECT_EQ(candidates[0].path, "/run/user/" + id);
    EXPECT_EQ(candidates[1].path, "/tmp/Korvel-" + id);
    EXPECT_EQ(candidates[2].path, folders.accountCacheFolder);
    EXPECT_TRUE(candidates[2].createWhenMissing);
    EXPECT_EQ(places.keyFolder, ChooseKeyFolder(candidates));
    EXPECT_FALSE(places.keyFolder.empty());
    // The lock and the socket share one base name, which ends in the display key. Here ":50.0"
    // gives "50".
    EXPECT_EQ(places.LockPath(), places.keyFolder + "/F679709C-EDAB-4F01-B841-2B6F3DEA3293-50.lock");
    EXPECT_EQ(places.SocketPath(), places.keyFolder + "/F679709C-EDAB-4F01-B841-2B6F3DEA3293-50.sock");
    EXPECT_EQ(places.ParamsPath(), folders.dataFolder + "/cmdlineparams.txt");
    EXPECT_EQ(places.FlagPath(), folders.dataFolder + "/cmdlineflag.txt");

    struct Case {
        const char* display;
        const char* key;
    };
    // The screen number after the dot is dropped, and a "unix" host counts as no host. Any other
    // host is joined to the display number with "-", with "/" turned into "_" but dots kept. An
    // empty display gives an empty key.
    for (const Case& c : {Case{":0", "0"}, Case{":0.1", "0"}, Case{"unix:0", "0"},
                          Case{"localhost:10.0", "localhost-10"}, Case{"host/..:3", "host_..-3"}, Case{"", ""}}) {
        EXPECT_EQ(DisplayKeyName(c.display), c.key) << c.display;
    }
}

// Only a folder of the user's own, closed to others and no link, takes the
// key; the one in /tmp is made owner-only when missing.
TEST(HandOverPlaces, OnlyAPrivateFolderOfTheUsersOwnTakesTheKey)
{
    TempFolder base;
    const std::string open = base.path + "/open", real = base.path + "/real", link = base.path + "/link",
                      made = base.path + "/made", foreign = base.path + "/foreign";
    fs::create_directory(open);
    ::chmod(open.c_str(), 0755);
    fs::create_directory(real);
    ::chmod(real.c_str(), 0700);
    fs::create_directory_symlink(real, link);
    // The candidates are taken by value, so the brace lists below can be passed directly.
    const auto choose = [](std::vector<CKeyFolderCandidate> candidates) { return ChooseKeyFolder(candidates); };

    // A folder open to others at 0755 is passed over, and so is a link even when its target would
    // qualify; in both cases the real folder is chosen.
    EXPECT_EQ(choose({{wxString::FromUTF8(open), false}, {wxString::FromUTF8(real), false}}), wxString::FromUTF8(real));
    EXPECT_EQ(choose({{wxString::FromUTF8(link), false}, {wxString::FromUTF8(real), false}}), wxString::FromUTF8(real));
    // A missing folder that is not flagged to be created leaves no folder at all, and the result
    // is an empty string.
    EXPECT_EQ(choose({{wxString::FromUTF8(base.path + "/missing"), false}}), wxString());
    EXPECT_EQ(choose({{wxString::FromUTF8(made), true}}), wxString::FromUTF8(made));
    EXPECT_EQ(Mode(made), 0700u);
    // Only root can hand a folder to user 65534, so the case of a folder owned by another user
    // runs only as root.
    if (::geteuid() == 0) {
        // Planted by another user under the name the program would make.
        fs::create_directory(foreign);
        ::chmod(foreign.c_str(), 0700);
        ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
        EXPECT_EQ(choose({{wxString::FromUTF8(foreign), true}, {wxString::FromUTF8(real), false}}),
                  wxString::FromUTF8(real));
    }
}

// Where no folder will do, the start says which folders it tried and what
// is wrong with each, so that the user can put it right.
TEST(HandOverPlaces, WithoutAPrivateFolderEachFolderIsNamedWithItsFault)
{
    TempFolder base;
    const std::string open = base.path + "/open", link = base.path + "/link", file = base.path + "/file",
                      foreign = base.path + "/foreign";
    fs::create_directory(open);
    ::chmod(open.c_str(), 0750);
    fs::create_directory_symlink(open, link);
    std::ofstream(file) << "x";
    std::vector<CKeyFolderCandidate> candidates = {{wxString::FromUTF8(base.path + "/missing"), false},
                                                   {wxString::FromUTF8(open), false},
                                                   {wxString::FromUTF8(link), false},
                                                   {wxString::FromUTF8(file + "/made"), true}};
    // Faults are joined by "; " in candidate order, each naming the path and what is wrong with
    // it. The mode is shown as four octal digits, and a failed creation carries the system's error
    // text; here it is ENOTDIR, because the parent is a regular file.
    std::string expected = base.path + "/missing does not exist; " + open + " is open to other users (mode 0750); " +
                           link + " is a symbolic link; " + file + "/made cannot be made (Not a directory)";
    if (::geteuid() == 0) {
        fs::create_directory(foreign);
        ::chmod(foreign.c_str(), 0700);
        ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
        candidates.push_back({wxString::FromUTF8(foreign), true});
        expected += "; " + foreign + " belongs to another user (user id 65534)";
    }
    wxString faults;
    // The faults are filled in even when no folder qualifies and the result is empty.
    EXPECT_EQ(ChooseKeyFolder(candidates, &faults), wxString());
    EXPECT_EQ(faults, wxString::FromUTF8(expected));

    // The program's own folder, made where another user never was first.
    candidates.push_back({wxString::FromUTF8(base.path + "/cache/Korvel/Vantyra"), true});
    // The nested folders are created at mode 0700. Faults ends up equal to the earlier string
    // rather than doubled, so each call fills it afresh, and it names only the folders passed
    // over, not the one chosen.
    EXPECT_EQ(ChooseKeyFolder(candidates, &faults), wxString::FromUTF8(base.path + "/cache/Korvel/Vantyra"));
    EXPECT_EQ(Mode(base.path + "/cache/Korvel/Vantyra"), 0700u);
    EXPECT_EQ(faults, wxString::FromUTF8(expected)) << "the folders passed over are named for the log";
}

}  // namespace
