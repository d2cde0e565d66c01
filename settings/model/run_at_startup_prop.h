#pragma once
// "Run at Startup": keeps the program's XDG autostart entry
// ($XDG_CONFIG_HOME/autostart/vantyra.desktop) in step with its Yes/No
// value. The entry starts the running program (/proc/self/exe) with
// "-nosplash"; it is written atomically and removed when the setting is
// switched off. The setting is declared only where the autostart folder is
// writable or can be made.
//
// Threads: UI thread only.

#include "settings/model/leaf_props.h"

// The autostart folder and the entry's path.
wxString GetAutostartFolder();
wxString GetAutostartEntryPath();
// Whether the folder exists and is writable, or can be created.
BOOL CanWriteAutostartEntry();
// The entry's text for the program: Exec quoted as the desktop-entry rules say.
std::string BuildAutostartEntry(const wxString& displayName, const wxString& programPath);
// Whether the entry exists; FALSE when the folder cannot be read.
BOOL ReadRunEntry(BOOL* present);

class CRunAtStartupProp : public CBoolProp {
public:
    CRunAtStartupProp(CPropsProvider* provider, const wxString& name, const wxString& displayName,
                      const wxString& description);
    // Writes or removes the entry; TRUE when it now matches `on`.
    BOOL ApplyToRegistry(BOOL on);
    BOOL ReadValueAttrs(pugi::xml_node element) override;
    // The check box: toggled, and put back when the entry cannot follow.
    void Toggle() override;

private:
    wxString m_displayName;
};
