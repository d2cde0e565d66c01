/*
 * Finds the places the program's support actions point to: the support page, the licence and help
 * files, and a system-information program. File lookups try the program's own folder first, then
 * the shared documentation folder reached from the program's parent folder. Each lookup returns an
 * empty string when neither file exists.
 */
#include "shell/details/support_actions.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>

#include "platform/process/spawn.h"

#include "shell/app/app_identity.h"

namespace {

constexpr const char* kSupportPage = "https://www.korvel.example/support/index.htm";
constexpr const char* kLicenseFileName = "License.txt";

// Programs that show the computer's hardware and system, with the arguments
// that open their overview, in the order they are tried.
const std::vector<std::vector<const char*>> kSystemInfoPrograms = {
    {"hardinfo2"},
    {"hardinfo"},
    {"kinfocenter"},
    {"gnome-control-center", "info-overview"},
};

}  // namespace

wxString GetSupportPageAddress() { return wxString::FromUTF8(kSupportPage); }

// The result is an argument vector, so the target is passed as one argument and never parsed by a
// shell.
std::vector<wxString> MakeOpenCommand(const wxString& target) { return {wxS("xdg-open"), target}; }

wxString FindLicenseFile(const wxString& programPath)
{
    const wxFileName program(programPath);
    wxFileName beside(program.GetPath(), wxString::FromUTF8(kLicenseFileName));
    if (beside.FileExists())
        return beside.GetFullPath();
    // The documentation folder is found relative to the program's folder: a program in /usr/bin
    // looks under /usr/share/doc.
    wxFileName installed(program.GetPath() + wxS("/../share/doc/vantyra"), wxString::FromUTF8(kLicenseFileName));
    // Normalising resolves the ".." and makes the path absolute before the existence check.
    installed.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
    if (installed.FileExists())
        return installed.GetFullPath();
    return wxString();
}

wxString FindLicenseFile() { return FindLicenseFile(wxStandardPaths::Get().GetExecutablePath()); }

namespace {

// The help file of an installed program, from the program's own path.
wxFileName InstalledHelpFile(const wxFileName& beside)
{
    // Only the folder changes; the help file keeps the name BuildHelpFilePath gave it.
    wxFileName installed(beside.GetPath() + wxS("/../share/doc/vantyra"), beside.GetFullName());
    installed.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
    return installed;
}

}  // namespace

wxString FindHelpFile(const wxString& programPath)
{
    const wxFileName beside(BuildHelpFilePath(programPath));
    if (beside.FileExists())
        return beside.GetFullPath();
    const wxFileName installed = InstalledHelpFile(beside);
    if (installed.FileExists())
        return installed.GetFullPath();
    return wxString();
}

wxString FindHelpFile() { return FindHelpFile(wxStandardPaths::Get().GetExecutablePath()); }

wxString ExpectedHelpFile()
{
    const wxFileName beside(BuildHelpFilePath(wxStandardPaths::Get().GetExecutablePath()));
    const wxFileName installed = InstalledHelpFile(beside);
    // An existing documentation folder marks an installed program, so the help is expected there;
    // otherwise it is expected beside the program.
    return installed.DirExists() ? installed.GetFullPath() : beside.GetFullPath();
}

std::vector<wxString> FindSystemInfoCommand()
{
    for (const auto& program : kSystemInfoPrograms) {
        // Only the first entry, the program's name, is looked up on PATH; the rest are its
        // arguments. The order of the list decides which program is chosen.
        if (!process::IsProgramOnPath(program.front()))
            continue;
        std::vector<wxString> argv;
        for (const char* part : program)
            argv.push_back(wxString::FromUTF8(part));
        return argv;
    }
    return {};
}
