#pragma once
// What the online wizards need of the program: its names, its settings and
// a way to start another program. The application installs it once, after
// its settings are open and before a wizard can run; a test installs its
// own. The settings object is the application's and outlives every wizard.
//
// UI thread only.

#include <functional>
#include <vector>

#include <wx/string.h>

#include "platform/core/types.h"

class CRecSettingsProps;

struct COnlineContext {
    // "Korvel Vantyra" and "3.4.0", from the program's version block.
    wxString productName;
    wxString productVersion;
    CRecSettingsProps* config = nullptr;
    // Starts a program from an argument vector, never through a shell;
    // FALSE when it could not be started.
    std::function<BOOL(const std::vector<wxString>& argv)> startProgram;
};

void SetOnlineContext(COnlineContext context);
const COnlineContext& GetOnlineContext();

// Opens the address (https only) with the desktop's opener; FALSE when it is
// not an https address or the opener could not be started.
BOOL OpenWebAddress(const wxString& address);
