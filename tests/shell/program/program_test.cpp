// The program end to end: the real `vantyra` in a private home, started,
// driven by its command line, second starts and hot keys typed with XTest,
// and its recordings read back.

#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "tests/recording/wmv/wmv_test_support.h"
#include "tests/shell/program/program_session.h"
#include "tests/support/wait_for.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kMainWindowClass = "F679709C-EDAB-4F01-B841-2B6F3DEA3293";

// Arguments every test gives: no questions or notices, no countdown, no
// player after the recording.
std::vector<std::string> Quiet(std::vector<std::string> more)
{
    std::vector<std::string> args{"-quiet", "yes", "-initdelay", "0", "-preview", "no", "-nosplash"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// A recording has begun once its file has taken some frames.
bool RecordingUnderWay(const CProgramSession& session)
{
    const auto files = session.Recordings();
    std::error_code ignored;
    return files.size() == 1 && fs::file_size(files[0], ignored) > 64 * 1024;
}

bool WidgetShown(CProgramSession& session)
{
    return !session.ToolOutput({"xdotool", "search", "--onlyvisible", "--classname", kMainWindowClass}).empty();
}

void ExpectScreenRecording(const std::string& path, int width, int height)
{
    const wmvtest::FileInfo info = wmvtest::Probe(path);
    ASSERT_TRUE(info.opened) << path;
    bool video = false;
    for (const wmvtest::StreamInfo& stream : info.streams) {
        if (stream.width > 0) {
            video = true;
            EXPECT_EQ(stream.width, width);
            EXPECT_EQ(stream.height, height);
        }
    }
    EXPECT_TRUE(video) << "no video stream in " << path;
    EXPECT_GT(info.videoPackets, 0);
}

// The recording's file is final once its header tells a duration.
bool RecordingFinished(const std::string& path)
{
    const wmvtest::FileInfo info = wmvtest::Probe(path);
    return info.opened && info.durationSeconds > 0;
}

TEST(Program, RecordsFromTheCommandLineAndStopsWhenASecondStartSaysSo)
{
    CProgramSession session;
    const pid_t first = session.Start(Quiet({"-screen"}));
    ASSERT_GT(first, 0);
    ASSERT_TRUE(testwait::WaitFor([&] { return RecordingUnderWay(session); }, 30000))
        << "no recording appeared in " << session.RecordingsFolder();

    EXPECT_EQ(session.RunSecondStart({"-stop"}), 0) << "the second start hands over and ends";
    const auto files = session.Recordings();
    ASSERT_EQ(files.size(), 1u);
    ASSERT_TRUE(testwait::WaitFor([&] { return RecordingFinished(files[0]); }, 30000));
    ExpectScreenRecording(files[0], 1920, 1080);

    EXPECT_EQ(session.RunSecondStart({"-exit"}), 0);
    int code = -1;
    ASSERT_TRUE(session.WaitForExit(first, 30000, &code));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(session.Recordings(), files) << "an idle exit keeps the recording";

    // The folders the program made are its user's alone, and both settings
    // files were written.
    struct stat folder {};
    ASSERT_EQ(stat(session.DataFolder().c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_TRUE(fs::exists(session.DataFolder() + "/Config.xml"));
    EXPECT_TRUE(fs::exists(session.DataFolder() + "/Workspace.xml"));
}

TEST(Program, HotKeysStartAndStopARecordingAndJustNowEndsTheProgramAfterIt)
{
    CProgramSession session;
    const pid_t first = session.Start(Quiet({"-justnow"}));
    ASSERT_GT(first, 0);
    ASSERT_TRUE(testwait::WaitFor([&] { return WidgetShown(session); }, 30000)) << "the widget never showed";
    EXPECT_TRUE(session.Recordings().empty());

    // F10 starts (Record-Pause), Ctrl+F10 stops.
    ASSERT_EQ(session.RunTool({"xdotool", "key", "F10"}), 0);
    ASSERT_TRUE(testwait::WaitFor([&] { return RecordingUnderWay(session); }, 30000));
    ASSERT_EQ(session.RunTool({"xdotool", "key", "ctrl+F10"}), 0);

    int code = -1;
    ASSERT_TRUE(session.WaitForExit(first, 30000, &code)) << "-justnow ends the program after the recording";
    EXPECT_EQ(code, 0);
    const auto files = session.Recordings();
    ASSERT_EQ(files.size(), 1u);
    ExpectScreenRecording(files[0], 1920, 1080);
}

TEST(Program, ExitWhileRecordingInQuietModeDiscardsTheRecordingAndEnds)
{
    CProgramSession session;
    const pid_t first = session.Start(Quiet({"-screen"}));
    ASSERT_GT(first, 0);
    ASSERT_TRUE(testwait::WaitFor([&] { return RecordingUnderWay(session); }, 30000));

    EXPECT_EQ(session.RunSecondStart({"-exit"}), 0);
    int code = -1;
    ASSERT_TRUE(session.WaitForExit(first, 30000, &code));
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(session.Recordings().empty()) << "the quiet answer to the question deletes the recording";
}

}  // namespace
