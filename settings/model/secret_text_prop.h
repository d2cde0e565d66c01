#pragma once
// CSecretTextProp: a password of the upload account. Its plain text lives in
// memory and in the desktop's Secret Service, filed under the setting's name
// (the kind of account) and the account's user name (another setting);
// Config.xml never holds it. Without a Secret Service the password is not
// remembered, and the handler installed with SetSecretsUnavailableHandler is
// called once per run so the user can be told.
//
// Threads: UI thread only.

#include <functional>

#include "settings/model/app_prop.h"

void SetSecretsUnavailableHandler(std::function<void()> handler);

class CSecretTextProp : public CAppProp {
public:
    CSecretTextProp(CPropsProvider* provider, const wxString& name, SettingId id, SettingId userNameId);

    // Keeps the password in the Secret Service; writes no element.
    BOOL WriteXml(CPropsProvider* provider, pugi::xml_node parent) override;
    // Reads the password of the current user name from the Secret Service.
    BOOL ReadXml(CPropsProvider* provider, pugi::xml_node parent) override;
    // The plain text is never shown.
    wxString FormatValue() const override { return wxString(); }

private:
    wxString CurrentUserName() const;

    SettingId m_userNameId;
    wxString m_storedUser;      // what the service holds, as far as this run knows
    wxString m_storedPassword;
};
