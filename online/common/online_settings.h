#pragma once
// The settings of the online services (hidden groups of the Config file):
// the remembered upload account, where the services are reached, and what
// verifies them. Read and written through the settings object of the
// online context. UI thread only.

#include <wx/string.h>

#include "platform/core/types.h"

class CRecSettingsProps;

namespace online {

// The upload account and the last upload's choices.
constexpr UINT kSettingUserName = 15001;
constexpr UINT kSettingPassword = 15002;
constexpr UINT kSettingRememberMe = 15003;
constexpr UINT kSettingUseProxy = 15004;
constexpr UINT kSettingProxyServer = 15005;
constexpr UINT kSettingProxyUserName = 15006;
constexpr UINT kSettingProxyPassword = 15007;
constexpr UINT kSettingLastKeywords = 15008;
constexpr UINT kSettingLastCategory = 15009;
// The video service's addresses (scheme and host, with a port when needed)
// and its developer key.
constexpr UINT kSettingAccountUrl = 15010;
constexpr UINT kSettingUploadUrl = 15011;
constexpr UINT kSettingSchemaUrl = 15012;
constexpr UINT kSettingWebUrl = 15013;
constexpr UINT kSettingSignUpUrl = 15014;
constexpr UINT kSettingDeveloperKey = 15015;
// The update check.
constexpr UINT kSettingUpdateServerUrl = 16001;
constexpr UINT kSettingDownloadPageUrl = 16002;
constexpr UINT kSettingPublisherSha256 = 16003;
constexpr UINT kSettingCaFile = 16004;

// The setting's text as stored (secrets included: this is how the wizard
// reads the password it may fill in); empty when the setting is missing.
wxString GetSettingText(CRecSettingsProps& config, UINT id);
// Sets the text through the setting's own setter, so the change is recorded.
void SetSettingText(CRecSettingsProps& config, UINT id, const wxString& text);
BOOL GetSettingBool(CRecSettingsProps& config, UINT id);
void SetSettingBool(CRecSettingsProps& config, UINT id, BOOL value);

// An address setting without the slashes at its end, so a path can follow.
wxString GetBaseUrl(CRecSettingsProps& config, UINT id);

}  // namespace online
