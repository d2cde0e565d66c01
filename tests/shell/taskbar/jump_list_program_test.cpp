// The real program leaves its jump list behind when it ends: the default
// Tasks.xml and the desktop entry in the user's applications folder, whose
// actions start this very program.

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
    const fs::path tasks = session.DataFolder() + "/Tasks.xml";
    const fs::path entry = session.Home() + "/.local/share/applications/Korvel.Vantyra.x64.desktop";
    const pid_t first = session.Start({"-quiet", "yes", "-nosplash"});
    ASSERT_GT(first, 0);
    ASSERT_TRUE(testwait::WaitFor(
        [&] {
            return !session.ToolOutput({"xdotool", "search", "--onlyvisible", "--classname", kMainWindowClass})
                        .empty();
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
}

}  // namespace
