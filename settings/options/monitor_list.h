#pragma once
// CDesktopMonitorList: the X server's monitors, work areas and pointer for
// the Source settings. Any thread (each call asks the server anew).

#include "settings/model/source_props.h"

class CDesktopMonitorList : public IMonitorList {
public:
    std::vector<SettingsMonitor> GetMonitors() override;
    BOOL GetCursorPos(POINT* point) override;
};
