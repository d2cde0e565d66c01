// Second starts against the real program: the answer a second start gets is
// true whatever the running program is doing (still starting, stopped,
// ending), the hand-over needs no X connection, a start that only shows a
// warning ends on the session's end signals, there is never a second program
// for want of a private key folder, and the instance key's files do not
// outlive their program.

#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ipc/file_lock.h"
#include "platform/ipc/local_socket.h"
#include "platform/ipc/private_files.h"
#include "shell/app/handoff_places.h"
#include "tests/shell/program/program_session.h"
#include "tests/support/retry.h"
#include "tests/support/wait_for.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kMainWindowClass = "F679709C-EDAB-4F01-B841-2B6F3DEA3293";
constexpr uid_t kNobody = 65534;

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool ConfigHas(CProgramSession& session, const std::string& text)
{
    return ReadText(session.DataFolder() + "/Config.xml").find(text) != std::string::npos;
}

constexpr const char* kNoNotifications = "name=\"Show Notification Messages\" value=\"No\"";

void ExpectEnds(CProgramSession& session, pid_t pid, int expected)
{
    int code = -1;
    ASSERT_TRUE(session.WaitForExit(pid, 30000, &code)) << "the program did not end";
    EXPECT_EQ(code, expected);
}

// The instance key's lock file and socket for the session's display, in the
// folder the program uses for the key in the test session (the system's
// runtime folder for the user, else the program's folder in /tmp).
struct KeyFiles {
    explicit KeyFiles(CProgramSession& session) : display(DisplayKeyName(wxString::FromUTF8(session.Display())))
    {
        const std::string id = std::to_string(::geteuid());
        for (const std::string& candidate : {"/run/user/" + id, "/tmp/Korvel-" + id}) {
            if (IsOwnPrivateFolder(wxString::FromUTF8(candidate))) {
                folder = candidate;
                break;
            }
        }
    }
    std::string File(const std::string& name, const char* extension) const
    {
        return folder + "/" + kMainWindowClass + "-" + name + extension;
    }
    std::string Lock() const { return File(display, ".lock"); }
    std::string Socket() const { return File(display, ".sock"); }

    std::string display;
    std::string folder;
};

// Start-up held up by a message box (a settings file to import that is not
// one): a second start is answered "taken" at once, and its line is carried
// out once start-up has gone on.
TEST(SecondStart, ALineHandedOverWhileStartUpIsHeldUpIsTakenAtOnceAndCarriedOut)
{
    CProgramSession session;
    const std::string notSettings = session.Home() + "/notes.txt";
    std::ofstream(notSettings) << "plain text, not settings\n";
    const pid_t first = session.Start({"-nosplash", "-config", notSettings});
    ASSERT_GT(first, 0);
    const std::string box = session.WaitForWindow({"--name", "64-bit"});
    ASSERT_FALSE(box.empty()) << "no message box during start-up";

    EXPECT_EQ(session.RunSecondStart({"-showmsg", "no"}), 0) << "the second start was not told the truth";
    EXPECT_FALSE(session.WidgetShown()) << "start-up was no longer held up by the box";

    const bool closed = testretry::RepeatUntil(
        "close the message box with Return", 3,
        [&](int) {
            session.RunTool({"xdotool", "windowactivate", "--sync", box});
            session.RunTool({"xdotool", "key", "Return"});
        },
        [&] { return testwait::WaitFor([&] { return session.WidgetShown(); }, 10000); });
    ASSERT_TRUE(closed) << "start-up did not go on after the box";
    EXPECT_TRUE(testwait::WaitFor([&] { return ConfigHas(session, kNoNotifications); }, 20000))
        << "the line taken during start-up was not carried out";
    EXPECT_EQ(session.RunSecondStart({"-exit"}), 0);
    ExpectEnds(session, first, 0);
}

// A start right after an exit, as a script runs "vantyra -exit; vantyra
// ...": the ending program takes no more lines, and the start waits for its
// end and runs as the next program, with its own line.
TEST(SecondStart, AStartRightAfterAnExitRunsAsTheNextProgram)
{
    CProgramSession session;
    const pid_t first = session.StartQuietly();
    EXPECT_EQ(session.RunSecondStart({"-exit"}), 0);
    const pid_t next = session.Start({"-quiet", "yes", "-nosplash", "-showmsg", "no"});
    ASSERT_GT(next, 0);
    ExpectEnds(session, first, 0);

    EXPECT_TRUE(testwait::WaitFor([&] { return session.WidgetShown(); }, 30000)) << "no program runs";
    int code = -1;
    EXPECT_FALSE(session.WaitForExit(next, 0, &code)) << "the start ended with status " << code;
    EXPECT_TRUE(testwait::WaitFor([&] { return ConfigHas(session, kNoNotifications); }, 20000));
    EXPECT_EQ(session.RunSecondStart({"-exit"}), 0);
    ExpectEnds(session, next, 0);
}

// A program that cannot answer (stopped) leaves its second start without an
// answer: the start says the line was not taken, and the program, once it
// goes on, never carries that line out.
TEST(SecondStart, ALineThatWasNotAnsweredInTimeIsNeverCarriedOut)
{
    CProgramSession session;
    const pid_t first = session.StartQuietly();
    const std::string elsewhere = session.Home() + "/never-chosen";
    ASSERT_EQ(::kill(first, SIGSTOP), 0);
    EXPECT_EQ(session.RunSecondStart({"-dir", elsewhere}, 30000), 1);
    ASSERT_EQ(::kill(first, SIGCONT), 0);

    // Lines are carried out in the order they came: once a later one is in
    // Config.xml, the unanswered one would be too.
    EXPECT_EQ(session.RunSecondStart({"-showmsg", "no"}), 0);
    ASSERT_TRUE(testwait::WaitFor([&] { return ConfigHas(session, kNoNotifications); }, 20000));
    EXPECT_FALSE(ConfigHas(session, "never-chosen")) << "a line reported as not taken was carried out";
    EXPECT_EQ(session.RunSecondStart({"-exit"}), 0);
    ExpectEnds(session, first, 0);
}

// A second start hands its line over without an X connection: here it runs
// where the X server's sockets are out of its reach (its own mount and
// network namespaces, with the server's socket folder covered).
TEST(SecondStart, HandsItsLineOverWithoutReachingTheXServer)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root for the namespaces";
    CProgramSession session;
    const pid_t first = session.StartQuietly();
    const auto withoutX = [&](std::vector<std::string> command) {
        std::vector<std::string> argv = {"--mount", "--net", "--", "sh", "-c",
                                         "mount -t tmpfs tmpfs /tmp/.X11-unix && exec \"$0\" \"$@\""};
        argv.insert(argv.end(), command.begin(), command.end());
        const pid_t pid = session.StartProgram("unshare", argv);
        int code = -1;
        EXPECT_TRUE(session.WaitForExit(pid, 15000, &code));
        return code;
    };
    ASSERT_NE(withoutX({"xdpyinfo"}), 0) << "the X server is still in reach";

    EXPECT_EQ(withoutX({ProgramPath(), "-showmsg", "no"}), 0);
    EXPECT_TRUE(testwait::WaitFor([&] { return ConfigHas(session, kNoNotifications); }, 20000));
    EXPECT_EQ(session.RunSecondStart({"-exit"}), 0);
    ExpectEnds(session, first, 0);
}

// A first start whose command line was refused shows the warning and waits
// for the user; the session's end, a hang-up and Ctrl+C end it as they end
// the running program, and its key's files go with it.
TEST(SecondStart, ARefusedStartShowingItsWarningEndsOnTheSessionsEndSignals)
{
    CProgramSession session;
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(::strsignal(signal));
        const pid_t first = session.Start({"-nosplash", "-bogus"}, {}, session.Home() + "/first.err");
        ASSERT_GT(first, 0);
        ASSERT_FALSE(session.WaitForWindow({"--name", "64-bit"}).empty()) << "no warning box";
        const KeyFiles key(session);
        ASSERT_TRUE(fs::exists(key.Lock())) << key.Lock();
        ASSERT_EQ(::kill(first, signal), 0);
        int code = -1;
        ASSERT_TRUE(session.WaitForExit(first, 15000, &code)) << "the start went on showing its warning";
        EXPECT_EQ(code, 128 + signal);
        EXPECT_FALSE(fs::exists(key.Lock()));
        EXPECT_FALSE(fs::exists(key.Socket()));
    }
}

// Where the user has no runtime folder and another user made the program's
// folder in /tmp first, the key goes to a private folder of the program's own
// in the home that the password database gives the user: starts whose
// environment names other folders still meet the same key, and there is only
// ever one program. Where even that folder is open to others, a start ends
// and says which folders it tried and what is wrong with each.
TEST(SecondStart, WhereTheSharedKeyFoldersWillNotDoTheKeyGoesToTheAccountsOwnFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to start the program as a user of the test's own";
    // A user no one else has, with a home of its own (in a password database
    // that only the program's starts see) and no runtime folder.
    const uid_t user = 200000 + static_cast<uid_t>(::getpid() % 100000);
    const std::string id = std::to_string(user);
    ASSERT_FALSE(fs::exists("/run/user/" + id));
    CProgramSession session;
    const std::string home = session.Home() + "/user";
    const std::string cache = home + "/.cache/Korvel/Vantyra";
    const std::string tmpFolder = "/tmp/Korvel-" + id;
    const std::string passwd = session.Home() + "/passwd";
    std::ofstream(passwd) << ReadText("/etc/passwd") << "keytest:x:" << id << ":" << id << "::" << home
                          << ":/bin/sh\n";
    ASSERT_EQ(::chmod(passwd.c_str(), 0644), 0);
    fs::create_directories(home);
    ASSERT_EQ(::chown(home.c_str(), user, user), 0);
    ASSERT_EQ(::chmod(session.Home().c_str(), 0755), 0);
    fs::remove_all(tmpFolder);
    ASSERT_EQ(::mkdir(tmpFolder.c_str(), 0700), 0);
    ASSERT_EQ(::chown(tmpFolder.c_str(), kNobody, kNobody), 0);
    struct Cleanup {
        std::string folder;
        ~Cleanup() { fs::remove_all(folder); }
    } cleanup{tmpFolder};

    // Each start has folders of its own in its environment.
    const auto start = [&](const std::string& where, std::vector<std::string> arguments,
                           const std::string& errorFile = {}) {
        const CProgramSession::EnvironmentChanges asUser = {
            "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/" + where + "/config",
            "XDG_DATA_HOME=" + home + "/.local/share", "XDG_STATE_HOME=" + home + "/.local/state",
            "XDG_CACHE_HOME=" + home + "/" + where + "/cache", "XDG_RUNTIME_DIR"};
        std::vector<std::string> argv = {"--mount", "sh", "-c", "mount --bind \"$0\" /etc/passwd && exec \"$@\"",
                                         passwd, "setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups",
                                         ProgramPath()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return session.StartProgram("unshare", argv, asUser, errorFile);
    };
    const pid_t first = start("a", {"-quiet", "yes", "-nosplash"});
    ASSERT_TRUE(testwait::WaitFor([&] { return session.WidgetShown(); }, 30000)) << "the widget never showed";
    const pid_t second = start("b", {"-exit"});
    int code = -1;
    ASSERT_TRUE(session.WaitForExit(second, 15000, &code)) << "the second start ran as a program of its own";
    EXPECT_EQ(code, 0);
    ExpectEnds(session, first, 0);
    // The program's log names each folder passed over, with its fault.
    const std::string log = ReadText(home + "/.local/state/Korvel/Vantyra/Vantyra.log");
    const std::string tmpFault = tmpFolder + " belongs to another user (user id 65534)";
    EXPECT_NE(log.find(tmpFault), std::string::npos) << log;
    struct stat status {};
    ASSERT_EQ(::lstat(cache.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, user);
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    ASSERT_EQ(::chmod(cache.c_str(), 0755), 0);
    const std::string errors = session.Home() + "/refused.err";
    const pid_t refused = start("a", {"-quiet", "yes", "-nosplash"}, errors);
    ASSERT_TRUE(session.WaitForExit(refused, 15000, &code)) << "a start without a key ran as a program";
    EXPECT_EQ(code, 1);
    const std::string text = ReadText(errors);
    for (const std::string& fault : {tmpFault, cache + " is open to other users (mode 0755)"})
        EXPECT_NE(text.find(fault), std::string::npos) << fault << "\n" << text;
}

// The program removes its key's files when it ends, and a first start clears
// those that ended instances of other displays left (a crash leaves them),
// never those of an instance that still runs.
TEST(SecondStart, TheKeysFilesGoWithTheProgramAndThoseOfEndedInstancesAtTheNextStart)
{
    CProgramSession session;
    const pid_t first = session.StartQuietly();
    const KeyFiles key(session);
    ASSERT_TRUE(fs::exists(key.Lock())) << key.Lock();
    EXPECT_TRUE(fs::exists(key.Socket()));
    EXPECT_EQ(session.RunSecondStart({"-exit"}), 0);
    ExpectEnds(session, first, 0);
    EXPECT_FALSE(fs::exists(key.Lock()));
    EXPECT_FALSE(fs::exists(key.Socket()));

    // What instances of two other displays leave: one ended (a crash), one
    // that still runs (its key held, its socket listening).
    const std::string ended = "ended-" + std::to_string(::getpid()), living = "living-" + std::to_string(::getpid());
    std::ofstream(key.File(ended, ".lock")).close();
    CLocalSocket::Listen(wxString::FromUTF8(key.File(ended, ".sock")), nullptr).Close();
    ASSERT_TRUE(fs::exists(key.File(ended, ".sock")));
    CFileLock livingKey;
    ASSERT_EQ(livingKey.TryAcquire(wxString::FromUTF8(key.File(living, ".lock"))), CFileLock::Result::kAcquired);
    CLocalSocket livingSocket = CLocalSocket::Listen(wxString::FromUTF8(key.File(living, ".sock")), nullptr);
    ASSERT_TRUE(livingSocket.IsOpen());

    const pid_t next = session.StartQuietly();
    EXPECT_FALSE(fs::exists(key.File(ended, ".lock")));
    EXPECT_FALSE(fs::exists(key.File(ended, ".sock")));
    EXPECT_TRUE(fs::exists(key.File(living, ".lock")));
    EXPECT_TRUE(fs::exists(key.File(living, ".sock")));
    EXPECT_EQ(session.RunSecondStart({"-exit"}), 0);
    ExpectEnds(session, next, 0);

    livingSocket.Close();
    fs::remove(key.File(living, ".sock"));
    fs::remove(key.File(living, ".lock"));
}

}  // namespace
