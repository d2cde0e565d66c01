// The program as `cmake --install` lays it out in a prefix of its own: its
// help, opened by the Help command through the desktop's opener and complete
// in itself, and the desktop entry it leaves beside the installed one.

#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "tests/shell/program/program_session.h"
#include "tests/support/wait_for.h"

namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class InstalledProgram : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        char pattern[] = "/tmp/vantyra-installed-XXXXXX";
        s_prefix = mkdtemp(pattern);
        const std::string command = std::string("cmake --install '") + VANTYRA_BINARY_DIR + "' --prefix '" +
                                    s_prefix.string() + "' > '" + s_prefix.string() + "/install.log' 2>&1";
        s_installed = std::system(command.c_str()) == 0;
    }
    static void TearDownTestSuite()
    {
        std::error_code ignored;
        fs::remove_all(s_prefix, ignored);
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_installed) << ReadText(s_prefix / "install.log");
        m_path = std::getenv("PATH") ? std::getenv("PATH") : "";
        m_dataDirs = std::getenv("XDG_DATA_DIRS") ? std::getenv("XDG_DATA_DIRS") : "";
        // The desktop's own entries are not this test's business.
        setenv("XDG_DATA_DIRS", (s_prefix / "no-such-share").c_str(), 1);
    }
    void TearDown() override
    {
        setenv("PATH", m_path.c_str(), 1);
        setenv("XDG_DATA_DIRS", m_dataDirs.c_str(), 1);
    }

    static fs::path Program() { return s_prefix / "bin/vantyra"; }
    static fs::path HelpFolder() { return s_prefix / "share/doc/vantyra"; }

    // A stand-in for the desktop's opener, first in PATH: it writes what it
    // was given to `log` and ends with `status`.
    void FakeOpener(CProgramSession& session, const fs::path& log, int status)
    {
        const std::string bin = session.FakeProgram("xdg-open", log.string(), status);
        setenv("PATH", (bin + ":" + m_path).c_str(), 1);
    }

    bool WidgetShown(CProgramSession& session)
    {
        return !session.SearchWindows({"--onlyvisible", "--classname", "F679709C-EDAB-4F01-B841-2B6F3DEA3293"})
                    .empty();
    }

    void Exit(CProgramSession& session, pid_t pid)
    {
        EXPECT_EQ(session.RunSecondStart({"-exit"}), 0);
        int code = -1;
        ASSERT_TRUE(session.WaitForExit(pid, 30000, &code));
        EXPECT_EQ(code, 0);
    }

    static fs::path s_prefix;
    static bool s_installed;
    std::string m_path, m_dataDirs;
};

fs::path InstalledProgram::s_prefix;
bool InstalledProgram::s_installed = false;

// Every page of the help is reached from its table of contents, and every
// link and picture inside the help leads to an installed file (and to an
// anchor that the page has).
TEST_F(InstalledProgram, EveryLinkInsideTheHelpLeadsToAnInstalledFile)
{
    const fs::path contents = HelpFolder() / "vantyra.html";
    ASSERT_TRUE(fs::exists(contents));
    const std::regex reference("(?:href|src)=\"([^\"]*)\"");
    const std::regex anchor("id=\"([^\"]*)\"");
    std::set<fs::path> pages{fs::canonical(contents)}, reached{fs::canonical(contents)};
    for (const auto& entry : fs::recursive_directory_iterator(HelpFolder()))
        if (entry.path().extension() == ".html")
            pages.insert(fs::canonical(entry.path()));
    int links = 0;
    for (const fs::path& page : pages) {
        const std::string text = ReadText(page);
        for (std::sregex_iterator it(text.begin(), text.end(), reference), end; it != end; ++it) {
            const std::string target = (*it)[1];
            SCOPED_TRACE(page.filename().string() + " -> " + target);
            ASSERT_EQ(target.find("://"), std::string::npos) << "the help stays on this computer";
            ++links;
            const size_t hash = target.find('#');
            const std::string file = target.substr(0, hash);
            const fs::path resolved = file.empty() ? page : fs::weakly_canonical(page.parent_path() / file);
            ASSERT_TRUE(fs::exists(resolved)) << resolved;
            EXPECT_EQ(resolved.string().rfind(HelpFolder().string(), 0), 0u) << "outside the help: " << resolved;
            reached.insert(resolved);
            if (hash != std::string::npos) {
                const std::string wanted = target.substr(hash + 1);
                const std::string other = ReadText(resolved);
                bool found = false;
                for (std::sregex_iterator a(other.begin(), other.end(), anchor), e; a != e && !found; ++a)
                    found = (*a)[1] == wanted;
                EXPECT_TRUE(found) << "no anchor " << wanted;
            }
        }
    }
    EXPECT_GT(links, 40);
    for (const fs::path& page : pages)
        EXPECT_TRUE(reached.count(page)) << page << " is linked from nowhere";
    for (const char* topic : {"recording", "widget-and-tray", "hot-keys", "options-preferences", "options-hot-keys",
                              "options-source", "options-video", "options-sound", "options-output",
                              "options-after-recording", "command-line", "files-and-folders", "history", "publishing"})
        EXPECT_TRUE(pages.count(fs::canonical(HelpFolder() / "vantyra-help" / (std::string(topic) + ".html"))))
            << topic;
}

// The Help command hands the installed table of contents to the desktop's
// opener as one argument; when the opener fails, the user is told why.
TEST_F(InstalledProgram, TheHelpCommandOpensTheInstalledContentsOrSaysItFailed)
{
    {
        CProgramSession session;
        const fs::path opened = fs::path(session.Home()) / "opened.log";
        FakeOpener(session, opened, 0);
        const pid_t first = session.StartProgram(Program(), {"-quiet", "yes", "-nosplash", "-help"});
        ASSERT_GT(first, 0);
        ASSERT_TRUE(testwait::WaitFor([&] { return fs::exists(opened); }, 30000)) << "the opener never started";
        EXPECT_EQ(ReadText(opened), fs::canonical(HelpFolder() / "vantyra.html").string() + "\n");
        Exit(session, first);
    }
    {
        CProgramSession session;
        const fs::path opened = fs::path(session.Home()) / "opened.log";
        FakeOpener(session, opened, 4);
        // Not quiet: the box is shown. It says why and names the file, and
        // so does the terminal.
        const std::string errors = session.Home() + "/help.err";
        const pid_t first = session.StartProgram(Program(), {"-nosplash", "-initdelay", "0", "-help"}, {}, errors);
        ASSERT_GT(first, 0);
        const std::string box = session.WaitForWindow({"--name", "64-bit"});
        ASSERT_FALSE(box.empty()) << "no box after the opener failed";
        const std::string copied = session.CopyBoxText(box, "Failed to launch help.");
        const std::string help = fs::canonical(HelpFolder() / "vantyra.html").string();
        const std::string reason = "xdg-open could not open the help file " + help + ": no web browser";
        EXPECT_NE(copied.find("\nFailed to launch help.\n\n" + reason), std::string::npos) << copied;
        EXPECT_NE(ReadText(errors).find("vantyra: Failed to launch help. " + reason), std::string::npos)
            << ReadText(errors);
        session.RunTool({"xdotool", "windowactivate", "--sync", box});
        session.RunTool({"xdotool", "key", "Return"});
        Exit(session, first);
    }
}

// Run from its prefix, the program leaves no entry of its own while its
// tasks are the installed actions; other tasks give a copy of the installed
// entry that starts the program as the installed one does.
TEST_F(InstalledProgram, TheDesktopEntryIsLeftOnlyForOtherTasksAndStartsTheProgramAsInstalled)
{
    CProgramSession session;
    const fs::path entry = fs::path(session.Home()) / ".local/share/applications/Korvel.Vantyra.x64.desktop";
    pid_t first = session.StartProgram(Program(), {"-quiet", "yes", "-nosplash"});
    ASSERT_GT(first, 0);
    ASSERT_TRUE(testwait::WaitFor([&] { return WidgetShown(session); }, 30000));
    Exit(session, first);
    EXPECT_TRUE(fs::exists(session.DataFolder() + "/Tasks.xml"));
    EXPECT_FALSE(fs::exists(entry)) << ReadText(entry);

    std::string tasks = ReadText(session.DataFolder() + "/Tasks.xml");
    const std::string last = "</Tasks>";
    ASSERT_NE(tasks.find(last), std::string::npos) << tasks;
    tasks.insert(tasks.find(last), "\t<Task title=\"Stop\" icon_idx=\"4\" arguments=\"-stop\" />\n\t");
    std::ofstream(session.DataFolder() + "/Tasks.xml", std::ios::binary) << tasks;

    first = session.StartProgram(Program(), {"-quiet", "yes", "-nosplash"});
    ASSERT_GT(first, 0);
    ASSERT_TRUE(testwait::WaitFor([&] { return WidgetShown(session); }, 30000));
    Exit(session, first);
    const std::string text = ReadText(entry);
    EXPECT_NE(text.find("\nExec=vantyra\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nName=Stop\nExec=vantyra \"-stop\"\n"), std::string::npos) << text;
    EXPECT_EQ(session.RunTool({"desktop-file-validate", entry.string()}), 0) << text;
}

}  // namespace
