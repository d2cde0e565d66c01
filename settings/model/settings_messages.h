#pragma once
// The registered messages of the settings and the window they go to.
//
//   UWM_PROFILE_CHANGED     sent after every switch of the current profile, a
//                           rename and an options-list fill; wParam, lParam 0.
//   UWM_SETTINGS_APPLY      sent right after UWM_PROFILE_CHANGED when another
//                           profile's values were loaded; wParam, lParam 0.
//   UWM_CONFIG_FILE_CHANGED posted from the configuration watcher's thread
//                           when Config.xml was changed by someone else; 0, 0.
//   BCGM_PROPERTYCHANGED    sent for an announced or edited change: lParam
//                           the CAppProp (valid during the call), wParam the
//                           property id or the list's control id.
//   UWM_RECENT_FOLDER_CHOSEN a folder was chosen in the recent-folders list.
//
// CSettingsStartup registers them (after CMessageLayerStartup) and forgets
// them again when destroyed. The main window is the application's: the shell
// sets it once it exists; it may be read from any thread.

#include "platform/core/types.h"
#include "platform/messages/registered_message.h"

extern CRegisteredMessage UWM_PROFILE_CHANGED;
extern CRegisteredMessage UWM_SETTINGS_APPLY;
extern CRegisteredMessage UWM_CONFIG_FILE_CHANGED;
extern CRegisteredMessage BCGM_PROPERTYCHANGED;
extern CRegisteredMessage UWM_RECENT_FOLDER_CHOSEN;

class CSettingsStartup {
public:
    CSettingsStartup();
    ~CSettingsStartup();
    CSettingsStartup(const CSettingsStartup&) = delete;
    CSettingsStartup& operator=(const CSettingsStartup&) = delete;
};

// The window the settings report to (null: nothing is sent or posted).
void SetSettingsMainWindow(HWND window);
HWND GetSettingsMainWindow();

// Sends the message to the main window when there is one; 0 otherwise.
LRESULT SendToMainWindow(UINT message, WPARAM wParam, LPARAM lParam);
