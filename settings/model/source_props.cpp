/*
 * Implements the Source settings over a global monitor list; with none installed, Monitors() gives
 * no monitors. The display setting rebuilds its options on each RefreshDisplays, keeping a chosen
 * display that has gone as the last option, whose index m_absentOption holds for GetOptionLabel
 * and GetMonitor. GetMonitor and GetPresetRect turn the chosen values into a monitor or a centred
 * rectangle, using the cursor to pick among monitors.
 */
#include "settings/model/source_props.h"

#include <algorithm>
#include <climits>
#include <cstdio>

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
// Each name is a region option, looked up ignoring case; the zero-sized first entry gives no
// rectangle.
constexpr Preset kPresets[] = {
    {"Free Select", 0, 0}, {"426x240", 426, 240}, {"640x480", 640, 480}, {"800x600", 800, 600},
    {"854x480", 854, 480}, {"1024x762", 1024, 762}, {"1280x720", 1280, 720}, {"1920x1080", 1920, 1080},
};

// Whether the text names a display as its option does ("Display2
// (960x1080)", in any letter case), one that is there or not.
bool IsDisplayText(const wxString& text)
{
    // sscanf only checks the shape; the reformat and compare below reject "display02 (960x1080)"
    // and "Display2 (960x1080) - not connected", which it would accept.
    int number = 0, width = 0, height = 0;
    if (std::sscanf(text.Lower().utf8_str(), "display%d (%dx%d)", &number, &width, &height) != 3 || number < 1 ||
        width < 1 || height < 1)
        return false;
    return EqualsNoCase(text, wxString::Format(wxS("Display%d (%dx%d)"), number, width, height));
}

bool IsAnyOption(const std::vector<wxString>& options, const wxString& text)
{
    return std::any_of(options.begin(), options.end(), [&](const wxString& o) { return EqualsNoCase(o, text); });
}

long long DistanceSquared(const RECT& r, POINT p)
{
    // Zero inside; right and bottom are exclusive, so x equal to right is one pixel away.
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
    // The empty initial value is no option, so this also stores the primary's option, else "Under
    // the Mouse Cursor".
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
    // Read before the options are cleared, since it is compared with the new ones below.
    const wxString chosen = FormatValue();
    RemoveAllOptions();
    m_absentOption = -1;
    AddOption(wxS("Under the Mouse Cursor"));
    for (size_t i = 0; i < monitors.size(); ++i)
        AddOption(wxString::Format(wxS("Display%d (%dx%d)"), static_cast<int>(i + 1), monitors[i].rect.Width(),
                                   monitors[i].rect.Height()));
    // Monitors coming and going leave the user's display chosen: one that
    // is gone (or changed its size) is recorded again once it is back.
    if (IsDisplayText(chosen) && !IsAnyOption(GetOptions(), chosen)) {
        // Appended after every monitor, so GetMonitor's range check never maps it to a monitor.
        m_absentOption = GetOptionCount();
        AddOption(chosen);
    } else if (!IsAnyOption(GetOptions(), chosen)) {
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

wxString CMonitorProp::GetOptionLabel(int index) const
{
    return index == m_absentOption ? GetOption(index) + wxS(" - not connected") : GetOption(index);
}

BOOL CMonitorProp::ParseValue(const wxString& text)
{
    if (IsAnyOption(GetOptions(), text))
        return CAppProp::ParseValue(text);
    // The text is stored before the rebuild so that RefreshDisplays finds it and lists it as
    // absent.
    if (IsDisplayText(text)) {
        if (!CAppProp::ParseValue(text))
            return FALSE;
        RefreshDisplays(FALSE);
        return TRUE;
    }
    // With no primary known the text goes on unchanged, for the base parse to accept or refuse.
    const wxString primary = PrimaryOption(Monitors());
    return CAppProp::ParseValue(primary.empty() ? text : primary);
}

BOOL CMonitorProp::GetMonitor(SettingsMonitor* monitor)
{
    const std::vector<SettingsMonitor> monitors = Monitors();
    if (monitors.empty())
        return FALSE;
    // Option k from 1 to n is monitors[k-1]; the cursor option (0), no match (-1) and the absent
    // display fall through.
    const int index = FindOption(FormatValue());
    if (index >= 1 && index <= static_cast<int>(monitors.size())) {
        *monitor = monitors[static_cast<size_t>(index - 1)];
        return TRUE;
    }
    POINT cursor;
    const bool absent = index >= 0 && index == m_absentOption;
    // Monitors() returned monitors, so g_monitorList is not null here; an absent display, a single
    // monitor or a failed cursor read all go to the primary.
    if (!absent && monitors.size() > 1 && g_monitorList->GetCursorPos(&cursor)) {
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
    // A value matching no preset leaves zero sizes, which the check below turns into FALSE.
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
        // Only a strictly smaller distance replaces the best, so ties keep the earlier monitor.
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
    // Example: work area 0,0 to 1920,1040 and 1280x720 give 320,160 to 1600,880; a side cut to the
    // work area starts at its edge.
    rect->left = work.left + (work.Width() - width) / 2;
    rect->top = work.top + (work.Height() - height) / 2;
    rect->right = rect->left + width;
    rect->bottom = rect->top + height;
    return TRUE;
}
