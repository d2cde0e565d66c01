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

struct CCursorImage;

// A highlight setting's value: the brush, the shape (0: none), the size
// factor, the speed and whether the animation runs backwards.
struct CHighlightChoice {
    CAppBrush brush;
    int shape = 0;
    double scale = 1;
    double speed = 0;
    BOOL reverse = FALSE;
};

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

    // --- The values a recording takes, by what they are -------------------
    // The countdown's seconds before a start; 0 when it is off.
    int GetCountdownSeconds();
    // What Record records by Recording Area: ID_RECORD_RECTANGLE or
    // ID_RECORD_FULL_SCREEN (also when the setting is missing).
    UINT GetRecordCommand();
    // The Region's preset rectangle on the monitor under the cursor; FALSE
    // for Free Select.
    BOOL GetRegionPreset(RECT* rect);
    // The chosen recording devices' names, in the order they are mixed.
    std::vector<wxString> GetRecordingDeviceNames();
    // How the user knows a device: "description (details)" as the device
    // list shows it, else its name.
    wxString DescribeRecordingDevice(const wxString& name);
    // The stored recording devices that were missing when the settings were
    // read, and whether the default devices took their place; each is
    // handed out once.
    std::vector<wxString> TakeMissingRecordingDevices(BOOL* defaultsUsed);
    // The highlight setting (the cursor's or a click's); FALSE when the id
    // is not declared.
    BOOL GetHighlight(SettingId effect, CHighlightChoice* value);
    // The cursor file's picture, loaded anew; null when Use a cursor from
    // file is off, or the file does not load.
    const CCursorImage* LoadCustomCursor();

protected:
    // Password elements of older files never stay in the document.
    BOOL CleanDocument(pugi::xml_node root) override;

private:
    void EnableIfDeclared(SettingId id, BOOL enable);

    wxString m_recordingsFolder;
    wxString m_desktopFolder;
};
