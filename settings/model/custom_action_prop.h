#pragma once
// CCustomActionProp ("Custom Action"): the command that runs after each recording, with
// macros naming the recorded file (%OutPath, %OutDrive, %OutDir,
// %OutFileName, %OutBaseFileName, %OutExt), and its history of commands.
//
// The command is never handed to a shell: environment references are
// expanded in the user's template only, the template is split into an
// argument vector, and each macro is replaced inside the element that holds
// it as plain text. A path stays one argument whatever characters it holds
// (blanks, quotes, '$', ';', '%HOME%' ...).
//
// Threads: UI thread only.

#include <vector>

#include "settings/model/naming_props.h"

class CCustomActionProp : public CHistoryTextProp {
public:
    CCustomActionProp(CPropsProvider* provider, const wxString& name, const wxString& description);

    // The program and its arguments for the recorded file; FALSE (empty)
    // when the path or the command is blank.
    BOOL ExpandCommand(const wxString& path, std::vector<wxString>* argv) const;

    BOOL OnUpdateValue(const wxString& text) override;
};
