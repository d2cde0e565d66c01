// The upload wizard driven through its windows against the local server:
// the account page, what it remembers, and the upload with its result page.

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include "foundation/ui/dialog_ids.h"
#include "foundation/ui/message_box.h"
#include "online/common/online_settings.h"
#include "online/upload/youtube_wizard.h"
#include "platform/net/http_transfer.h"
#include "platform/secrets/secret_store.h"
#include "tests/foundation/ui/ui_test_support.h"
#include "tests/online/online_test_support.h"
#include "tests/support/startup_environment.h"

VANTYRA_TEST_STARTUP(net::CNetworkStartup);

using namespace uitest;
using onlinetest::COnlineFixture;

namespace {

// Finds the first modal, viewable message box among the top-level windows, or returns nullptr.
CAppMessageBox* OpenBox()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* box = dynamic_cast<CAppMessageBox*>(w); box && box->IsModal() && IsWindowViewable(box))
            return box;
    return nullptr;
}

template <class T>
T* Control(wxWindow* sheet, int id)
{
    // Returns nullptr when no window has that id or when it is not of type T.
    return dynamic_cast<T*>(sheet->FindWindow(id));
}

TEST(UploadWizardText, TitleAndCategory)
{
    // Only the last extension is removed: the dots inside "2.05" stay in the title.
    EXPECT_EQ(TitleFromPath(wxS("/v/Vantyr 06.19.14 at 2.05 PM.wmv")), wxS("Vantyr 06.19.14 at 2.05 PM"));
    // A dot in a folder name is not taken for an extension.
    EXPECT_EQ(TitleFromPath(wxS("/v.d/noext")), wxS("noext"));
    EXPECT_EQ(kYouTubeCategories[FindCategoryRow(wxS("tECH"))].label, std::string("Science and Technology"));
    EXPECT_EQ(FindCategoryRow(wxS("Unknown")), 0);
    EXPECT_EQ(FindCategoryRow(wxS("Shortmov")), 4);
}

class UploadWizardTest : public CUiTestWithMainWindow, public COnlineFixture {
protected:
    void SetUp() override
    {
        CUiTestWithMainWindow::SetUp();
        // The user name comes from the fixture's folder name, so stored secrets from different
        // tests or runs never share an account.
        user = wxS("user-") + wxString::FromUTF8(dir.filename().string());
        // The name has two dots, so the title taken from it is "Clip.one".
        recording = dir / "Clip.one.wmv";
        onlinetest::WriteFile(recording, "wmv bytes");
    }
    void TearDown() override
    {
        // Removes the stored password so the next test does not open prefilled.
        secrets::ClearSecret(wxS("yt:password"), user);
        CUiTestWithMainWindow::TearDown();
    }
    wxString user;
    std::filesystem::path recording;
};

// Prefilled only with Remember me; a bad sign-in says so and unchecks it; a
// good one moves on and remembers the account, its password only in the
// Secret Service; the upload sends the title for empty fields and the
// result page links the new video and copies the link to the clipboard.
TEST_F(UploadWizardTest, SignInRemembersAndUploadLinksTheVideo)
{
    // A stale user name is saved, but the field must open empty, because Remember me was not set.
    SetText(SettingId::kUploadUserName, wxS("stale"));
    server.Set("/youtube/accounts/ClientLogin", {403, {}, "Error=BadAuthentication\n"});
    server.Set("/feeds/api/users/default/uploads",
               {201, {}, "<entry><id>http://x/videos/v1-d</id></entry>"});
    CYouTubePropertySheet sheet(wxString::FromUTF8(recording.string()), main);
    CXInput input;
    CUiScript script;
    wxString error;
    // Starts non-empty so that a step that never ran cannot pass the check on an empty value.
    wxString prefilled = wxS("?");
    auto next = [&] { return sheet.GetButton(ID_WIZNEXT); };
    auto edit = [&](int id) { return Control<wxTextCtrl>(&sheet, id); };
    script.Then("wizard up", [&] { return IsWindowViewable(&sheet) && IsPlaced(next()); },
                [&] {
                    prefilled = edit(IDC_YT_USER)->GetValue();
                    edit(IDC_YT_USER)->SetValue(user);
                    edit(IDC_YT_PASSWORD)->SetValue(wxS("s3cret"));
                    Control<wxCheckBox>(&sheet, IDC_YT_REMEMBER)->SetValue(true);
                    input.ClickWindow(next());
                });
    script.Then("refused", [&] { return OpenBox() != nullptr; },
                [&] {
                    error = OpenBox()->GetClipboardText();
                    OpenBox()->EndModal(IDOK);
                });
    script.Then("box gone", [&] { return !OpenBox(); },
                [&] {
                    // A failed sign-in clears Remember me and keeps the wizard on the account
                    // page.
                    EXPECT_FALSE(Control<wxCheckBox>(&sheet, IDC_YT_REMEMBER)->GetValue());
                    EXPECT_EQ(sheet.GetActiveIndex(), 0);
                    server.Set("/youtube/accounts/ClientLogin", {200, {}, "Auth=tok\n"});
                    Control<wxCheckBox>(&sheet, IDC_YT_REMEMBER)->SetValue(true);
                    input.ClickWindow(next());
                });
    script.Then("description page", [&] { return sheet.GetActiveIndex() == 1 && IsPlaced(next()); },
                [&] {
                    EXPECT_EQ(edit(IDC_YT_TITLE)->GetValue(), wxS("Clip.one"));
                    edit(IDC_YT_KEYWORDS)->SetValue(wxString());
                    input.ClickWindow(next());
                });
    // The result page: only Finish, and the link copied is the one shown.
    const std::string watch = server.Url("/watch?v=v1%2Dd");
    std::string copied;
    script.Then("result page",
                [&] { return sheet.GetActiveIndex() == 2 && IsPlaced(Control<wxWindow>(&sheet, IDC_YT_COPY_LINK)); },
                [&] {
                    EXPECT_EQ(sheet.m_page3.GetWatchAddress(), wxString::FromUTF8(watch));
                    EXPECT_FALSE(sheet.IsButtonEnabled(ID_WIZBACK));
                    EXPECT_FALSE(sheet.IsButtonEnabled(ID_WIZNEXT));
                    wxString finish;
                    sheet.GetButtonText(ID_WIZFINISH, finish);
                    EXPECT_EQ(finish, wxS("&Finish"));
                    input.ClickWindow(Control<wxWindow>(&sheet, IDC_YT_COPY_LINK));
                });
    // The clipboard is polled until it holds exactly the link that was shown.
    script.Then("link copied", [&] { return (copied = ReadClipboardText()) == watch; },
                [&] { input.ClickWindow(sheet.GetButton(ID_WIZFINISH)); });
    script.Start(30000);
    EXPECT_EQ(sheet.DoModal(), ID_WIZFINISH);
    EXPECT_EQ(script.Failure(), "") << "clipboard: " << copied;
    EXPECT_EQ(prefilled, wxString()) << "not prefilled without Remember me";
    EXPECT_TRUE(error.Contains(wxS("Wrong password or user name."))) << error;
    EXPECT_TRUE(sheet.HasUploaded());

    const auto requests = server.Requests();
    // Three requests: the refused sign-in, the accepted sign-in and the upload.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_NE(requests[2].body.find("<media:description type='plain'>Clip.one</media:description>"),
              std::string::npos);
    EXPECT_NE(requests[2].body.find("<media:keywords>Clip.one</media:keywords>"), std::string::npos);
    EXPECT_NE(requests[2].body.find(">Tech</media:category>"), std::string::npos);

    const std::string saved = SavedConfig();
    EXPECT_NE(saved.find("yt:uname"), std::string::npos) << "the user name is kept (scrambled)";
    // The user name reads back in plain form even though it is saved scrambled.
    EXPECT_EQ(Text(SettingId::kUploadUserName), user);
    EXPECT_EQ(saved.find("s3cret"), std::string::npos) << "never the password";
    EXPECT_EQ(saved.find("yt:password"), std::string::npos);
    wxString secret;
    // The password is kept in the secret store under the account's user name, and never in the
    // saved settings.
    ASSERT_EQ(secrets::LookupSecret(wxS("yt:password"), user, &secret), secrets::SecretResult::Ok);
    EXPECT_EQ(secret, wxS("s3cret"));
    // The keywords sent, here the title, are remembered for the next upload.
    EXPECT_EQ(Text(SettingId::kUploadLastKeywords), wxS("Clip.one"));

    // The next run opens prefilled.
    CYouTubePropertySheet again(wxString::FromUTF8(recording.string()), main);
    CUiScript second;
    second.Then("up", [&] { return IsWindowViewable(&again); },
                [&] {
                    // Because Remember me was left set, the user name and the password from the
                    // secret store are both prefilled.
                    EXPECT_EQ(Control<wxTextCtrl>(&again, IDC_YT_USER)->GetValue(), user);
                    EXPECT_EQ(Control<wxTextCtrl>(&again, IDC_YT_PASSWORD)->GetValue(), wxS("s3cret"));
                    again.EndModal(IDCANCEL);
                });
    second.Start();
    again.DoModal();
    EXPECT_EQ(second.Failure(), "");
}

// A reply without a video id gives no watch link to show or copy; the
// page of the user's videos is still offered.
TEST_F(UploadWizardTest, ResultWithoutAVideoIdOffersNoWatchLink)
{
    server.Set("/youtube/accounts/ClientLogin", {200, {}, "Auth=tok\n"});
    // A 201 reply whose body is not an entry, so no video id can be read from it.
    server.Set("/feeds/api/users/default/uploads", {201, {}, "not an entry"});
    CYouTubePropertySheet sheet(wxString::FromUTF8(recording.string()), main);
    CUiScript script;
    auto next = [&] { return sheet.GetButton(ID_WIZNEXT); };
    script.Then("account page", [&] { return IsWindowViewable(&sheet) && IsPlaced(next()); },
                [&] {
                    Control<wxTextCtrl>(&sheet, IDC_YT_USER)->SetValue(user);
                    // No password is typed; the server accepts any sign-in here.
                    sheet.PressButton(PSBTN_NEXT);
                });
    script.Then("description page", [&] { return sheet.GetActiveIndex() == 1; },
                [&] { sheet.PressButton(PSBTN_NEXT); });
    script.Then("result page", [&] { return sheet.GetActiveIndex() == 2; },
                [&] {
                    // No id means an empty watch address. The watch and copy links are hidden,
                    // while the link to the user's videos stays.
                    EXPECT_EQ(sheet.m_page3.GetWatchAddress(), wxString());
                    EXPECT_FALSE(Control<wxWindow>(&sheet, IDC_YT_WATCH_LINK)->IsShown());
                    EXPECT_FALSE(Control<wxWindow>(&sheet, IDC_YT_COPY_LINK)->IsShown());
                    EXPECT_TRUE(Control<wxWindow>(&sheet, IDC_YT_MY_VIDEOS_LINK)->IsShown());
                    sheet.EndModal(ID_WIZFINISH);
                });
    script.Start(30000);
    sheet.DoModal();
    EXPECT_EQ(script.Failure(), "");
    EXPECT_TRUE(sheet.HasUploaded()) << "a 201 counts even when its reply says nothing";
}

}  // namespace
