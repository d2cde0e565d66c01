// The real program leaves its jump list behind when it ends: the default
// Tasks.xml and the desktop entry in the user's applications folder, whose
// actions start this very program.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/shell/program/program_session.h"
#include "tests/shell/taskbar/default_tasks_file.h"
#include "tests/support/wait_for.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kMainWindowClass = "F679709C-EDAB-4F01-B841-2B6F3DEA3293";

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST(JumpListProgram, EndingTheProgramWritesTheDefaultTasksAndTheDesktopEntry)
{
    CProgramSession session;
    // No installed entry anywhere: the program's own entry is left.
    const std::string dataDirs = std::getenv("XDG_DATA_DIRS") ? std::getenv("XDG_DATA_DIRS") : "";
    setenv("XDG_DATA_DIRS", (session.Home() + "/no-such-share").c_str(), 1);
    const fs::path tasks = session.DataFolder() + "/Tasks.xml";
    const fs::path entry = session.Home() + "/.local/share/applications/Korvel.Vantyra.x64.desktop";
    const pid_t first = session.Start({"-quiet", "yes", "-nosplash"});
    ASSERT_GT(first, 0);
    ASSERT_TRUE(testwait::WaitFor(
        [&] {
            return !session.SearchWindows({"--onlyvisible", "--classname", kMainWindowClass}).empty();
        },
        30000))
        << "the widget never showed";
    // A second start hands its line over and leaves nothing behind.
    EXPECT_EQ(session.RunSecondStart({}), 0);
    EXPECT_FALSE(fs::exists(tasks)) << "written when the program ends";
    EXPECT_FALSE(fs::exists(entry));

    EXPECT_EQ(session.RunSecondStart({"-exit"}), 0);
    int code = -1;
    ASSERT_TRUE(session.WaitForExit(first, 30000, &code));
    EXPECT_EQ(code, 0);

    EXPECT_EQ(ReadBytes(tasks), kDefaultTasksFile);

    const std::string text = ReadBytes(entry);
    const std::string program = "\"" + ProgramPath() + "\"";
    EXPECT_NE(text.find("\nExec=" + program + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nName=Record Full Screen\nExec=" + program + " \"-screen\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nActions=Task1;Task2;Task3;Task4;Task5;\n"), std::string::npos) << text;
    EXPECT_EQ(session.RunTool({"desktop-file-validate", entry.string()}), 0) << text;
    setenv("XDG_DATA_DIRS", dataDirs.c_str(), 1);
}

// Launchers match windows to entries by WM_CLASS: every window the program
// shows carries the class the entry's StartupWMClass names, which is also
// the entry's own name.
TEST(JumpListProgram, EveryWindowCarriesTheClassOfTheDesktopEntry)
{
    std::string startupClass;
    std::istringstream entry(ReadBytes(VANTYRA_SOURCE_DIR "/resources/desktop/Korvel.Vantyra.x64.desktop"));
    for (std::string line; std::getline(entry, line);)
        if (line.rfind("StartupWMClass=", 0) == 0)
            startupClass = line.substr(15);
    ASSERT_EQ(startupClass, "Korvel.Vantyra.x64");

    CProgramSession session;
    // The Options and Info frames besides the widget.
    const pid_t first = session.Start({"-quiet", "yes", "-nosplash", "-options", "-info"});
    ASSERT_GT(first, 0);
    ASSERT_TRUE(testwait::WaitFor(
        [&] {
            return !session.SearchWindows({"--onlyvisible", "--name", "^Info - Korvel Vantyra$"}).empty();
        },
        30000));
    std::istringstream windows(session.SearchWindows({"--pid", std::to_string(first)}));
    int checked = 0;
    for (std::string window; windows >> window;) {
        const std::string wmClass = session.ToolOutput({"xprop", "-id", window, "WM_CLASS"});
        if (wmClass.find("WM_CLASS(STRING)") == std::string::npos)
            continue;
        ++checked;
        EXPECT_NE(wmClass.find(", \"" + startupClass + "\"\n"), std::string::npos) << wmClass;
    }
    EXPECT_GE(checked, 3) << "the widget, Options and Info at least";
    EXPECT_EQ(session.RunSecondStart({"-exit"}), 0);
    int code = -1;
    ASSERT_TRUE(session.WaitForExit(first, 30000, &code));
}

}  // namespace
