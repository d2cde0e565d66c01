#pragma once
// Where the About box, the Info tiles and the Help command send the user:
// the maker's support page, the licence terms and the help installed with
// the program and the desktop's system-information program. Each is opened by an argument vector, never
// through a shell, so no name can change what runs.
//
// Plain functions; UI thread (they read the file system and PATH).

#include <vector>

#include <wx/string.h>

// The maker's support page.
wxString GetSupportPageAddress();

// The desktop's opener for a document or an address: {"xdg-open", target}.
std::vector<wxString> MakeOpenCommand(const wxString& target);

// The licence terms: "License.txt" beside the program, else in the shared
// documentation folder of an installed program (<prefix>/share/doc/vantyra).
// Empty when neither exists.
wxString FindLicenseFile(const wxString& programPath);
// The same for the running program.
wxString FindLicenseFile();

// The help's table of contents: the help file beside the program (its name
// as BuildHelpFilePath makes it), else the same name in the shared
// documentation folder of an installed program (<prefix>/share/doc/vantyra).
// Empty when neither exists.
wxString FindHelpFile(const wxString& programPath);
// The same for the running program.
wxString FindHelpFile();
// Where the running program's help file belongs when it is missing: in the
// shared documentation folder for an installed program, else beside it.
wxString ExpectedHelpFile();

// The first system-information program found in PATH, as the argument
// vector that starts it; empty when none is installed.
std::vector<wxString> FindSystemInfoCommand();
