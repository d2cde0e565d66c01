// The program's identity, its folders on the desktop and where the instance
// key lives.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "shell/app/app_folders.h"
#include "shell/app/app_identity.h"
#include "shell/app/handoff_places.h"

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
    wxString Text(const std::string& below = "") const { return wxString::FromUTF8(path + below); }
    std::string path;
};

unsigned Mode(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0xFFFF;
}

TEST(AppIdentity, NamesThatDependOnTheBuildsBitness)
{
    EXPECT_EQ(FormatApplicationName("Korvel Vantyra", BuildBitness::k64Bit), "Korvel Vantyra (64-bit)");
    EXPECT_EQ(FormatApplicationName("Korvel Vantyra", BuildBitness::k32Bit), "Korvel Vantyra (32-bit)");
    EXPECT_EQ(FormatAppUserModelId("Vantyra", BuildBitness::k64Bit), "Korvel.Vantyra.x64");
    EXPECT_EQ(FormatAppUserModelId("Vantyra", BuildBitness::k32Bit), "Korvel.Vantyra.x86");
    EXPECT_EQ(kBuildBitness, sizeof(void*) == 8 ? BuildBitness::k64Bit : BuildBitness::k32Bit);
}

TEST(AppIdentity, ComesFromTheProgramsVersionBlock)
{
    CAppIdentity identity;
    ASSERT_TRUE(LoadAppIdentity(&identity, BuildBitness::k64Bit));
    EXPECT_EQ(identity.internalName, "Vantyra");
    EXPECT_EQ(identity.productName, "Korvel Vantyra");
    EXPECT_EQ(identity.productVersion, "3.4.0");
    EXPECT_EQ(identity.applicationName, "Korvel Vantyra (64-bit)");
    EXPECT_EQ(identity.appUserModelId, "Korvel.Vantyra.x64");
}

TEST(AppIdentity, HelpFileTakesTheDigitsOutOfTheFileNameOnly)
{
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
    CUserEnvironment environment{"/home/ann", config.Text(), "/home/ann/.local/share", "", "/home/ann/.local/state"};

    CAppFolders folders = LocateAppFolders(environment, "Vantyra");
    EXPECT_EQ(folders.dataFolder, config.Text("/Korvel/Vantyra"));
    EXPECT_EQ(folders.localDataFolder, "/home/ann/.local/share/Korvel/Vantyra");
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
    for (const Case& c : cases) {
        std::ofstream(config.path + "/user-dirs.dirs") << c.file;
        folders = LocateAppFolders(environment, "Vantyra");
        EXPECT_EQ(folders.videosFolder, wxString::FromUTF8(c.videos)) << c.file;
        EXPECT_EQ(folders.favoritesFolder, wxString::FromUTF8(c.videos) + "/Favorites") << c.file;
        EXPECT_EQ(folders.desktopFolder, wxString::FromUTF8(c.desktop)) << c.file;
    }

    EXPECT_TRUE(LocateAppFolders(CUserEnvironment{}, "Vantyra").dataFolder.empty()) << "no home: no folders";
}

TEST(AppFolders, EnvironmentDefaultsFollowTheXdgRules)
{
    const char* names[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "XDG_STATE_HOME"};
    std::string saved[5];
    bool had[5];
    for (int i = 0; i < 5; ++i) {
        const char* value = std::getenv(names[i]);
        had[i] = value != nullptr;
        saved[i] = value ? value : "";
    }

    ::setenv("HOME", "/home/bob/", 1);
    ::setenv("XDG_CONFIG_HOME", "relative/config", 1);
    ::unsetenv("XDG_DATA_HOME");
    ::setenv("XDG_RUNTIME_DIR", "/run/user/1000/", 1);
    ::unsetenv("XDG_STATE_HOME");
    CUserEnvironment environment = ReadUserEnvironment();
    EXPECT_EQ(environment.home, "/home/bob");
    EXPECT_EQ(environment.configHome, "/home/bob/.config") << "a relative value is ignored";
    EXPECT_EQ(environment.dataHome, "/home/bob/.local/share");
    EXPECT_EQ(environment.runtimeDir, "/run/user/1000");
    EXPECT_EQ(environment.stateHome, "/home/bob/.local/state");

    ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
    ::setenv("XDG_DATA_HOME", "/dat", 1);
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("XDG_STATE_HOME", "/state/", 1);
    environment = ReadUserEnvironment();
    EXPECT_EQ(environment.configHome, "/cfg");
    EXPECT_EQ(environment.dataHome, "/dat");
    EXPECT_EQ(environment.runtimeDir, "");
    EXPECT_EQ(environment.stateHome, "/state");

    for (int i = 0; i < 5; ++i) {
        if (had[i])
            ::setenv(names[i], saved[i].c_str(), 1);
        else
            ::unsetenv(names[i]);
    }
}

TEST(AppFolders, AreCreatedOwnerOnlyAndExistingOnesKeepTheirMode)
{
    TempFolder home;
    fs::create_directory(home.path + "/.local");
    ::chmod((home.path + "/.local").c_str(), 0755);
    CUserEnvironment environment{home.Text(), home.Text("/.config"), home.Text("/.local/share"), "", home.Text("/.local/state")};
    const CAppFolders folders = LocateAppFolders(environment, "Vantyra");
    CreateAppFolders(folders);

    for (const char* created : {"/.config", "/.config/Korvel", "/.config/Korvel/Vantyra", "/.local/share",
                                "/.local/share/Korvel/Vantyra", "/Videos", "/Videos/Vantyra Videos",
                                "/Videos/Vantyra Videos/Favorites"})
        EXPECT_EQ(Mode(home.path + created), 0700u) << created;
    EXPECT_EQ(Mode(home.path + "/.local"), 0755u);
    EXPECT_FALSE(fs::exists(home.path + "/Desktop")) << "the desktop folder is never made";
}

TEST(HandOverPlaces, TheKeyLivesInAPrivateRuntimeFolderElseInTheDataFolder)
{
    TempFolder runtime;
    CAppFolders folders;
    folders.dataFolder = "/home/ann/.config/Korvel/Vantyra";

    CUserEnvironment environment;
    environment.runtimeDir = runtime.Text();
    EXPECT_EQ(MakeHandOverPlaces(environment, folders).keyFolder, runtime.Text());

    ::chmod(runtime.path.c_str(), 0755);
    EXPECT_EQ(MakeHandOverPlaces(environment, folders).keyFolder, folders.dataFolder) << "open to others";

    fs::create_directory(runtime.path + "/real");
    ::chmod((runtime.path + "/real").c_str(), 0700);
    fs::create_directory_symlink(runtime.path + "/real", runtime.path + "/link");
    environment.runtimeDir = runtime.Text("/link");
    EXPECT_EQ(MakeHandOverPlaces(environment, folders).keyFolder, folders.dataFolder) << "a link";

    environment.runtimeDir = "";
    const CHandOverPlaces places = MakeHandOverPlaces(environment, folders);
    EXPECT_EQ(places.keyFolder, folders.dataFolder);
    EXPECT_EQ(places.LockPath(), folders.dataFolder + "/F679709C-EDAB-4F01-B841-2B6F3DEA3293.lock");
    EXPECT_EQ(places.SocketPath(), folders.dataFolder + "/F679709C-EDAB-4F01-B841-2B6F3DEA3293.sock");
    EXPECT_EQ(places.ParamsPath(), folders.dataFolder + "/cmdlineparams.txt");
    EXPECT_EQ(places.FlagPath(), folders.dataFolder + "/cmdlineflag.txt");
}

}  // namespace
