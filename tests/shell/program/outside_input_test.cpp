// The real program against outside input it did not write: bytes that are
// not UTF-8 (values above U+10FFFF among them) on a second start's command
// line, in Config.xml and in Tasks.xml; command lines that are refused or
// typed with '='; second starts with another environment. The program stays
// responsive throughout and ends on -exit and on SIGTERM.

#include <signal.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/shell/program/program_session.h"
#include "tests/support/retry.h"
#include "tests/support/wait_for.h"

namespace fs = std::filesystem;

namespace {

// What a value above U+10FFFF (four bytes) becomes: four U+FFFD.
constexpr const char* kFourReplacements = "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD";

// The program still answers: a setting handed over reaches Config.xml.
void ExpectResponsive(CProgramSession& session, const char* showMessages)
{
    EXPECT_EQ(session.RunSecondStart({"-showmsg", showMessages}), 0);
    const std::string wanted = std::string("name=\"Show Notification Messages\" value=\"") +
                               (std::string(showMessages) == "yes" ? "Yes" : "No") + "\"";
    EXPECT_TRUE(testwait::WaitFor(
        [&] { return ReadFileText(session.DataFolder() + "/Config.xml").find(wanted) != std::string::npos; }, 20000))
        << "the program no longer takes command lines";
}

void ExpectEnds(CProgramSession& session, pid_t pid, int expected)
{
    int code = -1;
    ASSERT_TRUE(session.WaitForExit(pid, 30000, &code)) << "the program did not end";
    EXPECT_EQ(code, expected);
}

TEST(ProgramInput, AFolderAboveUnicodeFromASecondStartArrivesAsReplacementCharacters)
{
    CProgramSession session;
    const pid_t first = session.StartQuietly();
    EXPECT_EQ(session.RunSecondStart({"-dir", "/videos/x\xf4\x9f\x8e\xa5y"}), 0);
    const std::string folder = std::string("/videos/x") + kFourReplacements + "y";
    EXPECT_TRUE(testwait::WaitFor(
        [&] { return ReadFileText(session.DataFolder() + "/Config.xml").find(folder) != std::string::npos; }, 20000))
        << ReadFileText(session.DataFolder() + "/Config.xml");
    ExpectResponsive(session, "no");
    EXPECT_EQ(session.RunSecondStart({"-exit"}), 0);
    ExpectEnds(session, first, 0);
}

TEST(ProgramInput, ConfigXmlTextAboveUnicodeIsSavedAgainAndSigtermEndsTheProgram)
{
    CProgramSession session;
    // Raw bytes and a character reference, both for values above U+10FFFF.
    WriteFileText(session.DataFolder() + "/Config.xml",
              "<?xml version=\"1.0\"?>\n<Korvel_Vantyra version=\"3.4.0\" Profile=\"Default profile\">\n"
              "\t<Profile name=\"Default profile\">\n\t\t<Group name=\"Output\">\n"
              "\t\t\t<Param name=\"File Name Template\" value=\"a\xf4\x90\x80\x80"
              "b&#x110000;c\" />\n\t\t</Group>\n\t</Profile>\n</Korvel_Vantyra>\n");
    const pid_t first = session.StartQuietly();
    ExpectResponsive(session, "no");
    const std::string config = ReadFileText(session.DataFolder() + "/Config.xml");
    EXPECT_NE(config.find(std::string("value=\"a") + kFourReplacements + "b" + kFourReplacements + "c\""),
              std::string::npos)
        << config;
    ASSERT_EQ(kill(first, SIGTERM), 0);
    ExpectEnds(session, first, 0);
}

TEST(ProgramInput, ATaskTitleAboveUnicodeStillLeavesTheDesktopEntryAtExit)
{
    CProgramSession session;
    WriteFileText(session.DataFolder() + "/Tasks.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Korvel_Vantyra version=\"3.4.0\">\n"
              "\t<Tasks>\n\t\t<Task title=\"Rec\xf4\x90\x80\x80ord\" icon_idx=\"1\" arguments=\"-start\" />\n"
              "\t\t<Task title=\"Go&#x110000;\" icon_idx=\"2\" arguments=\"-screen\" />\n\t</Tasks>\n"
              "</Korvel_Vantyra>\n");
    const pid_t first = session.StartQuietly();
    EXPECT_EQ(session.RunSecondStart({"-exit"}), 0);
    ExpectEnds(session, first, 0);
    const std::string entry = ReadFileText(session.Home() + "/.local/share/applications/Korvel.Vantyra.x64.desktop");
    EXPECT_NE(entry.find(std::string("\nName=Rec") + kFourReplacements + "ord\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find(std::string("\nName=Go") + kFourReplacements + "\n"), std::string::npos) << entry;
}

// The running program's parser sees a switch typed with '=' as the user
// typed it, and a countdown beyond its range is held to it.
TEST(ProgramInput, SwitchesTypedWithEqualsSignsReachTheSettings)
{
    CProgramSession session;
    const pid_t first = session.StartQuietly();
    const std::string config = session.DataFolder() + "/Config.xml";
    struct Case {
        std::vector<std::string> arguments;
        const char* countdown;
    };
    for (const Case& c : {Case{{"-initdelay=7"}, "7"}, Case{{"-initdelay", "=", "6"}, "6"},
                          Case{{"-initdelay", "99999"}, "99"}}) {
        EXPECT_EQ(session.RunSecondStart(c.arguments), 0) << c.countdown;
        const std::string wanted = std::string("name=\"Duration of the Countdown\" value=\"") + c.countdown + "\"";
        EXPECT_TRUE(testwait::WaitFor([&] { return ReadFileText(config).find(wanted) != std::string::npos; }, 20000))
            << c.countdown << "\n" << ReadFileText(config);
    }
    EXPECT_EQ(session.RunSecondStart({"-showmsg=No"}), 0);
    EXPECT_TRUE(testwait::WaitFor(
        [&] { return ReadFileText(config).find("name=\"Show Notification Messages\" value=\"No\"") != std::string::npos; },
        20000));
    EXPECT_EQ(session.RunSecondStart({"-exit"}), 0);
    ExpectEnds(session, first, 0);
}

// A start from cron, ssh or sudo, without XDG_RUNTIME_DIR or with another
// one, meets the running program instead of becoming a second one.
TEST(ProgramInput, SecondStartsWithAnotherEnvironmentMeetTheRunningProgram)
{
    CProgramSession session;
    const pid_t first = session.StartQuietly();
    fs::create_directories(session.Home() + "/other-run");
    fs::permissions(session.Home() + "/other-run", fs::perms::owner_all);
    EXPECT_EQ(session.RunSecondStart({"-showmsg", "no"}, 15000, {"XDG_RUNTIME_DIR"}), 0);
    EXPECT_EQ(session.RunSecondStart({"-showmsg", "yes"}, 15000, {"XDG_RUNTIME_DIR=" + session.Home() + "/other-run"}),
              0);
    ExpectResponsive(session, "no");
    EXPECT_EQ(session.RunSecondStart({"-exit"}, 15000, {"XDG_RUNTIME_DIR"}), 0);
    ExpectEnds(session, first, 0);
}

void ExpectRefusalText(const std::string& text, const char* message)
{
    EXPECT_NE(text.find(message), std::string::npos) << text;
    // The whole usage, not the 255 characters the warning box shows.
    for (const char* line : {"-UNREGSERVER\t(-UNREGSERVER)\tUnregserver", "-INITDELAY\t(-INITDELAY)\tinitdelay",
                             "-DIR\t(-DIR)\tdir"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

// A refused command line is told on the terminal, in full, and the start
// ends with status 2; the warning box stays as it is.
TEST(ProgramInput, ARefusedCommandLineIsPrintedAndEndsTheStartWithStatus2)
{
    CProgramSession session;
    const std::string errors = session.Home() + "/first.err";
    const pid_t first = session.Start({"-nosplash", "-bogus"}, {}, errors);
    ASSERT_GT(first, 0);
    const std::string box = session.WaitForWindow({"--name", "64-bit"});
    ASSERT_FALSE(box.empty()) << "no warning box";
    int code = -1;
    // A key typed before the window manager has handed the box the keyboard
    // is lost now and then; the retry is logged.
    const bool ended = testretry::RepeatUntil(
        "close the warning with Return", 3,
        [&](int) {
            session.RunTool({"xdotool", "windowactivate", "--sync", box});
            session.RunTool({"xdotool", "key", "Return"});
        },
        [&] { return session.WaitForExit(first, 10000, &code); });
    ASSERT_TRUE(ended) << "the start went on after the warning";
    EXPECT_EQ(code, 2);
    ExpectRefusalText(ReadFileText(errors), "BOGUS is not a valid switch");
    EXPECT_FALSE(session.WidgetShown()) << "no widget after a refused start";

    // Second starts: their own terminal is told too.
    const pid_t running = session.StartQuietly();
    for (auto [argument, message] : {std::pair{"--help", "-HELP is not a valid switch"},
                                     std::pair{"-h", "H is not a valid switch"}}) {
        std::string text;
        EXPECT_EQ(session.RunSecondStart({argument}, 15000, {}, &text), 2) << argument;
        ExpectRefusalText(text, message);
    }
    ExpectResponsive(session, "no");
    EXPECT_EQ(session.RunSecondStart({"-exit"}), 0);
    ExpectEnds(session, running, 0);
}

}  // namespace
