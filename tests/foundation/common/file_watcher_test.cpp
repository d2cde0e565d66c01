#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/file_watcher.h"
#include "foundation/common/foundation_startup.h"
#include "platform/core/sync.h"
#include "platform/messages/message_layer_startup.h"
#include "platform/messages/message_loop.h"
#include "platform/messages/messages.h"
#include "tests/support/startup_environment.h"
#include "tests/support/thread_error_owner.h"

namespace fs = std::filesystem;

VANTYRA_TEST_STARTUP(CMessageLayerStartup, CFoundationStartup);

namespace {

constexpr DWORD kWindowFilter = 0x17F;  // names, attributes, size, writes, access, creation, security
constexpr DWORD kTimeoutMs = 30000;  // generous: a loaded machine is slow, not wrong

void WriteFile(const fs::path& path, const char* text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

void Touch(const fs::path& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
}

bool Matches(const CFileWatchNotifier& r, DWORD action, const wxString& name, const wxString& newName = wxString())
{
    return r.GetAction() == action && r.GetFileName() == name && r.GetNewName() == newName;
}

// A window that fetches every record it is told about.
class Receiver : public CMessageTarget {
public:
    explicit Receiver(CFileWatcher& watcher) : m_watcher(watcher), hwnd(CreateWindowHandle(this)) {}
    ~Receiver() override { DestroyWindowHandle(hwnd); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM) override
    {
        if (message == UWM_FOLDER_CHANGED) {
            ids.push_back(static_cast<int>(wParam));
            CFileWatchNotifier record;
            m_watcher.GetNotification(record, static_cast<int>(wParam));
            records.push_back(record);
        }
        return 0;
    }

    // Runs the message loop until a matching record arrived (or the deadline).
    bool WaitFor(DWORD action, const wxString& name, const wxString& newName = wxString(),
                 const wxString& directory = wxString())
    {
        return msgloop::RunUntil(
            [&] {
                for (const auto& r : records) {
                    if (Matches(r, action, name, newName) && (directory.empty() || r.GetDirectory() == directory))
                        return true;
                }
                return false;
            },
            kTimeoutMs);
    }
    size_t Count(DWORD action, const wxString& name) const
    {
        size_t n = 0;
        for (const auto& r : records)
            n += r.GetAction() == action && r.GetFileName() == name;
        return n;
    }

    std::vector<int> ids;
    std::vector<CFileWatchNotifier> records;

private:
    CFileWatcher& m_watcher;

public:
    HWND hwnd;
};

class FileWatcherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        msgloop::BindCurrentThreadAsUiThread();
        char pattern[] = "/tmp/vantyra-watch-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
    }
    void TearDown() override { fs::remove_all(root); }

    wxString Dir(const char* name)
    {
        fs::create_directories(root / name);
        return wxString((root / name).string());
    }

    fs::path root;
};

TEST_F(FileWatcherTest, ReportsAddsRenamesAndRemovalsToTheBoundWindow)
{
    CFileWatcher watcher;
    Receiver window(watcher);
    const wxString dir = Dir("watched");
    const std::time_t before = std::time(nullptr);
    ASSERT_TRUE(watcher.AddWatchedDirectory(dir, FALSE, kWindowFilter));
    watcher.SetNotifyWindow(dir, window.hwnd);
    EXPECT_TRUE(watcher.IsRunning());

    const fs::path d = root / "watched";
    WriteFile(d / "a.txt", "x");
    ASSERT_TRUE(window.WaitFor(1, "a.txt"));
    fs::rename(d / "a.txt", d / "b.txt");
    ASSERT_TRUE(window.WaitFor(8, "a.txt", "b.txt"));
    fs::remove(d / "b.txt");
    ASSERT_TRUE(window.WaitFor(2, "b.txt"));
    fs::create_directory(d / "sub");
    ASSERT_TRUE(window.WaitFor(1, "sub"));
    fs::rename(d / "sub", d / "sub2");
    ASSERT_TRUE(window.WaitFor(8, "sub", "sub2"));

    // A rename is one record, never a removal plus an addition.
    EXPECT_EQ(window.Count(2, "a.txt"), 0u);
    EXPECT_EQ(window.Count(1, "b.txt"), 0u);
    EXPECT_EQ(window.Count(8, "a.txt"), 1u);
    for (const CFileWatchNotifier& r : window.records) {
        EXPECT_EQ(r.GetDirectory(), dir);
        EXPECT_EQ(r.GetFilter(), kWindowFilter);
        EXPECT_FALSE(r.IsSubtree());
        EXPECT_TRUE(r.AreNamesKnown());
        EXPECT_GE(r.GetTime(), before);
        EXPECT_LE(r.GetTime(), std::time(nullptr));
    }

    // A fetched id holds nothing any more.
    CFileWatchNotifier again;
    watcher.GetNotification(again, window.ids.front());
    EXPECT_EQ(again.GetAction(), 0u);
    EXPECT_TRUE(again.GetFileName().empty());
    EXPECT_TRUE(again.GetDirectory().empty());
}

TEST_F(FileWatcherTest, MovesBetweenFoldersAreRemovalsAndAdditions)
{
    CFileWatcher watcher;
    Receiver window(watcher);
    const wxString a = Dir("a"), b = Dir("b");
    Dir("outside");
    ASSERT_TRUE(watcher.AddWatchedDirectory(a, FALSE, kWindowFilter));
    watcher.SetNotifyWindow(a, window.hwnd);
    WriteFile(root / "a" / "x", "1");
    WriteFile(root / "a" / "y", "2");
    ASSERT_TRUE(window.WaitFor(1, "y", wxString(), a));

    // The second directory joins while the thread runs.
    ASSERT_TRUE(watcher.AddWatchedDirectory(b, FALSE, kWindowFilter));
    watcher.SetNotifyWindow(b, window.hwnd);

    fs::rename(root / "a" / "x", root / "outside" / "x");
    ASSERT_TRUE(window.WaitFor(2, "x", wxString(), a));
    fs::rename(root / "outside" / "x", root / "b" / "x");
    ASSERT_TRUE(window.WaitFor(1, "x", wxString(), b));
    fs::rename(root / "a" / "y", root / "b" / "y");
    ASSERT_TRUE(window.WaitFor(2, "y", wxString(), a));
    ASSERT_TRUE(window.WaitFor(1, "y", wxString(), b));
    EXPECT_EQ(window.Count(8, "x") + window.Count(8, "y"), 0u);
}

TEST_F(FileWatcherTest, SameDirectoryAddedTwiceIsWatchedOnce)
{
    CFileWatcher watcher;
    Receiver window(watcher);
    const wxString dir = Dir("twice");
    ASSERT_TRUE(watcher.AddWatchedDirectory(dir, FALSE, kWindowFilter));
    ASSERT_TRUE(watcher.AddWatchedDirectory(dir, FALSE, kWindowFilter));
    watcher.SetNotifyWindow(dir, window.hwnd);
    fs::create_directory(root / "twice" / "one");
    fs::create_directory(root / "twice" / "marker");
    ASSERT_TRUE(window.WaitFor(1, "marker"));
    EXPECT_EQ(window.Count(1, "one"), 1u);
}

// The configuration watcher's form: records taken on the watcher thread.
class ConsumingWatcher : public CFileWatcher {
public:
    ~ConsumingWatcher() override { RemoveAllDirectories(); }

    BOOL OnFileChange(CFileWatchNotifier record) override
    {
        if (gate)
            gate->Wait();
        {
            std::lock_guard<std::mutex> guard(lock);
            seen.push_back(record);
            threads.push_back(std::this_thread::get_id());
        }
        changed.notify_all();
        return consume;
    }
    // Waits until the watcher thread has seen `count` changes of the kind,
    // without delivering any message to a window meanwhile.
    bool WaitSeen(DWORD action, const wxString& name, size_t count)
    {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::milliseconds(kTimeoutMs), [&] {
            return static_cast<size_t>(std::count_if(seen.begin(), seen.end(), [&](const CFileWatchNotifier& r) {
                       return Matches(r, action, name);
                   })) >= count;
        });
    }
    bool WaitFor(DWORD action, const wxString& name)
    {
        return msgloop::RunUntil(
            [&] {
                std::lock_guard<std::mutex> guard(lock);
                for (const auto& r : seen) {
                    if (Matches(r, action, name))
                        return true;
                }
                return false;
            },
            kTimeoutMs);
    }

    std::mutex lock;
    std::condition_variable changed;
    std::vector<CFileWatchNotifier> seen;
    std::vector<std::thread::id> threads;
    std::atomic<bool> consume{false};
    CEvent* gate = nullptr;
};

TEST_F(FileWatcherTest, LastWriteFilterReportsWritesAndReplacementsOnly)
{
    ConsumingWatcher watcher;
    Receiver window(watcher);
    const wxString dir = Dir("config");
    ASSERT_TRUE(watcher.AddWatchedDirectory(dir, FALSE, FILE_NOTIFY_CHANGE_LAST_WRITE));
    // Paths compare exactly: another spelling binds nothing.
    watcher.SetNotifyWindow(Dir("CONFIG"), window.hwnd);
    watcher.SetNotifyWindow(dir + "/", window.hwnd);

    const fs::path d = root / "config";
    Touch(d / "empty");
    fs::create_directory(d / "sub");
    WriteFile(d / "Config.xml", "<a/>");
    ASSERT_TRUE(watcher.WaitFor(4, "Config.xml"));
    // An atomic save: written under another name, renamed over the file.
    WriteFile(d / "Config.xml.tmp", "<b/>");
    fs::rename(d / "Config.xml.tmp", d / "Config.xml");
    fs::remove(d / "empty");
    WriteFile(d / "marker", "m");
    ASSERT_TRUE(watcher.WaitFor(4, "marker"));

    std::lock_guard<std::mutex> guard(watcher.lock);
    size_t configWrites = 0;
    for (size_t i = 0; i < watcher.seen.size(); ++i) {
        const CFileWatchNotifier& r = watcher.seen[i];
        EXPECT_EQ(r.GetAction(), 4u) << r.GetFileName();
        EXPECT_NE(r.GetFileName(), "empty");
        EXPECT_NE(r.GetFileName(), "sub");
        configWrites += r.GetFileName() == "Config.xml";
        EXPECT_NE(watcher.threads[i], std::this_thread::get_id());
    }
    EXPECT_GE(configWrites, 2u);
    msgloop::DispatchPending();
    EXPECT_TRUE(window.records.empty());
}

TEST_F(FileWatcherTest, RecordsGoToTheWindowOnlyWhenNotConsumed)
{
    ConsumingWatcher watcher;
    Receiver window(watcher);
    const wxString dir = Dir("d");
    ASSERT_TRUE(watcher.AddWatchedDirectory(dir, FALSE, kWindowFilter));
    watcher.SetNotifyWindow(dir, window.hwnd);
    watcher.consume = true;
    fs::create_directory(root / "d" / "taken");
    ASSERT_TRUE(watcher.WaitFor(1, "taken"));
    watcher.consume = false;
    fs::create_directory(root / "d" / "posted");
    ASSERT_TRUE(window.WaitFor(1, "posted"));
    EXPECT_EQ(window.Count(1, "taken"), 0u);
}

// A handler that fails, as a reload of what changed can: the record is not
// taken, so it reaches the window, and the watcher thread goes on.
class ThrowingWatcher : public ConsumingWatcher {
public:
    ~ThrowingWatcher() override { RemoveAllDirectories(); }

    BOOL OnFileChange(CFileWatchNotifier record) override
    {
        if (record.GetFileName() == "bad")
            throw std::runtime_error("handler failed");
        return ConsumingWatcher::OnFileChange(record);
    }
};

TEST_F(FileWatcherTest, AThrowingHandlerNeitherEndsWatchingNorLosesTheRecord)
{
    ThrowingWatcher watcher;
    Receiver window(watcher);
    const wxString dir = Dir("throws");
    ASSERT_TRUE(watcher.AddWatchedDirectory(dir, FALSE, kWindowFilter));
    watcher.SetNotifyWindow(dir, window.hwnd);
    watcher.consume = true;
    fs::create_directory(root / "throws" / "bad");
    ASSERT_TRUE(window.WaitFor(1, "bad"));
    fs::create_directory(root / "throws" / "good");
    ASSERT_TRUE(watcher.WaitFor(1, "good"));
    EXPECT_TRUE(watcher.IsRunning());
    EXPECT_EQ(window.Count(1, "good"), 0u);
}

// The failure itself reaches the watcher's error owner once, with a code
// and a text, while watching goes on.
TEST_F(FileWatcherTest, AThrowingHandlerIsReportedToTheErrorOwnerOnce)
{
    testthread::CErrorOwner owner;
    ThrowingWatcher watcher;
    Receiver window(watcher);
    watcher.SetErrorOwner(owner.hwnd);
    const wxString dir = Dir("reported");
    ASSERT_TRUE(watcher.AddWatchedDirectory(dir, FALSE, kWindowFilter));
    watcher.SetNotifyWindow(dir, window.hwnd);
    fs::create_directory(root / "reported" / "bad");
    ASSERT_TRUE(owner.WaitForError());
    EXPECT_EQ(owner.errors[0].code, E_THREAD_EXCEPTION);
    EXPECT_EQ(owner.errors[0].text, wxS("directory watcher: handler failed"));
    EXPECT_EQ(watcher.GetThreadError().GetCode(), E_THREAD_EXCEPTION);

    // A second failure is kept back; the thread still delivers.
    fs::remove(root / "reported" / "bad");
    fs::create_directory(root / "reported" / "bad");
    fs::create_directory(root / "reported" / "good");
    ASSERT_TRUE(window.WaitFor(1, "good"));
    EXPECT_TRUE(watcher.IsRunning());
    msgloop::DispatchPending();
    EXPECT_EQ(owner.errors.size(), 1u);
}

TEST_F(FileWatcherTest, LostEventsAreReportedAsARecordWithoutNames)
{
    // The system queues at most this many events per watcher instance.
    long queueLimit = 0;
    std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> queueLimit;
    ASSERT_GT(queueLimit, 0);
    if (queueLimit > 4 * 1024 * 1024)
        GTEST_SKIP() << "the system queues " << queueLimit << " events: too many to overflow here";

    ConsumingWatcher watcher;
    CEvent gate;
    watcher.gate = &gate;  // holds the thread in its first record
    const wxString dir = Dir("busy");
    ASSERT_TRUE(watcher.AddWatchedDirectory(dir, FALSE, FILE_NOTIFY_CHANGE_FILE_NAME));
    const fs::path file = root / "busy" / "f";
    // Two events a round (created, deleted), more than the queue holds while
    // the thread waits, plus one full read (64 KiB) the thread may have taken
    // before it stopped in its first record.
    const long rounds = queueLimit / 2 + 64 * 1024 / (sizeof(inotify_event) + 16) + 1000;
    for (long i = 0; i < rounds; ++i) {
        Touch(file);
        ::unlink(file.c_str());
    }
    gate.Set();
    ASSERT_TRUE(watcher.WaitFor(0, wxString()));
    {
        std::lock_guard<std::mutex> guard(watcher.lock);
        for (const auto& r : watcher.seen) {
            if (r.GetAction() == 0) {
                EXPECT_FALSE(r.AreNamesKnown());
                EXPECT_EQ(r.GetDirectory(), dir);
            }
        }
    }
    // Watching goes on.
    Touch(root / "busy" / "after");
    EXPECT_TRUE(watcher.WaitFor(1, "after"));
    EXPECT_TRUE(watcher.IsRunning());
}

TEST_F(FileWatcherTest, WritesWaitingForTheWindowAreOneRecord)
{
    ConsumingWatcher watcher;  // sees every change, takes none
    Receiver window(watcher);
    const wxString dir = Dir("recordings");
    ASSERT_TRUE(watcher.AddWatchedDirectory(dir, FALSE, kWindowFilter));
    watcher.SetNotifyWindow(dir, window.hwnd);
    const fs::path video = root / "recordings" / "video.wmv";
    const int fd = ::open(video.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(window.WaitFor(1, "video.wmv"));

    // Each write is seen on its own before the next, so the system cannot fold
    // them into one event; the window does not fetch meanwhile.
    auto writeAndWait = [&](size_t seenBefore) {
        ASSERT_EQ(::write(fd, "x", 1), 1);
        ASSERT_TRUE(watcher.WaitSeen(4, "video.wmv", seenBefore + 1));
    };
    // A change the thread has seen after the others marks the moment every
    // earlier one has been stored or folded; only then does the window fetch.
    auto fetchAfterMarker = [&](const char* marker) {
        Touch(root / "recordings" / marker);
        ASSERT_TRUE(watcher.WaitSeen(1, marker, 1));
        ASSERT_TRUE(window.WaitFor(1, marker));
    };
    for (size_t i = 0; i < 5; ++i)
        writeAndWait(i);
    fetchAfterMarker("marker");
    EXPECT_EQ(window.Count(4, "video.wmv"), 1u);

    // Once fetched, the next write is a record of its own.
    writeAndWait(5);
    ASSERT_TRUE(msgloop::RunUntil([&] { return window.Count(4, "video.wmv") == 2; }, kTimeoutMs));

    // A write after a removal and a new file of the same name is not folded
    // into the older waiting record: the window would see the removal last.
    writeAndWait(6);
    ASSERT_EQ(::close(fd), 0);
    fs::remove(video);
    ASSERT_TRUE(watcher.WaitSeen(2, "video.wmv", 1));
    WriteFile(video, "new");
    ASSERT_TRUE(watcher.WaitSeen(4, "video.wmv", 8));
    fetchAfterMarker("marker2");
    std::vector<DWORD> actions;
    for (const CFileWatchNotifier& r : window.records) {
        if (r.GetFileName() == "video.wmv")
            actions.push_back(r.GetAction());
    }
    EXPECT_EQ(actions, (std::vector<DWORD>{1, 4, 4, 4, 2, 1, 4}));
}

TEST_F(FileWatcherTest, AFolderMadeAgainIsWatchedWhenAddedAgain)
{
    CFileWatcher watcher;
    Receiver window(watcher);
    const wxString dir = Dir("again");
    const fs::path d = root / "again";
    ASSERT_TRUE(watcher.AddWatchedDirectory(dir, FALSE, kWindowFilter));
    watcher.SetNotifyWindow(dir, window.hwnd);
    Touch(d / "before");
    ASSERT_TRUE(window.WaitFor(1, "before"));

    fs::remove_all(d);
    fs::create_directory(d);
    ASSERT_TRUE(watcher.AddWatchedDirectory(dir, FALSE, kWindowFilter));
    watcher.SetNotifyWindow(dir, window.hwnd);
    Touch(d / "after");
    EXPECT_TRUE(window.WaitFor(1, "after"));
    EXPECT_TRUE(watcher.IsRunning());
}

TEST_F(FileWatcherTest, DirectoriesThatCannotBeWatchedAreRefused)
{
    CFileWatcher watcher;
    EXPECT_FALSE(watcher.AddWatchedDirectory(wxString((root / "missing").string()), FALSE, kWindowFilter));
    EXPECT_EQ(watcher.GetLastError(), ENOENT);
    WriteFile(root / "plain", "x");
    EXPECT_FALSE(watcher.AddWatchedDirectory(wxString((root / "plain").string()), FALSE, kWindowFilter));
    EXPECT_EQ(watcher.GetLastError(), ENOTDIR);
    EXPECT_FALSE(watcher.IsRunning());

    ASSERT_TRUE(watcher.AddWatchedDirectory(Dir("ok"), FALSE, kWindowFilter));
    EXPECT_EQ(watcher.GetLastError(), 0);
    watcher.RemoveAllDirectories();
    EXPECT_FALSE(watcher.IsRunning());
}

TEST(IDManager, ReusesTheMostRecentlyFreedIdAndShrinksFromTheTop)
{
    CIDManager ids;
    auto r0 = std::make_unique<CFileWatchNotifier>();
    auto r1 = std::make_unique<CFileWatchNotifier>();
    auto r2 = std::make_unique<CFileWatchNotifier>();
    const CFileWatchNotifier* second = r1.get();
    EXPECT_EQ(ids.Add(std::move(r0)), 0);
    EXPECT_EQ(ids.Add(std::move(r1)), 1);
    EXPECT_EQ(ids.Add(std::move(r2)), 2);
    EXPECT_EQ(ids.Get(1), second);
    EXPECT_EQ(ids.Remove(1).get(), second);
    EXPECT_EQ(ids.Get(1), nullptr);
    EXPECT_EQ(ids.Remove(1), nullptr);
    EXPECT_EQ(ids.Add(std::make_unique<CFileWatchNotifier>()), 1);

    // Removing the top also drops free ids below it: 2 and 1 go, 0 stays.
    ids.Remove(1);
    ids.Remove(2);
    EXPECT_EQ(ids.Get(2), nullptr);
    EXPECT_EQ(ids.Add(std::make_unique<CFileWatchNotifier>()), 1);
    EXPECT_EQ(ids.Get(-1), nullptr);
    EXPECT_EQ(ids.Get(99), nullptr);
    // The rest is deleted with the manager.
}

}  // namespace
