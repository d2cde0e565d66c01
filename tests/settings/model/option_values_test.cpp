// The values of the option settings: dependencies, naming, folders, the
// custom action, the autostart entry, monitors, devices, highlights, hot keys
// and cursor files.

#include <sys/wait.h>

#include <algorithm>
#include <climits>
#include <clocale>
#include <tuple>
#include <cstring>

#include <wx/arrstr.h>

#include "foundation/common/text_routines.h"
#include "platform/process/spawn.h"
#include "settings/model/cursor_file_prop.h"
#include "settings/model/custom_action_prop.h"
#include "settings/model/highlighter_prop.h"
#include "settings/model/hotkey_prop.h"
#include "settings/model/naming_props.h"
#include "settings/model/path_props.h"
#include "settings/model/rec_settings_props.h"
#include "settings/model/run_at_startup_prop.h"
#include "settings/model/xml_file.h"
#include "settings_test_support.h"

using namespace settings_test;

namespace {

// Each test gets a new CRecSettingsProps on Config.xml in the test folder, with "Videos" as the
// first folder and the test folder as the second; TearDown saves before releasing it, so each test
// also does a final save of what it changed.
class OptionValuesTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        // The Videos folder has to exist before Open, because the folder tests rely on it as the
        // recording folder and fall back to it.
        fs::create_directories(dir / "Videos");
        props = OpenConfig();
    }
    void TearDown() override
    {
        if (props)
            props->SaveFinal();
        props.reset();
        SettingsTest::TearDown();
    }
    // Folders are set before Open on each new provider, and Reopen keeps the same order.
    std::unique_ptr<CRecSettingsProps> OpenConfig()
    {
        auto p = std::make_unique<CRecSettingsProps>();
        p->SetFolders(W(dir / "Videos"), W(dir));
        EXPECT_TRUE(p->Open(W(dir / "Config.xml"), wxS("Korvel Vantyra"), wxS("3.4.0")));
        return p;
    }
    // Reopen saves, then opens a new provider on the same file, so every value checked afterwards
    // came back through Config.xml; pointers taken from the old provider are invalid after it.
    void Reopen()
    {
        props->SaveFinal();
        props = OpenConfig();
    }
    template <class T>
    T* Get(SettingId id)
    {
        // A missing id is reported and gives null instead of being used.
        CAppProp* p = props->FindProp(id);
        EXPECT_NE(p, nullptr) << SettingNumber(id);
        if (p)
            p->Release();  // the provider keeps it
        return dynamic_cast<T*>(p);
    }
    bool Enabled(SettingId id) { return Get<CAppProp>(id)->IsEnabled() != FALSE; }

    std::unique_ptr<CRecSettingsProps> props;
};

TEST_F(OptionValuesTest, DependencyRulesGiveTheSameStateInAnyReportOrder)
{
    struct Case {
        bool capture, fromFile;
    };
    // For each of the four combinations of capture and cursor file, the five settings are reported
    // in every order that next_permutation reaches from the listed one, and the enabled states
    // must not depend on that order.
    for (const Case& c : {Case{false, true}, Case{true, true}, Case{true, false}, Case{false, false}}) {
        Get<CAppProp>(SettingId::kCaptureCursor)->SetBool(c.capture);
        Get<CAppProp>(SettingId::kUseCursorFile)->SetBool(c.fromFile);
        std::vector<SettingId> order = {SettingId::kCaptureCursor, SettingId::kUseCursorFile, SettingId::kRecordSound,
                                        SettingId::kFileNaming, SettingId::kRecordingArea};
        do {
            for (SettingId id : order)
                props->OnPropChanged(Get<CAppProp>(id), FALSE);
            // The cursor file is enabled only when the cursor is captured and is taken from a
            // file.
            EXPECT_EQ(Enabled(SettingId::kCursorFile), c.capture && c.fromFile);
            EXPECT_EQ(Enabled(SettingId::kUseCursorFile), c.capture);
            EXPECT_EQ(Enabled(SettingId::kHighlightRightClick), c.capture);
        } while (std::next_permutation(order.begin(), order.end()));
    }
    // Turning sound recording off disables the sound format, the devices and the audio
    // compression.
    Get<CAppProp>(SettingId::kRecordSound)->SetBool(FALSE);
    EXPECT_FALSE(Enabled(SettingId::kSoundFormat) || Enabled(SettingId::kRecordingDevices) || Enabled(SettingId::kCompressAudio));
    // Asking for the file name each time disables the recording folder and the name template.
    Get<CAppProp>(SettingId::kFileNaming)->SetString(wxS("Ask for the file name"));
    EXPECT_FALSE(Enabled(SettingId::kRecordingFolder) || Enabled(SettingId::kFileNameTemplate));
    // The region is enabled only for the rectangular area.
    Get<CAppProp>(SettingId::kRecordingArea)->SetString(wxS("Rectangular Area"));
    EXPECT_TRUE(Enabled(SettingId::kRegion));
    Get<CAppProp>(SettingId::kRecordingArea)->SetString(wxS("Full Screen"));
    EXPECT_FALSE(Enabled(SettingId::kRegion));
}

TEST_F(OptionValuesTest, AccessorsOfTheRecordingSetUp)
{
    // A count of 0 also turns kShowCountdown off; any positive count turns it on.
    props->SetCountdown(0);
    EXPECT_EQ(Get<CAppProp>(SettingId::kCountdownSeconds)->GetInt(), 0);
    EXPECT_FALSE(props->GetBool(SettingId::kShowCountdown, TRUE));
    props->SetCountdown(5);
    EXPECT_EQ(Get<CAppProp>(SettingId::kCountdownSeconds)->GetInt(), 5);
    EXPECT_TRUE(props->GetBool(SettingId::kShowCountdown, FALSE));
    // Held to the row's range, never stored as the largest int.
    for (auto [seconds, stored, on] : {std::tuple{99999, 99, true}, std::tuple{INT_MAX, 99, true},
                                       std::tuple{-3, 0, false}, std::tuple{INT_MIN, 0, false}}) {
        props->SetCountdown(seconds);
        EXPECT_EQ(Get<CAppProp>(SettingId::kCountdownSeconds)->GetInt(), stored) << seconds;
        EXPECT_EQ(props->GetBool(SettingId::kShowCountdown, !on) != FALSE, on) << seconds;
    }

    // Two channels by default, one for "mono", and 0 whenever sound recording is off, whatever the
    // format.
    EXPECT_EQ(props->GetSoundChannels(), 2);
    Get<CAppProp>(SettingId::kSoundFormat)->SetString(wxS("mono"));
    EXPECT_EQ(props->GetSoundChannels(), 1);
    props->SetBool(SettingId::kRecordSound, FALSE);
    EXPECT_EQ(props->GetSoundChannels(), 0);

    // ask starts TRUE to show that the call overwrites it.
    BOOL ask = TRUE;
    wxString folder, name, extension;
    props->GetOutputFileSettings(&ask, &folder, &name, &extension);
    EXPECT_FALSE(ask);
    EXPECT_EQ(folder, W(dir / "Videos"));
    EXPECT_TRUE(name.StartsWith(wxS("Vantyr ")));
    EXPECT_EQ(extension, wxS("wmv"));
    // A non-empty extension passed in by the caller is kept; only an empty one is filled with the
    // default "wmv".
    extension = wxS("asf");
    props->GetOutputFileSettings(&ask, &folder, &name, &extension);
    EXPECT_EQ(extension, wxS("asf"));

    EXPECT_EQ(props->GetText(SettingId{10008}), wxString()) << "looked up but never declared";
    EXPECT_FALSE(props->IsOption(SettingId{10008}, wxS("Floating")));
    EXPECT_EQ(props->GetRecordingMonitorRect(), (RECT{0, 0, 1920, 1080}));
}

TEST_F(OptionValuesTest, TheTemplateExpandsAtAFixedClockUnderAnyLocale)
{
    // Month 2 is March, since tm_mon counts from 0; tm_isdst = -1 lets mktime decide on daylight
    // saving.
    std::tm when{};
    when.tm_year = 2014 - 1900;
    when.tm_mon = 2;
    when.tm_mday = 5;
    when.tm_hour = 14;
    when.tm_min = 7;
    when.tm_isdst = -1;
    std::mktime(&when);  // fills the day of the week
    CRecFileNameProp* tmpl = Get<CRecFileNameProp>(SettingId::kFileNameTemplate);
    // The default template "%m-%d-%y at %I.%M %p" gives 03-05-14 at 02.07 PM, since 14:07 on the
    // 12-hour clock is 02.07 PM.
    EXPECT_EQ(tmpl->ExpandTemplateAt(when), wxS("Vantyr 03-05-14 at 02.07 PM"));
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // The same text under a German locale shows the expansion does not depend on the locale; if
    // the locale is missing, that check is skipped. The old locale is restored afterwards.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8")) {
        EXPECT_EQ(tmpl->ExpandTemplateAt(when), wxS("Vantyr 03-05-14 at 02.07 PM"));
        std::setlocale(LC_ALL, saved.c_str());
    }
    tmpl->SetString(wxS("%USER-%user"));
    // Only the first occurrence is the login name; the second is read as the weekday code %u.
    EXPECT_EQ(tmpl->ExpandTemplateAt(when), GetLoginUserName() + wxS("-3ser"));
}

TEST_F(OptionValuesTest, TemplateHistory)
{
    CRecFileNameProp* tmpl = Get<CRecFileNameProp>(SettingId::kFileNameTemplate);
    // An empty template is refused, and the value keeps its default.
    EXPECT_FALSE(tmpl->OnUpdateValue(wxString()));
    EXPECT_EQ(tmpl->FormatValue(), wxS("Vantyr %m-%d-%y at %I.%M %p")) << "an empty template cannot be entered";
    // The same template entered twice joins the history once: 4 initial entries + 1 = 5 options,
    // with the new one last at index 4.
    ASSERT_TRUE(tmpl->OnUpdateValue(wxS("Demo %H")));
    ASSERT_TRUE(tmpl->OnUpdateValue(wxS("Demo %H")));
    EXPECT_EQ(tmpl->GetOptionCount(), 5);
    EXPECT_EQ(tmpl->GetOption(4), wxS("Demo %H"));

    pugi::xml_document doc;
    // In 'a||b|a' the empty entry and the second 'a' are dropped, leaving a and b; the second
    // element's empty history is read by a separate setting.
    ASSERT_TRUE(doc.load_string("<a><Param name='File Name Template' value='x' history='a||b|a'/>"
                                "<Param name='File Name Template' value='y' history=''/></a>"));
    tmpl->ReadValueAttrs(doc.child("a").first_child());
    EXPECT_EQ(tmpl->GetOptions(), (std::vector<wxString>{wxS("a"), wxS("b")}));
    CRecFileNameProp fresh(nullptr, wxS("File Name Template"), wxString());
    fresh.ReadValueAttrs(doc.child("a").last_child());
    EXPECT_EQ(fresh.GetOptionCount(), 4) << "an empty history keeps the initial templates";
}

TEST_F(OptionValuesTest, RecentFoldersKeepTwentyAndDropVanishedOnes)
{
    CRecFolderProp* folder = Get<CRecFolderProp>(SettingId::kRecordingFolder);
    // The two built-in entries come first in every history.
    ASSERT_EQ(folder->GetHistory().size(), 2u);
    // Folders f0 to f24 are chosen in turn; each goes to the front, right after the built-in
    // entries.
    for (int i = 0; i < 25; ++i) {
        fs::create_directories(dir / ("f" + std::to_string(i)));
        folder->SetFolder(W(dir / ("f" + std::to_string(i))), FALSE);
    }
    folder->SetFolder(W(dir / "f3"), FALSE);  // used again: to the front
    folder->SetFolder(W(dir / "Videos"), FALSE);  // a built-in entry changes nothing
    EXPECT_EQ(folder->GetHistory()[2].GetPath(), W(dir / "f3"));
    EXPECT_EQ(folder->IndexOf(W(dir / "F3")), -1) << "paths compare exactly";
    // The written list is f3 and then f24 down to f6, 20 entries; with f24 removed, the read keeps
    // f3 and f23 to f6: 1 + 18 = 19.
    fs::remove(dir / "f24");
    Reopen();
    folder = Get<CRecFolderProp>(SettingId::kRecordingFolder);
    const auto& history = folder->GetHistory();
    ASSERT_EQ(history.size(), 2u + 19u) << "20 written, one of them gone";
    EXPECT_EQ(history[0].GetDisplayName(), wxS("My Vantyrals"));
    EXPECT_EQ(history[1].GetDisplayName(), wxS("Desktop"));
    EXPECT_EQ(history[2].GetPath(), W(dir / "f3"));
    EXPECT_EQ(history[3].GetPath(), W(dir / "f23"));
    EXPECT_EQ(history[3].GetDisplayText(), wxS("f23"));
    // The recording folder itself is still the Videos path.
    EXPECT_EQ(folder->FormatValue(), W(dir / "Videos"));

    // Videos is removed, and f5 is chosen and then removed too, so after reopening neither exists
    // and the value falls back to the first built-in entry, which SetFolders made the Videos path.
    fs::remove_all(dir / "Videos");  // the recording folder vanished
    folder->SetFolder(W(dir / "f5"), FALSE);
    fs::remove_all(dir / "f5");
    Reopen();
    EXPECT_EQ(Get<CRecFolderProp>(SettingId::kRecordingFolder)->FormatValue(), W(dir / "Videos")) << "the first built-in entry";
}

// Each place puts blanks, a quote, shell signs or a macro's name into the recorded path's folder
// or file name; the helper writes the arguments after the output path, each followed by NUL, and
// all four must come back whole.
TEST_F(OptionValuesTest, CustomActionArgumentsReachAProgramWhole)
{
    const fs::path out = dir / "args";
    const std::string helper = VANTYRA_ARG_DUMP;
    CCustomActionProp* action = Get<CCustomActionProp>(SettingId::kCustomAction);
    ::setenv("VANTYRA_TEST_VALUE", "expanded", 1);
    // A folder or a name that holds a macro's name is a path like any other:
    // what one macro inserted is never scanned for the next.
    const std::pair<const char*, const char*> places[] = {
        {"my dir", "with blank.wmv"}, {"my dir", "quote\"inside.wmv"}, {"my dir", "$(id).wmv"},
        {"my dir", "a;b.wmv"},        {"my dir", "%HOME%.wmv"},         {"my dir", "back`tick`.wmv"},
        {"my dir", "%OutPath.wmv"},   {"%OutExt", "rec.wmv"},           {"%OUTDIR%", "%OutBaseFileName.%OutExt"},
    };
    for (const auto& [folder, name] : places) {
        const fs::path recorded = dir / folder / name;
        // The third argument rebuilds the path from its folder, base name and extension, so it
        // must equal the first; %VANTYRA_TEST_VALUE% takes the environment value set above.
        action->SetString(wxS("\"") + wxString::FromUTF8(helper) + wxS("\" \"") + W(out) +
                          wxS("\" %OutPath %OutFileName %OutDir/%OutBaseFileName.%OutExt %VANTYRA_TEST_VALUE%"));
        std::vector<wxString> argv;
        ASSERT_TRUE(props->GetCustomActionCommand(W(recorded), &argv));
        pid_t pid = 0;
        // Spawn returns 0 when the process was started; waitpid then waits for it and gives its
        // exit status.
        ASSERT_EQ(process::Spawn(argv, &pid), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << name;
        const std::string got = ReadBytes(out);
        const std::string expected = recorded.string() + '\0' + name + '\0' + recorded.string() + '\0' +
                                     "expanded" + '\0';
        EXPECT_EQ(got, expected) << name;
    }
    // A command of blanks only makes GetCustomActionCommand return FALSE.
    action->SetString(wxS("   "));
    std::vector<wxString> argv;
    EXPECT_FALSE(props->GetCustomActionCommand(wxS("/tmp/x.wmv"), &argv)) << "blanks only: nothing runs";

    pugi::xml_document doc;
    // The history attribute is split at ';' into two commands.
    ASSERT_TRUE(doc.load_string("<Param name='Custom Action' value='' history='gzip %OutPath;ls'/>"));
    action->ReadValueAttrs(doc.first_child());
    EXPECT_EQ(action->GetOptions(), (std::vector<wxString>{wxS("gzip %OutPath"), wxS("ls")}));
}

TEST_F(OptionValuesTest, TheAutostartEntryFollowsTheSetting)
{
    const fs::path entry = dir / "config" / "autostart" / "vantyra.desktop";
    ASSERT_TRUE(fs::exists(entry)) << "written when the setting is created (default Yes)";
    char self[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof(self) - 1), 0);
    std::string quoted;
    for (char c : std::string(self)) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += "\\\\";
        quoted += c == '%' ? std::string("%%") : std::string(1, c);
    }
    EXPECT_EQ(ReadBytes(entry), "[Desktop Entry]\nType=Application\nName=Korvel Vantyra\nExec=\"" + quoted +
                                    "\" -nosplash\nTerminal=false\n");
    EXPECT_EQ(BuildAutostartEntry(wxS("N"), wxS("/opt/my \"app\"/$v`x`\\%y")),
              "[Desktop Entry]\nType=Application\nName=N\nExec=\"/opt/my \\\\\"app\\\\\"/\\\\$v\\\\`x\\\\`\\\\\\\\%%y\" -nosplash\nTerminal=false\n");

    // An entry that is right is not written again when the settings are read.
    const auto identity = settings_xml::IdentifyFile(W(entry));
    // Selecting the current profile again re-reads the settings; the file's identity does not
    // change, so an entry that is already right is not rewritten.
    props->SelectProfile(props->GetCurrentProfile(), FALSE, TRUE);
    EXPECT_EQ(settings_xml::IdentifyFile(W(entry)), identity);
    // An entry that differs is replaced on the next read.
    WriteBytes(entry, "[Desktop Entry]\nExec=/old/place\n");
    props->SelectProfile(props->GetCurrentProfile(), FALSE, TRUE);
    EXPECT_NE(ReadBytes(entry).find("-nosplash"), std::string::npos) << "one that differs is";

    auto* run = Get<CRunAtStartupProp>(SettingId::kRunAtStartup);
    // Turning the setting off deletes the entry, and turning it on writes it again.
    run->Toggle();
    EXPECT_FALSE(run->GetBool());
    EXPECT_FALSE(fs::exists(entry));
    run->Toggle();
    EXPECT_TRUE(fs::exists(entry));

    // A file saying No, read where the entry exists: the entry goes.
    props->SetBool(SettingId::kRunAtStartup, FALSE);
    // Reopen saves the No and reads it back.
    Reopen();
    EXPECT_FALSE(props->GetBool(SettingId::kRunAtStartup, TRUE));
    EXPECT_FALSE(fs::exists(entry));
}

TEST_F(OptionValuesTest, RunAtStartupIsDeclaredOnlyWhereTheAutostartFolderCanBeMade)
{
    // XDG_CONFIG_HOME points below a plain file, so no autostart folder can be made there; the
    // setting is then not declared at all.
    WriteBytes(dir / "plain-file", "x");
    ::setenv("XDG_CONFIG_HOME", (dir / "plain-file" / "config").c_str(), 1);
    CRecSettingsProps blocked;
    blocked.SetFolders(W(dir / "Videos"), wxString());
    ASSERT_TRUE(blocked.Open(W(dir / "Other.xml"), wxS("Korvel Vantyra"), wxS("3.4.0")));
    CAppProp* run = blocked.FindProp(SettingId::kRunAtStartup);
    EXPECT_EQ(run, nullptr);
    if (run)
        run->Release();
    // The provider is marked modified so that SaveFinal writes the file; even then no "Run at
    // Startup" entry appears.
    blocked.SetModified(TRUE);
    blocked.SaveFinal();
    EXPECT_EQ(ReadBytes(dir / "Other.xml").find("Run at Startup"), std::string::npos);
}

TEST_F(OptionValuesTest, DisplaysAndPresetRectangles)
{
    // The first monitor is 1366x768 and its last argument, 728, shows up below as the bottom of
    // its presets; the second is the primary.
    monitors.monitors = {FakeMonitors::Monitor(0, 0, 1366, 768, false, 728),
                         FakeMonitors::Monitor(1920, 0, 1920, 1080, true)};
    // The second monitor's rectangle and work area are set so that they start at x = 1920.
    monitors.monitors[1].rect = RECT{1920, 0, 3840, 1080};
    monitors.monitors[1].workArea = RECT{1920, 0, 3840, 1080};
    CMonitorProp display(nullptr, wxS("Display"), wxString());
    // The first option is the one under the mouse cursor, then one option per monitor, numbered
    // from 1 with its size; the value starts on the primary.
    EXPECT_EQ(display.GetOptions(), (std::vector<wxString>{wxS("Under the Mouse Cursor"), wxS("Display1 (1366x768)"),
                                                            wxS("Display2 (1920x1080)")}));
    EXPECT_EQ(display.FormatValue(), wxS("Display2 (1920x1080)")) << "the primary, second in order";
    // Text in the display form is kept as given, even with other letter case or for a monitor that
    // is not connected; such a monitor's label gets a note.
    display.ParseValue(wxS("display1 (1366X768)"));
    EXPECT_EQ(display.FormatValue(), wxS("display1 (1366X768)")) << "taken as it stands";
    display.ParseValue(wxS("Display3 (800x600)"));
    EXPECT_EQ(display.FormatValue(), wxS("Display3 (800x600)")) << "a display not there now stays the choice";
    EXPECT_EQ(display.GetOptionLabel(3), wxS("Display3 (800x600) - not connected"));
    // Text not in that form, or Display0, since numbering starts at 1, falls back to the primary.
    for (const char* text : {"Display", "Display3 (800x600) and more", "Display0 (800x600)", "Screen 2"}) {
        display.ParseValue(wxString::FromUTF8(text));
        EXPECT_EQ(display.FormatValue(), wxS("Display2 (1920x1080)")) << text << " names no display";
    }

    CRecRegionProp region(nullptr, wxS("Region"), wxString());
    struct PresetCase {
        const char* option;
        POINT cursor;
        BOOL ok;
        RECT rect;
    };
    // 1920x1080 is cut to the first monitor's 1366x728 under the cursor at (5, 5); 800x600 with
    // the cursor on the second is centred there: 1920 + (1920 - 800) / 2 = 2480, (1080 - 600) / 2
    // = 240; 1024x762 gets x (1366 - 1024) / 2 = 171 and is cut to 728 high.
    for (const PresetCase& c : {PresetCase{"Free Select", {5, 5}, FALSE, {}},
                                PresetCase{"1920x1080", {5, 5}, TRUE, {0, 0, 1366, 728}},
                                PresetCase{"800x600", {2000, 5}, TRUE, {2480, 240, 3280, 840}},
                                PresetCase{"1024x762", {5, 5}, TRUE, {171, 0, 1195, 728}},
                                PresetCase{"Bogus", {5, 5}, FALSE, {}}}) {
        monitors.cursor = c.cursor;
        region.SetString(wxString::FromUTF8(c.option));
        RECT rect{};
        EXPECT_EQ(region.GetPresetRect(&rect), c.ok) << c.option;
        if (c.ok) {
            EXPECT_EQ(rect, c.rect) << c.option;
        }
    }
    CRecSourceProp source(nullptr, wxS("Recording Area"), wxString());
    // The lower-case text does not match the option, so the full-screen command is given.
    source.SetString(wxS("rectangular area"));
    EXPECT_EQ(source.GetRecordCommand(), ID_RECORD_FULL_SCREEN) << "this comparison is exact";
    source.SetString(wxS("Rectangular Area"));
    EXPECT_EQ(source.GetRecordCommand(), ID_RECORD_RECTANGLE);
}

TEST_F(OptionValuesTest, RecordingDevicesComeBackInTheDeviceListsOrder)
{
    devices.devices = {CaptureDevice{wxS("A"), wxS("Alpha"), wxS("Card")}, CaptureDevice{wxS("B"), wxS("Beta"), wxString()},
                       CaptureDevice{wxS("C"), wxS("Gamma"), wxString()}};
    // Device C is the only default.
    devices.defaults = {devices.devices[2]};
    CSndDevicesPropEx prop(nullptr, wxS("Recording devices"), wxString());
    auto names = [&] {
        std::vector<wxString> out;
        for (const CAudioDeviceInfo& info : prop.GetDevices())
            out.push_back(info.name);
        return out;
    };
    // Before anything is read, the list holds the defaults.
    EXPECT_EQ(names(), std::vector<wxString>{wxS("C")});
    struct Case {
        const char* stored;
        std::vector<wxString> expected;
    };
    // "B|A|" comes back in the device list's order; an empty value gives the defaults; "b" matches
    // B regardless of case and an unknown name is dropped; "A|a|A|" gives A once.
    for (const Case& c : {Case{"B|A|", {wxS("A"), wxS("B")}}, Case{"", {wxS("C")}}, Case{"b|gone|", {wxS("B")}},
                          Case{"A|a|A|", {wxS("A")}}}) {
        pugi::xml_document doc;
        const std::string xml = std::string("<Param value='") + c.stored + "'/>";
        ASSERT_TRUE(doc.load_string(xml.c_str()));
        prop.ReadValueAttrs(doc.first_child());
        EXPECT_EQ(names(), c.expected) << c.stored;
    }
    // B is already listed, and "a" matches A regardless of case, so neither call adds a device.
    prop.AddDevice(devices.devices[1]);
    prop.AddDevice(CaptureDevice{wxS("a"), wxS("dup"), wxString()});
    EXPECT_EQ(prop.JoinDeviceNames(wxS("; ")), wxS("Alpha (Card);  Beta"));
    pugi::xml_document doc;
    prop.WriteValueAttrs(doc.append_child("Param"));
    // The written value is each device name followed by '|'.
    EXPECT_STREQ(doc.first_child().attribute("value").value(), "A|B|");
}

TEST_F(OptionValuesTest, HighlighterAttributes)
{
    auto* left = Get<CCurHighlighterProp>(SettingId::kHighlightLeftClick);
    pugi::xml_document doc;
    // These are the left-click highlighter's default attributes, in the order they are written.
    left->WriteValueAttrs(doc.append_child("Highlighter"));
    std::string attrs;
    for (pugi::xml_attribute a : doc.first_child().attributes())
        attrs += std::string(a.name()) + "=" + a.value() + " ";
    EXPECT_EQ(attrs, "type=Rings scale=100 speed=50 reverse_anim=no opacity=255 red=255 green=0 blue=0 gradient_t=0 "
                     "g_red=0 g_green=0 g_blue=0 ");

    struct Case {
        const char* xml;
        int shape;
        double scale;
        const char* text;
    };
    // "rings" matches regardless of case and gives shape 15, with scale 150 held at 1.0; an
    // unknown type gives shape 0 and "No", with -5 held at 0.0; scale 37 is read as 0.37.
    for (const Case& c : {Case{"<h type='rings' scale='150'/>", 15, 1.0, "Rings"},
                          Case{"<h type='Star' scale='-5'/>", 0, 0.0, "No"},
                          Case{"<h type='Ring' scale='37'/>", 1, 0.37, "Ring"}}) {
        pugi::xml_document in;
        ASSERT_TRUE(in.load_string(c.xml));
        left->ReadValueAttrs(in.first_child());
        EXPECT_EQ(left->GetShape(), c.shape) << c.xml;
        EXPECT_DOUBLE_EQ(left->GetScale(), c.scale) << c.xml;
        EXPECT_EQ(left->FormatValue(), wxString::FromUTF8(c.text));
    }
    pugi::xml_document in;
    // "Mouse Image" gives a different shape for each button: 23 for the right, 22 for the left;
    // speed 33 is read as 0.33.
    ASSERT_TRUE(in.load_string("<h type='Mouse Image' speed='33'/>"));
    Get<CCurHighlighterProp>(SettingId::kHighlightRightClick)->ReadValueAttrs(in.first_child());
    EXPECT_EQ(Get<CCurHighlighterProp>(SettingId::kHighlightRightClick)->GetShape(), 23) << "the right-button picture for the right click";
    EXPECT_DOUBLE_EQ(Get<CCurHighlighterProp>(SettingId::kHighlightRightClick)->GetSpeed(), 0.33);
    left->ReadValueAttrs(in.first_child());
    EXPECT_EQ(left->GetShape(), 22);
    // Text is refused; the highlighter is set only through attributes.
    EXPECT_FALSE(left->ParseValue(wxS("Rings")));
}

// Every size (0 to 100) and speed (1 to 100) the editor's sliders give
// survives saving and reading twice: stored in hundredths, never one less.
TEST_F(OptionValuesTest, HighlighterSizesAndSpeedsSurviveSavesAsTheSlidersSetThem)
{
    auto* left = Get<CCurHighlighterProp>(SettingId::kHighlightLeftClick);
    auto* right = Get<CCurHighlighterProp>(SettingId::kHighlightRightClick);
    for (int percent = 0; percent <= 100; ++percent) {
        // The speed slider starts at 1, so a percent of 0 gives speed 1.
        const int speed = std::max(percent, 1);
        left->ApplyEditorResult(left->GetBrush(), 15, percent / 100.0, speed / 100.0, FALSE);
        for (int save = 0; save < 2; ++save) {
            pugi::xml_document doc;
            pugi::xml_node element = doc.append_child("Highlighter");
            (save == 0 ? left : right)->WriteValueAttrs(element);
            EXPECT_EQ(element.attribute("scale").as_int(-1), percent);
            EXPECT_EQ(element.attribute("speed").as_int(-1), speed);
            right->ReadValueAttrs(element);
            EXPECT_EQ(HighlightHundredths(right->GetScale()), percent) << "save " << save;
            EXPECT_EQ(HighlightHundredths(right->GetSpeed()), speed) << "save " << save;
        }
    }
}

TEST_F(OptionValuesTest, AccentIndexAndFileDefaults)
{
    auto* accent = Get<CAccentColorProp>(SettingId::kAccentColor);
    // Teal gives 9, Blue 0 and Brown 1; an unknown colour also gives 0.
    for (auto [text, index] : {std::pair{"Teal", 9}, std::pair{"Blue", 0}, std::pair{"Brown", 1}}) {
        accent->SetString(wxString::FromUTF8(text));
        EXPECT_EQ(accent->GetColorIndex(), index) << text;
    }
    accent->SetString(wxS("Chartreuse"));
    EXPECT_EQ(accent->GetColorIndex(), 0);

    auto* cursor = Get<CCursorFileProp>(SettingId::kCursorFile);
    EXPECT_EQ(cursor->FormatValue(), wxString());
    const int before = sink->propertyChanged;
    props->SetModified(FALSE);
    // A cancelled browse passes an empty text: the provider is marked modified, but no change is
    // announced and the value stays empty.
    cursor->OnBrowseResult(wxString());
    EXPECT_TRUE(props->IsModified()) << "a cancelled dialog still tells the provider";
    EXPECT_EQ(cursor->FormatValue(), wxString());
    EXPECT_EQ(sink->propertyChanged, before);
}

TEST(HotKeyValueTest, NamesTextsAndAttributes)
{
    struct Case {
        DWORD flags, key;
        const char* text;
    };
    for (const Case& c : {Case{0x18, 0x41, "Ctrl+Alt+"}, Case{13, 32, "Ctrl+Shift+Space"}, Case{1, 121, "F10"},
                          Case{9, 0x21, "Ctrl+Page Up"}, Case{1, 0x2E, "Delete"}, Case{1, 0x13, "Pause"},
                          Case{1, 0x2C, "Prt Scr"}, Case{13, 187, "Ctrl+Shift+="}, Case{0, 0, ""}}) {
        CHotKeyProp prop(nullptr, wxS("Key"), SettingId::kHotKeyRecordPause, CAppHotKey(c.flags, c.key), wxString());
        // The pair 0, 0 gives empty text.
        EXPECT_EQ(prop.FormatValue(), wxString::FromUTF8(c.text)) << c.text;
    }
    CAppHotKey key(13, 0x79);
    // ToText writes the flags and the key in hex joined by '+': 13 is D and 0x79 is 79; FromText
    // ignores blanks and letter case.
    EXPECT_EQ(key.ToText(), wxS("D+79"));
    CAppHotKey back;
    EXPECT_TRUE(back.FromText(wxS(" d + 79 ")));
    EXPECT_TRUE(back == key);
    EXPECT_FALSE(back.FromText(wxS("D+")));
    EXPECT_FALSE(back.FromText(wxString()));

    CHotKeyProp prop(nullptr, wxS("Key"), SettingId::kHotKeyRecordPause, CAppHotKey(1, 121), wxString());
    // ParseValue takes "key|flags", so "32|13" is the same key as the Ctrl+Shift+Space case above;
    // a lone number is refused.
    EXPECT_TRUE(prop.ParseValue(wxS("32|13")));
    EXPECT_EQ(prop.FormatValue(), wxS("Ctrl+Shift+Space"));
    EXPECT_FALSE(prop.ParseValue(wxS("32")));
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string("<Hotkey name='Key' mod='9'/>"));
    // vkey is missing, so it keeps 32 from the parse above, and mod becomes 9.
    prop.ReadValueAttrs(doc.first_child());
    EXPECT_EQ(prop.GetHotKey(), CAppHotKey(9, 32)) << "a missing attribute keeps its field";
    EXPECT_TRUE(prop.Register(nullptr) == FALSE) << "no hot-key service installed";
}

// Key numbers and flags are bytes: anything else in Config.xml is refused
// and the key stays as it was, so it is never written back changed.
TEST(HotKeyValueTest, OutOfRangeNumbersAreRefusedAndTheKeyKept)
{
    // Each element has a vkey or mod outside 0 to 255.
    for (const char* xml : {"<Hotkey vkey='-1' mod='1'/>", "<Hotkey vkey='4294967295' mod='1'/>",
                            "<Hotkey vkey='99999999999' mod='1'/>", "<Hotkey vkey='256' mod='1'/>",
                            "<Hotkey vkey='32' mod='-1'/>", "<Hotkey vkey='32' mod='300'/>"}) {
        CHotKeyProp prop(nullptr, wxS("Key"), SettingId::kHotKeyRecordPause, CAppHotKey(1, 121), wxString());
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(xml));
        EXPECT_FALSE(prop.ReadValueAttrs(doc.first_child())) << xml;
        EXPECT_EQ(prop.GetHotKey(), CAppHotKey(1, 121)) << xml;
        pugi::xml_document out;
        prop.WriteValueAttrs(out.append_child("Hotkey"));
        EXPECT_STREQ(out.first_child().attribute("vkey").value(), "121") << xml;
    }
    CHotKeyProp prop(nullptr, wxS("Key"), SettingId::kHotKeyRecordPause, CAppHotKey(1, 121), wxString());
    pugi::xml_document doc;
    // 255 and 29 both fit in a byte and are taken.
    ASSERT_TRUE(doc.load_string("<Hotkey vkey='255' mod='29'/>"));
    EXPECT_TRUE(prop.ReadValueAttrs(doc.first_child()));
    EXPECT_EQ(prop.GetHotKey(), CAppHotKey(29, 255));
    EXPECT_FALSE(prop.ParseValue(wxS("-1|1")));
    EXPECT_FALSE(prop.ParseValue(wxS("32|4294967295")));
    CAppHotKey key;
    EXPECT_FALSE(key.FromText(wxS("1+100000000"))) << "beyond 32 bits";
}

// A 2x2 cursor of 32 bits with its hot spot at (1, 0); the bitmap's height
// field counts the picture and its mask.
std::string TinyCursor(std::uint32_t declaredSize, std::uint32_t doubledHeight = 4)
{
    std::string f;
    auto put = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            f += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    put(0, 2); put(2, 2); put(1, 2);                      // directory: a cursor, one entry
    put(2, 1); put(2, 1); put(0, 1); put(0, 1);           // 2x2
    put(1, 2); put(0, 2);                                 // hot spot
    // The offset of 22 is the 6-byte directory plus its one 16-byte entry.
    put(declaredSize, 4); put(22, 4);                     // size and offset
    put(40, 4); put(2, 4); put(doubledHeight, 4); put(1, 2); put(32, 2);
    put(0, 4); put(0, 4); put(0, 4); put(0, 4); put(0, 4); put(0, 4);
    put(0xFF0000FF, 4); put(0x80FF0000, 4);               // bottom row
    put(0xFFFFFFFF, 4); put(0x00000000, 4);               // top row
    put(0, 4); put(0, 4);                                 // mask
    return f;
}

TEST(CursorFileTest, ReadsSizeHotSpotAndPixelsAndRefusesLyingSizes)
{
    char pattern[] = "/tmp/vantyra-cursor-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path good = fs::path(pattern) / "good.cur";
    // 40 + 16 + 8 is the exact number of bytes after the offset: the 40-byte header, four 4-byte
    // pixels and two 4-byte mask rows.
    WriteBytes(good, TinyCursor(40 + 16 + 8));
    auto image = ReadCursorFile(W(good));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 2);
    EXPECT_EQ(image->height, 2);
    EXPECT_EQ(image->hotSpot, (POINT{1, 0}));
    // Rows are stored bottom up, so the pixels come back top row first.
    EXPECT_EQ(image->pixels, (std::vector<std::uint32_t>{0xFFFFFFFF, 0x00000000, 0xFF0000FF, 0x80FF0000}));

    const fs::path lying = fs::path(pattern) / "lying.cur";
    // A size far beyond the end of the file is refused.
    WriteBytes(lying, TinyCursor(0x7FFFFFF0));
    EXPECT_EQ(ReadCursorFile(W(lying)), nullptr);
    EXPECT_EQ(ReadCursorFile(W(fs::path(pattern) / "missing.cur")), nullptr);
    // A height of 1 is half a row of picture: no picture at all.
    for (std::uint32_t doubledHeight : {0u, 1u}) {
        const fs::path flat = fs::path(pattern) / "flat.cur";
        WriteBytes(flat, TinyCursor(40 + 16 + 8, doubledHeight));
        EXPECT_EQ(ReadCursorFile(W(flat)), nullptr) << doubledHeight;
    }
    // A device named as the cursor file is refused unread (it never ends).
    EXPECT_EQ(ReadCursorFile(wxS("/dev/zero")), nullptr);

    CCursorFileProp prop(nullptr, wxS("Cursor File"), wxString());
    // Choosing a file loads the cursor at once, so GetCursor already has the image.
    prop.OnBrowseResult(W(good));
    ASSERT_NE(prop.GetCursor(), nullptr);
    EXPECT_EQ(prop.GetCursor()->width, 2);
    fs::remove_all(pattern);
}

}  // namespace

// What the Options window shows under each setting reads as a Linux
// desktop's text: no Windows-only places, no doubled words or blanks; the
// names, which Config.xml stores, stay as they are.
TEST_F(OptionValuesTest, DescriptionsSpeakOfTheLinuxDesktopInPlainEnglish)
{
    // A description may contain none of these words.
    const std::vector<wxString> windowsOnly = {"Windows", "Task-bar", "tray icons", "registry", "Explorer"};
    int described = 0;
    // ForEachProp visits every setting; empty descriptions are skipped and not counted.
    props->ForEachProp(
        [&](CAppProp* prop, void*) {
            const wxString text = prop->GetDescription();
            if (text.empty())
                return;
            ++described;
            SCOPED_TRACE(prop->GetName().ToStdString());
            for (const wxString& word : windowsOnly)
                EXPECT_FALSE(text.Contains(word)) << text;
            EXPECT_FALSE(text.Contains("  ")) << text;
            wxString previous;
            // Neighbouring words are compared regardless of case; empty words from the split are
            // let through.
            for (const wxString& word : wxSplit(text, ' ')) {
                EXPECT_TRUE(word.empty() || word.Lower() != previous.Lower()) << "\"" << word << "\" twice: " << text;
                previous = word;
            }
        },
        nullptr, nullptr);
    // Requiring more than 30 descriptions guards against a walk that reaches only a few settings.
    EXPECT_GT(described, 30);
    // The name keeps "Taskbar", a word the descriptions may not use, because Config.xml stores the
    // name.
    EXPECT_EQ(Get<CAppProp>(SettingId::kRemoveFromTaskbar)->GetName(), "Remove from Taskbar");
}
