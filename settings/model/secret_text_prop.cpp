/*
 * Keeps an account password in the Secret Service and out of the XML. The secret is filed under
 * the setting's name and the user name taken from another setting. WriteXml stores, replaces or
 * clears it, and ReadXml looks it up. m_storedUser and m_storedPassword record what the service is
 * known to hold, so unchanged values make no service call. Unavailability is reported once per
 * installed handler.
 */
#include "settings/model/secret_text_prop.h"

#include "platform/secrets/secret_store.h"
#include "settings/model/props_provider.h"

namespace {
std::function<void()> g_unavailableHandler;
bool g_unavailableReported = false;

void ReportUnavailable()
{
    // Installing a handler resets this flag, so each installation allows one more report.
    if (g_unavailableReported)
        return;
    g_unavailableReported = true;
    if (g_unavailableHandler)
        g_unavailableHandler();
}
}  // namespace

void SetSecretsUnavailableHandler(std::function<void()> handler)
{
    g_unavailableHandler = std::move(handler);
    g_unavailableReported = false;
}

CSecretTextProp::CSecretTextProp(CPropsProvider* provider, const wxString& name, SettingId id, SettingId userNameId)
    : CAppProp(provider, name, id, CPropValue::Text(wxString()), wxString()), m_userNameId(userNameId)
{
}

wxString CSecretTextProp::CurrentUserName() const
{
    if (!m_provider)
        return wxString();
    CAppProp* user = m_provider->FindProp(m_userNameId);
    if (!user)
        return wxString();
    const wxString name = user->GetValue().AsText();
    // Release is called once the text has been copied into name.
    user->Release();
    return name;
}

BOOL CSecretTextProp::WriteXml(CPropsProvider*, pugi::xml_node)
{
    const wxString user = CurrentUserName();
    const wxString password = m_value.AsText();
    if (user == m_storedUser && password == m_storedPassword)
        return TRUE;
    // A password emptied or an account renamed (or forgotten) takes the
    // old account's secret out of the service, so "forget me" forgets.
    if (!m_storedUser.empty() && (user != m_storedUser || password.empty())) {
        // The old account is forgotten only when the service answered. After Unavailable it stays
        // remembered, so a later save tries the removal again.
        if (secrets::ClearSecret(GetName(), m_storedUser) != secrets::SecretResult::Unavailable) {
            m_storedUser.clear();
            m_storedPassword.clear();
        }
    }
    if (user.empty())
        return TRUE;  // no account to file it under
    const secrets::SecretResult result = password.empty() ? secrets::ClearSecret(GetName(), user)
                                                          : secrets::StoreSecret(GetName(), user, password);
    // The stored fields stay as they were, so the next save retries. TRUE lets the rest of the XML
    // save continue. A report is made only if there was a password to lose.
    if (result == secrets::SecretResult::Unavailable) {
        if (!password.empty())
            ReportUnavailable();
        return TRUE;
    }
    m_storedUser = user;
    m_storedPassword = password;
    return TRUE;
}

BOOL CSecretTextProp::ReadXml(CPropsProvider*, pugi::xml_node)
{
    const wxString user = CurrentUserName();
    wxString password;
    if (!user.empty()) {
        const secrets::SecretResult result = secrets::LookupSecret(GetName(), user, &password);
        // Any result other than Ok gives an empty password.
        if (result != secrets::SecretResult::Ok)
            password.clear();
    }
    StoreValueDirectly(CPropValue::Text(password));
    // What was read becomes the baseline. Example: user "u" with a failed lookup gives "", and an
    // immediate WriteXml with "u" and "" then skips the service.
    m_storedUser = user;
    m_storedPassword = password;
    return TRUE;
}
