#pragma once
// The Source page's settings: the display to record (CMonitorProp),
// full screen or rectangle (CRecSourceProp) and a preset size for the
// rectangle (CRecRegionProp). The monitor layout is read through
// IMonitorList, which the desktop side installs, so these settings are
// tested without a display.
//
// Threads: UI thread only.

#include <vector>

#include "settings/model/app_prop.h"

constexpr UINT ID_RECORD_FULL_SCREEN = 25007;
constexpr UINT ID_RECORD_RECTANGLE = 25008;

struct SettingsMonitor {
    RECT rect;      // virtual-screen coordinates
    RECT workArea;
    bool primary = false;
};

class IMonitorList {
public:
    virtual ~IMonitorList() = default;
    // The monitors in the server's order.
    virtual std::vector<SettingsMonitor> GetMonitors() = 0;
    // The pointer's position; FALSE when it cannot be read.
    virtual BOOL GetCursorPos(POINT* point) = 0;
};

// Installed by the application (not owned); null: no monitor is known.
void SetMonitorList(IMonitorList* list);
IMonitorList* GetMonitorList();

class CMonitorProp : public CAppProp {
public:
    CMonitorProp(CPropsProvider* provider, const wxString& name, const wxString& description);
    // Rebuilds the options ("Under the Mouse Cursor", then "Display%d (%dx%d)"
    // per monitor) from the monitors there are now; a value that is no longer
    // among them becomes the primary monitor's option, without a change
    // notification. The row is shown only with more than one monitor. The
    // main window calls it whenever the monitors change.
    void RefreshDisplays(BOOL adjustLayout);
    // A text that matches no option (ignoring case) becomes the primary's option.
    BOOL ParseValue(const wxString& text) override;
    // The monitor to record; FALSE when no monitor is known.
    BOOL GetMonitor(SettingsMonitor* monitor);

private:
    wxString PrimaryOption(const std::vector<SettingsMonitor>& monitors) const;
};

class CRecSourceProp : public CAppProp {
public:
    CRecSourceProp(CPropsProvider* provider, const wxString& name, const wxString& description);
    // 25008 when the value is exactly "Rectangular Area", else 25007.
    UINT GetRecordCommand() const;
};

class CRecRegionProp : public CAppProp {
public:
    CRecRegionProp(CPropsProvider* provider, const wxString& name, const wxString& description);
    // The preset rectangle centred in the work area of the monitor nearest the
    // cursor, each side limited to the work area's; FALSE for "Free Select".
    BOOL GetPresetRect(RECT* rect);
};
