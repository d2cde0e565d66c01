// Fuzz target: the custom action's command for a recorded file. The input is
// two lines: the user's command template, then the recording's path.
//
// Properties: the command is an argument vector that no shell reads, with
// as many arguments as the template has whatever the path holds; when the
// template's first %OutPath is an argument of its own, the program gets the
// path as that one argument exactly as it was, whatever it holds (blanks,
// quotes, '$', ';', the name of another macro).

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "foundation/common/text_routines.h"
#include "settings/model/custom_action_prop.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" void FuzzTargetInitialize()
{
    ::setenv("HOME", "/home/someone", 1);
    ::setenv("A", "%OutPath", 1);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<wxString> fields = fuzz::SplitFields(std::span<const BYTE>(data, size), 2);
    const wxString& command = fields[0];
    const wxString& path = fields[1];

    CCustomActionProp prop(nullptr, wxS("Custom Action"), wxString());
    prop.SetString(command);
    std::vector<wxString> argv;
    if (!prop.ExpandCommand(path, &argv))
        return 0;
    if (argv.empty())
        fuzz::Fail("an expanded command has no element");

    // The template's own elements, split as the command is split.
    wxString program;
    std::vector<wxString> elements;
    SplitCommandLine(wxString(prop.FormatValue()).Trim(true).Trim(false), program, elements);
    elements.insert(elements.begin(), program);
    if (elements.size() != argv.size())
        fuzz::Fail("the path changed the number of arguments");
    // The command's first %OutPath (letters in any case) is the one replaced;
    // when it is an element of its own, the program gets the path exactly.
    for (size_t i = 0; i < elements.size(); ++i) {
        const wxString lower = elements[i].Lower();
        if (lower.find(wxS("%outpath")) == wxString::npos)
            continue;
        if (lower == wxS("%outpath") && argv[i] != path)
            fuzz::Fail("the path did not reach the program as one argument exactly as it was");
        break;
    }
    return 0;
}
