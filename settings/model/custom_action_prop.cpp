#include "settings/model/custom_action_prop.h"

#include <spawn.h>

#include <string>

#include "foundation/common/text_routines.h"
#include "platform/core/text.h"

extern char** environ;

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
    const std::pair<const wxChar*, wxString> macros[] = {
        {wxS("%OutPath"), path},          {wxS("%OutDrive"), wxString()},
        {wxS("%OutDir"), directory},      {wxS("%OutFileName"), fileName},
        {wxS("%OutBaseFileName"), baseName}, {wxS("%OutExt"), extension},
    };
    // Each macro's first occurrence in the command, replaced inside its element.
    for (const auto& [macro, value] : macros)
        for (wxString& element : *argv)
            if (ReplaceMacro(element, macro, value))
                break;
    return TRUE;
}

BOOL CCustomActionProp::OnUpdateValue(const wxString& text)
{
    const BOOL ok = CAppProp::OnUpdateValue(text);
    if (ok && !FormatValue().empty() && FindOption(FormatValue()) < 0)
        AddOption(FormatValue());
    return ok;
}

BOOL StartCommand(const std::vector<wxString>& argv, pid_t* pid)
{
    if (argv.empty() || argv.front().empty())
        return FALSE;
    std::vector<std::string> bytes;
    for (const wxString& arg : argv)
        bytes.push_back(text::ToUtf8(arg));
    std::vector<char*> pointers;
    for (std::string& b : bytes)
        pointers.push_back(b.data());
    pointers.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, pointers[0], nullptr, nullptr, pointers.data(), environ) != 0)
        return FALSE;
    if (pid)
        *pid = child;
    return TRUE;
}
