// Fuzz target: the text routines that take user text: the recording file-name
// template, macro replacement, environment expansion and the split of a user
// command. The input is three lines: a text, a token and a value.

#include <cstdlib>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "foundation/common/text_routines.h"
#include "platform/core/text.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr size_t kMaxFileNameUnits = 127;

void CheckFileName(const wxString& pattern)
{
    wxString name = pattern;
    ExpandFileNameMacros(name);
    if (text::Utf16Length(name) > kMaxFileNameUnits)
        fuzz::Fail("an expanded file name is longer than its limit");
    for (wxUniChar c : name)
        if (c == '/' || c == '\\' || c == ':' || c == '%')
            fuzz::Fail("an expanded file name keeps a separator or a '%'");
}

void CheckMacro(const wxString& original, const wxString& token, const wxString& value)
{
    wxString replaced = original;
    if (!ReplaceMacro(replaced, token, value)) {
        if (replaced != original)
            fuzz::Fail("a macro that was not found changed the text");
        return;
    }
    if (replaced.length() != original.length() - token.length() + value.length())
        fuzz::Fail("a replaced macro did not take exactly the token's place");
}

}  // namespace

// Variables for the references in the input to find; their values hold
// references and operators themselves, which must be taken literally.
extern "C" void FuzzTargetInitialize()
{
    ::setenv("A", "%B%", 1);
    ::setenv("B", "$A ${A} \"quoted\" & | < > ^", 1);
    ::setenv("VANTYRA_FOLDER", "/tmp/Screen Recordings/%user", 1);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<wxString> fields = fuzz::SplitFields(std::span<const BYTE>(data, size), 3);
    const wxString& original = fields[0];

    CheckFileName(original);
    CheckMacro(original, fields[1], fields[2]);

    wxString expanded;
    if (!ExpandEnvironmentString(original, expanded))
        fuzz::Fail("environment expansion refused a text");

    wxString program;
    std::vector<wxString> arguments;
    SplitCommandLine(original, program, arguments);

    const wxString underscored = ReplaceSpacesWithUnderscores(original);
    if (underscored.length() != original.length() || underscored.Find(' ') != wxNOT_FOUND)
        fuzz::Fail("spaces were not replaced one for one");

    WideToUtf8(original);
    return 0;
}
