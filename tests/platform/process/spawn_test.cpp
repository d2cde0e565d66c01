// Starting programs: argument vectors arrive whole, no shell ever runs, the
// child starts with default signals whatever the caller blocks, failures
// come back as error numbers, every child is reaped once it has ended, and a
// watched child tells how it ended.

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/process/spawn.h"
#include "tests/support/wait_for.h"

namespace fs = std::filesystem;

namespace {

// Fixture giving each test an empty scratch directory, plus helpers that start the probe program
// and decode what it wrote.
class SpawnTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The name joins the process id and the running test's name, so two test processes, or two
        // tests of this fixture, get different directories.
        dir = fs::temp_directory_path() / ("vantyra-spawn-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Removes whatever an earlier run left under the same name before recreating the
        // directory.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the probe with the arguments and waits for it to end; what it wrote.
    std::string RunProbe(const std::vector<std::string>& arguments)
    {
        const fs::path out = dir / "probe.out";
        // Removes the old output, so a probe that wrote nothing gives an empty string rather than
        // a previous run's text.
        fs::remove(out);
        // The first element is the program to start, and the second is the output path the probe
        // writes to. The caller's arguments follow, and the probe echoes only those.
        std::vector<std::string> argv = {VANTYRA_PROCESS_PROBE, out.string()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        pid_t pid = 0;
        // Spawn returns 0 on success and an error number otherwise; the failure test checks that
        // pid stays unchanged when it fails.
        EXPECT_EQ(process::Spawn(argv, &pid), 0);
        // Waits for the child to end, not merely start, so the output file is complete before it
        // is read.
        EXPECT_TRUE(testwait::WaitFor([&] { return HasEnded(pid); }, 10000)) << "the probe never ended";
        std::ifstream in(out, std::ios::binary);
        // Reads the whole file as bytes, so the NUL separators and newlines stay in the result.
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // The child has ended (a zombie waiting to be reaped) or is gone.
    static bool HasEnded(pid_t pid)
    {
        // The /proc entry exists while the process does, zombie included.
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        // No line means the process is gone, already reaped, which also counts as ended.
        if (!std::getline(stat, line))
            return true;
        // The command name sits in parentheses and may itself hold ')' or spaces, so the search is
        // from the end. The state letter is two characters after the last ')': "1234 (true) Z ..."
        // gives 'Z'.
        const size_t close = line.rfind(')');
        return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
    }

    static std::vector<std::string> Arguments(const std::string& written)
    {
        std::vector<std::string> arguments;
        // The probe writes its SigBlk and SigIgn lines, each ending in '\n', then one more '\n'.
        // The first "\n\n" therefore marks where the arguments begin. Without it the result is
        // empty.
        size_t start = written.find("\n\n");
        start = start == std::string::npos ? written.size() : start + 2;
        while (start < written.size()) {
            // Each argument ends at a NUL, and a piece with no NUL after it is dropped. "a\0\0b\0"
            // gives "a", "" and "b", so empty arguments survive.
            const size_t end = written.find('\0', start);
            if (end == std::string::npos)
                break;
            arguments.push_back(written.substr(start, end - start));
            start = end + 1;
        }
        return arguments;
    }

    static std::string StatusField(const std::string& written, const char* field)
    {
        const size_t at = written.find(field);
        if (at == std::string::npos)
            return {};
        // If no newline follows, end is npos and substr takes the rest of the text.
        const size_t end = written.find('\n', at);
        std::string value = written.substr(at + std::strlen(field), end - at - std::strlen(field));
        // "SigBlk:\t0000000000000004" gives "0000000000000004"; a value of only blanks becomes
        // empty.
        value.erase(0, value.find_first_not_of(" \t"));
        return value;
    }

    // Created in SetUp and removed, with everything under it, in TearDown.
    fs::path dir;
};

TEST_F(SpawnTest, EveryArgumentArrivesWholeAndNoShellRuns)
{
    const fs::path marker = dir / "marker";
    // Mixes shell quoting, substitution, globbing, separators, an empty string, a newline,
    // non-ASCII text and a leading dash; each must arrive byte for byte. Only a shell interpreting
    // the "$(touch ...)" argument would create the marker.
    const std::vector<std::string> arguments = {
        "with blank",  "quote\"inside", "'single'",           "$(touch " + marker.string() + ")",
        "a;b",         "back`tick`",    "%HOME% $HOME ${HOME}", "*",
        "",            "line\nbreak",   "Vidéos ✓",           "-dash",
    };
    EXPECT_EQ(Arguments(RunProbe(arguments)), arguments);
    EXPECT_FALSE(fs::exists(marker)) << "a shell ran the command";

    // The same call with wxString arguments. The echoed bytes of the one non-ASCII argument show
    // how the text was encoded.
    const std::vector<wxString> text = {wxString::FromUTF8(VANTYRA_PROCESS_PROBE), wxString::FromUTF8((dir / "t").string()),
                                        wxString::FromUTF8("Vidéos ✓")};
    pid_t pid = 0;
    ASSERT_EQ(process::Spawn(text, &pid), 0);
    ASSERT_TRUE(testwait::WaitFor([&] { return HasEnded(pid); }, 10000));
    std::ifstream in(dir / "t", std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(Arguments(written), std::vector<std::string>{"Vidéos ✓"}) << "text goes out as UTF-8";
}

TEST_F(SpawnTest, TheChildStartsWithDefaultSignalsWhateverTheCallerBlocks)
{
    // As the UI thread does: the termination signals blocked for a watcher,
    // and a broken pipe ignored.
    sigset_t blocked, previous;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    sigaddset(&blocked, SIGHUP);
    // Blocks SIGTERM and SIGHUP on this thread, saving the old mask in previous.
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &blocked, &previous), 0);
    struct sigaction ignore{}, previousPipe{};
    ignore.sa_handler = SIG_IGN;
    // Ignores SIGPIPE for the whole process, keeping the old action so it can be put back.
    ASSERT_EQ(sigaction(SIGPIPE, &ignore, &previousPipe), 0);

    // The probe records its signal masks as it started; without a reset in Spawn, it would inherit
    // this thread's state.
    const std::string written = RunProbe({});

    // Restored right after the probe runs, so later tests in this process keep the signal state
    // they started with.
    sigaction(SIGPIPE, &previousPipe, nullptr);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    // The C library keeps its own real-time signals as it likes; the
    // standard signals 1 to 31 must all be at their defaults.
    const auto standard = [&](const char* field) {
        // The masks are hexadecimal, with bit n-1 for signal n, and 0x7FFFFFFF keeps signals 1 to
        // 31. A child that inherited SIGHUP (1) and SIGTERM (15) blocked would show 4001 here and
        // fail.
        return std::strtoull(StatusField(written, field).c_str(), nullptr, 16) & 0x7FFFFFFFull;
    };
    EXPECT_EQ(standard("SigBlk:"), 0u) << written;
    EXPECT_EQ(standard("SigIgn:"), 0u) << written;
}

TEST_F(SpawnTest, FailuresComeBackAsErrorNumbersAndLeaveNoChild)
{
    const fs::path notExecutable = dir / "plain.txt";
    // A script header with only read and write permission, so starting it fails with EACCES
    // instead of running it.
    std::ofstream(notExecutable) << "#!/bin/sh\n";
    fs::permissions(notExecutable, fs::perms::owner_read | fs::perms::owner_write);
    // Each case gives a label for the failure message, an argument vector, and the error number
    // Spawn must return.
    struct Case {
        const char* what;
        std::vector<std::string> argv;
        int error;
    } const cases[] = {
        {"no such program", {"vantyra-no-such-program-anywhere", "x"}, ENOENT},
        {"no such path", {(dir / "missing").string()}, ENOENT},
        {"not executable", {notExecutable.string()}, EACCES},
        {"empty vector", {}, EINVAL},
        {"empty program name", {"", "x"}, EINVAL},
    };
    // Collects leftovers from earlier tests first, so the count taken next does not change on its
    // own.
    process::ReapEndedChildren();
    const size_t before = process::CountUnreapedChildren();
    for (const Case& c : cases) {
        // Starts from a known value, which each failing Spawn must leave as it is.
        pid_t pid = 12345;
        EXPECT_EQ(process::Spawn(c.argv, &pid), c.error) << c.what;
        EXPECT_EQ(pid, 12345) << c.what;
    }
    // No failed start left a child process behind.
    EXPECT_EQ(process::CountUnreapedChildren(), before);
}

TEST_F(SpawnTest, EndedChildrenAreReapedAndNoZombieStays)
{
    pid_t first = 0;
    ASSERT_EQ(process::Spawn(std::vector<std::string>{"true"}, &first), 0);
    ASSERT_TRUE(testwait::WaitFor([&] { return HasEnded(first); }, 10000));
    process::ReapEndedChildren();
    // Clears errno so a stale ECHILD cannot pass the check.
    errno = 0;
    // A child left as a zombie would be returned here by its pid; -1 with ECHILD means it was
    // already collected.
    EXPECT_EQ(::waitpid(first, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD) << "the ended child was not reaped";

    // A start collects what ended before it.
    pid_t second = 0;
    ASSERT_EQ(process::Spawn(std::vector<std::string>{"true"}, &second), 0);
    ASSERT_TRUE(testwait::WaitFor([&] { return HasEnded(second); }, 10000));
    pid_t third = 0;
    // This Spawn, not an explicit reap, must collect the ended second child. The sleeping third
    // child stays the only one counted.
    ASSERT_EQ(process::Spawn(std::vector<std::string>{"sleep", "30"}, &third), 0);
    errno = 0;
    EXPECT_EQ(::waitpid(second, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    EXPECT_EQ(process::CountUnreapedChildren(), 1u) << "only the running child is kept";
    ::kill(third, SIGTERM);
    ASSERT_TRUE(testwait::WaitFor([&] { return HasEnded(third); }, 10000)) << "the child did not end on SIGTERM";
    // The killed sleep is now a zombie, and this reap brings the count to zero.
    process::ReapEndedChildren();
    EXPECT_EQ(process::CountUnreapedChildren(), 0u);
}

TEST_F(SpawnTest, AWatchedChildTellsHowItEndedOnceAndOthersAreNotKept)
{
    struct Case {
        std::vector<std::string> argv;
        process::ChildEnd end;
    };
    // The shell kills itself with SIGTERM, so a death by signal counts as kFailed, just like a
    // nonzero exit.
    const Case cases[] = {
        {{"true"}, process::ChildEnd::kSucceeded},
        {{"false"}, process::ChildEnd::kFailed},
        {{"sh", "-c", "kill -TERM $$"}, process::ChildEnd::kFailed},
    };
    for (const Case& c : cases) {
        pid_t pid = 0;
        // kKeepEnd makes Spawn remember how this child ends, so TakeChildEnd can report it.
        ASSERT_EQ(process::Spawn(c.argv, &pid, process::ChildWatch::kKeepEnd), 0) << c.argv.front();
        process::ChildEnd end = process::ChildEnd::kRunning;
        // TakeChildEnd gives kRunning while the child lives; each answer is stored in end, so the
        // last one is checked below.
        EXPECT_TRUE(testwait::WaitFor([&] { return (end = process::TakeChildEnd(pid)) != process::ChildEnd::kRunning; },
                                      10000))
            << c.argv.front();
        EXPECT_EQ(end, c.end) << c.argv.back();
        // Taking an end consumes it: a second call for the same pid gives kUnknown.
        EXPECT_EQ(process::TakeChildEnd(pid), process::ChildEnd::kUnknown) << "an end is given once";
    }

    // A running watched child says so; reaping it by the general collection
    // keeps its end for the one who watches it.
    pid_t sleeper = 0;
    ASSERT_EQ(process::Spawn(std::vector<std::string>{"sleep", "30"}, &sleeper, process::ChildWatch::kKeepEnd), 0);
    EXPECT_EQ(process::TakeChildEnd(sleeper), process::ChildEnd::kRunning);
    ::kill(sleeper, SIGKILL);
    ASSERT_TRUE(testwait::WaitFor([&] { return HasEnded(sleeper); }, 10000));
    process::ReapEndedChildren();
    // The end survived the general reap, and death by SIGKILL reads as kFailed.
    EXPECT_EQ(process::TakeChildEnd(sleeper), process::ChildEnd::kFailed);

    // An unwatched child's end is not kept.
    pid_t plain = 0;
    ASSERT_EQ(process::Spawn(std::vector<std::string>{"false"}, &plain), 0);
    // An unwatched child gives kUnknown both while running and after it has ended.
    EXPECT_EQ(process::TakeChildEnd(plain), process::ChildEnd::kUnknown);
    ASSERT_TRUE(testwait::WaitFor([&] { return HasEnded(plain); }, 10000));
    EXPECT_EQ(process::TakeChildEnd(plain), process::ChildEnd::kUnknown);
    EXPECT_EQ(process::CountUnreapedChildren(), 0u);
}

TEST_F(SpawnTest, ProgramsAreFoundOnlyAsExecutableFilesInPath)
{
    const fs::path bin = dir / "bin";
    // A directory, an executable script and a plain file without execute permission, all under
    // bin.
    fs::create_directories(bin / "a-folder");
    std::ofstream(bin / "runnable") << "#!/bin/sh\n";
    fs::permissions(bin / "runnable", fs::perms::owner_all);
    std::ofstream(bin / "plain") << "text";
    fs::permissions(bin / "plain", fs::perms::owner_read | fs::perms::owner_write);
    const char* saved = std::getenv("PATH");
    const std::string savedPath = saved ? saved : "";
    ::setenv("PATH", ("/nonexistent::" + bin.string()).c_str(), 1);
    // PATH lists a missing directory and an empty entry before bin, so the search must step past
    // both to find runnable. All five answers are taken before PATH is restored.
    const bool runnable = process::IsProgramOnPath("runnable");
    const bool plain = process::IsProgramOnPath("plain");
    const bool folder = process::IsProgramOnPath("a-folder");
    // A name containing a slash is refused by the PATH search.
    const bool withSlash = process::IsProgramOnPath("bin/runnable");
    const bool empty = process::IsProgramOnPath("");
    ::setenv("PATH", savedPath.c_str(), 1);
    EXPECT_TRUE(runnable);
    EXPECT_FALSE(plain);
    EXPECT_FALSE(folder);
    EXPECT_FALSE(withSlash);
    EXPECT_FALSE(empty);
}

}  // namespace
