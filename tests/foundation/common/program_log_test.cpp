/*
 * Tests the program log. Each test gets a fresh folder from mkdtemp, opens the log at a path
 * inside it, writes through WriteProgramLog and reads the file back line by line. TearDown closes
 * the log before deleting the folder, so every test starts with no log open. The cases cover
 * concurrent writers producing whole time-stamped lines, the file and folder permissions, rotation
 * into a ".1" file at a size limit, and refusing a link or folder at the log path, with lines then
 * going to standard error.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/program_log.h"
#include "platform/core/text.h"

namespace {

namespace fs = std::filesystem;

class ProgramLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp rewrites the trailing XXXXXX in place, so after it succeeds the array holds the
        // created folder's name.
        char pattern[] = "/tmp/vantyra-log-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override
    {
        // The log is closed first so that nothing is left writing into the folder that is about to
        // be removed.
        CloseProgramLog();
        fs::remove_all(m_dir);
    }

    static std::vector<std::string> Lines(const fs::path& file)
    {
        std::ifstream in(file);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    fs::path m_dir;
};

TEST_F(ProgramLogTest, LinesFromManyThreadsArriveWholeWithTheirTimeInAPrivateFileAndFolder)
{
    // None of the intermediate folders exist yet, so a successful open shows that OpenProgramLog
    // creates them; the innermost one is checked for mode 0700 below.
    const fs::path file = m_dir / "state" / "Korvel" / "Vantyra" / "Vantyra.log";
    ASSERT_TRUE(OpenProgramLog(text::FromUtf8(file.string())));
    EXPECT_EQ(GetProgramLogPath(), text::FromUtf8(file.string()));

    constexpr int kThreads = 4, kLinesEach = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kLinesEach; ++i)
                WriteProgramLog(text::FromUtf8("thread " + std::to_string(t) + " line " + std::to_string(i) +
                                               ": disk full \xc3\xa9"));
        });
    for (std::thread& thread : threads)
        thread.join();

    const std::vector<std::string> lines = Lines(file);
    ASSERT_EQ(lines.size(), size_t{kThreads * kLinesEach});
    // The whole line must match: a date, a time with milliseconds, then the message with its two
    // non-ASCII bytes intact. A line holding fragments written by two threads would fail the
    // match.
    const std::regex form(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} thread \d line \d+: disk full \xc3\xa9)");
    for (const std::string& line : lines)
        EXPECT_TRUE(std::regex_match(line, form)) << line;

    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // Masking with 0777 keeps only the permission bits, dropping the file-type bits of st_mode.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(file.parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(ProgramLogTest, AFullFileBecomesTheOlderOneAndWritingGoesOnInANewFile)
{
    const fs::path file = m_dir / "Vantyra.log";
    // The second argument sets a 1000-byte limit, so 20 long lines force rotation.
    ASSERT_TRUE(OpenProgramLog(text::FromUtf8(file.string()), 1000));
    const wxString text(wxS('x'), 90);  // 24-byte time stamp + 90 + line break: 115 bytes a line
    for (int i = 0; i < 20; ++i)
        WriteProgramLog(text::FromUtf8((i < 10 ? "0" : "") + std::to_string(i) + " ") + text);

    // 9 lines fill 1035 bytes: the file rotates after the 9th and the 18th.
    const std::vector<std::string> older = Lines(fs::path(file.string() + ".1"));
    const std::vector<std::string> current = Lines(file);
    ASSERT_EQ(older.size(), 9u);
    ASSERT_EQ(current.size(), 2u);
    EXPECT_NE(older.front().find(" 09 "), std::string::npos) << "the first older file was replaced";
    EXPECT_NE(current.front().find(" 18 "), std::string::npos);
    // Only one older file is kept; rotation never numbers a second one.
    EXPECT_FALSE(fs::exists(file.string() + ".2"));
    EXPECT_LE(fs::file_size(file), 1000u);
}

TEST_F(ProgramLogTest, ALinkOrAFolderInThePlaceOfTheFileIsRefusedAndLinesGoToStandardError)
{
    const fs::path target = m_dir / "elsewhere";
    // The target is created empty, so any byte written through the link would show as a non-zero
    // size.
    std::ofstream(target) << "";
    const fs::path link = m_dir / "Vantyra.log";
    fs::create_symlink(target, link);
    EXPECT_FALSE(OpenProgramLog(text::FromUtf8(link.string())));
    fs::create_directory(m_dir / "folder.log");
    EXPECT_FALSE(OpenProgramLog(text::FromUtf8((m_dir / "folder.log").string())));
    // Both failed opens leave no log path recorded.
    EXPECT_TRUE(GetProgramLogPath().empty());

    ::testing::internal::CaptureStderr();
    WriteProgramLog(wxS("no log open"));
    const std::string written = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(written.find("no log open\n"), std::string::npos);
    EXPECT_EQ(fs::file_size(target), 0u) << "nothing written through the link";
}

}  // namespace
