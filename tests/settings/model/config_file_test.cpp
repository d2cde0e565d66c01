// The settings files as bytes: fresh files from the declared defaults,
// hand-written files in any order and letter case, and when files are written.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <map>

#include "foundation/common/scramble.h"
#include "settings/model/rec_settings_props.h"
#include "settings/model/save_failure_notice.h"
#include "settings/model/source_props.h"
#include "settings/model/workspace_props.h"
#include "settings/model/xml_file.h"
#include "settings_test_support.h"
#include "tests/support/wait_for.h"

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
        EXPECT_EQ(display->IsShown() != FALSE, count == 2);
        EXPECT_EQ(display->FormatValue(), wxS("Display1 (1920x1080)"));
        EXPECT_EQ(display->GetOptionCount(), count + 1);
        display->Release();
    }
}

// Monitors that come and go while the program runs: the row lists the ones
// there are and is shown while there are two or more. The display the user
// chose stays chosen, in memory and in Config.xml: while it is not there the
// row lists it as not connected and the primary monitor is recorded, and
// once it is back it is recorded again. A start without it keeps it too.
TEST_F(ConfigFileTest, TheChosenDisplayStaysChosenWhileMonitorsComeAndGo)
{
    const fs::path file = dir / "Config.xml";
    monitors.monitors = {FakeMonitors::Monitor(0, 0, 1920, 1080, true)};
    auto config = OpenConfig(file);
    const auto side = [](int count) {
        std::vector<SettingsMonitor> list;
        for (int i = 0; i < count; ++i)
            list.push_back(FakeMonitors::Monitor(1920 / count * i, 0, 1920 / count, 1080, i == 0));
        return list;
    };
    struct Step {
        int monitors;
        const char* chosen;  // chosen before the change, if anything
        std::vector<wxString> labels;
        const char* value;
        RECT recorded;
    };
    const wxString under = wxS("Under the Mouse Cursor");
    const Step steps[] = {
        {2, "Display2 (960x1080)", {under, wxS("Display1 (960x1080)"), wxS("Display2 (960x1080)")},
         "Display2 (960x1080)", {960, 0, 1920, 1080}},
        {3, nullptr,
         {under, wxS("Display1 (640x1080)"), wxS("Display2 (640x1080)"), wxS("Display3 (640x1080)"),
          wxS("Display2 (960x1080) - not connected")},
         "Display2 (960x1080)", {0, 0, 640, 1080}},
        {1, nullptr, {under, wxS("Display1 (1920x1080)"), wxS("Display2 (960x1080) - not connected")},
         "Display2 (960x1080)", {0, 0, 1920, 1080}},
        {2, nullptr, {under, wxS("Display1 (960x1080)"), wxS("Display2 (960x1080)")}, "Display2 (960x1080)",
         {960, 0, 1920, 1080}},
        {1, "Under the Mouse Cursor", {under, wxS("Display1 (1920x1080)")}, "Under the Mouse Cursor",
         {0, 0, 1920, 1080}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(step.monitors) + " monitors, " + std::string(step.value));
        CPropRef prop(config->FindProp(SettingId::kDisplay));
        auto* display = dynamic_cast<CMonitorProp*>(prop.get());
        ASSERT_NE(display, nullptr);
        if (step.chosen) {
            ASSERT_TRUE(display->SetString(wxString::FromUTF8(step.chosen)));
        }
        monitors.monitors = side(step.monitors);
        display->RefreshDisplays(TRUE);
        std::vector<wxString> labels;
        for (int i = 0; i < display->GetOptionCount(); ++i)
            labels.push_back(display->GetOptionLabel(i));
        EXPECT_EQ(labels, step.labels);
        EXPECT_EQ(display->FormatValue(), wxString::FromUTF8(step.value));
        EXPECT_EQ(display->IsShown() != FALSE, step.monitors > 1);
        EXPECT_EQ(config->GetRecordingMonitorRect(), step.recorded);
        config->SetModified(TRUE);
        config->SaveFinal();
        const std::string stored = "name=\"Display\" value=\"" + std::string(step.value) + "\"";
        EXPECT_NE(ReadBytes(file).find(stored), std::string::npos) << "Config.xml does not say " << stored;

        // A start with these monitors takes the stored choice as it stands.
        auto again = OpenConfig(file);
        CPropRef read(again->FindProp(SettingId::kDisplay));
        EXPECT_EQ(read->FormatValue(), wxString::FromUTF8(step.value));
        EXPECT_EQ(again->GetRecordingMonitorRect(), step.recorded);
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

// Every change made through a setting, whoever made it, leaves a save due
// until a save is tried; a save that fails is tried again at the next change.
TEST_F(ConfigFileTest, EveryChangeLeavesASaveDueUntilASaveIsTried)
{
    auto config = OpenConfig(dir / "Config.xml");
    EXPECT_FALSE(config->IsSaveDue()) << "opening changes nothing";
    CPropRef(config->FindProp(SettingId::kUploadUserName))->SetString(wxS("someone"));
    EXPECT_TRUE(config->IsSaveDue());
    config->SaveFile(FALSE);
    EXPECT_FALSE(config->IsSaveDue());

    fs::rename(dir / "Config.xml", dir / "Config.saved");
    fs::create_directories(dir / "Config.xml");  // the rename onto it fails
    config->SetBool(SettingId::kShowWidget, FALSE);
    config->SaveFile(FALSE);
    EXPECT_FALSE(config->IsSaveDue()) << "a failed save is not tried at every idle moment";
    EXPECT_TRUE(config->IsModified());
    fs::remove(dir / "Config.xml");
    config->SetBool(SettingId::kAutoPan, FALSE);
    EXPECT_TRUE(config->IsSaveDue());
    config->SaveFinal();

    // A frame's own state, stored without a setter, counts too.
    CWorkspaceProps workspace;
    ASSERT_TRUE(workspace.Open(W(dir / "Workspace.xml"), wxS("Korvel Vantyra"), wxS("3.4.0")));
    workspace.DisableAsk(wxS("Really?"));
    EXPECT_TRUE(workspace.IsSaveDue());
    workspace.SaveFinal();
    workspace.SetModified(TRUE);
    EXPECT_TRUE(workspace.IsSaveDue());
    workspace.SaveFinal();
}

// Every kind of setting is written and read back, the scrambled texts among
// them, in files that other XML readers take: a scrambled text holds control
// characters that XML 1.0 does not allow, so its code units go as hex.
TEST_F(ConfigFileTest, EverySettingKindIsReadBackFromWellFormedXml)
{
    const wxString user = wxS("recorder \u00FC&<\"");
    wxString scrambled = user;
    ScrambleText(scrambled, wxString());
    ASSERT_TRUE(std::any_of(scrambled.begin(), scrambled.end(), [](wxUniChar c) { return c < 0x20; }))
        << "the user name must scramble to a control character to show the fault";

    auto config = OpenConfig(dir / "Config.xml");
    config->SetBool(SettingId::kShowWidget, FALSE);
    config->SetCountdown(7);
    config->SetRect(SettingId::kRecentRect, RECT{10, 20, 330, 260});
    config->CycleOption(SettingId::kColorScheme);
    const std::pair<SettingId, wxString> texts[] = {
        {SettingId::kFileNameTemplate, wxS("Rec <%user> & \"%c\" \u00FC")},
        {SettingId::kUploadUserName, user},
        {SettingId::kUploadProxyServer, wxS("proxy.example:3128")},
        {SettingId::kUploadProxyUserName, wxS("\u65E5\u672C")},
    };
    for (const auto& [id, value] : texts)
        CPropRef(config->FindProp(id))->SetString(value);
    config->SaveFinal();
    {
        CWorkspaceProps workspace;
        ASSERT_TRUE(workspace.Open(W(dir / "Workspace.xml"), wxS("Korvel Vantyra"), wxS("3.4.0")));
        workspace.DisableAsk(wxS("Really?"));
        workspace.SetRect(SettingId::kOptionsWndPos, RECT{-5, 6, 700, 500});
        workspace.SaveFinal();
    }

    for (const char* name : {"Config.xml", "Workspace.xml"}) {
        const fs::path file = dir / name;
        EXPECT_EQ(std::system(("xmllint --noout '" + file.string() + "'").c_str()), 0) << ReadBytes(file);
    }
    const auto allTexts = [](CPropsProvider& provider) {
        std::map<SettingId, wxString> values;
        provider.ForEachProp([&values](CAppProp* prop, void*) { values[prop->GetID()] = prop->FormatValue(); },
                             nullptr, nullptr);
        return values;
    };
    auto reread = OpenConfig(dir / "Config.xml");
    EXPECT_EQ(allTexts(*reread), allTexts(*config));
    for (const auto& [id, value] : texts)
        EXPECT_EQ(CPropRef(reread->FindProp(id))->GetValue().AsText(), value);
    reread->SaveFinal();
    CWorkspaceProps workspace;
    ASSERT_TRUE(workspace.Open(W(dir / "Workspace.xml"), wxS("Korvel Vantyra"), wxS("3.4.0")));
    EXPECT_FALSE(workspace.IsAskEnabled(wxS("Really?")));
    EXPECT_EQ(workspace.GetRect(SettingId::kOptionsWndPos, RECT{}), (RECT{-5, 6, 700, 500}));
}

// A plain text may hold characters XML 1.0 cannot (control characters from
// the command line, U+FFFE): the file stays well-formed and every text comes
// back exactly, also one that already looks like the escaped form. Files
// that earlier versions wrote read as before, such look-alikes included.
TEST_F(ConfigFileTest, TextsXmlCannotHoldAreSavedWellFormedAndReadBackExactly)
{
    const wxString texts[] = {
        wxString::FromUTF8("a\x01" "b\x1F"),
        wxString(wxUniChar(0xFFFE)) + wxS("x") + wxString(wxUniChar(0xFFFF)),
        wxString::FromUTF8("\x02_x0041_"),
        wxString::FromUTF8("\x02_x005F_ _X0041_ _x41_ _xZZZZ_ _x0041"),
        wxS("_x0041_ stays as typed"),
        wxString::FromUTF8("tab\tline\nend\x7F \u00FC"),
    };
    for (const wxString& value : texts) {
        SCOPED_TRACE(value.utf8_str().data());
        {
            auto config = OpenConfig(dir / "Config.xml");
            CPropRef(config->FindProp(SettingId::kFileNameTemplate))->SetString(value);
            CPropRef(config->FindProp(SettingId::kCustomAction))->SetString(value);
            ASSERT_TRUE(config->RenameProfile(value));
            config->SaveFinal();
        }
        const std::string bytes = ReadBytes(dir / "Config.xml");
        EXPECT_EQ(std::system(("xmllint --noout '" + (dir / "Config.xml").string() + "'").c_str()), 0) << bytes;
        auto reread = OpenConfig(dir / "Config.xml");
        EXPECT_EQ(CPropRef(reread->FindProp(SettingId::kFileNameTemplate))->GetValue().AsText(), value);
        EXPECT_EQ(CPropRef(reread->FindProp(SettingId::kCustomAction))->GetValue().AsText(), value);
        EXPECT_EQ(reread->GetCurrentProfile(), value);
        reread->SaveFinal();
    }

    // As an earlier version wrote them: a look-alike in plain text, and a
    // control character as a character reference.
    std::string earlier = ReadBytes(dir / "Config.xml");
    const std::string from = "name=\"File Name Template\"";
    const size_t at = earlier.find(from);
    ASSERT_NE(at, std::string::npos);
    const size_t end = earlier.find("/>", at);
    earlier.replace(at, end - at, from + " value=\"_x0041_&#01;\" ");
    WriteBytes(dir / "Config.xml", earlier);
    auto config = OpenConfig(dir / "Config.xml");
    EXPECT_EQ(CPropRef(config->FindProp(SettingId::kFileNameTemplate))->GetValue().AsText(),
              wxString::FromUTF8("_x0041_\x01"));
    config->SaveFinal();
}

// A Config.xml that an earlier version wrote, the scrambled text itself in
// the value with its control characters as character references, is read,
// and written again in the form other readers take.
TEST_F(ConfigFileTest, ScrambledTextsOfEarlierVersionsAreStillRead)
{
    const wxString user = wxS("recorder \u00FC&<\"");
    wxString scrambled = user;
    ScrambleText(scrambled, wxString());
    pugi::xml_document document;
    pugi::xml_node root = document.append_child("Korvel_Vantyra");
    root.append_attribute("Profile") = "Default profile";
    pugi::xml_node profile = root.append_child("Profile");
    profile.append_attribute("name") = "Default profile";
    pugi::xml_node group = profile.append_child("Group");
    group.append_attribute("name") = "YouTube";
    pugi::xml_node param = group.append_child("Param");
    param.append_attribute("name") = "yt:uname";
    param.append_attribute("value") = scrambled.utf8_str().data();
    const std::string earlier = settings_xml::SerializeDocument(document);
    ASSERT_NE(earlier.find("&#"), std::string::npos) << earlier;
    WriteBytes(dir / "Config.xml", earlier);

    auto config = OpenConfig(dir / "Config.xml");
    EXPECT_EQ(CPropRef(config->FindProp(SettingId::kUploadUserName))->GetValue().AsText(), user);
    config->SetModified(TRUE);
    config->SaveFinal();
    EXPECT_EQ(std::system(("xmllint --noout '" + (dir / "Config.xml").string() + "'").c_str()), 0)
        << ReadBytes(dir / "Config.xml");
    auto reread = OpenConfig(dir / "Config.xml");
    EXPECT_EQ(CPropRef(reread->FindProp(SettingId::kUploadUserName))->GetValue().AsText(), user);
    reread->SaveFinal();
}

bool HasSaveFiles(const fs::path& folder)
{
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().find(".vantyra-save-") != std::string::npos)
            return true;
    return false;
}

// Settings files that are symbolic links into a folder of the user's (a
// repository of dotfiles) are saved through the link: the file it names is
// replaced beside itself, the link stays, and a link to a file not yet
// there makes that file.
TEST_F(ConfigFileTest, SettingsFilesThatAreLinksAreSavedThroughThem)
{
    const fs::path data = dir / "data";
    const fs::path kept = dir / "dotfiles";
    fs::create_directories(data);
    fs::create_directories(kept);
    {
        auto original = OpenConfig(kept / "Config.xml");
        original->SetBool(SettingId::kShowWidget, FALSE);
        original->SaveFinal();
    }
    fs::create_symlink("../dotfiles/Config.xml", data / "Config.xml");
    fs::create_symlink(kept / "Workspace.xml", data / "Workspace.xml");

    auto config = OpenConfig(data / "Config.xml");
    EXPECT_FALSE(config->GetBool(SettingId::kShowWidget, TRUE)) << "read through the link";
    config->SetBool(SettingId::kShowNotifications, FALSE);
    config->SaveFinal();
    CWorkspaceProps workspace;
    ASSERT_TRUE(workspace.Open(W(data / "Workspace.xml"), wxS("Korvel Vantyra"), wxS("3.4.0")));
    workspace.SetBool(SettingId::kOptionsShowSearch, TRUE);
    workspace.SaveFinal();

    for (const char* name : {"Config.xml", "Workspace.xml"}) {
        EXPECT_TRUE(fs::is_symlink(data / name)) << name;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(kept / name))) << name;
    }
    EXPECT_NE(ReadBytes(kept / "Config.xml").find("name=\"Show Notification Messages\" value=\"No\""),
              std::string::npos);
    EXPECT_NE(ReadBytes(kept / "Config.xml").find("name=\"Show Widget\" value=\"No\""), std::string::npos);
    EXPECT_NE(ReadBytes(kept / "Workspace.xml").find("name=\"ShowSearch\" value=\"Yes\""), std::string::npos);
    EXPECT_EQ(Mode(kept / "Config.xml"), 0600u);
    EXPECT_FALSE(HasSaveFiles(data));
    EXPECT_FALSE(HasSaveFiles(kept));

    // A linked file the program cannot use is kept aside beside itself.
    WriteBytes(kept / "Config.xml", "<broken");
    auto again = OpenConfig(data / "Config.xml");
    again->SetBool(SettingId::kShowWidget, FALSE);
    again->SaveFinal();
    EXPECT_EQ(ReadBytes(kept / "Config.xml.bad"), "<broken");
    EXPECT_TRUE(fs::is_symlink(data / "Config.xml"));
    EXPECT_NE(ReadBytes(kept / "Config.xml").find("<Korvel_Vantyra"), std::string::npos);
}

// With every name for a kept copy taken, the oldest copy gives way: the
// unusable file is still kept aside and the settings are saved.
TEST_F(ConfigFileTest, AnUnusableFileIsKeptAsideWhenEveryCopyNameIsTaken)
{
    const fs::path file = dir / "Config.xml";
    const auto copyName = [&file](int number) {
        return fs::path(file.string() + ".bad" + (number == 0 ? std::string() : "." + std::to_string(number)));
    };
    const auto now = fs::file_time_type::clock::now();
    constexpr int kOldest = 500;
    for (int number = 0; number < settings_xml::kMaxKeptAsideCopies; ++number) {
        WriteBytes(copyName(number), "copy " + std::to_string(number));
        fs::last_write_time(copyName(number), now - std::chrono::hours(number == kOldest ? 5000 : 1 + number % 7));
    }
    WriteBytes(file, "<Korvel_Vantyra><Profile");

    auto config = OpenConfig(file);
    config->SetBool(SettingId::kShowWidget, FALSE);
    config->SaveFinal();
    EXPECT_NE(ReadBytes(file).find("name=\"Show Widget\" value=\"No\""), std::string::npos) << "the change is saved";
    EXPECT_EQ(ReadBytes(copyName(kOldest)), "<Korvel_Vantyra><Profile");
    for (int number : {0, 1, kOldest - 1, kOldest + 1, settings_xml::kMaxKeptAsideCopies - 1})
        EXPECT_EQ(ReadBytes(copyName(number)), "copy " + std::to_string(number));
    EXPECT_FALSE(fs::exists(copyName(settings_xml::kMaxKeptAsideCopies)));
}

// The temporary files of saves whose program was killed are removed when a
// settings file is opened, and only they: not one a living program is
// still writing, nor any file of the user's that merely looks alike.
TEST_F(ConfigFileTest, LeftoversOfKilledSavesAreRemovedAtOpenAndNothingElse)
{
    const std::vector<std::string> stale = {".Config.xml.vantyra-save-Ab12Cd", ".Config.xml.vantyra-save-000000"};
    const std::vector<std::string> others = {
        "Config.xml.backup", "Config.xml.Ab12Cd", ".Config.xml.vantyra-save-Ab12", ".Config.xml.vantyra-save-Ab12Cd7",
        ".Workspace.xml.vantyra-save-Ab12Cd", ".Config.xml.vantyra-save-Ab-2Cd"};
    for (const std::string& name : stale)
        WriteBytes(dir / name, "<Korvel_Vantyra>");
    for (const std::string& name : others)
        WriteBytes(dir / name, "mine");
    // One that a save still writes holds its lock.
    const fs::path live = dir / ".Config.xml.vantyra-save-LiVe01";
    WriteBytes(live, "<Korv");
    const int liveFd = ::open(live.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(liveFd, 0);
    ASSERT_EQ(::flock(liveFd, LOCK_EX), 0);

    auto config = OpenConfig(dir / "Config.xml");
    for (const std::string& name : stale)
        EXPECT_FALSE(fs::exists(dir / name)) << name;
    for (const std::string& name : others)
        EXPECT_EQ(ReadBytes(dir / name), "mine") << name;
    EXPECT_TRUE(fs::exists(live));
    ::close(liveFd);
    config->SaveFinal();
}

// A program killed while it saves a large file (a long history) leaves its
// temporary file behind; the next start's clean-up takes every one, and
// the file itself is always whole.
TEST_F(ConfigFileTest, AProgramKilledDuringSavesLeavesNothingTheNextStartKeeps)
{
    const fs::path file = dir / "History.xml";
    const auto saving = [&] { return HasSaveFiles(dir); };
    int leftovers = 0;
    int allLeftovers = 0;
    for (int round = 0; round < 8; ++round) {
        const std::string size = std::to_string(770 * 1024);
        const char* argv[] = {VANTYRA_SAVE_LOOP, file.c_str(), size.c_str(), nullptr};
        pid_t pid = 0;
        ASSERT_EQ(::posix_spawn(&pid, VANTYRA_SAVE_LOOP, nullptr, nullptr, const_cast<char**>(argv), environ), 0);
        // Killed while a save is under way, whichever save that is.
        const bool midSave = testwait::WaitFor([&] { return fs::exists(file) && saving(); }, 20000, 1);
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(midSave) << "the helper never saved";
        for (const auto& entry : fs::directory_iterator(dir))
            leftovers += entry.path().filename().string().find(".vantyra-save-") != std::string::npos ? 1 : 0;
        EXPECT_EQ(settings_xml::RemoveStaleSaveFiles(W(file)), leftovers) << "round " << round;
        allLeftovers += leftovers;
        leftovers = 0;
        EXPECT_FALSE(HasSaveFiles(dir)) << "round " << round;
        pugi::xml_document document;
        EXPECT_TRUE(settings_xml::LoadDocument(document, W(file))) << "the file is whole, round " << round;
    }
    EXPECT_GT(allLeftovers, 0) << "no kill came during a save: the clean-up was not tried";
}

}  // namespace
