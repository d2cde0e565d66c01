// Settings and shell seeds, written by the program's own writers: Config.xml
// fresh and after profile operations, Workspace.xml with its lists, Tasks.xml,
// command lines joined for the parser with their hand-over frame and file,
// hot-key elements, file-name templates with their history, custom actions,
// binary values;
// and a small cursor file laid out by hand (the program reads cursor files
// but writes none).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "platform/core/text.h"
#include "settings/model/custom_action_prop.h"
#include "settings/model/hotkey_prop.h"
#include "settings/model/leaf_props.h"
#include "settings/model/naming_props.h"
#include "settings/model/rec_settings_props.h"
#include "settings/model/workspace_props.h"
#include "settings/model/xml_file.h"
#include "shell/app/cmd_line_join.h"
#include "shell/app/handoff_format.h"
#include "shell/taskbar/task_items.h"
#include "tests/fuzz/seeds/seeds.h"
#include "tests/fuzz/settings_fuzz_env.h"

namespace fuzzseeds {

namespace {

std::string Utf8(const wxString& text) { return text::ToUtf8(text); }

// Reads back the file a provider has just saved into the environment's folder, so each call must
// follow a SaveFile.
std::string FileOf(const std::string& name) { return fuzz::CSettingsFuzzEnvironment::Get().Read(name); }

// A config provider whose StartFileWatcher is an empty override.
class CSeedConfig : public CRecSettingsProps {
public:
    void StartFileWatcher() override {}
};

// Lets write set attributes on a throwaway Param element and returns only their values, not their
// names, one per line in attribute order; an element left without attributes gives an empty
// string.
std::string Attributes(const std::function<void(pugi::xml_node)>& write)
{
    pugi::xml_document document;
    pugi::xml_node element = document.append_child("Param");
    write(element);
    std::string text;
    for (pugi::xml_attribute attribute : element.attributes())
        text += attribute.value() + std::string("\n");
    // Drops the last newline, so values are separated rather than ended by it: two values a and b
    // give "a\nb".
    if (!text.empty())
        text.pop_back();
    return text;
}

}  // namespace

void StartSeedEnvironment() { fuzz::CSettingsFuzzEnvironment::Start(); }

void WriteConfigSeeds(const CSeedFolder& folder)
{
    const fuzz::CSettingsFuzzEnvironment& environment = fuzz::CSettingsFuzzEnvironment::Get();
    // Everything but the config subfolder is removed, so Open below finds no Config.xml from an
    // earlier write.
    environment.Empty();
    CSeedConfig config;
    config.SetFolders(wxS("/home/user/Videos/Vantyra Videos"), wxS("/home/user/Desktop"));
    if (!config.Open(environment.PathText("Config.xml"), wxS("Korvel Vantyra"), wxS("3.4.0")))
        Fail("the Config provider did not open");
    // The provider is marked modified before saving, the same pair of calls SaveAndRead makes, so
    // that the saved file can be read back.
    config.SetModified(TRUE);
    config.SaveFile(FALSE);
    // The operations line: select, clone, rename, delete, change; then names.
    const std::string script = std::string("\x01\x02\x00\x03\x04\x01", 6) + "\nWork|Home|Default profile\n";
    // Each config seed is the operations line, then the names line, then the whole file as saved.
    folder.WriteText("fresh", script + FileOf("Config.xml"));

    // The second seed reuses the same provider: it clones a profile named Work, changes two
    // settings and saves again.
    config.CloneProfile(wxS("Work"));
    config.SetBool(SettingId::kShowWidget, FALSE);
    config.SetCountdown(7);
    config.SaveFile(FALSE);
    folder.WriteText("two_profiles", script + FileOf("Config.xml"));
    // This seed has an empty names line and a file that selects the profile Work but holds no
    // Profile element.
    folder.WriteText("missing_profile", std::string("\x00\n\n", 3) +
                                            "<?xml version=\"1.0\"?>\n"
                                            "<Korvel_Vantyra version=\"3.4.0\" Profile=\"Work\">\n</Korvel_Vantyra>\n");
    // Found by the target: a profile whose name is not UTF-8 lost its changes.
    folder.WriteText("name_not_utf8", script + "<?xml version=\"1.0\"?>\n"
                                               "<Korvel_Vantyra version=\"3.4.0\" Profile=\"Def\xff\">\n"
                                               "\t<Profile name=\"Def\xff\">\n\t\t<Group name=\"Preferences\">\n"
                                               "\t\t\t<Param name=\"Show Widget\" value=\"Yes\" />\n"
                                               "\t\t</Group>\n\t</Profile>\n</Korvel_Vantyra>\n");
    // The seeds were already taken, so what this final save writes is not in the corpus.
    config.SaveFinal();
}

void WriteWorkspaceSeeds(const CSeedFolder& folder)
{
    const fuzz::CSettingsFuzzEnvironment& environment = fuzz::CSettingsFuzzEnvironment::Get();
    // Removes the Config.xml that the config seeds left, so the folder holds only what this
    // provider writes.
    environment.Empty();
    CWorkspaceProps workspace;
    if (!workspace.Open(environment.PathText("Workspace.xml"), wxS("Korvel Vantyra"), wxS("3.4.0")))
        Fail("the Workspace provider did not open");
    workspace.SetModified(TRUE);
    workspace.SaveFile(FALSE);
    // This seed is taken before any list has an entry; the lists seed is the same file after two
    // messages are disabled and a window rectangle is set.
    folder.WriteText("fresh", FileOf("Workspace.xml"));
    workspace.DisableAsk(wxS("Are you sure you want to delete this recording?"));
    workspace.DisableNotify(wxS("The recording has been started"));
    workspace.SetRect(SettingId::kWidgetWndPos, RECT{10, 20, 330, 140});
    workspace.SaveFile(FALSE);
    folder.WriteText("lists", FileOf("Workspace.xml"));
}

void WriteTasksSeeds(const CSeedFolder& folder)
{
    // FormatFile returns the file text itself, so this writer needs no folder and no Empty call.
    CTaskItemsArray tasks(wxS("Korvel Vantyra"), wxS("3.4.0"));
    tasks.AddDefaultTasks();
    folder.WriteText("defaults", tasks.FormatFile());
    tasks.RemoveAll();
    // The title has leading blanks, quotes, a shell variable, backquotes, a percent sign and a
    // backslash, and the arguments are quoted both ways.
    tasks.AddTask(wxS("  Record \"now\" $HOME `id` 100% \\ here"), 1, wxS("-dir '/a b' -file \"x=y\""));
    // A task with an empty title, which the tasks target counts as not shown and skips.
    tasks.AddTask(wxString(), 0, wxString());
    // FromUTF8 reads the literal's bytes as UTF-8, whatever the narrow literal encoding is; the
    // sequence is four bytes long.
    tasks.AddTask(wxString::FromUTF8("Aufnahme \xF0\x9F\x8E\xA5"), 2, wxS("screen"));
    folder.WriteText("hostile", tasks.FormatFile());
}

void WriteCommandLineSeeds(const CSeedFolder& folder)
{
    const std::vector<std::vector<wxString>> lines = {
        {"-quiet", "yes", "-screen"},
        {"-dir", "/home/u/My Videos/x=y", "-file", "take %Y"},
        {"-initdelay=7", "-showmsg=No", "-initdelay", "=", "6"},
        {"-file", "it's \"here\""},
        {"--help"},
    };
    int number = 0;
    for (const std::vector<wxString>& arguments : lines) {
        std::string argv;
        // Each argument is followed by a NUL, and the last NUL is dropped below, so {"--help"}
        // gives just "--help". Every line has at least one argument, so pop_back never meets an
        // empty string.
        for (const wxString& argument : arguments)
            argv += Utf8(argument) + std::string(1, '\0');
        argv.pop_back();
        // Numbering from 1 gives argv_1 to argv_5, and a line's frame and file seeds share its
        // number.
        const std::string name = std::to_string(++number);
        folder.WriteText("argv_" + name, argv);
        wxString line;
        if (!JoinArgumentsForParser(arguments, &line))
            continue;  // an argument the parser has no form for: argv only
        folder.WriteText("frame_" + name, EncodeHandOverFrame(line));
        folder.WriteText("file_" + name, EncodeHandOverFile(line));
    }
}

void WriteHotKeySeeds(const CSeedFolder& folder)
{
    for (const auto& [name, key] : {std::pair{"record", CAppHotKey(1, 121)}, std::pair{"restart", CAppHotKey(13, 121)},
                                    std::pair{"zoom", CAppHotKey(13, 187)}, std::pair{"none", CAppHotKey()}}) {
        CHotKeyProp prop(nullptr, wxS("Key"), SettingId::kHotKeyRecordPause, key, wxString());
        const std::string attributes = Attributes([&](pugi::xml_node element) { prop.WriteValueAttrs(element); });
        // The seed is the attribute values, one per line, then one line with the key's own text.
        folder.WriteText(name, attributes + "\n" + Utf8(key.ToText()));
    }
}

void WriteFileNameTemplateSeeds(const CSeedFolder& folder)
{
    CRecFileNameProp prop(nullptr, wxS("File Name Template"), wxString());
    // The values of a prop given no value, one per line.
    folder.WriteText("defaults", Attributes([&](pugi::xml_node element) { prop.WriteValueAttrs(element); }));
    // One template line, then the history joined by '|', where the entry b|c holds the separator
    // itself.
    folder.WriteText("references", "${VANTYRA_SUB} %user at %H:%M|%comp/%Y|%%\n" +
                                       Utf8(JoinHistory({wxS("a %Y"), wxS("b|c"), wxS("$HOME")}, '|')));
}

void WriteCustomActionSeeds(const CSeedFolder& folder)
{
    CCustomActionProp prop(nullptr, wxS("Custom Action"), wxString());
    // One seed per option the prop offers, from option_0 upward, each followed by a path line; if
    // there are no options, only the quoted seed is written.
    for (int i = 0; i < prop.GetOptionCount(); ++i)
        folder.WriteText("option_" + std::to_string(i),
                         Utf8(prop.GetOption(i)) + "\n/home/u/Videos/%OutExt/rec \"1\" $HOME.wmv");
    folder.WriteText("quoted", "\"/usr/bin/my player\" --file=%OutPath %OutDir ^\"x\n/tmp/a b/%OutPath.wmv");
}

void WriteBlobSeeds(const CSeedFolder& folder)
{
    CBlobProp blob(nullptr, wxS("DoNotAskAgain"), SettingId::kDoNotAskAgain);
    CDWordArrayObject list;
    list.values = {0x06318861, 0xDEADBEEF};
    blob.StoreObject(list);
    folder.WriteText("list", Utf8(blob.EncodeHex()));
    // The same stored list twice, as encoded and again with Upper applied, so both letter cases of
    // hex digits are seeded.
    folder.WriteText("upper", Utf8(blob.EncodeHex().Upper()));
}

void WriteCursorSeeds(const CSeedFolder& folder)
{
    // A 2x2 cursor of 32 bits with its mask, and one of 1 bit.
    const auto cursor = [](std::uint32_t bits) {
        std::string f;
        const auto put = [&](std::uint32_t v, int bytes) {
            for (int i = 0; i < bytes; ++i)
                f += static_cast<char>((v >> (8 * i)) & 0xFF);
        };
        // Rows are padded to four bytes: two 32-bit pixels fill 8, while two 1-bit pixels still
        // take 4. Only the 1-bit cursor has a palette, made of two four-byte entries.
        const std::uint32_t rowBytes = bits == 32 ? 8 : 4;
        const std::uint32_t palette = bits == 1 ? 8 : 0;
        // put writes each value little-endian, low byte first.
        put(0, 2); put(2, 2); put(1, 2);
        put(2, 1); put(2, 1); put(0, 1); put(0, 1); put(1, 2); put(0, 2);
        // The size equals the bytes that follow: the 40-byte header (16 bytes plus six zero fields
        // of 4), the palette, 2 * rowBytes of pixels and the final 8, giving 40+0+16+8 = 64 for 32
        // bits and 40+8+8+8 = 64 for 1 bit. The value 22 is the offset after the 6 bytes above and
        // this entry's 16.
        put(40 + palette + 2 * rowBytes + 8, 4); put(22, 4);
        put(40, 4); put(2, 4); put(4, 4); put(1, 2); put(bits, 2);
        for (int i = 0; i < 6; ++i)
            put(0, 4);
        if (bits == 1) {
            put(0x00000000, 4);
            put(0x00FFFFFF, 4);
        }
        for (std::uint32_t i = 0; i < 2 * rowBytes; ++i)
            put(i * 37, 1);
        put(0, 4); put(0x40000000, 4);
        return f;
    };
    folder.WriteText("argb", cursor(32));
    folder.WriteText("mono", cursor(1));
}

}  // namespace fuzzseeds
