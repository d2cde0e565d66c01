#pragma once
// CUiKitStartup: starts the UI kit after the message layer and the toolkit:
// registers the kit's messages and takes the toolkit's scale into the
// system metrics (platform/metrics), laying the toolkit's fonts out at a
// resolution that scales the windows once where the desktop's resolution and
// the toolkit's scale would both enlarge them. The destructor undoes it. The
// application object creates it during start-up, after CMessageLayerStartup
// and before the first window of the kit; each test program that uses the
// kit creates one too. One at a time; UI thread only.

#include "platform/messages/registered_message.h"

// Posted to the main window when a notification is double-clicked, with
// wParam 0 and lParam 513 (a left-button press), as a click on the tray icon
// does: the main window shows the record widget.
extern CRegisteredMessage UWM_TRAY_NOTIFY;
constexpr long kTrayNotifyLeftButtonDown = 513;

class CUiKitStartup {
public:
    CUiKitStartup();
    ~CUiKitStartup();
    CUiKitStartup(const CUiKitStartup&) = delete;
    CUiKitStartup& operator=(const CUiKitStartup&) = delete;

private:
    // The toolkit's own font resolution when it was replaced, else 0.
    double m_toolkitFontDpi = 0;
};
