// Single instance and hand-over: a second start, as a process of its own,
// gives its command line to the running instance's window through the local
// socket or the hand-over files; lines arrive whole and once, and nothing from
// another user or from an incomplete file is taken.

#include <fcntl.h>
#include <grp.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/atoms.h"
#include "platform/ipc/file_lock.h"
#include "platform/ipc/local_socket.h"
#include "platform/messages/message_layer_startup.h"
#include "platform/messages/message_loop.h"
#include "platform/messages/msg_wnd.h"
#include "shell/app/handoff_files.h"
#include "shell/app/handoff_format.h"
#include "shell/app/handoff_listener.h"
#include "shell/app/handoff_receiver.h"
#include "shell/app/handoff_sender.h"
#include "shell/app/rec_app_cmd_line.h"
#include "shell/app/shell_messages.h"
#include "shell/app/single_instance.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kExitDelivered = 10 + static_cast<int>(HandOverResult::kDelivered);
constexpr int kExitNotTaken = 10 + static_cast<int>(HandOverResult::kNotTaken);
constexpr int kExitFailed = 10 + static_cast<int>(HandOverResult::kFailed);
constexpr int kExitEnding = 10 + static_cast<int>(HandOverResult::kEnding);
constexpr int kExitFirst = 2;
constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

// The running instance's main window, as far as hand-overs go: it keeps each
// line that UWM_COMMAND_LINE brings and deletes the atom.
class CommandLineWindow : public CMsgWnd {
public:
    CommandLineWindow()
    {
        OnMessage(UWM_COMMAND_LINE, [this](WPARAM wParam, LPARAM) {
            lines.push_back(GlobalGetAtomName(static_cast<ATOM>(wParam)));
            EXPECT_EQ(GlobalDeleteAtom(static_cast<ATOM>(wParam)), 0);
            return 0;
        });
        CreateHandle();
    }
    ~CommandLineWindow() override { DestroyHandle(); }

    bool WaitForLines(size_t count) { return msgloop::RunUntil([&] { return lines.size() >= count; }, 20000); }

    std::vector<wxString> lines;
};

// A folder short enough for a socket's address, removed afterwards.
class TempFolder {
public:
    TempFolder()
    {
        char name[] = "/tmp/vantyra-ho-XXXXXX";
        path = ::mkdtemp(name);
    }
    ~TempFolder() { fs::remove_all(path); }
    wxString Text() const { return wxString::FromUTF8(path); }
    std::string path;
};

class HandOverTest : public ::testing::Test {
protected:
    HandOverTest()
    {
        fs::create_directory(m_data.path + "/data");
        m_places.keyFolder = m_key.Text();
        m_places.dataFolder = m_data.Text() + "/data";
    }

    // Runs the helper program as a second start and returns its process id.
    pid_t StartHelper(const char* mode, const std::vector<std::string>& arguments)
    {
        std::vector<std::string> all = {VANTYRA_SECOND_START_HELPER, mode, text(m_places.keyFolder),
                                        text(m_places.dataFolder)};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        EXPECT_EQ(::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
        return pid;
    }

    // Waits for the helper while the UI thread keeps delivering messages.
    int WaitForHelper(pid_t pid)
    {
        int status = -1;
        pid_t done = 0;
        msgloop::RunUntil([&] { return (done = ::waitpid(pid, &status, WNOHANG)) != 0; }, 30000);
        EXPECT_EQ(done, pid);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    int RunHelper(const char* mode, const std::vector<std::string>& arguments)
    {
        return WaitForHelper(StartHelper(mode, arguments));
    }

    static std::string text(const wxString& s) { return s.utf8_string(); }

    enum class Channels { kFilesOnly, kSocketAndFiles };
    // The running instance's ends at the fixture's places, delivering to the
    // window: the socket's listener (when asked for) and the files' watch.
    struct Receiver {
        Receiver(const CHandOverPlaces& places, HWND window, Channels channels)
            : sink(window), listener(places), files(places)
        {
            if (channels == Channels::kSocketAndFiles) {
                EXPECT_TRUE(listener.Listen());
                EXPECT_TRUE(listener.Start(LineIntake::kTake));
                listener.DeliverTo(&sink);
            }
            EXPECT_TRUE(files.Start(window));
        }
        void Stop()
        {
            listener.Stop();
            files.Stop();
        }
        CWindowLineSink sink;
        CCommandLineListener listener;
        CHandOverFileReceiver files;
    };
    std::unique_ptr<Receiver> StartReceiver(Channels channels)
    {
        return std::make_unique<Receiver>(m_places, m_window.GetSafeHwnd(), channels);
    }
    // The instance's lines, and the files', to the window.
    struct InstanceReceiver {
        InstanceReceiver(CSingleInstance& instance, HWND window) : sink(window), files(instance.GetPlaces())
        {
            instance.DeliverTo(&sink);
            EXPECT_TRUE(files.Start(window));
        }
        CWindowLineSink sink;
        CHandOverFileReceiver files;
    };

    // Hands a good line over and expects it to be the only line the window
    // got: the receiver deals with hand-overs in order, so whatever came
    // before it has been dealt with once it is in.
    void ExpectOnlyThisLineAfterwards(const wxString& line, HandOverResult how)
    {
        const HandOverResult result = how == HandOverResult::kWrittenToFiles
                                          ? (WriteCommandLineHandOff(m_places, line) ? how : HandOverResult::kFailed)
                                          : HandOverCommandLine(m_places, line);
        EXPECT_EQ(result, how);
        ASSERT_TRUE(m_window.WaitForLines(1));
        EXPECT_EQ(m_window.lines, std::vector<wxString>{line});
    }

    std::string ParamsFile() const { return text(m_places.ParamsPath()); }

    CMessageLayerStartup m_messageLayer;
    CShellStartup m_shellMessages;
    TempFolder m_key;
    TempFolder m_data;
    CHandOverPlaces m_places;
    CommandLineWindow m_window;
};

TEST_F(HandOverTest, ASecondStartHandsALongDirectoryOverWhole)
{
    CSingleInstance instance(m_places);
    ASSERT_EQ(instance.ClaimOrHandOver("-nosplash"), InstanceRole::kFirstInstance);
    InstanceReceiver receiver(instance, m_window.GetSafeHwnd());

    std::string dir = "/home/user/Recordings/a=b c/it's \xc3\xa4 here  two blanks/";
    while (dir.size() < 300)
        dir += "deeper folder/";
    dir.resize(300);
    EXPECT_EQ(RunHelper("second-start", {"-dir", dir, "-quiet", "yes", "-stop"}), kExitDelivered);

    ASSERT_TRUE(m_window.WaitForLines(1));
    ASSERT_EQ(m_window.lines.size(), 1u);
    CRecAppCmdLineOptions options;
    ASSERT_TRUE(ProcessCommandLine(options, m_window.lines[0].Strip(wxString::both), nullptr, nullptr));
    EXPECT_EQ(options.GetOptionValue("dir"), wxString::FromUTF8(dir));
    EXPECT_TRUE(options.HasOption("stop"));
    EXPECT_EQ(options.GetOptionValue("quiet"), "yes");
    EXPECT_FALSE(fs::exists(ParamsFile())) << "the socket carried it";
}

TEST_F(HandOverTest, TwoSecondStartsAtOnceBothArrive)
{
    CSingleInstance instance(m_places);
    ASSERT_EQ(instance.ClaimOrHandOver(""), InstanceRole::kFirstInstance);
    InstanceReceiver receiver(instance, m_window.GetSafeHwnd());

    const pid_t first = StartHelper("second-start", {"-stop"});
    const pid_t second = StartHelper("second-start", {});
    EXPECT_EQ(WaitForHelper(first), kExitDelivered);
    EXPECT_EQ(WaitForHelper(second), kExitDelivered);

    ASSERT_TRUE(m_window.WaitForLines(2));
    std::vector<wxString> lines = m_window.lines;
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<wxString>{"-panel", "-stop"})) << "no arguments are handed over as -panel";
}

TEST_F(HandOverTest, LinesOfAnyLengthArriveWhole)
{
    auto receiver = StartReceiver(Channels::kSocketAndFiles);

    std::vector<wxString> sent;
    for (size_t length : {size_t{255}, size_t{256}, size_t{521}, size_t{40000}}) {
        wxString line = "-file ";
        for (size_t i = 0; line.length() < length; ++i)
            line += wxUniChar(i % 3 == 0 ? 0x00E4 : 'a' + i % 26);
        EXPECT_EQ(HandOverCommandLine(m_places, line), HandOverResult::kDelivered) << length;
        sent.push_back(line);
    }
    ASSERT_TRUE(m_window.WaitForLines(sent.size()));
    EXPECT_EQ(m_window.lines, sent);
}

TEST_F(HandOverTest, AnotherUsersHandOverIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to start a sender as another user";
    auto receiver = StartReceiver(Channels::kSocketAndFiles);
    // Open the way to the socket, so that only the receiver's own check stands.
    ASSERT_EQ(::chmod(m_key.path.c_str(), 0711), 0);
    ASSERT_EQ(::chmod(text(m_places.SocketPath()).c_str(), 0666), 0);

    // The other user's process connects and sends a whole frame by hand
    // (the program's own sender would not even connect to a socket that is
    // not its user's).
    const std::string socketPath = text(m_places.SocketPath());
    const std::string frame = EncodeHandOverFrame("-exit");
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNoGroup) != 0 || ::setuid(kNobody) != 0)
            ::_exit(3);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
            ::_exit(4);
        if (::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(frame.size()))
            ::_exit(0);  // closed on it while sending: refused
        char answer = 0;
        ::_exit(::recv(fd, &answer, 1, 0) == 1 && answer == kHandOverAccepted ? 1 : 0);
    }
    EXPECT_EQ(WaitForHelper(pid), 0) << "the other user's line was taken";

    ExpectOnlyThisLineAfterwards("-stop", HandOverResult::kDelivered);
}

// The second start sends only to its own user's socket file, never through
// a link planted in its place: the line then goes through the files.
TEST_F(HandOverTest, ALinkInTheSocketsPlaceNeverReceivesTheLine)
{
    CFileLock key;
    ASSERT_EQ(key.TryAcquire(m_places.LockPath()), CFileLock::Result::kAcquired);
    auto receiver = StartReceiver(Channels::kFilesOnly);
    TempFolder elsewhere;
    CLocalSocket decoy = CLocalSocket::Listen(elsewhere.Text() + "/decoy.sock", nullptr);
    ASSERT_TRUE(decoy.IsOpen());
    fs::create_symlink(elsewhere.path + "/decoy.sock", text(m_places.SocketPath()));

    EXPECT_EQ(RunHelper("second-start", {"-stop"}), 10 + static_cast<int>(HandOverResult::kWrittenToFiles));
    ASSERT_TRUE(m_window.WaitForLines(1));
    EXPECT_EQ(m_window.lines, std::vector<wxString>{"-stop"});
    int error = 0;
    EXPECT_FALSE(decoy.Accept(&error).IsOpen());
    EXPECT_EQ(error, EAGAIN) << "nobody connected to the decoy";
}

// A link or a folder left where the key or the socket belongs does not make
// every start an instance of its own: the instance clears it and the next
// start hands over.
TEST_F(HandOverTest, LinksAndFoldersInTheKeysPlaceAreCleared)
{
    TempFolder elsewhere;
    const std::string lock = text(m_places.LockPath()), socket = text(m_places.SocketPath());
    struct Case {
        const char* what;
        std::function<void()> plant;
    } cases[] = {
        {"folders", [&] { fs::create_directory(lock); fs::create_directory(socket); }},
        {"links",
         [&] {
             fs::create_symlink(elsewhere.path + "/lock", lock);
             fs::create_symlink(elsewhere.path, socket);
         }},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_window.lines.clear();
        fs::remove(lock);
        fs::remove(socket);
        c.plant();
        CSingleInstance instance(m_places);
        ASSERT_EQ(instance.ClaimOrHandOver(""), InstanceRole::kFirstInstance);
        InstanceReceiver receiver(instance, m_window.GetSafeHwnd());
        EXPECT_EQ(RunHelper("second-start", {"-stop"}), kExitDelivered);
        ASSERT_TRUE(m_window.WaitForLines(1));
        EXPECT_EQ(m_window.lines, std::vector<wxString>{"-stop"});
        EXPECT_FALSE(fs::exists(elsewhere.path + "/lock")) << "nothing is made through the link";
    }
}

TEST_F(HandOverTest, IncompleteOrForeignFramesAreDropped)
{
    auto receiver = StartReceiver(Channels::kSocketAndFiles);

    const std::string good = EncodeHandOverFrame("-exit");
    std::string wrongTag = good;
    wrongTag[0] = 'X';
    std::string tooLong = good.substr(0, kHandOverTagSize) + std::string("\xff\xff\xff\x7f", 4);
    std::string overLimit = good.substr(0, kHandOverTagSize);
    for (int shift = 0; shift < 32; shift += 8)
        overLimit += static_cast<char>(((kMaxHandOverBytes + 1) >> shift) & 0xFF);
    const std::string cases[] = {wrongTag, tooLong, overLimit, good.substr(0, good.size() - 1), good.substr(0, 10)};
    for (const std::string& bytes : cases) {
        CLocalSocket socket = CLocalSocket::Connect(m_places.SocketPath(), DeadlineAfterMs(5000), nullptr);
        ASSERT_TRUE(socket.IsOpen());
        ASSERT_TRUE(socket.SendAll(bytes.data(), bytes.size(), DeadlineAfterMs(5000), nullptr));
        ::shutdown(socket.Fd(), SHUT_WR);
        char answer = 'x';
        EXPECT_FALSE(socket.ReceiveExact(&answer, 1, DeadlineAfterMs(10000), nullptr) &&
                     answer == kHandOverAccepted);
    }
    ExpectOnlyThisLineAfterwards("-stop", HandOverResult::kDelivered);
}

// Outside bytes are decoded by the one rule of all outside text: what is not
// UTF-8 (here a value above U+10FFFF) arrives as U+FFFD, never as a
// character the toolkit cannot encode again.
TEST_F(HandOverTest, IllFormedBytesInAFrameArriveAsReplacementCharacters)
{
    auto receiver = StartReceiver(Channels::kSocketAndFiles);
    std::string frame = EncodeHandOverFrame("-dir /x1234y");
    frame.replace(frame.size() - 5, 4, "\xF4\x9F\x8E\xA5");
    CLocalSocket socket = CLocalSocket::Connect(m_places.SocketPath(), DeadlineAfterMs(5000), nullptr);
    ASSERT_TRUE(socket.IsOpen());
    ASSERT_TRUE(socket.SendAll(frame.data(), frame.size(), DeadlineAfterMs(5000), nullptr));
    char answer = 0;
    EXPECT_TRUE(socket.ReceiveExact(&answer, 1, DeadlineAfterMs(10000), nullptr));
    EXPECT_EQ(answer, kHandOverAccepted);
    ASSERT_TRUE(m_window.WaitForLines(1));
    EXPECT_EQ(m_window.lines, std::vector<wxString>{wxString::FromUTF8("-dir /x\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
                                                                      "\xEF\xBF\xBDy")});
}

// Connections are read side by side: twenty senders that stall (one with
// half a header) hold up neither a second start nor each other, and each
// stalled one is dropped after its deadline.
TEST_F(HandOverTest, StalledSendersDoNotHoldUpTheNext)
{
    auto receiver = StartReceiver(Channels::kSocketAndFiles);

    std::vector<CLocalSocket> stalled;
    for (int i = 0; i < 20; ++i) {
        stalled.push_back(CLocalSocket::Connect(m_places.SocketPath(), DeadlineAfterMs(5000), nullptr));
        ASSERT_TRUE(stalled.back().IsOpen());
    }
    const std::string half = EncodeHandOverFrame("-pause").substr(0, 20);
    ASSERT_TRUE(stalled[0].SendAll(half.data(), half.size(), DeadlineAfterMs(5000), nullptr));

    EXPECT_EQ(RunHelper("send", {"-stop"}), kExitDelivered);
    ASSERT_TRUE(m_window.WaitForLines(1));
    EXPECT_EQ(m_window.lines, std::vector<wxString>{"-stop"});
    for (const CLocalSocket& socket : stalled) {
        char byte = 0;
        int error = -1;
        EXPECT_FALSE(socket.ReceiveExact(&byte, 1, DeadlineAfterMs(20000), &error));
        EXPECT_EQ(error, 0) << "the receiver closed the stalled connection";
    }
}

// The second start tells whether its line was taken: a line beyond the limit
// goes nowhere (not through the files either) and says so.
TEST_F(HandOverTest, ALineBeyondTheLimitIsNotHandedOverAndTheSecondStartSaysSo)
{
    auto receiver = StartReceiver(Channels::kSocketAndFiles);
    EXPECT_EQ(RunHelper("send", {"-dir", std::string(kMaxHandOverBytes, 'x')}), kExitFailed);
    EXPECT_FALSE(fs::exists(ParamsFile()));
    ExpectOnlyThisLineAfterwards("-stop", HandOverResult::kDelivered);
}

TEST_F(HandOverTest, WithoutASocketTheFilesCarryTheLine)
{
    // The running instance holds the key but has no socket (its address did
    // not fit, for example): the second start falls back to the files.
    CFileLock key;
    ASSERT_EQ(key.TryAcquire(m_places.LockPath()), CFileLock::Result::kAcquired);
    auto receiver = StartReceiver(Channels::kFilesOnly);

    EXPECT_EQ(RunHelper("second-start", {"-options", "-dir", "/a=b c"}),
              10 + static_cast<int>(HandOverResult::kWrittenToFiles));
    ASSERT_TRUE(m_window.WaitForLines(1));
    EXPECT_EQ(m_window.lines, std::vector<wxString>{"-options -dir \"/a=b c\""});
    EXPECT_FALSE(fs::exists(ParamsFile()));
    EXPECT_FALSE(fs::exists(text(m_places.FlagPath())));
    for (const auto& entry : fs::directory_iterator(text(m_places.dataFolder)))
        ADD_FAILURE() << "left behind: " << entry.path();
}

TEST_F(HandOverTest, FileHandOversInARowAreEachTakenOnce)
{
    auto receiver = StartReceiver(Channels::kFilesOnly);
    const pid_t first = StartHelper("send", {"-pause"});
    const pid_t second = StartHelper("send", {"-resume"});
    const int codes[] = {WaitForHelper(first), WaitForHelper(second)};
    for (int code : codes)
        EXPECT_EQ(code, 10 + static_cast<int>(HandOverResult::kWrittenToFiles));
    ASSERT_TRUE(m_window.WaitForLines(2));
    std::vector<wxString> lines = m_window.lines;
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<wxString>{"-pause", "-resume"}));
}

TEST_F(HandOverTest, IncompleteOrForeignParameterFilesAreIgnored)
{
    auto receiver = StartReceiver(Channels::kFilesOnly);
    const std::string params = ParamsFile();
    const std::string complete = EncodeHandOverFile("-exit");
    const std::string elsewhere = m_key.path + "/elsewhere.txt";
    std::ofstream(elsewhere) << complete;

    struct Case {
        const char* what;
        std::function<void()> plant;
    } cases[] = {
        {"cut in the middle of a character", [&] { std::ofstream(params) << complete.substr(0, 5); }},
        {"a link to a complete file", [&] { fs::create_symlink(elsewhere, params); }},
        {"larger than any command line",
         [&] {
             std::ofstream(params) << complete;
             fs::resize_file(params, kMaxHandOverFileBytes + 2);
         }},
        {"another user's file",
         [&] {
             std::ofstream(params) << complete;
             if (::geteuid() == 0)
                 EXPECT_EQ(::chown(params.c_str(), kNobody, kNoGroup), 0);
             else
                 fs::remove(params);  // cannot be made without root; the case is skipped
         }},
        {"only the temporary file of a writer that stopped",
         [&] { std::ofstream(params + ".Ab12Cd") << complete; }},
    };
    for (Case& c : cases) {
        m_window.lines.clear();
        c.plant();
        // The signal, as a writer gives it once its file is in place.
        const std::string flag = text(m_places.FlagPath());
        std::ofstream(flag).close();
        fs::remove(flag);
        // The next hand-over waits until the planted file is dealt with.
        SCOPED_TRACE(c.what);
        ExpectOnlyThisLineAfterwards("-stop", HandOverResult::kWrittenToFiles);
    }
    EXPECT_TRUE(fs::exists(params + ".Ab12Cd")) << "another writer's temporary file is not touched";
    EXPECT_TRUE(fs::exists(elsewhere)) << "a link is removed, not what it points to";
}

TEST_F(HandOverTest, AFileLeftFromAnEarlierRunIsNotRead)
{
    std::ofstream(ParamsFile()) << EncodeHandOverFile("-exit");
    auto receiver = StartReceiver(Channels::kFilesOnly);
    EXPECT_FALSE(fs::exists(ParamsFile()));
    ExpectOnlyThisLineAfterwards("-panel", HandOverResult::kWrittenToFiles);
}

TEST_F(HandOverTest, TheKeyIsHeldUntilTheInstanceEnds)
{
    auto first = std::make_unique<CSingleInstance>(m_places);
    ASSERT_EQ(first->ClaimOrHandOver(""), InstanceRole::kFirstInstance);
    auto receiver = std::make_unique<InstanceReceiver>(*first, m_window.GetSafeHwnd());

    CSingleInstance second(m_places);
    EXPECT_EQ(second.ClaimOrHandOver("-history"), InstanceRole::kSecondStart);
    EXPECT_EQ(second.GetHandOverResult(), HandOverResult::kDelivered);
    ASSERT_TRUE(m_window.WaitForLines(1));
    EXPECT_EQ(m_window.lines, std::vector<wxString>{"-history"});

    first.reset();
    receiver.reset();
    EXPECT_FALSE(fs::exists(text(m_places.LockPath()))) << "the key's files go with the instance";
    EXPECT_FALSE(fs::exists(text(m_places.SocketPath())));
    EXPECT_EQ(RunHelper("second-start", {"-stop"}), kExitFirst) << "after the instance ended the next start is the first";
}

// A cleaner of /tmp removes the key's files while the instance runs: they
// come back, and the next start still hands over instead of running a
// second instance; the instance's end removes what it put back.
TEST_F(HandOverTest, KeyFilesRemovedWhileTheInstanceRunsArePutBack)
{
    auto first = std::make_unique<CSingleInstance>(m_places);
    ASSERT_EQ(first->ClaimOrHandOver(""), InstanceRole::kFirstInstance);
    auto receiver = std::make_unique<InstanceReceiver>(*first, m_window.GetSafeHwnd());

    const std::string lock = text(m_places.LockPath());
    const std::string socket = text(m_places.SocketPath());
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "replaced by a plain file" : "removed");
        fs::remove(lock);
        fs::remove(socket);
        if (replaced)
            std::ofstream(lock) << "left by someone else";
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!(fs::is_socket(socket) && fs::exists(lock)) && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(fs::is_socket(socket)) << "the socket is put back";
        m_window.lines.clear();
        CSingleInstance second(m_places);
        EXPECT_EQ(second.ClaimOrHandOver("-history"), InstanceRole::kSecondStart) << "the key is held again";
        EXPECT_EQ(second.GetHandOverResult(), HandOverResult::kDelivered);
        ASSERT_TRUE(m_window.WaitForLines(1));
        EXPECT_EQ(m_window.lines, std::vector<wxString>{"-history"});
    }

    first.reset();
    receiver.reset();
    EXPECT_FALSE(fs::exists(lock));
    EXPECT_FALSE(fs::exists(socket));
}

// Instances that end remove the key's files while still holding the key,
// and starts race for it all the while: never are two of them the instance
// at once.
TEST_F(HandOverTest, StartsRacingWithInstancesThatEndAreNeverTwoInstancesAtOnce)
{
    std::vector<pid_t> contenders;
    for (int i = 0; i < 6; ++i)
        contenders.push_back(StartHelper("contend", {m_data.path, "150"}));
    for (pid_t pid : contenders)
        EXPECT_EQ(WaitForHelper(pid), 0) << "two instances at once";
    EXPECT_FALSE(fs::exists(text(m_places.LockPath())));
    EXPECT_FALSE(fs::exists(text(m_places.SocketPath())));
}

TEST_F(HandOverTest, ASocketLeftByACrashIsReplacedAndOtherFilesAreKept)
{
    {
        // A socket file without a listener, as an ended process leaves it.
        CLocalSocket old = CLocalSocket::Listen(m_places.SocketPath(), nullptr);
        ASSERT_TRUE(old.IsOpen());
    }
    auto receiver = StartReceiver(Channels::kSocketAndFiles);
    ExpectOnlyThisLineAfterwards("-stop", HandOverResult::kDelivered);
    receiver->Stop();

    const std::string socketPath = text(m_places.SocketPath());
    fs::remove(socketPath);
    std::ofstream(socketPath) << "not a socket";
    CCommandLineListener blocked(m_places);
    EXPECT_FALSE(blocked.Listen());
    EXPECT_EQ(blocked.GetListenError(), EEXIST);
    EXPECT_TRUE(fs::is_regular_file(socketPath));
}

// A line that ends the program is the last one it takes: a second start
// after it is told that the program ends, waits, and runs as the instance
// once the key is free. An exit that did not happen lets lines in again,
// but not once the program ends for good.
TEST_F(HandOverTest, AfterALineThatEndsTheProgramSecondStartsWaitForItsEndAndRunInItsPlace)
{
    auto first = std::make_unique<CSingleInstance>(m_places, &CommandLineEndsProgram);
    ASSERT_EQ(first->ClaimOrHandOver(""), InstanceRole::kFirstInstance);
    auto receiver = std::make_unique<InstanceReceiver>(*first, m_window.GetSafeHwnd());

    EXPECT_EQ(RunHelper("second-start", {"-stop", "-exit"}), kExitDelivered);
    EXPECT_EQ(RunHelper("send", {"-screen"}), kExitEnding);
    first->ResumeTaking();
    EXPECT_EQ(RunHelper("send", {"-screen"}), kExitDelivered);
    ASSERT_TRUE(m_window.WaitForLines(2));
    EXPECT_EQ(m_window.lines, (std::vector<wxString>{"-stop -exit", "-screen"}));

    first->EndTaking();
    first->ResumeTaking();
    const pid_t waiting = StartHelper("second-start", {"-history"});
    // Long enough for it to have been told, many times over; it waits up to
    // half a minute.
    msgloop::RunUntil([] { return false; }, 500);
    int status = 0;
    EXPECT_EQ(::waitpid(waiting, &status, WNOHANG), 0) << "the second start did not wait for the end";
    first.reset();
    receiver.reset();
    EXPECT_EQ(WaitForHelper(waiting), kExitFirst);
    EXPECT_EQ(m_window.lines.size(), 2u);
}

// The program's window is gone: the program ends.
TEST_F(HandOverTest, ALineForAWindowThatIsGoneIsAnsweredThatTheProgramEndsAndNoAtomIsLeft)
{
    CCommandLineListener listener(m_places);
    ASSERT_TRUE(listener.Listen());
    ASSERT_TRUE(listener.Start(LineIntake::kTake));
    CommandLineWindow gone;
    CWindowLineSink sink(gone.GetSafeHwnd());
    gone.DestroyHandle();
    listener.DeliverTo(&sink);
    EXPECT_EQ(HandOverCommandLine(m_places, "-unique-line-xyz"), HandOverResult::kEnding);
    EXPECT_EQ(GlobalFindAtom("-unique-line-xyz"), 0);
}

}  // namespace
