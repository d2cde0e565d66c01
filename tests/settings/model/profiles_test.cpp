// Profiles of the Config provider: switching, cloning, renaming, deleting,
// the profile menu, and files that cannot be read.

#include "settings/model/rec_settings_props.h"
#include "settings/model/xml_file.h"
#include "settings_test_support.h"

using namespace settings_test;

namespace {

struct MenuItem {
    UINT id;
    wxString text;
    BOOL checked;
};

class RecordingMenu : public IProfileMenu {
public:
    void AppendItem(UINT id, const wxString& text, BOOL checked, BOOL) override { items.push_back({id, text, checked}); }
    void AppendSeparator() override { items.push_back({0, wxS("-"), FALSE}); }
    bool Has(UINT id) const
    {
        for (const MenuItem& item : items)
            if (item.id == id)
                return true;
        return false;
    }
    std::vector<MenuItem> items;
};

class ScriptedNameDialog : public IProfileNameDialog {
public:
    BOOL AskProfileName(HWND, const wxString& initial, wxString* name) override
    {
        offered = initial;
        *name = answer;
        return ok;
    }
    wxString answer;
    wxString offered;
    BOOL ok = TRUE;
};

// Two profiles: "Work" (Show Widget No) and "Default profile" (Yes).
const char kTwoProfiles[] =
    "<?xml version=\"1.0\"?>\n"
    "<Korvel_Vantyra version=\"3.4.0\" Profile=\"%s\">\n"
    "\t<Profile name=\"Work\">\n"
    "\t\t<Group name=\"Preferences\">\n"
    "\t\t\t<Param name=\"Show Widget\" value=\"No\" />\n"
    "\t\t</Group>\n"
    "\t</Profile>\n"
    "\t<Profile name=\"Default profile\">\n"
    "\t\t<Group name=\"Preferences\">\n"
    "\t\t\t<Param name=\"Show Widget\" value=\"Yes\" />\n"
    "\t\t\t<Param name=\"UI Accent Color\" value=\"Red\" />\n"
    "\t\t</Group>\n"
    "\t</Profile>\n"
    "</Korvel_Vantyra>\n";

class ProfilesTest : public SettingsTest {
protected:
    std::unique_ptr<CRecSettingsProps> Open(const char* profileAttribute)
    {
        if (profileAttribute) {
            std::string text = kTwoProfiles;
            text.replace(text.find("%s"), 2, profileAttribute);
            if (!*profileAttribute)
                text.replace(text.find(" Profile=\"\""), 11, "");
            WriteBytes(file(), text);
        }
        auto props = std::make_unique<CRecSettingsProps>();
        props->SetFolders(W(dir), wxString());
        EXPECT_TRUE(props->Open(W(file()), wxS("Korvel Vantyra"), wxS("3.4.0")));
        return props;
    }
    fs::path file() const { return dir / "Config.xml"; }

    // The bytes of the named profile's element in the file.
    std::string ProfileBytes(const std::string& name)
    {
        const std::string bytes = ReadBytes(file());
        const size_t start = bytes.find("<Profile name=\"" + name + "\">");
        const size_t end = bytes.find("</Profile>", start);
        return start == std::string::npos ? std::string() : bytes.substr(start, end - start);
    }
};

TEST_F(ProfilesTest, TheProfileAttributeOrDefaultProfileChoosesTheCurrentOne)
{
    auto named = Open("work");
    EXPECT_EQ(named->GetCurrentProfile(), wxS("Work")) << "the stored spelling";
    EXPECT_FALSE(named->GetBool(SettingId::kShowWidget, TRUE));
    named.reset();

    auto fallback = Open("");
    EXPECT_EQ(fallback->GetCurrentProfile(), wxS("Default profile"));
    EXPECT_EQ(fallback->GetCurrentIndex(), 1);
    EXPECT_EQ(fallback->GetText(SettingId::kAccentColor), wxS("Red"));
    RecordingMenu menu;
    ASSERT_TRUE(fallback->AppendProfileMenu(&menu, TRUE));
    ASSERT_GE(menu.items.size(), 2u);
    EXPECT_FALSE(menu.items[0].checked);
    EXPECT_TRUE(menu.items[1].checked);
}

TEST_F(ProfilesTest, AfterASwitchTheOtherProfilesAreByteIdenticalAndInPlace)
{
    auto props = Open("Default profile");
    props->SetModified(TRUE);
    props->SaveFile(FALSE);
    const std::string workBefore = ProfileBytes("Work");
    ASSERT_FALSE(workBefore.empty());

    ASSERT_TRUE(props->SelectProfile(wxS("work"), TRUE, FALSE));
    EXPECT_EQ(sink->profileChanged, 1);
    EXPECT_EQ(sink->settingsApply, 1);
    EXPECT_FALSE(props->GetBool(SettingId::kShowWidget, TRUE));
    props->SetBool(SettingId::kShowNotifications, FALSE);
    const std::string defaultBefore = ProfileBytes("Default profile");
    props->SaveFile(FALSE);

    const std::string saved = ReadBytes(file());
    EXPECT_NE(saved.find("Profile=\"Work\""), std::string::npos);
    EXPECT_EQ(ProfileBytes("Default profile"), defaultBefore);
    EXPECT_LT(saved.find("name=\"Work\""), saved.find("name=\"Default profile\"")) << "order kept";
    EXPECT_NE(ProfileBytes("Work").find("name=\"Show Notification Messages\" value=\"No\""), std::string::npos);
    props->SaveFinal();
}

TEST_F(ProfilesTest, CloneRenameAndDelete)
{
    auto props = Open("Default profile");
    ScriptedNameDialog dialog;
    SetProfileNameDialog(&dialog);

    dialog.answer = wxS("Default profile");
    props->OnProfileCommand(ID_PROFILE_CLONE, nullptr);
    EXPECT_EQ(dialog.offered, wxS("Default profile"));
    EXPECT_EQ(props->GetProfiles(), (std::vector<wxString>{wxS("Work"), wxS("Default profile"), wxS("Default profile1")}));
    EXPECT_EQ(props->GetCurrentProfile(), wxS("Default profile1"));
    EXPECT_EQ(props->GetText(SettingId::kAccentColor), wxS("Red")) << "identical values";

    const int messagesBefore = sink->profileChanged;
    dialog.answer = wxS("DEFAULT PROFILE1");
    props->OnProfileCommand(ID_PROFILE_RENAME, nullptr);
    EXPECT_EQ(props->GetCurrentProfile(), wxS("Default profile1")) << "a change of case alone is no rename";
    EXPECT_EQ(sink->profileChanged, messagesBefore);

    dialog.answer = wxS("work");
    const int applyBefore = sink->settingsApply;
    props->OnProfileCommand(ID_PROFILE_RENAME, nullptr);
    EXPECT_EQ(props->GetCurrentProfile(), wxS("work1"));
    EXPECT_EQ(sink->settingsApply, applyBefore) << "a rename loads no values";

    dialog.ok = FALSE;
    props->OnProfileCommand(ID_PROFILE_RENAME, nullptr);
    EXPECT_EQ(props->GetCurrentProfile(), wxS("work1"));

    // Deleting the last profile makes the one before it current.
    props->OnProfileCommand(ID_PROFILE_DELETE, nullptr);
    EXPECT_EQ(props->GetProfiles(), (std::vector<wxString>{wxS("Work"), wxS("Default profile")}));
    EXPECT_EQ(props->GetCurrentProfile(), wxS("Default profile"));
    props->OnProfileCommand(ID_PROFILE_FIRST, nullptr);
    EXPECT_EQ(props->GetCurrentProfile(), wxS("Work"));
    props->OnProfileCommand(ID_PROFILE_DELETE, nullptr);
    EXPECT_EQ(props->GetCurrentProfile(), wxS("Default profile")) << "the next one takes over";
    EXPECT_FALSE(props->DeleteProfile()) << "the last remaining profile stays";

    props->SaveFile(FALSE);
    const std::string saved = ReadBytes(file());
    EXPECT_EQ(saved.find("name=\"Work\""), std::string::npos);
    EXPECT_EQ(saved.find("work1"), std::string::npos);
    SetProfileNameDialog(nullptr);
    props->SaveFinal();
}

TEST_F(ProfilesTest, TheMenuOffersCloneBelowNineteenAndListsAtMostTwenty)
{
    auto props = Open("Default profile");
    for (int i = 0; i < 16; ++i)
        ASSERT_TRUE(props->CloneProfile(wxS("P")));
    ASSERT_EQ(props->GetProfiles().size(), 18u);
    RecordingMenu full;
    props->AppendProfileMenu(&full, FALSE);
    EXPECT_TRUE(full.Has(ID_PROFILE_CLONE));
    EXPECT_TRUE(full.Has(ID_PROFILE_DELETE));

    props->CloneProfile(wxS("P"));
    RecordingMenu nineteen;
    props->AppendProfileMenu(&nineteen, FALSE);
    EXPECT_FALSE(nineteen.Has(ID_PROFILE_CLONE));

    props->CloneProfile(wxS("P"));
    props->CloneProfile(wxS("P"));
    ASSERT_EQ(props->GetProfiles().size(), 21u);
    RecordingMenu shortMenu;
    props->AppendProfileMenu(&shortMenu, TRUE);
    int profileItems = 0;
    for (const MenuItem& item : shortMenu.items)
        if (item.id >= ID_PROFILE_FIRST && item.id <= ID_PROFILE_LAST)
            ++profileItems;
    EXPECT_EQ(profileItems, 20) << "the 21st profile gets no item";
    EXPECT_TRUE(shortMenu.Has(ID_PROFILE_MANAGE));
    props->SaveFinal();
}

TEST_F(ProfilesTest, AnUnreadableFileAtStartIsKeptAsideBeforeAnySave)
{
    WriteBytes(file(), "<Korvel_Vantyra><Profile name=\"Mine\">");
    auto props = Open(nullptr);
    EXPECT_EQ(props->GetCurrentProfile(), wxS("Default profile"));
    EXPECT_EQ(ReadBytes(dir / "Config.xml.bad"), "<Korvel_Vantyra><Profile name=\"Mine\">");
    props->SetBool(SettingId::kShowWidget, FALSE);
    props->SaveFinal();
    EXPECT_EQ(ReadBytes(dir / "Config.xml.bad"), "<Korvel_Vantyra><Profile name=\"Mine\">");
    EXPECT_NE(ReadBytes(file()).find("<!--Korvel Vantyra configuration-->"), std::string::npos)
        << "a fresh document carries the full declaration and the comment";
}

// A root that names a profile it does not hold: that profile is made from
// the values in memory, kept in the same root with everything else there,
// and changes reach the file again.
TEST_F(ProfilesTest, ARootWithoutTheProfileItNamesGetsThatProfile)
{
    struct Case {
        const char* root;
        const char* profile;
    };
    for (const Case& c : {Case{"<Korvel_Vantyra version=\"3.4.0\" Profile=\"Work\">", "Work"},
                          Case{"<Korvel_Vantyra version=\"3.4.0\">", "Default profile"}}) {
        const std::string text =
            std::string("<?xml version=\"1.0\"?>\n") + c.root + "\n\t<Notes>kept</Notes>\n</Korvel_Vantyra>\n";
        WriteBytes(file(), text);
        auto props = Open(nullptr);
        EXPECT_EQ(props->GetProfiles(), std::vector<wxString>{wxString::FromUTF8(c.profile)}) << c.root;
        EXPECT_EQ(props->GetCurrentProfile(), wxString::FromUTF8(c.profile));
        EXPECT_EQ(ReadBytes(file()), text) << "nothing is written before a change";
        RecordingMenu menu;
        props->AppendProfileMenu(&menu, TRUE);
        EXPECT_TRUE(menu.Has(ID_PROFILE_FIRST));

        props->SetBool(SettingId::kShowWidget, FALSE);
        props->SaveFinal();
        EXPECT_NE(ProfileBytes(c.profile).find("name=\"Show Widget\" value=\"No\""), std::string::npos) << c.root;
        EXPECT_NE(ReadBytes(file()).find("<Notes>kept</Notes>"), std::string::npos);
        EXPECT_FALSE(fs::exists(dir / "Config.xml.bad"));
    }
}

// A profile name whose bytes are not UTF-8 is listed with U+FFFD; its
// element is still found, so a change to that profile reaches the file.
TEST_F(ProfilesTest, AProfileNameThatIsNotUtf8KeepsItsChanges)
{
    WriteBytes(file(), "<?xml version=\"1.0\"?>\n<Korvel_Vantyra version=\"3.4.0\" Profile=\"x\xff\">\n"
                       "\t<Profile name=\"x\xff\">\n\t\t<Group name=\"Preferences\">\n"
                       "\t\t\t<Param name=\"Show Widget\" value=\"Yes\" />\n\t\t</Group>\n\t</Profile>\n"
                       "</Korvel_Vantyra>\n");
    auto props = Open(nullptr);
    EXPECT_EQ(props->GetCurrentProfile(), wxString::FromUTF8("x\xEF\xBF\xBD"));
    props->SetBool(SettingId::kShowWidget, FALSE);
    props->SaveFinal();
    props = Open(nullptr);
    EXPECT_FALSE(props->GetBool(SettingId::kShowWidget, TRUE)) << ReadBytes(file());
    EXPECT_EQ(props->GetProfiles().size(), 1u);
    props->SaveFinal();
}

// A well-formed file that is not the program's (another root, or the root
// in other letter case) is kept aside, never written over; each corruption
// keeps its own numbered copy.
TEST_F(ProfilesTest, FilesThatAreNotTheProgramsAreKeptAsideUnderNumberedNames)
{
    const std::string files[] = {
        "<?xml version=\"1.0\"?>\n<Other_Root><Profile name=\"Mine\"/></Other_Root>\n",
        "<?xml version=\"1.0\"?>\n<korvel_vantyra Profile=\"Mine\"><Profile name=\"Mine\"/></korvel_vantyra>\n",
        "<Korvel_Vantyra><Profile name=\"Mine\">",
    };
    for (const std::string& text : files) {
        WriteBytes(file(), text);
        auto props = Open(nullptr);
        EXPECT_EQ(props->GetProfiles(), std::vector<wxString>{wxS("Default profile")});
        props->SetBool(SettingId::kShowWidget, FALSE);
        props->SaveFinal();
        EXPECT_NE(ReadBytes(file()).find("<Korvel_Vantyra version=\"3.4.0\""), std::string::npos);
    }
    EXPECT_EQ(ReadBytes(dir / "Config.xml.bad"), files[0]);
    EXPECT_EQ(ReadBytes(dir / "Config.xml.bad.1"), files[1]);
    EXPECT_EQ(ReadBytes(dir / "Config.xml.bad.2"), files[2]);
}

// Another program's file named on the command line is refused untouched:
// neither kept aside nor ever written, and the present settings stay.
TEST_F(ProfilesTest, AForeignFileNamedOnTheCommandLineIsRefusedUntouched)
{
    auto props = Open("Work");
    const std::string foreign = "<?xml version=\"1.0\"?>\n<project><Profile name=\"x\"/></project>\n";
    WriteBytes(dir / "other.xml", foreign);
    props->SaveFinal();
    EXPECT_FALSE(props->Load(W(dir / "other.xml")));
    EXPECT_EQ(props->GetFilePath(), W(file()));
    EXPECT_EQ(props->GetCurrentProfile(), wxS("Work"));
    props->SetBool(SettingId::kShowNotifications, FALSE);
    props->SaveFinal();
    EXPECT_EQ(ReadBytes(dir / "other.xml"), foreign);
    EXPECT_FALSE(fs::exists(dir / "other.xml.bad"));
    EXPECT_NE(ProfileBytes("Work").find("name=\"Show Notification Messages\" value=\"No\""), std::string::npos);
}

// Nesting beyond what the program's files ever hold is refused on reading
// like a file that does not parse: a document 200,000 levels deep would
// crash a save, and one deep inside a profile would make every save grow
// with the square of its depth.
TEST_F(ProfilesTest, DocumentsNestedTooDeeplyAreKeptAsideAndDefaultsUsed)
{
    const auto nested = [](int levels) {
        std::string text = "<Korvel_Vantyra Profile=\"Deep\"><Profile name=\"Deep\">";
        for (int i = 2; i < levels; ++i)
            text += "<a>";
        for (int i = 2; i < levels; ++i)
            text += "</a>";
        return text + "</Profile></Korvel_Vantyra>";
    };
    struct Case {
        int levels;
        bool accepted;
    };
    for (const Case& c : {Case{settings_xml::kMaxSettingsDepth, true}, Case{settings_xml::kMaxSettingsDepth + 1, false},
                          Case{3000, false}, Case{200000, false}}) {
        fs::remove(dir / "Config.xml.bad");
        const std::string text = nested(c.levels);
        WriteBytes(file(), text);
        auto props = Open(nullptr);
        EXPECT_EQ(props->GetCurrentProfile(), c.accepted ? wxS("Deep") : wxS("Default profile")) << c.levels;
        EXPECT_EQ(fs::exists(dir / "Config.xml.bad"), !c.accepted) << c.levels;
        props->SetBool(SettingId::kShowWidget, FALSE);
        props->SaveFinal();
        EXPECT_LT(fs::file_size(file()), text.size() + 16384) << c.levels;
        EXPECT_NE(ReadBytes(file()).find("name=\"Show Widget\" value=\"No\""), std::string::npos);
    }
}

TEST_F(ProfilesTest, AReloadThatCannotParseChangesNothing)
{
    auto props = Open("Work");
    props->SetBool(SettingId::kShowNotifications, FALSE);
    WriteBytes(file(), "<Korvel_Vantyra version=\"3.4.0\"><Profile name=\"Work\">");
    EXPECT_FALSE(props->Load(props->GetFilePath()));
    EXPECT_EQ(props->GetProfiles(), (std::vector<wxString>{wxS("Work"), wxS("Default profile")}));
    EXPECT_FALSE(props->GetBool(SettingId::kShowNotifications, TRUE)) << "values in memory stay";
    EXPECT_FALSE(fs::exists(dir / "Config.xml.bad"));
    props->SaveFinal();
}

TEST_F(ProfilesTest, PasswordElementsOfOlderFilesAreDroppedFromEveryProfile)
{
    std::string text = kTwoProfiles;
    text.replace(text.find("%s"), 2, "Work");
    const std::string legacy = "\t\t<Group name=\"YouTube\">\n\t\t\t<Param name=\"yt:password\" value=\"secret\" />\n"
                               "\t\t\t<Param name=\"YT:PROXY:PASSWORD\" value=\"other\" />\n\t\t</Group>\n";
    size_t at = text.find("\t</Profile>");
    text.insert(at, legacy);
    at = text.find("\t</Profile>", at + legacy.size() + 5);
    text.insert(at, legacy);
    WriteBytes(file(), text);
    auto props = Open(nullptr);
    props->SaveFile(FALSE);
    const std::string saved = ReadBytes(file());
    EXPECT_EQ(saved.find("password"), std::string::npos);
    EXPECT_EQ(saved.find("secret"), std::string::npos);
    props->SaveFinal();
}

TEST_F(ProfilesTest, AFileNamedOnTheCommandLineTakesOverAndOnlyItIsWrittenAfterwards)
{
    auto props = Open("Default profile");
    const std::string before = ReadBytes(file());
    std::string other = kTwoProfiles;
    other.replace(other.find("%s"), 2, "Work");
    WriteBytes(dir / "Other.xml", other);

    props->SaveFinal();  // the present file first
    ASSERT_TRUE(props->Load(W(dir / "Other.xml")));
    EXPECT_EQ(props->GetCurrentProfile(), wxS("Work"));
    EXPECT_FALSE(props->GetBool(SettingId::kShowWidget, TRUE));
    props->SetBool(SettingId::kShowNotifications, FALSE);
    props->SaveFinal();
    EXPECT_EQ(ReadBytes(file()), before);
    EXPECT_NE(ReadBytes(dir / "Other.xml").find("name=\"Show Notification Messages\" value=\"No\""), std::string::npos);
}

// The value attribute of a setting of a profile as the file holds it
// (empty when the profile has no element for it), and the profiles' names.
class SavedProfiles {
public:
    explicit SavedProfiles(const fs::path& file) { m_document.load_file(file.c_str()); }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (pugi::xml_node profile : m_document.first_child().children("Profile"))
            names.push_back(profile.attribute("name").value());
        return names;
    }
    std::string Value(const std::string& profile, const char* setting) const
    {
        for (pugi::xml_node element : m_document.first_child().children("Profile"))
            if (profile == element.attribute("name").value())
                for (pugi::xml_node group : element.children())
                    for (pugi::xml_node param : group.children())
                        if (std::string(setting) == param.attribute("name").value())
                            return param.attribute("value").value();
        return std::string();
    }

private:
    pugi::xml_document m_document;
};

// The two profiles as someone else edits them while the program runs: the
// widget shown in "Work", the accent Teal in "Default profile", and a
// profile of their own.
std::string OutsideEdit(const char* current)
{
    std::string text = kTwoProfiles;
    text.replace(text.find("%s"), 2, current);
    const auto replace = [&text](const std::string& from, const std::string& to) {
        text.replace(text.find(from), from.size(), to);
    };
    replace("value=\"No\"", "value=\"Yes\"");
    replace("value=\"Red\"", "value=\"Teal\"");
    text.insert(text.find("</Korvel_Vantyra>"), "\t<Profile name=\"Outside\" />\n");
    return text;
}

// What the program changed and has not written yet survives a reload of an
// outside edit (a save that failed, or an edit that came in the same moment):
// a setting changed in each of two profiles and a clone; everything else is
// what the file holds now.
TEST_F(ProfilesTest, AReloadKeepsTheSettingsAndProfilesTheProgramHasNotWritten)
{
    auto props = Open("Work");
    props->SetBool(SettingId::kShowNotifications, FALSE);
    ASSERT_TRUE(props->SelectProfile(wxS("Default profile"), TRUE, FALSE));
    props->SetBool(SettingId::kAutoPan, FALSE);
    ASSERT_TRUE(props->CloneProfile(wxS("Copy")));

    WriteBytes(file(), OutsideEdit("Work"));
    ASSERT_TRUE(props->ReloadFile());
    EXPECT_EQ(props->GetCurrentProfile(), wxS("Copy"));
    EXPECT_FALSE(props->GetBool(SettingId::kAutoPan, TRUE));
    EXPECT_TRUE(props->IsSaveDue()) << "the carried changes are still to be written";
    props->SaveFinal();

    // Each element the program stored holds the whole tree as it was then
    // (a setting a profile lacks keeps the value it had before the switch);
    // the file's own elements are as they were edited.
    const SavedProfiles saved(file());
    EXPECT_EQ(saved.Names(), (std::vector<std::string>{"Work", "Default profile", "Copy", "Outside"}));
    struct Expected {
        const char* profile;
        const char* showWidget;
        const char* showNotifications;
        const char* autoPan;
        const char* accent;
    };
    for (const Expected& e : {Expected{"Work", "Yes", "No", "", ""}, Expected{"Default profile", "Yes", "", "No", "Teal"},
                              Expected{"Copy", "Yes", "No", "No", "Red"}}) {
        EXPECT_EQ(saved.Value(e.profile, "Show Widget"), e.showWidget) << e.profile;
        EXPECT_EQ(saved.Value(e.profile, "Show Notification Messages"), e.showNotifications) << e.profile;
        EXPECT_EQ(saved.Value(e.profile, "Auto-Pan"), e.autoPan) << e.profile;
        EXPECT_EQ(saved.Value(e.profile, "UI Accent Color"), e.accent) << e.profile;
    }
}

// A rename and a delete made in the program hold too: the renamed profile
// comes back whole under its new name, the deleted one stays gone.
TEST_F(ProfilesTest, AReloadKeepsARenameAndADeleteTheProgramHasNotWritten)
{
    auto props = Open("Work");
    props->SetBool(SettingId::kShowNotifications, FALSE);
    ASSERT_TRUE(props->RenameProfile(wxS("Job")));
    ASSERT_TRUE(props->SelectProfile(wxS("Default profile"), TRUE, FALSE));
    ASSERT_TRUE(props->DeleteProfile());
    ASSERT_EQ(props->GetCurrentProfile(), wxS("Job"));

    WriteBytes(file(), OutsideEdit("Default profile"));
    ASSERT_TRUE(props->ReloadFile());
    EXPECT_EQ(props->GetProfiles(), (std::vector<wxString>{wxS("Job"), wxS("Outside")}));
    EXPECT_EQ(props->GetCurrentProfile(), wxS("Job"));
    EXPECT_FALSE(props->GetBool(SettingId::kShowWidget, TRUE)) << "the renamed profile is the program's";
    EXPECT_FALSE(props->GetBool(SettingId::kShowNotifications, TRUE));
    props->SaveFinal();
    const std::string saved = ReadBytes(file());
    EXPECT_NE(saved.find("Profile=\"Job\""), std::string::npos) << saved;
    EXPECT_EQ(saved.find("name=\"Work\""), std::string::npos) << saved;
    EXPECT_EQ(saved.find("name=\"Default profile\""), std::string::npos) << saved;
}

}  // namespace
