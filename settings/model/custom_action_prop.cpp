#include "settings/model/custom_action_prop.h"

#include <string>

#include "foundation/common/text_routines.h"
#include "platform/core/text.h"

namespace {

using MacroValue = std::pair<const wxChar*, wxString>;

// Replaces each macro's first occurrence in the elements (letters compared
// without regard to case) inside the element that holds it. The elements
// are read once, from the first to the last: what a macro inserted is never
// read again, so a path that holds a macro's name (a folder named "%OutExt")
// reaches the program exactly as it is.
template <size_t N>
void ExpandMacrosOnce(std::vector<wxString>& elements, const MacroValue (&macros)[N])
{
    bool used[N] = {};
    for (wxString& element : elements) {
        const wxString lower = element.Lower();
        wxString expanded;
        size_t at = 0;
        while (at < element.length()) {
            size_t matched = N;
            for (size_t m = 0; m < N && matched == N; ++m) {
                const wxString name = wxString(macros[m].first).Lower();
                if (!used[m] && lower.compare(at, name.length(), name) == 0)
                    matched = m;
            }
            if (matched == N) {
                expanded += element[at++];
                continue;
            }
            used[matched] = true;
            expanded += macros[matched].second;
            at += wxString(macros[matched].first).length();
        }
        element = expanded;
    }
}

}  // namespace

CCustomActionProp::CCustomActionProp(CPropsProvider* provider, const wxString& name, const wxString& description)
    : CHistoryTextProp(provider, name, SettingId::kCustomAction, wxString(), description, ';')
{
    // The desktop's own handler takes the place of the original video editor.
    AddOption(wxS("xdg-open %OutPath"));
    AddOption(wxS("gzip -k %OutPath"));
}

BOOL CCustomActionProp::ExpandCommand(const wxString& path, std::vector<wxString>* argv) const
{
    argv->clear();
    if (wxString(path).Trim(true).Trim(false).empty())
        return FALSE;
    const wxString command = wxString(FormatValue()).Trim(true).Trim(false);
    if (command.empty())
        return FALSE;

    wxString program;
    std::vector<wxString> arguments;
    SplitCommandLine(command, program, arguments);
    if (program.empty())
        return FALSE;
    argv->push_back(program);
    argv->insert(argv->end(), arguments.begin(), arguments.end());

    const int slash = path.Find('/', true);
    const wxString directory = slash == wxNOT_FOUND ? wxString() : (slash == 0 ? wxString(wxS("/")) : path.Left(static_cast<size_t>(slash)));
    const wxString fileName = slash == wxNOT_FOUND ? path : path.Mid(static_cast<size_t>(slash) + 1);
    const int dot = fileName.Find('.', true);
    const wxString baseName = dot == wxNOT_FOUND ? fileName : fileName.Left(static_cast<size_t>(dot));
    const wxString extension = dot == wxNOT_FOUND ? wxString() : fileName.Mid(static_cast<size_t>(dot) + 1);
    const MacroValue macros[] = {
        {wxS("%OutPath"), path},          {wxS("%OutDrive"), wxString()},
        {wxS("%OutDir"), directory},      {wxS("%OutFileName"), fileName},
        {wxS("%OutBaseFileName"), baseName}, {wxS("%OutExt"), extension},
    };
    ExpandMacrosOnce(*argv, macros);
    return TRUE;
}

BOOL CCustomActionProp::OnUpdateValue(const wxString& text)
{
    const BOOL ok = CAppProp::OnUpdateValue(text);
    if (ok && !FormatValue().empty() && FindOption(FormatValue()) < 0)
        AddOption(FormatValue());
    return ok;
}
