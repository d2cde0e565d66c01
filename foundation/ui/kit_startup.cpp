#include "foundation/ui/kit_startup.h"

#include "platform/gtk/window_bridge.h"
#include "platform/metrics/system_metrics.h"

CRegisteredMessage UWM_TRAY_NOTIFY("7765818F-F50F-4740-B8A2-4D9CFA8A0FFC");

CUiKitStartup::CUiKitStartup()
{
    UWM_TRAY_NOTIFY.Register();
    // The windows' sizes, pictures and places follow the toolkit's scale: its
    // font resolution and its content scale.
    const gtkwin::ToolkitScale scale = gtkwin::ReadToolkitScale();
    SetSystemMetricsDpi(NormalizeDpi(scale.fontDpi));
    SetSystemContentScale(scale.contentScale);
}

CUiKitStartup::~CUiKitStartup()
{
    SetSystemMetricsDpi(kDefaultDpi);
    SetSystemContentScale(1);
    UWM_TRAY_NOTIFY.Unregister();
}
