#pragma once
// Secrets (passwords) kept by the desktop's Secret Service, never in the
// program's files. Each secret is filed under the kind of account it belongs
// to and the user name of that account.
//
// Every call talks to the service over the session bus and waits for its
// answer; without a session bus or a running service the calls fail with
// SecretResult::Unavailable and nothing is kept anywhere else. Any thread.

#include <wx/string.h>

namespace secrets {

enum class SecretResult { Ok, NotFound, Unavailable };

// Stores (or replaces) the secret of the account.
SecretResult StoreSecret(const wxString& kind, const wxString& user, const wxString& secret);
// Reads the secret of the account; NotFound when none is stored.
SecretResult LookupSecret(const wxString& kind, const wxString& user, wxString* secret);
// Removes the secret of the account; Ok also when there was none.
SecretResult ClearSecret(const wxString& kind, const wxString& user);

}  // namespace secrets
