/*
 * Reads and writes single settings by id through the settings object, holding each found property
 * in a CPropRef for the length of the call. Texts are the value's text form, and a missing setting
 * reads as empty.
 */
#include "online/common/online_settings.h"

#include "settings/model/rec_settings_props.h"

namespace online {

wxString GetSettingText(CRecSettingsProps& config, SettingId id)
{
    CPropRef held(config.FindProp(id));
    return held.get() ? held.get()->GetValue().AsText() : wxString();
}

void SetSettingText(CRecSettingsProps& config, SettingId id, const wxString& text)
{
    CPropRef held(config.FindProp(id));
    // Writes only when the text differs or the stored value is not a string, so setting an equal
    // string records no change.
    if (held.get() && (held.get()->GetValue().AsText() != text || held.get()->GetValue().Type() != VT_BSTR))
        held.get()->SetString(text);
}

BOOL GetSettingBool(CRecSettingsProps& config, SettingId id) { return config.GetBool(id, FALSE); }

void SetSettingBool(CRecSettingsProps& config, SettingId id, BOOL value) { config.SetBool(id, value ? TRUE : FALSE); }

wxString GetBaseUrl(CRecSettingsProps& config, SettingId id)
{
    wxString url = GetSettingText(config, id);
    url.Trim(true).Trim(false);
    // Every trailing slash is removed, so "x//" becomes "x" and a path beginning with "/" can be
    // appended.
    while (url.EndsWith(wxS("/")))
        url.RemoveLast();
    return url;
}

}  // namespace online
