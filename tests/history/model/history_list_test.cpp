// The history's rows without a window: adding, removing, grouping and
// selecting recordings, History.xml read and written through the list, a
// write that fails keeping the rows marked, the day change, and the rows
// kept in step with real files through inotify.

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/foundation_startup.h"
#include "foundation/common/program_log.h"
#include "history/model/date_groups.h"
#include "history/model/history_file.h"
#include "tests/history/model/file_bytes.h"
#include "history/model/history_list.h"
#include "history/model/history_menu.h"
#include "platform/messages/message_layer_startup.h"
#include "platform/messages/message_loop.h"
#include "tests/support/startup_environment.h"

namespace fs = std::filesystem;

// Tests CHistoryList without a window. Each test gets a fresh folder holding "videos" and "data",
// and a list built over data/History.xml. The list's clock reads the fixture's `now`, or the
// system clock while `now` is zero, so a test fixes which date group a recording falls into by
// moving `now` before adding it. FakeView records what the list asks of its view. RunUntil pumps
// the message loop so that queued adds, timers and inotify events reach the list, and SettleDisk
// waits for disk changes by sending one more change after them. The menu test checks where
// AddHistoryMenuItems puts its entries among the application entries.
VANTYRA_TEST_STARTUP(CMessageLayerStartup, CFoundationStartup);

namespace {

// RunUntil returns as soon as its condition holds, so this long bound costs time only when a test
// is about to fail.
constexpr DWORD kTimeoutMs = 30000;  // generous: a loaded machine is slow, not wrong
const wxString kProduct = wxS("Korvel Vantyra");

// Turns a path into the wxString the list takes, reading its bytes as UTF-8.
wxString W(const fs::path& path) { return wxString::FromUTF8(path.string()); }

using historytest::ReadBytes;
using historytest::WriteBytes;

// The file's birth time as the history reads it.
CTime CreatedTime(const fs::path& path)
{
    CRecordingFile file;
    // The helper returns a value, and gtest's ASSERT macros work only in functions that return
    // void, so EXPECT is used here. On failure the helper returns whatever `created` holds.
    EXPECT_TRUE(ReadRecordingFile(W(path), &file)) << path;
    return file.created;
}

// Records what the list asks of its view.
class FakeView : public IHistoryListView {
public:
    void LayoutRows() override { ++layouts; }
    // Only the last row the list asked to show is kept.
    void EnsureRowVisible(CHistoryRow* row) override { shown = row; }
    // Every path the list reports as changed, in order, so a test can clear the list and then look
    // for one path.
    void FileChanged(const wxString& path) override { changed.push_back(path); }
    int layouts = 0;
    CHistoryRow* shown = nullptr;
    std::vector<wxString> changed;
};

class HistoryListTest : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/vantyra-history-list-XXXXXX";
        dir = mkdtemp(pattern);
        fs::create_directories(dir / "videos");
        fs::create_directories(dir / "data");
        // The list is built after both folders exist, so History.xml's folder is there when Create
        // runs.
        MakeList();
    }
    void TearDown() override
    {
        list.reset();
        fs::remove_all(dir);
    }

    void MakeList()
    {
        // The old list is released before its replacement is built over the same file.
        list.reset();
        CHistoryListContext context;
        context.filePath = W(dir / "data" / "History.xml");
        context.productName = kProduct;
        context.productVersion = wxS("3.4.0");
        // A CTime whose GetTime() is zero stands for the system clock. Any other value freezes the
        // list's idea of now.
        context.clock = [this] { return now.GetTime() ? now : CTime::GetCurrentTime(); };
        list = std::make_unique<CHistoryList>(context);
        // A failed ASSERT here ends only MakeList. SetUp and the test go on with the list pointer
        // as it stands.
        ASSERT_TRUE(list->Create());
        list->SetView(&view);
    }

    fs::path Video(const std::string& name)
    {
        const fs::path path = dir / "videos" / name;
        // An existing file is left untouched, so calling Video again gives the path without
        // changing the file's bytes or its birth time. The content holds the name, so no two
        // videos have the same bytes.
        if (!fs::exists(path))
            WriteBytes(path, "recording " + name);
        return path;
    }

    std::vector<std::string> Captions() const
    {
        std::vector<std::string> captions;
        // Groups come back in the list's order, which the tests compare against a fixed sequence
        // of captions.
        for (const auto& group : list->GetRows().GetGroups())
            captions.push_back(group->GetName().utf8_string());
        return captions;
    }

    std::vector<std::string> Titles(const CHistoryGroupRow* group) const
    {
        std::vector<std::string> titles;
        for (const auto& item : group->GetItems())
            titles.push_back(item->GetName().utf8_string());
        return titles;
    }

    bool RunUntil(const std::function<bool()>& condition) { return msgloop::RunUntil(condition, kTimeoutMs); }

    // Waits until the list has followed every change made on disk so far:
    // a recording made after them comes and goes.
    void SettleDisk()
    {
        // inotify events reach the list in the order they happen. Once the marker's row is gone,
        // every change made on disk before it has been handled.
        const fs::path marker = Video("marker.wmv");
        // TRUE is passed on the same path the other watched tests use for their adds, so the
        // marker goes through the same watching as the rows being checked.
        list->AddFile(W(marker), TRUE);
        fs::remove(marker);
        ASSERT_TRUE(RunUntil([&] { return list->FindItemRow(W(marker)) == nullptr; }));
    }

    fs::path dir;
    CTime now;  // 0: the system's clock
    FakeView view;
    std::unique_ptr<CHistoryList> list;
};

TEST_F(HistoryListTest, RecordingsStandUnderTheirDateGroupOnceEachInTheOrderAdded)
{
    const fs::path a = Video("a.wmv"), b = Video("b.wmv"), upper = Video("A.wmv");
    ASSERT_NE(list->AddFile(W(a), FALSE), nullptr);
    ASSERT_NE(list->AddFile(W(b), FALSE), nullptr);
    EXPECT_EQ(list->AddFile(W(a), FALSE), nullptr) << "listed already";
    // Paths are compared with their case, so A.wmv is a third entry and not a duplicate of a.wmv.
    EXPECT_NE(list->AddFile(W(upper), FALSE), nullptr) << "another file: names differ by case";
    EXPECT_EQ(list->AddFile(W(dir / "videos" / "missing.wmv"), FALSE), nullptr);
    EXPECT_EQ(list->AddFile(wxS("videos/a.wmv"), FALSE), nullptr) << "relative";
    EXPECT_EQ(list->AddFile(W(dir / "videos"), FALSE), nullptr) << "a folder";
    // The FIFO exists and can be named, so AddFile must turn it down because it is not a regular
    // file, not because it is missing.
    ASSERT_EQ(::mkfifo((dir / "videos" / "pipe.wmv").c_str(), 0600), 0);
    EXPECT_EQ(list->AddFile(W(dir / "videos" / "pipe.wmv"), FALSE), nullptr) << "a pipe would block its readers";
    EXPECT_EQ(list->AddFile(wxString(), FALSE), nullptr);

    ASSERT_EQ(Captions(), std::vector<std::string>{"Today"});
    // FindGroupRow finds "Today" from "TODAY", so group lookup ignores case. Within the group,
    // titles keep the order the files were added.
    EXPECT_EQ(Titles(list->FindGroupRow(wxS("TODAY"))), (std::vector<std::string>{"a", "b", "A"}));
    EXPECT_TRUE(list->IsDirty());
    // Passing FALSE as AddFile's second argument asks for no layout. The TRUE call that follows
    // must ask for one.
    EXPECT_EQ(view.layouts, 0) << "no redraw asked";
    list->AddFile(W(Video("c.wmv")), TRUE);
    EXPECT_GT(view.layouts, 0);
}

TEST_F(HistoryListTest, GroupsStandInKeyOrderWhicheverComesFirst)
{
    // Seen from a fixed "now", files made now fall under one group or
    // another by moving that now around them.
    const fs::path a = Video("a.wmv");
    const CTime made = CreatedTime(a);
    // 400 days is more than any year has, so from this now the file's birth date falls in an
    // earlier calendar year and gets a year group.
    now = made + CTimeSpan(400, 0, 0, 0);  // more than a year later
    ASSERT_NE(list->AddFile(W(a), FALSE), nullptr);
    now = made;
    ASSERT_NE(list->AddFile(W(Video("b.wmv")), FALSE), nullptr);
    // Five seconds before the birth time, the file lies in the future, so it gets the group for
    // dates after now.
    now = made - CTimeSpan(0, 0, 0, 5);
    ASSERT_NE(list->AddFile(W(Video("c.wmv")), FALSE), nullptr);
    // The year caption is built from the file's own birth year, so the test does not depend on the
    // day it runs.
    const std::string year = (made).Format(wxS("%Y Year")).utf8_string();
    // The date test gives both Today and the future group key 0. Here they stand in the order they
    // were added, ahead of the year group.
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Today", "Back to the Future", year}));
}

TEST_F(HistoryListTest, RemovingTheLastRecordingOfAGroupRemovesTheGroupAndASelectedRowClearsTheSelection)
{
    const fs::path a = Video("a.wmv"), b = Video("b.wmv");
    CHistoryItemRow* rowA = list->AddFile(W(a), FALSE);
    list->AddFile(W(b), FALSE);
    list->SelectOnly(rowA);
    // Clearing the dirty mark first shows that the removal itself sets it again.
    list->SetDirty(FALSE);
    EXPECT_TRUE(list->RemoveFile(W(a), FALSE));
    EXPECT_FALSE(list->HasSelection());
    EXPECT_EQ(list->GetCurrentRow(), nullptr);
    EXPECT_TRUE(list->IsDirty());
    EXPECT_TRUE(fs::exists(a)) << "the file stays";
    // A path that is no longer listed gives false rather than removing anything.
    EXPECT_FALSE(list->RemoveFile(W(a), FALSE));
    // b is the group's last recording, so removing it also removes the group.
    EXPECT_TRUE(list->RemoveFile(W(b), TRUE));
    EXPECT_TRUE(list->GetRows().GetGroups().empty());
}

TEST_F(HistoryListTest, SelectedPathsFollowTheGroupRuleAndTheSearch)
{
    const fs::path a = Video("alpha.wmv"), b = Video("beta.wmv");
    const CTime made = CreatedTime(a);
    now = made;
    CHistoryItemRow* rowA = list->AddFile(W(a), FALSE);
    CHistoryItemRow* rowB = list->AddFile(W(b), FALSE);
    now = made + CTimeSpan(400, 0, 0, 0);
    // gamma is added with a clock 400 days ahead, so it lands in a year group apart from alpha and
    // beta.
    CHistoryItemRow* rowC = list->AddFile(W(Video("gamma.wmv")), FALSE);
    ASSERT_TRUE(rowA && rowB && rowC);
    CHistoryGroupRow* today = rowA->GetGroup();

    list->SelectOnly(rowC);
    // The Today group itself is toggled into the selection, after gamma was made the only selected
    // row.
    list->ToggleSelected(today);
    list->SetExpanded(today, false);
    std::vector<wxString> expected = {W(a), W(b)};
    // The expected list holds only the group's two recordings.
    EXPECT_EQ(list->GetSelectedPaths(false), expected) << "a group gives its recordings, collapsed or not";
    EXPECT_EQ(list->GetSelectedPaths(true), std::vector<wxString>{W(a)});

    list->SetExpanded(today, true);
    list->SelectOnly(rowB);
    list->ToggleSelected(rowC);
    expected = {W(b), W(Video("gamma.wmv"))};
    EXPECT_EQ(list->GetSelectedPaths(false), expected);
    // SetColumnFilter returns true when the filter changes. "GAM" matches gamma's title in another
    // case and hides beta, so beta drops out of the selected paths.
    EXPECT_TRUE(list->SetColumnFilter(wxS("GAM")));
    EXPECT_EQ(list->GetSelectedPaths(false), std::vector<wxString>{W(Video("gamma.wmv"))}) << "hidden by the search";
}

TEST_F(HistoryListTest, TheSearchShowsAFlatListOfTitlesAndCollapsesWhatItExpanded)
{
    const fs::path a = Video("Quarterly Review.wmv"), b = Video("review-notes.wmv"), c = Video("other.wmv");
    const CTime made = CreatedTime(a);
    now = made;
    list->AddFile(W(a), FALSE);
    list->AddFile(W(b), FALSE);
    now = made + CTimeSpan(400, 0, 0, 0);
    list->AddFile(W(c), FALSE);
    CHistoryGroupRow* today = list->FindItemRow(W(a))->GetGroup();
    CHistoryGroupRow* future = list->FindItemRow(W(c))->GetGroup();
    list->SetExpanded(today, false);
    // Today is collapsed, so its two rows are hidden and only the other group's single recording
    // shows.
    ASSERT_EQ(list->GetShownRows().size(), 3u) << "two groups and the expanded one's recording";

    ASSERT_TRUE(list->SetColumnFilter(wxS("REVIEW")));
    EXPECT_TRUE(list->IsSearchMode());
    std::vector<wxString> shown;
    for (CHistoryRow* row : list->GetShownRows())
        shown.push_back(row->GetName());
    // In search mode there are no group rows. Titles are the file names without extension and
    // match "REVIEW" in any case.
    EXPECT_EQ(shown, (std::vector<wxString>{wxS("Quarterly Review"), wxS("review-notes")}));
    // The filter is kept in lower case, so the same word in another case counts as no change and
    // returns false.
    EXPECT_FALSE(list->SetColumnFilter(wxS("review"))) << "the same text, stored in lower case";
    ASSERT_TRUE(list->SetColumnFilter(wxS("wmv")));
    EXPECT_TRUE(list->GetShownRows().empty()) << "the extension takes no part";
    ASSERT_TRUE(list->SetColumnFilter(wxS("videos")));
    EXPECT_TRUE(list->GetShownRows().empty()) << "nor does the folder";

    // Clearing the filter returns true and ends search mode. Each group gets back its expanded
    // state from before the search.
    ASSERT_TRUE(list->SetColumnFilter(wxString()));
    EXPECT_FALSE(list->IsSearchMode());
    EXPECT_FALSE(today->IsExpanded()) << "collapsed again";
    EXPECT_TRUE(future->IsExpanded());
}

TEST_F(HistoryListTest, LoadsTheFileDroppingVanishedRecordingsAndDuplicatesAndWritesOnlyWhenChanged)
{
    const fs::path a = Video("a.wmv"), b = Video("b.wmv");
    const fs::path file = dir / "data" / "History.xml";
    // BuildHistoryXml forms the file text for a list of paths, so the expected bytes come from the
    // same builder. The list holds a missing file, a duplicate of a, and an empty path.
    const std::string original = BuildHistoryXml(kProduct, wxS("3.4.0"),
                                                 {W(a), W(dir / "videos" / "gone.wmv"), W(b), W(a), wxString()});
    WriteBytes(file, original);
    ASSERT_TRUE(list->LoadHistory());
    ASSERT_EQ(Captions(), std::vector<std::string>{"Today"});
    EXPECT_EQ(Titles(list->GetRows().GetGroups()[0].get()), (std::vector<std::string>{"a", "b"}));
    // Dropping entries while loading does not mark the list dirty.
    EXPECT_FALSE(list->IsDirty());
    ASSERT_TRUE(list->SaveHistory());
    // The rows have not changed, so SaveHistory writes nothing and the file keeps its original
    // bytes.
    EXPECT_EQ(ReadBytes(file), original) << "the vanished entry stays until the rows change";

    list->RemoveFile(W(b), FALSE);
    ASSERT_TRUE(list->SaveHistory());
    // After a change, only the rows still listed are written.
    EXPECT_EQ(ReadBytes(file), BuildHistoryXml(kProduct, wxS("3.4.0"), {W(a)}));
    EXPECT_FALSE(list->IsDirty());
}

TEST_F(HistoryListTest, AFileOfAnotherProductIsKeptAsBadBeforeTheFirstWrite)
{
    const fs::path file = dir / "data" / "History.xml";
    const std::string foreign = "<?xml version=\"1.0\"?><Other><History><File file_path=\"/x.wmv\"/></History></Other>";
    WriteBytes(file, foreign);
    // A root of another name counts as foreign. The list loads nothing, and the file stays in
    // place until a write needs the path.
    list->LoadHistory();
    EXPECT_TRUE(list->GetRows().GetGroups().empty());
    list->AddFile(W(Video("a.wmv")), FALSE);
    ASSERT_TRUE(list->SaveHistory());
    // The first save keeps the foreign bytes in History.xml.bad before writing its own text to
    // History.xml.
    EXPECT_EQ(ReadBytes(dir / "data" / "History.xml.bad"), foreign);
    EXPECT_EQ(ReadBytes(file), BuildHistoryXml(kProduct, wxS("3.4.0"), {W(Video("a.wmv"))}));
}

TEST_F(HistoryListTest, AFailedWriteKeepsTheOldFileAndTheMarkSoTheNextTickWritesIt)
{
    // A folder that takes no writes, whoever asks: a read-only tmpfs for
    // root, the folder's permissions for anyone else.
    const fs::path data = dir / "data";
    const fs::path file = data / "History.xml";
    // Root can write into a folder whatever its permission bits say, so for root the folder
    // becomes a read-only mount instead.
    const bool root = ::geteuid() == 0;
    if (root) {
        // The tmpfs mounted over the empty data folder is where the old file is written before the
        // mount is made read-only.
        ASSERT_EQ(::mount("tmpfs", data.c_str(), "tmpfs", 0, "size=1m"), 0) << std::strerror(errno);
    }
    const std::string old = BuildHistoryXml(kProduct, wxS("3.4.0"), {wxS("/old.wmv")});
    WriteBytes(file, old);
    if (root) {
        ASSERT_EQ(::mount("tmpfs", data.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=1m"), 0) << std::strerror(errno);
    } else {
        // Without the write bit the folder takes no new entries, while the existing file can still
        // be read.
        fs::permissions(data, fs::perms::owner_read | fs::perms::owner_exec);
    }

    list->AddFile(W(Video("a.wmv")), FALSE);
    EXPECT_FALSE(list->SaveHistory());
    EXPECT_TRUE(list->IsDirty());
    // A failed save keeps the list dirty and leaves the old file's bytes as they were.
    EXPECT_EQ(ReadBytes(file), old);

    if (root) {
        ASSERT_EQ(::mount("tmpfs", data.c_str(), "tmpfs", MS_REMOUNT, "size=1m"), 0) << std::strerror(errno);
    } else {
        fs::permissions(data, fs::perms::owner_all);
    }
    // With writes allowed again, the same dirty mark makes the next save write.
    EXPECT_TRUE(list->SaveHistory());
    EXPECT_FALSE(list->IsDirty());
    EXPECT_EQ(ReadBytes(file), BuildHistoryXml(kProduct, wxS("3.4.0"), {W(Video("a.wmv"))}));
    if (root)
        ::umount2(data.c_str(), MNT_DETACH);
}

TEST_F(HistoryListTest, TheDayChangeRegroupsEveryRowAndAFailedWriteLosesNothing)
{
    const fs::path a = Video("a.wmv"), b = Video("b.wmv");
    const CTime made = CreatedTime(a);
    now = made;
    list->AddFile(W(a), FALSE);
    list->AddFile(W(b), FALSE);
    // The clock has not moved past the recordings' date, so nothing is regrouped.
    list->CheckDayChange();
    ASSERT_EQ(Captions(), std::vector<std::string>{"Today"}) << "same date: nothing to do";

    // The History.xml path is taken by a folder: the write before the reload fails.
    fs::create_directories(dir / "data" / "History.xml");
    now = made + CTimeSpan(1, 0, 0, 0);
    int key = 0;
    // The caption for a one-day-old recording depends on the weekday, so the expected caption is
    // computed rather than written out.
    const std::string tomorrow = GetDateGroupCaption(CreatedTime(a), now, &key).utf8_string();
    list->CheckDayChange();
    ASSERT_EQ(Captions(), std::vector<std::string>{tomorrow});
    EXPECT_EQ(Titles(list->GetRows().GetGroups()[0].get()), (std::vector<std::string>{"a", "b"}));
    // The write failed, so the dirty mark stays and the rows are rebuilt from memory with none
    // lost.
    EXPECT_TRUE(list->IsDirty());
    EXPECT_EQ(list->GetSelectedPaths(false), std::vector<wxString>{W(a)}) << "the first recording is selected";

    fs::remove(dir / "data" / "History.xml");
    fs::remove(b);
    now = made + CTimeSpan(2, 0, 0, 0);
    // The path is free again. This day change writes the file and then reads it back, and the
    // reading drops b, whose file is gone.
    list->CheckDayChange();
    EXPECT_EQ(Titles(list->GetRows().GetGroups()[0].get()), std::vector<std::string>{"a"})
        << "written, then read back without the vanished file";
    EXPECT_FALSE(list->IsDirty());
}

TEST_F(HistoryListTest, QueuedRecordingsAreAddedTogetherAndTheLastOneSelected)
{
    const fs::path a = Video("a.wmv"), b = Video("b.wmv"), c = Video("c.wmv");
    list->AddFile(W(a), TRUE);
    list->SelectOnly(list->FindItemRow(W(a)));
    list->PostAddFile(W(b));
    // A path that does not exist sits between two real ones in the queue. The expectations show it
    // skipped and c, the last valid entry, selected and made visible.
    list->PostAddFile(W(dir / "videos" / "missing.wmv"));
    list->PostAddFile(W(c));
    // PostAddFile only queues its paths. They are added when the list's timer runs inside
    // RunUntil.
    EXPECT_EQ(list->FindItemRow(W(b)), nullptr) << "not before the timer";
    ASSERT_TRUE(RunUntil([&] { return list->FindItemRow(W(c)) != nullptr; }));
    EXPECT_EQ(list->GetSelectedPaths(false), std::vector<wxString>{W(c)});
    EXPECT_EQ(view.shown, list->FindItemRow(W(c)));
    EXPECT_EQ(Titles(list->GetRows().GetGroups()[0].get()), (std::vector<std::string>{"a", "b", "c"}))
        << "groups: " << testing::PrintToString(Captions());
}

TEST_F(HistoryListTest, MovingTheSelectionWalksTheShownRowsAndExtends)
{
    CHistoryItemRow* a = list->AddFile(W(Video("a.wmv")), FALSE);
    list->AddFile(W(Video("b.wmv")), FALSE);
    CHistoryItemRow* c = list->AddFile(W(Video("c.wmv")), FALSE);
    list->SelectFirstItem();
    EXPECT_EQ(list->GetCurrentRow(), a);
    // The shown rows are the group row followed by a, b and c, so one step up from a lands on the
    // group row.
    list->MoveSelection(-1, false);
    EXPECT_TRUE(list->GetCurrentRow()->IsGroup()) << "the group row above";
    list->MoveSelection(1, false);
    // Five steps from a run past the last row. The move stops at c and, extending, selects a
    // through c.
    list->MoveSelection(5, true);
    EXPECT_EQ(list->GetCurrentRow(), c);
    EXPECT_EQ(list->GetSelectedPaths(false).size(), 3u);
    list->SelectNothing();
    EXPECT_EQ(list->GetSelectedPaths(false), std::vector<wxString>{W(Video("a.wmv"))}) << "the anchor stays";
    list->SelectPrevItem();
    EXPECT_EQ(list->GetCurrentRow(), a);
    list->SelectNextItem();
    list->SelectNextItem();
    EXPECT_EQ(list->GetCurrentRow(), c);
}

TEST(HistoryMenu, OwnItemsStandAmongTheApplicationsAtTheirPlaces)
{
    // The entry ids in menu order. Separators have id 0.
    auto ids = [](const CMenuEntries& menu) {
        std::vector<int> out;
        for (const CMenuEntry& e : menu)
            out.push_back(e.id);
        return out;
    };
    // Entries for `count` applications, with ids counting up from kFirstAppMenuCommand and the
    // first one marked default. The expected ids show 12 and 13 for the first two.
    auto apps = [](int count) {
        CMenuEntries menu;
        for (int i = 0; i < count; ++i)
            menu.push_back(CMenuEntry{kFirstAppMenuCommand + i, wxString::Format("App %d", i), true, false, false, i == 0});
        return menu;
    };
    CMenuEntries one = apps(2);
    // The second argument changes "Copy Path" to "Copy Paths" between one and two. The expected
    // ids show the history items placed between the application entries.
    AddHistoryMenuItems(one, 1, true, false);
    EXPECT_EQ(ids(one), (std::vector<int>{12, 0, kMenuPublish, kMenuOpenFileLocation, kMenuCopyPath,
                                          kMenuRemoveFromHistory, 0, kMenuShowSearchBar, 13}));
    EXPECT_EQ(one[2].text, "Publish to YouTube");
    EXPECT_FALSE(one[2].enabled) << "nothing publishes yet";
    EXPECT_EQ(one[4].text, "Copy Path to Clipboard");
    EXPECT_TRUE(one[7].checkable && one[7].checked);

    CMenuEntries several = apps(1);
    AddHistoryMenuItems(several, 2, false, true);
    EXPECT_EQ(ids(several), (std::vector<int>{12, 0, kMenuRemoveFromHistory, kMenuCopyPath, kMenuShowSearchBar, 0}));
    EXPECT_EQ(several[3].text, "Copy Paths to Clipboard");
    EXPECT_FALSE(several[4].checked);

    CMenuEntries none;
    // With no application entries the places clamp to the menu's end, which gives a different
    // order from the other two cases.
    AddHistoryMenuItems(none, 1, false, true);
    EXPECT_EQ(ids(none), (std::vector<int>{0, 0, kMenuPublish, kMenuRemoveFromHistory, kMenuOpenFileLocation,
                                           kMenuShowSearchBar, kMenuCopyPath}))
        << "no application for the type: positions clamp to the menu";
    EXPECT_TRUE(none[1].enabled);
}

// --- Kept in step with the disk -------------------------------------------------

class HistoryOnDiskTest : public HistoryListTest {};

TEST_F(HistoryOnDiskTest, ADeletedFileLeavesTheListWithItsLastGroup)
{
    const fs::path a = Video("a.wmv");
    ASSERT_NE(list->AddFile(W(a), TRUE), nullptr);
    list->SetDirty(FALSE);
    fs::remove(a);
    // Deleting the file is seen through inotify. The row goes, and with it its group, because it
    // was the group's only recording.
    ASSERT_TRUE(RunUntil([&] { return list->FindItemRow(W(a)) == nullptr; }));
    EXPECT_TRUE(list->GetRows().GetGroups().empty());
    EXPECT_TRUE(list->IsDirty());
}

TEST_F(HistoryOnDiskTest, ARenamedFileKeepsItsPlaceUnderItsNewTitle)
{
    const fs::path a = Video("a.wmv");
    list->AddFile(W(a), TRUE);
    list->AddFile(W(Video("z.wmv")), TRUE);
    fs::rename(a, dir / "videos" / "renamed.wmv");
    // The row follows the rename to the new path. It is expected after z, and nothing is left at
    // the old path.
    ASSERT_TRUE(RunUntil([&] { return list->FindItemRow(W(dir / "videos" / "renamed.wmv")) != nullptr; }));
    EXPECT_EQ(list->FindItemRow(W(a)), nullptr);
    EXPECT_EQ(Titles(list->GetRows().GetGroups()[0].get()), (std::vector<std::string>{"z", "renamed"}));
}

TEST_F(HistoryOnDiskTest, AFileRenamedOverAListedOneMovesItToTheGroupOfItsNewDate)
{
    // From the recording's own folder, and moved in from another one (the
    // watcher sees only its arrival).
    const struct {
        const char* name;
        fs::path from;
    } cases[] = {{"a.wmv", dir / "videos" / "a.wmv.part"}, {"b.wmv", dir / "elsewhere" / "b.wmv"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        fs::create_directories(c.from.parent_path());
        const fs::path listed = Video(c.name);
        // The clock is frozen at the listed file's birth. A file born even a second later then
        // lies in the future group.
        const CTime made = CreatedTime(listed);
        now = made;  // the clock stands still at the recording's birth
        list->AddFile(W(listed), TRUE);
        // Waits for the watcher to take in the new file's creation before the caption check and
        // the rename.
        SettleDisk();
        ASSERT_EQ(Captions(), std::vector<std::string>{"Today"});
        // A new file made in a later second, saved over the listed one. The
        // file system stamps from a clock that can run a few milliseconds
        // behind the current time, so the wait is for the stamp itself.
        int attempts = 0;
        do {
            ASSERT_LT(attempts++, 250) << "the file system gave no later stamp within 5 s";
            ::usleep(20000);
            // Removing before each write makes a new file with a new birth time, and the loop
            // repeats until that time passes `made`. 250 tries at 20 ms each is the 5 s in the
            // message.
            fs::remove(c.from);
            WriteBytes(c.from, "a newer take");
        } while (CreatedTime(c.from) <= made);
        view.changed.clear();
        fs::rename(c.from, listed);
        // After the rename the listed path refers to the newer file, whose birth time lies after
        // the frozen now, so its row moves to the future group.
        ASSERT_TRUE(RunUntil([&] { return Captions() == std::vector<std::string>{"Back to the Future"}; }));
        EXPECT_EQ(list->FindItemRow(W(c.from)), nullptr);
        // The view hears of the name, for what it read of the file before.
        EXPECT_NE(std::find(view.changed.begin(), view.changed.end(), W(listed)), view.changed.end());
        // Each case removes its row, so the next one starts from an empty list and its "Today"
        // check holds.
        list->RemoveFile(W(listed), TRUE);
    }

    // Writing into it in place keeps its date and its place.
    const fs::path a = dir / "videos" / "a.wmv";
    CHistoryItemRow* row = list->AddFile(W(a), TRUE);
    view.changed.clear();
    // Appending writes to the same file, so its birth time and group stay. The row is the same
    // object, and the view is still told of the change.
    std::ofstream(a, std::ios::app) << " and more";
    SettleDisk();
    EXPECT_EQ(list->FindItemRow(W(a)), row);
    EXPECT_NE(std::find(view.changed.begin(), view.changed.end(), W(a)), view.changed.end());
}

TEST_F(HistoryOnDiskTest, ARecordingRenamedToANameThatIsNotUtf8LeavesTheListWithALogLine)
{
    const fs::path log = dir / "Vantyra.log";
    ASSERT_TRUE(OpenProgramLog(W(log)));
    struct CloseLog {
        // Closes the log when the test ends, including when an ASSERT returns early.
        ~CloseLog() { CloseProgramLog(); }
    } closeLog;
    const fs::path a = Video("a.wmv"), b = Video("b.wmv");
    list->AddFile(W(a), TRUE);
    list->AddFile(W(b), TRUE);
    // Latin-1 bytes, as another program may name a file: "caf\xe9.wmv".
    fs::rename(a, dir / "videos" / "caf\xe9.wmv");
    ASSERT_TRUE(RunUntil([&] { return list->FindItemRow(W(a)) == nullptr; }));
    // A second one is told as well.
    fs::rename(b, dir / "videos" / "\xff\xfe take.wmv");
    ASSERT_TRUE(RunUntil([&] { return list->FindItemRow(W(b)) == nullptr; }));
    EXPECT_TRUE(list->GetRows().GetGroups().empty());

    std::ifstream in(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (line.find("not valid UTF-8") != std::string::npos)
            lines.push_back(line);
    // Only lines carrying the UTF-8 message are counted, so the check does not depend on anything
    // else the log holds.
    ASSERT_EQ(lines.size(), 2u) << "the log names each recording it can no longer list";
    const std::string folder = (dir / "videos").string();
    EXPECT_NE(lines[0].find(folder), std::string::npos) << lines[0];
    // Each byte that is not valid UTF-8 shows up in the log as the same three-byte sequence, so
    // the second name's two such bytes give that sequence twice.
    EXPECT_NE(lines[0].find("caf\xef\xbf\xbd.wmv"), std::string::npos) << "the name as it reads: " << lines[0];
    EXPECT_NE(lines[1].find("\xef\xbf\xbd\xef\xbf\xbd take.wmv"), std::string::npos) << lines[1];
}

TEST_F(HistoryOnDiskTest, FilesThatWereNeverListedAreNotPickedUp)
{
    const fs::path listed = Video("listed.wmv");
    const fs::path other = Video("other.wmv");
    list->AddFile(W(listed), TRUE);
    // Creating a file and renaming an unlisted one happen before the listed file is deleted, so
    // the list has seen both by the time its row goes.
    Video("new.wmv");
    fs::rename(other, dir / "videos" / "renamed-other.wmv");
    // Deleting the listed file after them: once its row went, every earlier
    // change has been seen.
    fs::remove(listed);
    ASSERT_TRUE(RunUntil([&] { return list->FindItemRow(W(listed)) == nullptr; }));
    EXPECT_TRUE(list->GetRows().GetGroups().empty());
}

}  // namespace
