// The configuration watcher on a real folder. Each test ends with a marker
// change that must be reported: the watcher handles changes in order, so a
// message that should not have come would arrive before the marker's.

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

#include "platform/messages/message_loop.h"
#include "settings/model/config_file_watcher.h"
#include "settings/model/rec_settings_props.h"
#include "settings_test_support.h"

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
        props->SaveFile(FALSE);  // the file exists and the watcher holds its time
        ASSERT_NE(props->GetWatcher(), nullptr);
        reference = props->GetWatcher()->GetReferenceTime();
        original = ReadBytes(file());
        ASSERT_GT(reference, 0);
    }
    void TearDown() override
    {
        props->SaveFinal();
        props.reset();
        SettingsTest::TearDown();
    }
    fs::path file() const { return dir / "Config.xml"; }

    static void SetTime(const fs::path& path, std::int64_t seconds)
    {
        const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    // An outside program rewrites the file in place and dates it.
    void EditInPlace(const std::string& bytes, std::int64_t seconds)
    {
        WriteBytes(file(), bytes);
        SetTime(file(), seconds);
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

    std::unique_ptr<CRecSettingsProps> props;
    std::int64_t reference = 0;
    std::string original;
};

TEST_F(WatcherTest, AnOutsideEditIsReportedOnceAndReloadsTheCurrentProfile)
{
    EditInPlace(EditedConfig("Yes"), reference + 10);
    ASSERT_TRUE(WaitForMessages(1));
    // What the main window does with the message.
    const wxString current = props->GetCurrentProfile();
    ASSERT_TRUE(props->Load(props->GetFilePath()));
    ASSERT_TRUE(props->SelectProfile(current, FALSE, TRUE));
    EXPECT_TRUE(props->GetBool(SettingId::kShowWidget, FALSE));

    // A second change within 2 seconds is not reported; a later one is.
    EditInPlace(EditedConfig("Yes"), reference + 11);
    EditInPlace(EditedConfig("Yes"), reference + 20);
    ASSERT_TRUE(WaitForMessages(2));
    msgloop::DispatchPending();
    EXPECT_EQ(sink->configChanged, 2);
}

TEST_F(WatcherTest, AnEditorsSaveByRenameIsReported)
{
    const fs::path temp = dir / ".Config.xml.swp";
    WriteBytes(temp, EditedConfig("Yes"));
    SetTime(temp, reference + 10);
    fs::rename(temp, file());
    ASSERT_TRUE(WaitForMessages(1));
    msgloop::DispatchPending();
    EXPECT_EQ(sink->configChanged, 1);
}

TEST_F(WatcherTest, OwnSavesOtherFilesAndOlderTimesAreNeverReported)
{
    props->SetBool(SettingId::kShowNotifications, FALSE);
    props->SaveFile(FALSE);
    props->SetBool(SettingId::kShowNotifications, TRUE);
    props->SaveFile(FALSE);
    WriteBytes(dir / "Workspace.xml", "<x/>");
    SetTime(dir / "Workspace.xml", reference + 50);
    SetTime(file(), reference - 100);  // set back into the past

    EditInPlace(EditedConfig("Yes"), props->GetWatcher()->GetReferenceTime() + 10);  // the marker
    ASSERT_TRUE(WaitForMessages(1));
    msgloop::DispatchPending();
    EXPECT_EQ(sink->configChanged, 1);
}

TEST_F(WatcherTest, ABrokenOutsideEditLeavesTheLoadedSettingsUntouched)
{
    EditInPlace("<Korvel_Vantyra version=\"3.4.0\" Profile=\"Default profile\"><Profile", reference + 10);
    ASSERT_TRUE(WaitForMessages(1));
    EXPECT_FALSE(props->Load(props->GetFilePath()));
    EXPECT_FALSE(props->GetBool(SettingId::kShowWidget, TRUE));
    EXPECT_EQ(props->GetProfiles().size(), 1u);
    EXPECT_FALSE(fs::exists(dir / "Config.xml.bad")) << "only a file broken at start is set aside";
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
    WriteBytes(file(), "<Korvel_Vantyra/>");
    SetTime(file(), std::time(nullptr) + 10);
    ASSERT_TRUE(WaitForMessages(1));
}

TEST_F(WatcherTest, DetachingWaitsAndAttachesNoMore)
{
    props->StopFileWatcher(FALSE);
    EditInPlace(EditedConfig("Yes"), reference + 10);
    props->StartFileWatcher();  // takes the file's new time as the reference
    EditInPlace(EditedConfig("Yes"), reference + 30);
    ASSERT_TRUE(WaitForMessages(1));
    msgloop::DispatchPending();
    EXPECT_EQ(sink->configChanged, 1);
}

}  // namespace
