#pragma once
// The settings of the online services (hidden groups of the Config file):
// the remembered upload account, where the services are reached, and what
// verifies them. Read and written through the settings object of the
// online context. UI thread only.

#include <wx/string.h>

#include "platform/core/types.h"
#include "settings/model/setting_ids.h"

class CRecSettingsProps;

namespace online {

// The setting's text as stored (secrets included: this is how the wizard
// reads the password it may fill in); empty when the setting is missing.
wxString GetSettingText(CRecSettingsProps& config, SettingId id);
// Sets the text through the setting's own setter, so the change is recorded.
void SetSettingText(CRecSettingsProps& config, SettingId id, const wxString& text);
BOOL GetSettingBool(CRecSettingsProps& config, SettingId id);
void SetSettingBool(CRecSettingsProps& config, SettingId id, BOOL value);

// An address setting without the slashes at its end, so a path can follow.
wxString GetBaseUrl(CRecSettingsProps& config, SettingId id);

}  // namespace online
