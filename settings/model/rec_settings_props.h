#pragma once
// CRecSettingsProps: the program's Config provider. It declares every
// setting of Config.xml (ids, names, descriptions, defaults; the declaration
// order is the order in the file and in the Options window), keeps dependent
// settings enabled or disabled, and offers the accessors the main window and
// the recording set-up use.
//
// The desktop facts it needs at declaration come through the installed
// interfaces (monitors, capture devices) and SetFolders; the hot-key,
// monitor and device services are installed before Open.
//
// Threads: UI thread only.

#include <vector>

#include "settings/model/settings_props.h"

class CRecSettingsProps : public CSettingsProps {
public:
    CRecSettingsProps();

    // The program's recordings folder and the desktop folder (the recording
    // folder's built-in entries); set before Open.
    void SetFolders(const wxString& recordingsFolder, const wxString& desktopFolder);

    BOOL CreateProps() override;
    BOOL OnPropChanged(CAppProp* prop, BOOL userChange) override;

    // The countdown's length; 0 or less switches it off, any other value is
    // held to the range the duration's row offers (1 to 99 seconds).
    void SetCountdown(int seconds);
    wxString GetPropText(SettingId id) { return GetText(id); }
    void GetOutputFileSettings(BOOL* ask, wxString* folder, wxString* name, wxString* extension);
    wxString GetRecordingFolder();
    // The custom action's program and arguments for the file; FALSE when there is none.
    BOOL GetCustomActionCommand(const wxString& path, std::vector<wxString>* argv);
    int GetSoundChannels();
    RECT GetRecordingMonitorRect();

protected:
    // Password elements of older files never stay in the document.
    BOOL CleanDocument(pugi::xml_node root) override;

private:
    void EnableIfDeclared(SettingId id, BOOL enable);

    wxString m_recordingsFolder;
    wxString m_desktopFolder;
};
