#include "settings/model/source_props.h"

#include <algorithm>
#include <climits>

namespace {
IMonitorList* g_monitorList = nullptr;

std::vector<SettingsMonitor> Monitors()
{
    return g_monitorList ? g_monitorList->GetMonitors() : std::vector<SettingsMonitor>();
}

struct Preset {
    const char* name;
    LONG width;
    LONG height;
};
constexpr Preset kPresets[] = {
    {"Free Select", 0, 0}, {"426x240", 426, 240}, {"640x480", 640, 480}, {"800x600", 800, 600},
    {"854x480", 854, 480}, {"1024x762", 1024, 762}, {"1280x720", 1280, 720}, {"1920x1080", 1920, 1080},
};

long long DistanceSquared(const RECT& r, POINT p)
{
    const long long dx = p.x < r.left ? r.left - p.x : (p.x >= r.right ? p.x - r.right + 1 : 0);
    const long long dy = p.y < r.top ? r.top - p.y : (p.y >= r.bottom ? p.y - r.bottom + 1 : 0);
    return dx * dx + dy * dy;
}
}  // namespace

void SetMonitorList(IMonitorList* list) { g_monitorList = list; }
IMonitorList* GetMonitorList() { return g_monitorList; }

CMonitorProp::CMonitorProp(CPropsProvider* provider, const wxString& name, const wxString& description)
    : CAppProp(provider, name, SettingId::kDisplay, CPropValue::Text(wxString()), description)
{
    AllowEdit(FALSE);
    RefreshDisplays(FALSE);
}

wxString CMonitorProp::PrimaryOption(const std::vector<SettingsMonitor>& monitors) const
{
    for (size_t i = 0; i < monitors.size(); ++i)
        if (monitors[i].primary)
            return wxString::Format(wxS("Display%d (%dx%d)"), static_cast<int>(i + 1), monitors[i].rect.Width(),
                                    monitors[i].rect.Height());
    return wxString();
}

void CMonitorProp::RefreshDisplays(BOOL adjustLayout)
{
    const std::vector<SettingsMonitor> monitors = Monitors();
    const wxString chosen = FormatValue();
    RemoveAllOptions();
    AddOption(wxS("Under the Mouse Cursor"));
    for (size_t i = 0; i < monitors.size(); ++i)
        AddOption(wxString::Format(wxS("Display%d (%dx%d)"), static_cast<int>(i + 1), monitors[i].rect.Width(),
                                   monitors[i].rect.Height()));
    // A monitor coming or going elsewhere leaves the user's display chosen;
    // one that is gone (or changed its size) gives way to the primary one.
    if (FindOption(chosen) < 0) {
        wxString value = PrimaryOption(monitors);
        if (value.empty())
            value = GetOption(0);
        StoreValueDirectly(CPropValue::Text(value));
    }
    // The row is offered while there is more than one display to choose from.
    Show(monitors.size() > 1);
    if (adjustLayout && GetView())
        GetView()->RecalcLayout();
}

BOOL CMonitorProp::ParseValue(const wxString& text)
{
    for (const wxString& option : GetOptions())
        if (EqualsNoCase(option, text))
            return CAppProp::ParseValue(text);
    const wxString primary = PrimaryOption(Monitors());
    return CAppProp::ParseValue(primary.empty() ? text : primary);
}

BOOL CMonitorProp::GetMonitor(SettingsMonitor* monitor)
{
    const std::vector<SettingsMonitor> monitors = Monitors();
    if (monitors.empty())
        return FALSE;
    const int index = FindOption(FormatValue());
    if (index >= 1 && index <= static_cast<int>(monitors.size())) {
        *monitor = monitors[static_cast<size_t>(index - 1)];
        return TRUE;
    }
    POINT cursor;
    if (monitors.size() > 1 && g_monitorList->GetCursorPos(&cursor)) {
        for (const SettingsMonitor& m : monitors)
            if (m.rect.Contains(cursor)) {
                *monitor = m;
                return TRUE;
            }
    }
    for (const SettingsMonitor& m : monitors)
        if (m.primary) {
            *monitor = m;
            return TRUE;
        }
    *monitor = monitors.front();
    return TRUE;
}

CRecSourceProp::CRecSourceProp(CPropsProvider* provider, const wxString& name, const wxString& description)
    : CAppProp(provider, name, SettingId::kRecordingArea, CPropValue::Text(wxS("Full Screen")), description)
{
    AddOption(wxS("Full Screen"));
    AddOption(wxS("Rectangular Area"));
    AllowEdit(FALSE);
}

UINT CRecSourceProp::GetRecordCommand() const
{
    return FormatValue() == wxS("Rectangular Area") ? ID_RECORD_RECTANGLE : ID_RECORD_FULL_SCREEN;
}

CRecRegionProp::CRecRegionProp(CPropsProvider* provider, const wxString& name, const wxString& description)
    : CAppProp(provider, name, SettingId::kRegion, CPropValue::Text(wxS("Free Select")), description)
{
    for (const Preset& p : kPresets)
        AddOption(wxString::FromAscii(p.name));
    AllowEdit(FALSE);
}

BOOL CRecRegionProp::GetPresetRect(RECT* rect)
{
    const wxString value = FormatValue();
    if (EqualsNoCase(value, wxS("Free Select")))
        return FALSE;
    LONG width = 0, height = 0;
    for (const Preset& p : kPresets)
        if (EqualsNoCase(value, wxString::FromAscii(p.name))) {
            width = p.width;
            height = p.height;
            break;
        }
    const std::vector<SettingsMonitor> monitors = Monitors();
    if (monitors.empty())
        return FALSE;
    POINT cursor{0, 0};
    g_monitorList->GetCursorPos(&cursor);
    const SettingsMonitor* nearest = &monitors.front();
    long long best = LLONG_MAX;
    for (const SettingsMonitor& m : monitors) {
        const long long d = DistanceSquared(m.rect, cursor);
        if (d < best) {
            best = d;
            nearest = &m;
        }
    }
    const RECT& work = nearest->workArea;
    width = std::min(width, work.Width());
    height = std::min(height, work.Height());
    if (width <= 0 || height <= 0)
        return FALSE;
    rect->left = work.left + (work.Width() - width) / 2;
    rect->top = work.top + (work.Height() - height) / 2;
    rect->right = rect->left + width;
    rect->bottom = rect->top + height;
    return TRUE;
}
