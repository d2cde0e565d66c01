#pragma once
// What the main window needs of the application object: the product's
// names, the two settings providers, the parsed command line and its
// parsing, and the visual style. The application object implements it and
// outlives the main window.
//
// UI thread only.

#include <wx/string.h>

#include "platform/core/types.h"
#include "shell/details/options_content.h"

class CRecAppCmdLineOptions;
class CRecSettingsProps;
class CWorkspaceProps;

class IAppServices {
public:
    virtual ~IAppServices() = default;

    // "Korvel Vantyra": the caption, the tray tip's first line, the notices.
    virtual wxString GetProductName() const = 0;
    // "3.4.0": the Info frame's caption and the About box.
    virtual wxString GetProductVersion() const = 0;
    virtual CRecSettingsProps& GetConfig() = 0;
    virtual CWorkspaceProps& GetWorkspace() = 0;
    // The switches parsed last; each is forgotten once acted on.
    virtual CRecAppCmdLineOptions& GetCommandLine() = 0;
    // Parses a command line (a second start's) into GetCommandLine: a bad one
    // is shown in a warning box, a "config" switch is carried out.
    virtual BOOL ProcessCommandLine(const wxString& text) = 0;
    // Second starts' lines: the program ends from now on (second starts are
    // told so, and start the program anew once it has ended), or an exit
    // that a line asked for did not happen (their lines are taken again).
    virtual void EndTakingCommandLines() = 0;
    virtual void ResumeTakingCommandLines() = 0;
    // Applies the colour scheme and accent settings when they changed since
    // the last time, or always with force.
    virtual void ApplyVisualStyle(BOOL force) = 0;
    // "<data folder>/History.xml": the Capture History's list of recordings.
    virtual wxString GetHistoryFilePath() const = 0;
    // Makes the Options frame's content, the options view; an empty factory
    // leaves the Options frame without content and its command disabled.
    virtual OptionsContentFactory GetOptionsContentFactory() = 0;
};
