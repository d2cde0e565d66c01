/*
 * Keeps account passwords in the desktop secret service through libsecret's synchronous password
 * calls. Each function converts kind and user to UTF-8 and passes them as the two attributes of
 * one shared schema, so an item is identified by exactly that pair. Finish turns any GError into
 * Unavailable and frees it.
 */
#include "platform/secrets/secret_store.h"

#include <libsecret/secret.h>

#include <string>

#include "platform/core/text.h"

namespace secrets {

namespace {

const SecretSchema* Schema()
{
    // SECRET_SCHEMA_NONE leaves the schema name matched, so lookup and clear touch only items
    // stored under this schema; the nullptr entry ends the attribute list.
    static const SecretSchema schema = {
        "com.korvel.Vantyra.Account",
        SECRET_SCHEMA_NONE,
        {
            {"kind", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &schema;
}

// An error of the call means the service could not be reached or refused;
// nothing was kept.
SecretResult Finish(GError* error, SecretResult success)
{
    if (error) {
        g_error_free(error);
        return SecretResult::Unavailable;
    }
    return success;
}

}  // namespace

SecretResult StoreSecret(const wxString& kind, const wxString& user, const wxString& secret)
{
    const std::string k = text::ToUtf8(kind), u = text::ToUtf8(user), s = text::ToUtf8(secret);
    // The label is only for display. The attributes identify the item, so storing again for the
    // same kind and user replaces the item.
    const std::string label = "Vantyra " + k + " " + u;
    GError* error = nullptr;
    const gboolean stored = secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), s.c_str(),
                                                       nullptr, &error, "kind", k.c_str(), "user", u.c_str(), nullptr);
    if (error)
        return Finish(error, SecretResult::Unavailable);
    // A FALSE result with no error is also reported as Unavailable.
    return stored ? SecretResult::Ok : SecretResult::Unavailable;
}

SecretResult LookupSecret(const wxString& kind, const wxString& user, wxString* secret)
{
    const std::string k = text::ToUtf8(kind), u = text::ToUtf8(user);
    GError* error = nullptr;
    gchar* found = secret_password_lookup_sync(Schema(), nullptr, &error, "kind", k.c_str(), "user", u.c_str(), nullptr);
    if (error)
        return Finish(error, SecretResult::Unavailable);
    if (!found)
        return SecretResult::NotFound;
    *secret = wxString::FromUTF8(found);
    // secret_password_free clears the password's memory before freeing it.
    secret_password_free(found);
    return SecretResult::Ok;
}

SecretResult ClearSecret(const wxString& kind, const wxString& user)
{
    const std::string k = text::ToUtf8(kind), u = text::ToUtf8(user);
    GError* error = nullptr;
    // The result is ignored, so Ok covers both a removed item and no item.
    secret_password_clear_sync(Schema(), nullptr, &error, "kind", k.c_str(), "user", u.c_str(), nullptr);
    return Finish(error, SecretResult::Ok);
}

}  // namespace secrets
