// Passwords in the Secret Service of the test session, never in Config.xml.

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>

#include "platform/core/text.h"
#include "platform/secrets/secret_store.h"
#include "settings/model/rec_settings_props.h"
#include "settings/model/secret_text_prop.h"
#include "settings_test_support.h"

// The process environment, which the third test copies, minus the session bus address, for the
// child it spawns.
extern char** environ;

using namespace settings_test;

namespace {

// Opens a real CRecSettingsProps on Config.xml in the test's private folder and reads and writes
// single settings by id.
class SecretsTest : public SettingsTest {
protected:
    // Sets the folders before Open, then opens Config.xml under the given application name and
    // version. A failed Open is recorded as a failure, but the provider is still returned.
    std::unique_ptr<CRecSettingsProps> OpenConfig()
    {
        auto props = std::make_unique<CRecSettingsProps>();
        props->SetFolders(W(dir), wxString());
        EXPECT_TRUE(props->Open(W(dir / "Config.xml"), wxS("Korvel Vantyra"), wxS("3.4.0")));
        return props;
    }
    // FindProp hands back a reference that must be released; the ASSERT ends the helper early on
    // an unknown id.
    static void SetText(CPropsProvider& props, SettingId id, const wxString& text)
    {
        CAppProp* prop = props.FindProp(id);
        ASSERT_NE(prop, nullptr);
        prop->SetString(text);
        prop->Release();
    }
    // Reads the value's text through the property itself, so a password can be read back even
    // though GetText returns it empty. An unknown id gives an empty string.
    static wxString PlainText(CPropsProvider& props, SettingId id)
    {
        CAppProp* prop = props.FindProp(id);
        const wxString text = prop ? prop->GetValue().AsText() : wxString();
        if (prop)
            prop->Release();
        return text;
    }
    // The folder name comes from mkdtemp, so the user name differs between runs and entries left
    // in the shared service do not meet the next run.
    wxString UniqueUser() const { return wxS("user-") + W(dir.filename()); }
};

TEST_F(SecretsTest, TheStoreKeepsAndForgetsSecretsByKindAndUser)
{
    const wxString user = UniqueUser();
    wxString secret;
    // NotFound before any store shows that no earlier entry exists for this user and kind.
    EXPECT_EQ(secrets::LookupSecret(wxS("kind"), user, &secret), secrets::SecretResult::NotFound);
    // A non-ASCII letter, a space and a quote check that the round trip keeps the text exactly.
    ASSERT_EQ(secrets::StoreSecret(wxS("kind"), user, wxS("p\u00e4ss w\"ord")), secrets::SecretResult::Ok);
    ASSERT_EQ(secrets::StoreSecret(wxS("other kind"), user, wxS("second")), secrets::SecretResult::Ok);
    ASSERT_EQ(secrets::LookupSecret(wxS("kind"), user, &secret), secrets::SecretResult::Ok);
    EXPECT_EQ(secret, wxS("p\u00e4ss w\"ord"));
    // Clearing one kind leaves the entry of the other kind for the same user in place.
    ASSERT_EQ(secrets::ClearSecret(wxS("kind"), user), secrets::SecretResult::Ok);
    EXPECT_EQ(secrets::LookupSecret(wxS("kind"), user, &secret), secrets::SecretResult::NotFound);
    ASSERT_EQ(secrets::LookupSecret(wxS("other kind"), user, &secret), secrets::SecretResult::Ok);
    EXPECT_EQ(secret, wxS("second"));
    secrets::ClearSecret(wxS("other kind"), user);
}

TEST_F(SecretsTest, PasswordsComeBackThroughTheServiceAndNeverReachConfigXml)
{
    const wxString user = UniqueUser();
    {
        // The block destroys the provider after SaveFinal, so the second open starts from the file
        // and the service alone.
        auto props = OpenConfig();
        SetText(*props, SettingId::kUploadUserName, user);
        SetText(*props, SettingId::kUploadPassword, wxS("upload secret"));
        SetText(*props, SettingId::kUploadProxyUserName, user + wxS("-proxy"));
        SetText(*props, SettingId::kUploadProxyPassword, wxS("proxy secret"));
        props->SaveFinal();
    }
    // Checks the raw bytes: neither password, the word "password", nor the plain user name may
    // appear.
    const std::string saved = ReadBytes(dir / "Config.xml");
    EXPECT_EQ(saved.find("secret"), std::string::npos);
    EXPECT_EQ(saved.find("password"), std::string::npos);
    EXPECT_EQ(saved.find(text::ToUtf8(user)), std::string::npos) << "the user name is scrambled";

    auto props = OpenConfig();
    EXPECT_EQ(PlainText(*props, SettingId::kUploadUserName), user);
    EXPECT_EQ(PlainText(*props, SettingId::kUploadPassword), wxS("upload secret"));
    EXPECT_EQ(PlainText(*props, SettingId::kUploadProxyPassword), wxS("proxy secret"));
    // GetText hides the password, while PlainText reads the real value.
    EXPECT_EQ(props->GetText(SettingId::kUploadPassword), wxString()) << "never shown";

    SetText(*props, SettingId::kUploadPassword, wxString());  // a cleared password leaves the service too
    props->SaveFinal();
    wxString secret;
    // After the cleared password is saved, its service entry under kind "yt:password" and the user
    // must be gone.
    EXPECT_EQ(secrets::LookupSecret(wxS("yt:password"), user, &secret), secrets::SecretResult::NotFound);
    // Removes the proxy entry by hand, because the test never clears it through the settings.
    secrets::ClearSecret(wxS("yt:proxy:password"), user + wxS("-proxy"));
}

// Run in a child process whose session bus cannot be reached.
TEST_F(SecretsTest, WithoutAServicePasswordsAreNotRememberedAndTheUserIsToldOnce)
{
    // Only the child run has this variable set. It does the real checks and returns, and its
    // failures become a nonzero exit status that the parent sees.
    if (std::getenv("VANTYRA_SECRETS_CHILD")) {
        int told = 0;
        // Two saves, each with a password, must still tell the user exactly once.
        SetSecretsUnavailableHandler([&] { ++told; });
        auto props = OpenConfig();
        SetText(*props, SettingId::kUploadUserName, wxS("someone"));
        SetText(*props, SettingId::kUploadPassword, wxS("first"));
        props->SaveFile(FALSE);
        SetText(*props, SettingId::kUploadPassword, wxS("second"));
        props->SaveFinal();
        EXPECT_EQ(told, 1);
        // Without the service, the first password is not written to the file either.
        EXPECT_EQ(ReadBytes(dir / "Config.xml").find("first"), std::string::npos);
        // Unregisters the lambda before it returns, since the lambda captures the local counter.
        SetSecretsUnavailableHandler(nullptr);
        return;
    }
    // Copies every environment entry except the session bus address, then adds an address that
    // cannot be reached and the child marker.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("DBUS_SESSION_BUS_ADDRESS=", 0) != 0)
            env.push_back(*e);
    env.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus");
    env.push_back("VANTYRA_SECRETS_CHILD=1");
    // envp points into the strings in env, so env must stay unchanged until posix_spawn returns;
    // the list ends with nullptr.
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    // The filter makes the child, which re-runs this executable through /proc/self/exe, run only
    // this test.
    std::string filter = "--gtest_filter=SecretsTest.WithoutAServicePasswordsAreNotRememberedAndTheUserIsToldOnce";
    char self[] = "/proc/self/exe";
    char* argv[] = {self, filter.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, self, nullptr, nullptr, argv, envp.data()), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // Passes only if the child exited normally with status 0.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
