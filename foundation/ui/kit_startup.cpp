#include "foundation/ui/kit_startup.h"

CRegisteredMessage UWM_TRAY_NOTIFY("7765818F-F50F-4740-B8A2-4D9CFA8A0FFC");

CUiKitStartup::CUiKitStartup() { UWM_TRAY_NOTIFY.Register(); }

CUiKitStartup::~CUiKitStartup() { UWM_TRAY_NOTIFY.Unregister(); }
