// Fuzz target: Workspace.xml, read by the Workspace provider as the program
// reads it at start-up (window places, the history's column layout, the
// do-not-show lists in their archived blobs). The input is the file.
//
// Properties: a file the program cannot use is kept aside whole and never
// written over; load, save, load again gives the same values and the same
// lists, and a second save the same bytes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "settings/model/workspace_props.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/settings_fuzz_env.h"

namespace {

constexpr const char* kFile = "Workspace.xml";

std::unique_ptr<CWorkspaceProps> OpenWorkspace()
{
    auto workspace = std::make_unique<CWorkspaceProps>();
    if (!workspace->Open(fuzz::CSettingsFuzzEnvironment::Get().PathText(kFile), wxS("Korvel Vantyra"), wxS("3.4.0")))
        fuzz::Fail("the declared tree could not be built");
    return workspace;
}

std::vector<wxString> Values(CPropsProvider& provider)
{
    std::vector<wxString> values;
    provider.ForEachProp(
        [&](CAppProp* prop, void*) { values.push_back(prop->GetName() + "=" + prop->FormatValue()); }, nullptr,
        nullptr);
    return values;
}

std::string SaveNow(CWorkspaceProps& workspace)
{
    return fuzz::CSettingsFuzzEnvironment::Get().SaveAndRead(workspace, kFile);
}

}  // namespace

extern "C" void FuzzTargetInitialize() { fuzz::CSettingsFuzzEnvironment::Start(); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fuzz::CSettingsFuzzEnvironment& environment = fuzz::CSettingsFuzzEnvironment::Get();
    environment.StartInput(kFile, std::span<const BYTE>(data, size));
    const std::string original(reinterpret_cast<const char*>(data), size);

    auto workspace = OpenWorkspace();
    const std::string bad = environment.Read(std::string(kFile) + ".bad");
    if (!bad.empty() && bad != original)
        fuzz::Fail("the file kept aside is not the file that was read");

    const std::string saved = SaveNow(*workspace);
    auto reloaded = OpenWorkspace();
    if (Values(*reloaded) != Values(*workspace))
        fuzz::Fail("the saved file gives other values");
    if (reloaded->GetDoNotAskList() != workspace->GetDoNotAskList() ||
        reloaded->GetDoNotShowList() != workspace->GetDoNotShowList())
        fuzz::Fail("the saved file gives other do-not-show lists");
    if (SaveNow(*reloaded) != saved)
        fuzz::Fail("a second save wrote other bytes");
    return 0;
}
