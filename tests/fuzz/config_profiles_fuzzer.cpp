// Fuzz target: Config.xml with its profiles, read by the Config provider as
// the program reads it at start-up. The input is two lines, then the file:
// a script of profile operations (one byte each) and the names they use
// (separated by '|'), then the bytes of Config.xml.
//
// Properties:
//   - whatever the file holds, there is a current profile among the listed
//     ones, and a file the program cannot use is never written over;
//   - load, save, load again: the same profiles, the same current one, the
//     same values, and a second save gives the same bytes below the
//     declaration (a document read from a file is written back with the
//     short declaration and without the comment of a fresh one), a third
//     save the same bytes whole: nothing drifts from save to save;
//   - after any sequence of select, clone, rename and delete, saving and
//     loading again gives the profiles, the current one and every value as
//     they were in memory.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <wx/arrstr.h>

#include "platform/core/text.h"
#include "settings/model/rec_settings_props.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/settings_fuzz_env.h"

namespace {

constexpr const char* kFile = "Config.xml";

// The provider without its watcher thread: nothing changes the file under it here.
class CFuzzConfig : public CRecSettingsProps {
public:
    void StartFileWatcher() override {}
};

std::unique_ptr<CFuzzConfig> OpenConfig()
{
    auto config = std::make_unique<CFuzzConfig>();
    config->SetFolders(wxS("/nonexistent/Videos/Vantyra Videos"), wxS("/nonexistent/Desktop"));
    if (!config->Open(fuzz::CSettingsFuzzEnvironment::Get().PathText(kFile), wxS("Korvel Vantyra"), wxS("3.4.0")))
        fuzz::Fail("the declared tree could not be built");
    return config;
}

bool SameNoCase(const wxString& a, const wxString& b) { return a.CmpNoCase(b) == 0; }

void CheckCurrent(const CSettingsProps& config)
{
    const std::vector<wxString>& profiles = config.GetProfiles();
    if (profiles.empty())
        fuzz::Fail("no profile is listed");
    const int index = config.GetCurrentIndex();
    if (index < 0 || static_cast<size_t>(index) >= profiles.size() ||
        !SameNoCase(profiles[static_cast<size_t>(index)], config.GetCurrentProfile()))
        fuzz::Fail("the current profile is not among the listed ones");
}

// Every value of the tree, in tree order.
std::vector<wxString> Values(CPropsProvider& config)
{
    std::vector<wxString> values;
    config.ForEachProp([&](CAppProp* prop, void*) { values.push_back(prop->GetName() + "=" + prop->FormatValue()); },
                       nullptr, nullptr);
    return values;
}

// The file from its root element on.
std::string FromRoot(const std::string& file)
{
    const size_t root = file.find("<Korvel_Vantyra");
    return root == std::string::npos ? file : file.substr(root);
}

// Fails with `what` when the two trees hold other values, naming the first.
void ExpectSameValues(CPropsProvider& expected, CPropsProvider& actual, const char* what)
{
    const std::vector<wxString> a = Values(expected);
    const std::vector<wxString> b = Values(actual);
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i])
            std::fprintf(stderr, "fuzz target: %s became %s\n", text::ToUtf8(a[i]).c_str(), text::ToUtf8(b[i]).c_str());
    if (a != b)
        fuzz::Fail(what);
}

std::string SaveNow(CSettingsProps& config)
{
    return fuzz::CSettingsFuzzEnvironment::Get().SaveAndRead(config, kFile);
}

// What the profile-name dialog can give: text without NULs, not blank.
std::vector<wxString> Names(const wxString& field)
{
    std::vector<wxString> names;
    for (wxString name : wxSplit(text::ToValidText(field), '|', '\0')) {
        name.Replace(wxString(wxUniChar(0)), wxString());
        if (!wxString(name).Trim(true).Trim(false).empty())
            names.push_back(name);
    }
    if (names.empty())
        names.push_back(wxS("Work"));
    return names;
}

void RunScript(CSettingsProps& config, std::span<const BYTE> script, const std::vector<wxString>& names)
{
    size_t nextName = 0;
    const auto name = [&] { return names[nextName++ % names.size()]; };
    for (BYTE op : script.first(std::min<size_t>(script.size(), 24))) {
        const size_t count = config.GetProfiles().size();
        switch (op % 5) {
        case 0: {
            const wxString chosen = config.GetProfiles()[(op / 5) % count];
            if (config.SelectProfile(chosen, TRUE, FALSE) && !SameNoCase(config.GetCurrentProfile(), chosen))
                fuzz::Fail("a selected profile did not become current");
            break;
        }
        case 1: {
            if (count >= 19)
                break;  // the menu offers no clone then
            const std::vector<wxString> before = config.GetProfiles();
            if (!config.CloneProfile(name()))
                break;
            if (config.GetProfiles().size() != count + 1)
                fuzz::Fail("a clone did not add one profile");
            for (const wxString& old : before)
                if (SameNoCase(old, config.GetCurrentProfile()))
                    fuzz::Fail("a clone took the name of another profile");
            break;
        }
        case 2: {
            const wxString wanted = name();
            const wxString old = config.GetCurrentProfile();
            if (!config.RenameProfile(wanted))
                break;
            if (config.GetProfiles().size() != count)
                fuzz::Fail("a rename changed the number of profiles");
            if (!SameNoCase(wanted, old) && config.GetCurrentProfile().Left(wanted.length()) != wanted)
                fuzz::Fail("a renamed profile does not carry the name asked for");
            break;
        }
        case 3:
            if (config.DeleteProfile() && config.GetProfiles().size() != count - 1)
                fuzz::Fail("a delete did not remove one profile");
            break;
        default: {
            // A change of a value, as the Options window makes it.
            config.SetBool(SettingId::kShowWidget, !config.GetBool(SettingId::kShowWidget, TRUE));
            break;
        }
        }
        CheckCurrent(config);
    }
}

}  // namespace

extern "C" void FuzzTargetInitialize() { fuzz::CSettingsFuzzEnvironment::Start(); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const BYTE> input(data, size);
    // Two lines, then the file as bytes.
    const auto lineEnd = [&](size_t from) {
        size_t at = std::min(from, size);
        while (at < size && data[at] != '\n')
            ++at;
        return at;
    };
    const size_t first = lineEnd(0);
    const size_t second = lineEnd(first + 1);
    const std::span<const BYTE> script = input.first(first);
    const size_t namesStart = std::min(first + 1, size);
    const wxString names = fuzz::ToText(input.subspan(namesStart, second - namesStart));
    const std::span<const BYTE> file = input.subspan(std::min(second + 1, size));

    const fuzz::CSettingsFuzzEnvironment& environment = fuzz::CSettingsFuzzEnvironment::Get();
    environment.StartInput(kFile, file);
    const std::string original(file.begin(), file.end());

    auto config = OpenConfig();
    CheckCurrent(*config);
    const std::string bad = environment.Read(std::string(kFile) + ".bad");
    if (!bad.empty() && bad != original)
        fuzz::Fail("the file kept aside is not the file that was read");
    const std::vector<wxString> profiles = config->GetProfiles();
    const wxString current = config->GetCurrentProfile();

    // Load, save, load again, save again, and once more.
    const std::string saved = SaveNow(*config);
    auto reloaded = OpenConfig();
    if (reloaded->GetProfiles() != profiles || reloaded->GetCurrentProfile() != current)
        fuzz::Fail("the saved file gives other profiles");
    ExpectSameValues(*config, *reloaded, "the saved file gives other values");
    const std::string resaved = SaveNow(*reloaded);
    if (FromRoot(resaved) != FromRoot(saved))
        fuzz::Fail("a second save wrote other bytes");
    reloaded = OpenConfig();
    if (SaveNow(*reloaded) != resaved)
        fuzz::Fail("a third save wrote other bytes");
    reloaded.reset();

    // Profile operations, then the same round trip.
    RunScript(*config, script, Names(names));
    const std::string after = SaveNow(*config);
    auto again = OpenConfig();
    if (again->GetProfiles() != config->GetProfiles() || again->GetCurrentProfile() != config->GetCurrentProfile())
        fuzz::Fail("the profiles after the operations did not survive a save");
    ExpectSameValues(*config, *again, "the values after the operations did not survive a save");
    if (FromRoot(SaveNow(*again)) != FromRoot(after))
        fuzz::Fail("a save after the operations drifts");
    return 0;
}
