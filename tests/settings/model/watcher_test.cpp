// The configuration watcher on a real folder. Each test ends with a marker
// change that must be reported: the watcher handles changes in order, so a
// message that should not have come would arrive before the marker's.

#include "platform/messages/message_loop.h"
#include "settings/model/config_file_watcher.h"
#include "settings/model/rec_settings_props.h"
#include "settings_test_support.h"
#include "tests/support/wait_for.h"

using namespace settings_test;

namespace {

class WatcherTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        props = std::make_unique<CRecSettingsProps>();
        props->SetFolders(W(dir), wxString());
        ASSERT_TRUE(props->Open(W(file()), wxS("Korvel Vantyra"), wxS("3.4.0")));
        props->SetBool(SettingId::kShowWidget, FALSE);
        props->SaveFile(FALSE);  // the file exists and the watcher knows it
        ASSERT_NE(props->GetWatcher(), nullptr);
        ASSERT_TRUE(props->GetWatcher()->GetKnownFile().IsKnown());
        original = ReadBytes(file());
    }
    void TearDown() override
    {
        props->SaveFinal();
        props.reset();
        SettingsTest::TearDown();
    }
    fs::path file() const { return dir / "Config.xml"; }

    // An outside program saves the file as editors do: a new file renamed
    // onto it, one notice for the whole edit.
    void EditByRename(const std::string& bytes)
    {
        const fs::path temp = dir / ".Config.xml.swp";
        WriteBytes(temp, bytes);
        fs::rename(temp, file());
    }
    bool WaitForMessages(int count)
    {
        return msgloop::RunUntil([&] { return sink->configChanged >= count; }, 10000);
    }
    std::string EditedConfig(const char* showWidget)
    {
        std::string bytes = original;
        const std::string from = "name=\"Show Widget\" value=\"No\"";
        bytes.replace(bytes.find(from), from.size(), std::string("name=\"Show Widget\" value=\"") + showWidget + "\"");
        return bytes;
    }
    // What the main window does with the message.
    void Reload() { ASSERT_TRUE(props->ReloadFile()); }

    std::unique_ptr<CRecSettingsProps> props;
    std::string original;
};

TEST_F(WatcherTest, AnOutsideEditIsReportedAndReloadsTheCurrentProfile)
{
    EditByRename(EditedConfig("Yes"));
    ASSERT_TRUE(WaitForMessages(1));
    Reload();
    EXPECT_TRUE(props->GetBool(SettingId::kShowWidget, FALSE));

    // A second edit at once is as much someone else's as the first.
    EditByRename(EditedConfig("No"));
    ASSERT_TRUE(WaitForMessages(2));
    Reload();
    EXPECT_FALSE(props->GetBool(SettingId::kShowWidget, TRUE));
    msgloop::DispatchPending();
    EXPECT_EQ(sink->configChanged, 2);
}

// What the program wrote is recognised by the file itself, not by the time:
// an edit right after its own save is reported, however late the own
// save's notices arrive.
TEST_F(WatcherTest, AnEditRightAfterTheProgramsOwnSaveIsReported)
{
    props->SetBool(SettingId::kShowNotifications, FALSE);
    props->SaveFile(FALSE);
    EditByRename(EditedConfig("Yes"));
    ASSERT_TRUE(WaitForMessages(1));
    Reload();
    EXPECT_TRUE(props->GetBool(SettingId::kShowWidget, FALSE)) << "the outside edit won";
    props->SetBool(SettingId::kAutoHideWidget, FALSE);
    props->SaveFile(FALSE);
    EXPECT_NE(ReadBytes(file()).find("name=\"Show Widget\" value=\"Yes\""), std::string::npos);
}

TEST_F(WatcherTest, AnEditInPlaceIsReported)
{
    WriteBytes(file(), EditedConfig("Yes"));
    ASSERT_TRUE(WaitForMessages(1));
    // An edit noticed half written may be reported again once whole; the
    // reload of the whole file is what counts.
    ASSERT_TRUE(msgloop::RunUntil(
        [&] { return props->ReloadFile() && props->GetBool(SettingId::kShowWidget, FALSE); }, 10000));
}

// A burst of outside edits (a sync tool, a script) asks for one reload,
// which reads the last of them and writes nothing back; an edit after the
// reload has begun asks for one more.
TEST_F(WatcherTest, ABurstOfOutsideEditsAsksForOneReload)
{
    constexpr int kEdits = 1000;
    for (int i = 0; i < kEdits; ++i)
        EditByRename(EditedConfig(i % 2 == 1 ? "Yes" : "No"));
    // Once the watcher knows the last edit's file it has examined them all.
    const settings_xml::CFileIdentity last = settings_xml::IdentifyFile(W(file()));
    ASSERT_TRUE(testwait::WaitFor([&] { return props->GetWatcher()->GetKnownFile() == last; }, 30000));
    msgloop::DispatchPending();
    EXPECT_EQ(sink->configChanged, 1) << "reload requests queued for " << kEdits << " edits";
    Reload();
    EXPECT_TRUE(props->GetBool(SettingId::kShowWidget, FALSE)) << "the last edit is read";
    EXPECT_FALSE(props->IsSaveDue()) << "what was just read needs no writing back";
    EXPECT_EQ(settings_xml::IdentifyFile(W(file())), last);

    EditByRename(EditedConfig("No"));
    ASSERT_TRUE(WaitForMessages(2));
    msgloop::DispatchPending();
    EXPECT_EQ(sink->configChanged, 2);
    Reload();
    EXPECT_FALSE(props->GetBool(SettingId::kShowWidget, TRUE));
}

// A settings file kept elsewhere and linked into the data folder: edits
// where it lies are someone else's, and the program's saves go through the
// link without being reported.
TEST_F(WatcherTest, ALinkedFileIsWatchedWhereItLies)
{
    props->SaveFinal();
    props.reset();
    const fs::path kept = dir / "dotfiles" / "Config.xml";
    fs::create_directories(kept.parent_path());
    fs::rename(file(), kept);
    fs::create_symlink("dotfiles/Config.xml", file());
    props = std::make_unique<CRecSettingsProps>();
    props->SetFolders(W(dir), wxString());
    ASSERT_TRUE(props->Open(W(file()), wxS("Korvel Vantyra"), wxS("3.4.0")));
    props->SetBool(SettingId::kShowNotifications, FALSE);
    props->SaveFile(FALSE);
    EXPECT_TRUE(fs::is_symlink(file()));

    WriteBytes(dir / "dotfiles" / ".edit", EditedConfig("Yes"));
    fs::rename(dir / "dotfiles" / ".edit", kept);
    ASSERT_TRUE(WaitForMessages(1));
    Reload();
    EXPECT_TRUE(props->GetBool(SettingId::kShowWidget, FALSE));
    msgloop::DispatchPending();
    EXPECT_EQ(sink->configChanged, 1) << "the program's own save through the link was reported";
}

// Each test's last change is a marker that must be reported: the watcher
// handles changes in order, so a message that should not have come would
// arrive before the marker's.
TEST_F(WatcherTest, OwnSavesAndOtherFilesAreNeverReported)
{
    props->SetBool(SettingId::kShowNotifications, FALSE);
    props->SaveFile(FALSE);
    props->SetBool(SettingId::kShowNotifications, TRUE);
    props->SaveFile(FALSE);
    WriteBytes(dir / "Workspace.xml", "<x/>");

    EditByRename(EditedConfig("Yes"));  // the marker
    ASSERT_TRUE(WaitForMessages(1));
    msgloop::DispatchPending();
    EXPECT_EQ(sink->configChanged, 1);
}

TEST_F(WatcherTest, RenamingOrDeletingTheFileIsNotReported)
{
    fs::rename(file(), dir / "Config.old");
    fs::remove(dir / "Config.old");
    EditByRename(original);  // the marker
    ASSERT_TRUE(WaitForMessages(1));
    msgloop::DispatchPending();
    EXPECT_EQ(sink->configChanged, 1);
}

TEST_F(WatcherTest, ABrokenOutsideEditLeavesTheLoadedSettingsUntouched)
{
    EditByRename("<Korvel_Vantyra version=\"3.4.0\" Profile=\"Default profile\"><Profile");
    ASSERT_TRUE(WaitForMessages(1));
    EXPECT_FALSE(props->ReloadFile());
    EXPECT_FALSE(props->GetBool(SettingId::kShowWidget, TRUE));
    EXPECT_EQ(props->GetProfiles().size(), 1u);
    EXPECT_FALSE(fs::exists(dir / "Config.xml.bad")) << "only a file broken at start is set aside";
}

// A hand edit with a typo made while the program runs is never written
// over: the next save keeps it aside first, under the next free name, and
// says so once for each such file.
TEST_F(WatcherTest, AnUnusableOutsideEditIsKeptAsideBeforeTheNextSave)
{
    RecordingSaveNotice notice;
    std::string typo = EditedConfig("Yes");
    typo.replace(typo.find(" />"), 3, ">");  // an element left open
    WriteBytes(file(), typo);
    props->SetBool(SettingId::kShowNotifications, FALSE);
    props->SaveFile(FALSE);
    EXPECT_EQ(ReadBytes(dir / "Config.xml.bad"), typo);
    EXPECT_NE(ReadBytes(file()).find("name=\"Show Notification Messages\" value=\"No\""), std::string::npos);
    ASSERT_EQ(notice.keptAside.size(), 1u);
    EXPECT_EQ(notice.keptAside[0], std::make_pair(W(file()), W(dir / "Config.xml.bad")));

    props->SetBool(SettingId::kShowNotifications, TRUE);
    props->SaveFile(FALSE);
    EXPECT_EQ(notice.keptAside.size(), 1u) << "the program's own file is no outside edit";

    EditByRename("<Korvel_Vantyra");
    props->SetBool(SettingId::kAutoHideWidget, FALSE);
    props->SaveFile(FALSE);
    EXPECT_EQ(ReadBytes(dir / "Config.xml.bad.1"), "<Korvel_Vantyra");
    EXPECT_EQ(ReadBytes(dir / "Config.xml.bad"), typo);
    EXPECT_EQ(notice.keptAside.size(), 2u);
    EXPECT_TRUE(notice.told.empty());
}

// An outside edit that lands between a change of the program's and its
// save, by rename or in place, is read in first: both survive the save.
TEST_F(WatcherTest, AnOutsideEditJustBeforeASaveIsTakenInFirst)
{
    const std::pair<const char*, bool> ways[] = {{"by rename", true}, {"in place", false}};
    for (const auto& [way, byRename] : ways) {
        SCOPED_TRACE(way);
        props->SetBool(SettingId::kShowWidget, FALSE);
        props->SetBool(SettingId::kShowNotifications, TRUE);
        props->SaveFile(FALSE);
        original = ReadBytes(file());

        props->SetBool(SettingId::kShowNotifications, FALSE);  // not saved yet
        if (byRename)
            EditByRename(EditedConfig("Yes"));
        else
            WriteBytes(file(), EditedConfig("Yes"));
        props->SaveFile(FALSE);
        const std::string saved = ReadBytes(file());
        EXPECT_NE(saved.find("name=\"Show Widget\" value=\"Yes\""), std::string::npos) << saved;
        EXPECT_NE(saved.find("name=\"Show Notification Messages\" value=\"No\""), std::string::npos) << saved;
        EXPECT_TRUE(props->GetBool(SettingId::kShowWidget, FALSE));
        EXPECT_FALSE(props->GetBool(SettingId::kShowNotifications, TRUE));
        EXPECT_FALSE(props->IsModified());
    }
}

// Saves in the background: the saver's thread writes the newest settings,
// the program's own writes are never reported, an outside edit the saver
// finds is taken in before it writes, and the final save waits for it all.
TEST_F(WatcherTest, BackgroundSavesWriteTheNewestSettingsAndTakeOutsideEditsIn)
{
    const auto saved = [this](SettingId id, const char* value) {
        const std::string name = CPropRef(props->FindProp(id))->GetName().utf8_str().data();
        return ReadBytes(file()).find("name=\"" + name + "\" value=\"" + value + "\"") != std::string::npos;
    };
    props->SaveInBackground();
    for (int i = 0; i < 50; ++i) {
        props->SetBool(SettingId::kShowNotifications, i % 2 == 0 ? FALSE : TRUE);
        props->SaveFile(FALSE);
    }
    ASSERT_TRUE(msgloop::RunUntil([&] { return !props->IsModified(); }, 10000));
    EXPECT_TRUE(saved(SettingId::kShowNotifications, "Yes"));
    EditByRename(EditedConfig("Yes"));  // the marker
    ASSERT_TRUE(WaitForMessages(1));
    msgloop::DispatchPending();
    EXPECT_EQ(sink->configChanged, 1) << "the program's own saves were reported";
    Reload();

    props->SetBool(SettingId::kShowNotifications, FALSE);
    EditByRename(EditedConfig("No"));
    props->SaveFile(FALSE);
    ASSERT_TRUE(msgloop::RunUntil(
        [&] { return !props->IsModified() && !props->GetBool(SettingId::kShowWidget, TRUE); }, 10000));
    EXPECT_TRUE(saved(SettingId::kShowWidget, "No"));
    EXPECT_TRUE(saved(SettingId::kShowNotifications, "No"));

    props->SetBool(SettingId::kAutoHideWidget, FALSE);
    props->SaveFile(FALSE);
    props->SaveFinal();
    EXPECT_TRUE(saved(SettingId::kAutoHideWidget, "No"));
    EXPECT_FALSE(props->IsModified());
}

TEST_F(WatcherTest, TheFolderIsWatchedWhileTheFileIsAbsent)
{
    props->SaveFinal();
    props.reset();
    fs::remove(file());
    props = std::make_unique<CRecSettingsProps>();
    props->SetFolders(W(dir), wxString());
    ASSERT_TRUE(props->Open(W(file()), wxS("Korvel Vantyra"), wxS("3.4.0")));
    ASSERT_FALSE(fs::exists(file()));
    EditByRename("<Korvel_Vantyra/>");
    ASSERT_TRUE(WaitForMessages(1));
}

// An edit made while the provider had the watcher detached (during its own
// save) is not lost: attaching again finds the file changed.
TEST_F(WatcherTest, AnEditWhileDetachedIsReportedOnAttaching)
{
    props->StopFileWatcher(FALSE);
    EditByRename(EditedConfig("Yes"));
    props->StartFileWatcher();
    ASSERT_TRUE(WaitForMessages(1));
    msgloop::DispatchPending();
    EXPECT_EQ(sink->configChanged, 1) << "the notices of that edit make no second report";
}

}  // namespace
