/*
 * Defines the settings' registered messages, registers them when CSettingsStartup is built and
 * unregisters them in reverse order when it is destroyed. It also holds the main window in an
 * atomic, because the watcher thread reads it while the UI thread sets it.
 */
#include "settings/model/settings_messages.h"

#include <atomic>

#include "platform/messages/messages.h"

CRegisteredMessage UWM_PROFILE_CHANGED("B0C07E4F-A53E-4FC4-AD2C-21C54F671455");
CRegisteredMessage UWM_SETTINGS_APPLY("D45313CA-CBCD-4C2F-BDBD-B10DB84E74AF");
CRegisteredMessage UWM_CONFIG_FILE_CHANGED("C64313BD-D740-4E36-A8D5-83BCA4F7F8F4");
CRegisteredMessage BCGM_PROPERTYCHANGED("BCGM_PROPERTYCHANGED");
CRegisteredMessage UWM_RECENT_FOLDER_CHOSEN("8B14073A-8CA9-4F60-84C9-07826F12E767");

namespace {
std::atomic<HWND> g_mainWindow{nullptr};
}

CSettingsStartup::CSettingsStartup()
{
    UWM_PROFILE_CHANGED.Register();
    UWM_SETTINGS_APPLY.Register();
    UWM_CONFIG_FILE_CHANGED.Register();
    BCGM_PROPERTYCHANGED.Register();
    UWM_RECENT_FOLDER_CHOSEN.Register();
}

CSettingsStartup::~CSettingsStartup()
{
    UWM_RECENT_FOLDER_CHOSEN.Unregister();
    BCGM_PROPERTYCHANGED.Unregister();
    UWM_CONFIG_FILE_CHANGED.Unregister();
    UWM_SETTINGS_APPLY.Unregister();
    UWM_PROFILE_CHANGED.Unregister();
}

void SetSettingsMainWindow(HWND window) { g_mainWindow.store(window); }

HWND GetSettingsMainWindow() { return g_mainWindow.load(); }

LRESULT SendToMainWindow(UINT message, WPARAM wParam, LPARAM lParam)
{
    const HWND window = GetSettingsMainWindow();
    // With no window, or one already destroyed, nothing is sent. The 0 returned then looks the
    // same as a handler that answered 0.
    if (!window || !IsWindow(window))
        return 0;
    return SendMessage(window, message, wParam, lParam);
}
