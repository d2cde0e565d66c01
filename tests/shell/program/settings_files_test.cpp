// The real program and its settings files under what a busy user's machine
// does to them: a burst of outside edits (a sync tool, a script), files kept
// in a folder of the user's and linked into the data folder, a pile of kept
// copies of broken files, and the leftovers of a program killed while it
// saved.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/shell/program/program_session.h"
#include "tests/support/wait_for.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kMainWindowClass = "F679709C-EDAB-4F01-B841-2B6F3DEA3293";

pid_t StartQuietly(CProgramSession& session)
{
    const pid_t pid = session.Start({"-quiet", "yes", "-nosplash"});
    EXPECT_GT(pid, 0);
    EXPECT_TRUE(testwait::WaitFor(
        [&] { return !session.SearchWindows({"--onlyvisible", "--classname", kMainWindowClass}).empty(); }, 30000))
        << "the widget never showed";
    return pid;
}

// The process's resident memory in KiB; 0 when it cannot be read.
long ResidentKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

const char kSettings[] =
    "<?xml version=\"1.0\"?>\n"
    "<Korvel_Vantyra version=\"3.4.0\" Profile=\"Default profile\">\n"
    "\t<Profile name=\"Default profile\">\n"
    "\t\t<Group name=\"Output\">\n"
    "\t\t\t<Param name=\"File Name Template\" value=\"%s\" />\n"
    "\t\t</Group>\n"
    "\t</Profile>\n"
    "</Korvel_Vantyra>\n";

std::string SettingsWithTemplate(const std::string& name)
{
    std::string text = kSettings;
    return text.replace(text.find("%s"), 2, name);
}

// A thousand outside edits in a burst are read at once, not one reload
// after another: a change handed over right after them reaches Config.xml,
// -exit ends the program, and its memory does not grow with the edits.
TEST(ProgramSettingsFiles, ABurstOfOutsideEditsLeavesTheProgramResponsive)
{
    CProgramSession session;
    const fs::path config = session.DataFolder() + "/Config.xml";
    WriteFileText(config, SettingsWithTemplate("Start"));
    const pid_t program = StartQuietly(session);
    const long before = ResidentKiB(program);

    const fs::path edit = session.DataFolder() + "/.Config.xml.sync";
    for (int i = 0; i < 1000; ++i) {
        WriteFileText(edit, SettingsWithTemplate("Burst " + std::to_string(i)));
        fs::rename(edit, config);
    }
    EXPECT_EQ(session.RunSecondStart({"-showmsg", "no"}), 0);
    EXPECT_TRUE(testwait::WaitFor(
        [&] {
            return ReadFileText(config).find("name=\"Show Notification Messages\" value=\"No\"") != std::string::npos;
        },
        30000))
        << "the change handed over never reached Config.xml";
    const long after = ResidentKiB(program);
    EXPECT_EQ(session.RunSecondStart({"-exit"}), 0);
    int code = -1;
    EXPECT_TRUE(session.WaitForExit(program, 30000, &code)) << "-exit was not acted on";
    EXPECT_EQ(code, 0);
    std::printf("resident memory: %ld KiB before the edits, %ld KiB after\n", before, after);
    EXPECT_LT(after - before, 16 * 1024) << "resident memory grew from " << before << " KiB to " << after << " KiB";
}

bool HasSaveFiles(const fs::path& folder)
{
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().find(".vantyra-save-") != std::string::npos)
            return true;
    return false;
}

// Config.xml and Workspace.xml linked from a folder of dotfiles, the
// workspace broken there with every name for a kept copy taken, and the
// leftovers of saves of a killed program: the program keeps the links,
// keeps the broken file aside in place of the oldest copy, saves, and
// removes the leftovers, but no file of the user's.
TEST(ProgramSettingsFiles, SettingsFilesStayWhereTheUserKeepsThem)
{
    CProgramSession session;
    const fs::path data = session.DataFolder();
    const fs::path dotfiles = session.Home() + "/dotfiles/vantyra";
    WriteFileText(dotfiles / "Config.xml", SettingsWithTemplate("Linked"));
    WriteFileText(dotfiles / "Workspace.xml", "<Korvel_Vantyra><Group");
    const auto copyName = [&](int number) {
        return dotfiles / ("Workspace.xml.bad" + (number == 0 ? std::string() : "." + std::to_string(number)));
    };
    const auto now = fs::file_time_type::clock::now();
    for (int number = 0; number < 1000; ++number) {
        WriteFileText(copyName(number), "copy " + std::to_string(number));
        fs::last_write_time(copyName(number), now - std::chrono::hours(number == 7 ? 9000 : 1));
    }
    fs::create_directories(data);
    fs::create_symlink("../../../dotfiles/vantyra/Config.xml", data / "Config.xml");
    fs::create_symlink(dotfiles / "Workspace.xml", data / "Workspace.xml");
    const std::vector<fs::path> leftovers = {data / ".History.xml.vantyra-save-Q2w9Rk",
                                             dotfiles / ".Config.xml.vantyra-save-h7Yt0P"};
    for (const fs::path& leftover : leftovers)
        WriteFileText(leftover, std::string(770 * 1024, 'x'));
    const std::vector<fs::path> mine = {data / "History.xml.backup", dotfiles / "Config.xml.Ab12Cd"};
    for (const fs::path& file : mine)
        WriteFileText(file, "mine");

    const pid_t program = StartQuietly(session);
    EXPECT_EQ(session.RunSecondStart({"-showmsg", "no"}), 0);
    EXPECT_TRUE(testwait::WaitFor(
        [&] {
            return ReadFileText(dotfiles / "Config.xml").find("name=\"Show Notification Messages\" value=\"No\"") !=
                   std::string::npos;
        },
        30000))
        << "the change never reached the linked file";
    EXPECT_EQ(session.RunSecondStart({"-exit"}), 0);
    int code = -1;
    ASSERT_TRUE(session.WaitForExit(program, 30000, &code));
    EXPECT_EQ(code, 0);

    for (const char* name : {"Config.xml", "Workspace.xml"})
        EXPECT_TRUE(fs::is_symlink(data / name)) << name << " is no longer a link";
    EXPECT_NE(ReadFileText(dotfiles / "Config.xml").find("value=\"Linked\""), std::string::npos);
    EXPECT_NE(ReadFileText(dotfiles / "Workspace.xml").find("<Korvel_Vantyra version="), std::string::npos)
        << "the workspace was not saved";
    EXPECT_EQ(ReadFileText(copyName(7)), "<Korvel_Vantyra><Group") << "the oldest copy gives way";
    EXPECT_EQ(ReadFileText(copyName(8)), "copy 8");
    for (const fs::path& leftover : leftovers)
        EXPECT_FALSE(fs::exists(leftover)) << leftover;
    for (const fs::path& file : mine)
        EXPECT_EQ(ReadFileText(file), "mine") << file;
    EXPECT_FALSE(HasSaveFiles(data));
    EXPECT_FALSE(HasSaveFiles(dotfiles));
}

}  // namespace
