#pragma once
// The program's own switches (CRecAppCmdLineOptions), the order in which the
// command switches are carried out, and the reading of a command line at
// start-up or from a second start (ProcessCommandLine), including the
// "config" switch, which the parser's caller carries out itself.
//
// UI thread only.

#include <functional>
#include <span>

#include <wx/string.h>

#include "platform/core/types.h"
#include "shell/app/cmd_line_options.h"

class CRecAppCmdLineOptions : public CCmdLineOptions {
public:
    CRecAppCmdLineOptions();
};

// A switch whose effect is a command of the main window (or, for "panel",
// showing the record widget: command 0), in the order they are carried out
// whatever their order on the command line.
struct CommandSwitch {
    const char* name;
    UINT command;
};
std::span<const CommandSwitch> GetCommandSwitchOrder();

// A boolean switch value: TRUE for "YES", "true" or "1" in any case.
BOOL IsSwitchValueTrue(const wxString& value);
// A number switch value read as a decimal number: leading blanks and a sign
// allowed, reading stops at the first other character, 0 when there is no
// digit; values beyond the int range are held at its ends.
int SwitchValueAsNumber(const wxString& value);

// How a bad command line is shown (the warning box, not in quiet mode).
using CommandLineWarning = std::function<void(const wxString& text)>;
// Saves the current settings and makes the named file the settings file for
// the rest of the run.
using ConfigFileImport = std::function<void(const wxString& path)>;

// The warning of a bad command line: the first 255 characters of the
// exception's text (its message, an empty line and the first usage lines).
wxString FormatCommandLineWarning(const CCmdLineException& error);

// Whether the parser takes the text: parsed into a table of its own, with
// no effect on anything. FALSE with the refusal's whole text (the message,
// an empty line and every usage line) in *refusal.
bool IsCommandLineAccepted(const wxString& text, wxString* refusal);

// Whether carrying out the text ends the program: it holds "exit" among the
// switches that parse (those before a bad switch count, as they are carried
// out). Thread-safe.
bool CommandLineEndsProgram(const wxString& text);

// Tokenizes and parses the text into the options (which replace those of any
// earlier parse). A bad command line is shown through `warn` and gives FALSE;
// the switches found before the error stay. In either case a "config" switch
// found with a non-empty argument naming a file that can be opened for
// reading is handed to `importConfig`, and "config" is then forgotten.
BOOL ProcessCommandLine(CRecAppCmdLineOptions& options, const wxString& text, const CommandLineWarning& warn,
                        const ConfigFileImport& importConfig);
