// The settings files as bytes: fresh files from the declared defaults,
// hand-written files in any order and letter case, and when files are written.

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "settings/model/rec_settings_props.h"
#include "settings/model/save_failure_notice.h"
#include "settings/model/workspace_props.h"
#include "settings_test_support.h"

using namespace settings_test;

namespace {

constexpr const char* kProduct = "Korvel Vantyra";
constexpr const char* kVersion = "3.4.0";

class ConfigFileTest : public SettingsTest {
protected:
    std::unique_ptr<CRecSettingsProps> OpenConfig(const fs::path& file)
    {
        auto props = std::make_unique<CRecSettingsProps>();
        props->SetFolders(wxS("/home/user/Videos/Vantyra Videos"), wxS("/home/user/Desktop"));
        EXPECT_TRUE(props->Open(W(file), wxString::FromUTF8(kProduct), wxString::FromUTF8(kVersion)));
        return props;
    }

    // When VANTYRA_WRITE_GOLDEN is set, the expected file is written instead of compared.
    void ExpectGolden(const fs::path& written, const char* fixture)
    {
        if (const char* out = std::getenv("VANTYRA_WRITE_GOLDEN")) {
            fs::copy_file(written, fs::path(out) / fixture, fs::copy_options::overwrite_existing);
            return;
        }
        EXPECT_EQ(ReadBytes(written), Fixture(fixture)) << fixture;
    }
};

mode_t Mode(const fs::path& p)
{
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 0777;
}

TEST_F(ConfigFileTest, FreshFilesFromDefaultsMatchTheGoldenFiles)
{
    const fs::path data = dir / "data";
    auto config = OpenConfig(data / "Config.xml");
    EXPECT_FALSE(fs::exists(data / "Config.xml")) << "nothing is written before a change";
    config->SetModified(TRUE);
    config->SaveFinal();
    ExpectGolden(data / "Config.xml", "fresh_config.xml");

    CWorkspaceProps workspace;
    ASSERT_TRUE(workspace.Open(W(data / "Workspace.xml"), wxS("Korvel Vantyra"), wxS("3.4.0")));
    workspace.SetModified(TRUE);
    workspace.SaveFinal();
    ExpectGolden(data / "Workspace.xml", "fresh_workspace.xml");

    EXPECT_EQ(Mode(data), 0700u);
    EXPECT_EQ(Mode(data / "Config.xml"), 0600u);
    EXPECT_EQ(Mode(data / "Workspace.xml"), 0600u);
}

TEST_F(ConfigFileTest, TheDisplayRowIsShownOnlyWithTwoMonitors)
{
    for (int count : {1, 2}) {
        monitors.monitors = {FakeMonitors::Monitor(0, 0, 1920, 1080, true)};
        if (count == 2)
            monitors.monitors.push_back(FakeMonitors::Monitor(1920, 0, 1280, 1024, false));
        auto config = OpenConfig(dir / ("c" + std::to_string(count) + ".xml"));
        CAppProp* display = config->FindProp(SettingId::kDisplay);
        ASSERT_NE(display, nullptr);
        EXPECT_EQ(display->IsVisible() != FALSE, count == 2);
        EXPECT_EQ(display->FormatValue(), wxS("Display1 (1920x1080)"));
        EXPECT_EQ(display->GetOptionCount(), count + 1);
        display->Release();
    }
}

TEST_F(ConfigFileTest, ShuffledMixedCaseFileLoadsAndResavesCanonically)
{
    WriteBytes(dir / "Config.xml", Fixture("shuffled_config.xml"));
    auto config = OpenConfig(dir / "Config.xml");
    EXPECT_EQ(config->GetCurrentProfile(), wxS("Default profile"));
    EXPECT_FALSE(config->GetBool(SettingId::kShowWidget, TRUE));
    EXPECT_EQ(config->GetText(SettingId::kColorScheme), wxS("Dark Gray"));
    EXPECT_EQ(config->GetText(SettingId::kAccentColor), wxS("Teal"));
    EXPECT_EQ(config->GetText(SettingId::kHotKeyRecordPause), wxS("Ctrl+Shift+Space"));
    EXPECT_EQ(config->GetText(SettingId::kSoundFormat), wxS("mono"));
    EXPECT_EQ(config->GetRect(SettingId::kRecentRect, RECT{}), (RECT{1, 2, 300, 400}));
    EXPECT_TRUE(config->GetBool(SettingId::kCopyPath, FALSE));
    config->SetModified(TRUE);
    config->SaveFinal();
    ExpectGolden(dir / "Config.xml", "shuffled_config_saved.xml");
}

TEST_F(ConfigFileTest, TwoSavesWithoutAChangeWriteOnce)
{
    auto config = OpenConfig(dir / "Config.xml");
    config->SetBool(SettingId::kShowWidget, FALSE);
    config->SaveFile(FALSE);
    struct stat first {};
    ASSERT_EQ(::stat((dir / "Config.xml").c_str(), &first), 0);
    config->SaveFile(FALSE);
    struct stat second {};
    ASSERT_EQ(::stat((dir / "Config.xml").c_str(), &second), 0);
    EXPECT_EQ(first.st_ino, second.st_ino);

    CWorkspaceProps workspace;
    ASSERT_TRUE(workspace.Open(W(dir / "Workspace.xml"), wxS("Korvel Vantyra"), wxS("3.4.0")));
    workspace.SetBool(SettingId::kOptionsShowSearch, TRUE);
    workspace.SaveFile(FALSE);
    struct stat firstWorkspace {};
    ASSERT_EQ(::stat((dir / "Workspace.xml").c_str(), &firstWorkspace), 0);

    // An atomic write replaces the file: a second write would bring a new inode.
    workspace.SaveFile(FALSE);
    struct stat secondWorkspace {};
    ASSERT_EQ(::stat((dir / "Workspace.xml").c_str(), &secondWorkspace), 0);
    EXPECT_EQ(firstWorkspace.st_ino, secondWorkspace.st_ino);
    config->SaveFinal();
}

TEST_F(ConfigFileTest, AFileWithoutTheRootElementLoadsNothingAndIsKeptAside)
{
    const std::string foreign = "<?xml version=\"1.0\"?>\n<Other_Root><Group name=\"Preferences\"/></Other_Root>\n";
    WriteBytes(dir / "Workspace.xml", foreign);
    CWorkspaceProps workspace;
    ASSERT_TRUE(workspace.Open(W(dir / "Workspace.xml"), wxS("Korvel Vantyra"), wxS("3.4.0")));
    EXPECT_TRUE(workspace.GetBool(SettingId::kOptionsShowDescriptions, FALSE)) << "defaults stay";
    workspace.SetBool(SettingId::kOptionsShowSearch, TRUE);
    workspace.SaveFile(FALSE);
    EXPECT_EQ(ReadBytes(dir / "Workspace.xml.bad"), foreign) << "the file the program did not understand is kept";
    EXPECT_NE(ReadBytes(dir / "Workspace.xml").find("<Korvel_Vantyra"), std::string::npos);
}

TEST_F(ConfigFileTest, AFailedWriteKeepsTheModifiedMarkSoTheNextSaveRetries)
{
    auto config = OpenConfig(dir / "Config.xml");
    config->SetBool(SettingId::kShowWidget, FALSE);
    // A folder where the file should be: the rename onto it fails.
    fs::create_directories(dir / "Config.xml");
    config->SaveFile(FALSE);
    EXPECT_TRUE(config->IsModified());
    EXPECT_TRUE(fs::is_directory(dir / "Config.xml"));
    fs::remove(dir / "Config.xml");
    config->SaveFinal();
    ASSERT_TRUE(fs::is_regular_file(dir / "Config.xml"));
    EXPECT_NE(ReadBytes(dir / "Config.xml").find("name=\"Show Widget\" value=\"No\""), std::string::npos);
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename().string().find("Config.xml."), std::string::npos) << "no temporary file left";
}

class RecordingSaveNotice : public ISaveFailureNotice {
public:
    RecordingSaveNotice() { SetSaveFailureNotice(this); }
    ~RecordingSaveNotice() override { SetSaveFailureNotice(nullptr); }
    void SettingsFileNotSaved(const wxString& path, int error) override { told.emplace_back(path, error); }
    std::vector<std::pair<wxString, int>> told;
};

// A save that fails is told once, with its reason, and not again while the
// saves keep failing; once one has succeeded, the next failure is told again.
TEST_F(ConfigFileTest, AFailingSaveIsToldOnceUntilASaveSucceeds)
{
    RecordingSaveNotice notice;
    auto config = OpenConfig(dir / "Config.xml");
    fs::create_directories(dir / "Config.xml");  // the rename onto it fails
    config->SetBool(SettingId::kShowWidget, FALSE);
    config->SaveFile(FALSE);
    config->SetBool(SettingId::kShowNotifications, FALSE);
    config->SaveFile(FALSE);
    ASSERT_EQ(notice.told.size(), 1u);
    EXPECT_EQ(notice.told[0].first, W(dir / "Config.xml"));
    EXPECT_EQ(notice.told[0].second, EISDIR);

    fs::remove(dir / "Config.xml");
    config->SaveFile(FALSE);
    EXPECT_EQ(notice.told.size(), 1u);
    config->SetBool(SettingId::kShowWidget, TRUE);
    fs::remove(dir / "Config.xml");
    fs::create_directories(dir / "Config.xml");
    config->SaveFile(FALSE);
    EXPECT_EQ(notice.told.size(), 2u);
    fs::remove(dir / "Config.xml");
    config->SaveFinal();
}

}  // namespace
