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
    // per monitor) from the monitors there are now. A chosen display that
    // is not there now stays chosen, listed last among the options and
    // shown as not connected, until it is back; any other value that is no
    // longer an option becomes the primary monitor's, without a change
    // notification. The row is shown only with more than one monitor. The
    // main window calls it whenever the monitors change.
    void RefreshDisplays(BOOL adjustLayout);
    // A display text that matches no option stays the choice, as a display
    // not there now; any other text that matches no option (ignoring case)
    // becomes the primary's option.
    BOOL ParseValue(const wxString& text) override;
    // The monitor to record; FALSE when no monitor is known. A chosen
    // display that is not there gives way to the primary monitor meanwhile.
    BOOL GetMonitor(SettingsMonitor* monitor);
    // "Display2 (960x1080) - not connected" for a chosen display not there.
    wxString GetOptionLabel(int index) const override;

private:
    wxString PrimaryOption(const std::vector<SettingsMonitor>& monitors) const;

    // The option of the chosen display that is not there; -1 when none.
    int m_absentOption = -1;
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
