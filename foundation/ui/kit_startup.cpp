#include "foundation/ui/kit_startup.h"

#include "platform/gtk/window_bridge.h"
#include "platform/metrics/system_metrics.h"

CRegisteredMessage UWM_TRAY_NOTIFY("7765818F-F50F-4740-B8A2-4D9CFA8A0FFC");

CUiKitStartup::CUiKitStartup()
{
    UWM_TRAY_NOTIFY.Register();
    // The windows' sizes, pictures and places follow the toolkit's scale: its
    // font resolution and its content scale. A desktop at twice the density
    // both scales the toolkit's windows and announces twice the resolution
    // in device pixels; taken as it stands in the windows' units, the
    // resolution would double every size once more.
    const gtkwin::ToolkitScale scale = gtkwin::ReadToolkitScale();
    double fontDpi = scale.fontDpi;
    if (scale.fontDpiCountsDevicePixels)
        fontDpi = ScaleFontDpiOnce(scale.fontDpi, scale.contentScale);
    if (fontDpi != scale.fontDpi) {
        gtkwin::SetToolkitFontDpi(fontDpi);
        m_toolkitFontDpi = scale.fontDpi;
    }
    SetSystemMetricsDpi(NormalizeDpi(fontDpi));
    SetSystemContentScale(scale.contentScale);
}

CUiKitStartup::~CUiKitStartup()
{
    if (m_toolkitFontDpi > 0)
        gtkwin::SetToolkitFontDpi(m_toolkitFontDpi);
    SetSystemMetricsDpi(kDefaultDpi);
    SetSystemContentScale(1);
    UWM_TRAY_NOTIFY.Unregister();
}
