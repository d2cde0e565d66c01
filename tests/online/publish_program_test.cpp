// The after-recording upload end to end: the real program, told by its
// settings to publish each recording and pointed at the local HTTPS server
// with its test authority, records the screen, opens the upload wizard for
// the finished recording, and uploads the file whole when its pages are
// clicked through.

#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "online/common/online_settings.h"
#include "online/upload/youtube_uploader.h"
#include "online/upload/youtube_wizard.h"
#include "platform/secrets/secret_store.h"
#include "settings/model/rec_settings_props.h"
#include "tests/recording/wmv/wmv_test_support.h"
#include "tests/shell/program/program_session.h"
#include "tests/support/https_test_server.h"
#include "tests/support/retry.h"
#include "tests/support/wait_for.h"

namespace fs = std::filesystem;

namespace {

// The wizard's buttons, from the bottom right of its client area: the kit's
// wizard row puts Finish (85 pixels wide) 8 pixels in from the right edge
// with Next 10 pixels left of it, in a row 8 pixels above the bottom.
constexpr int kNextFromRight = 168;
constexpr int kFinishFromRight = 73;
constexpr int kButtonsFromBottom = 24;

// The settings file the program will open: publish after recording, the
// service at the server, the account remembered (its password goes to the
// Secret Service, as the wizard would leave it).
void WriteSettings(const CProgramSession& session, const testtls::CHttpsTestServer& server,
                   const testtls::CTestCa& ca, const wxString& user)
{
    fs::create_directories(session.DataFolder());
    fs::permissions(session.DataFolder(), fs::perms::owner_all);
    CRecSettingsProps config;
    config.SetFolders(wxString::FromUTF8(session.RecordingsFolder()), wxString::FromUTF8(session.Home()));
    ASSERT_TRUE(config.Open(wxString::FromUTF8(session.DataFolder() + "/Config.xml"), wxS("Korvel Vantyra"),
                            wxS("3.4.0")));
    ASSERT_TRUE(config.SetBool(SettingId::kPublish, TRUE));
    const wxString url = wxString::FromUTF8(server.Url());
    for (SettingId id : {SettingId::kUploadAccountUrl, SettingId::kUploadServiceUrl, SettingId::kUploadWebUrl,
                    SettingId::kUploadSignUpUrl})
        online::SetSettingText(config, id, url);
    online::SetSettingText(config, SettingId::kNetworkCaFile, wxString::FromUTF8(ca.PemPath()));
    online::SetSettingBool(config, SettingId::kUploadRememberMe, TRUE);
    online::SetSettingText(config, SettingId::kUploadUserName, user);
    online::SetSettingText(config, SettingId::kUploadPassword, wxS("pa ss&word"));
    config.SaveFile(FALSE);
}

std::string WizardWindow(CProgramSession& session)
{
    const std::string found = session.SearchWindows({"--onlyvisible", "--name", "^Publish to YouTube$"});
    return found.substr(0, found.find('\n'));
}

// Clicks the window at the point given from its client area's bottom right.
void ClickFromBottomRight(CProgramSession& session, const std::string& window, int fromRight, int fromBottom)
{
    const std::string geometry = session.ToolOutput({"xdotool", "getwindowgeometry", window});
    int width = 0, height = 0;
    const size_t at = geometry.find("Geometry:");
    if (at == std::string::npos || std::sscanf(geometry.c_str() + at, "Geometry: %dx%d", &width, &height) != 2)
        return;
    session.RunTool({"xdotool", "mousemove", "--window", window, std::to_string(width - fromRight),
                     std::to_string(height - fromBottom), "click", "1"});
}

// The names of the windows now shown, one a line, for a failure's message.
std::string ShownWindowNames(CProgramSession& session)
{
    std::string names;
    std::istringstream ids(session.SearchWindows({"--onlyvisible", "--name", "."}));
    for (std::string id; ids >> id;)
        names += session.ToolOutput({"xdotool", "getwindowname", id});
    return names;
}

size_t CountRequests(const testtls::CHttpsTestServer& server, const std::string& path)
{
    size_t count = 0;
    for (const testtls::Request& request : server.Requests())
        count += request.target == path ? 1 : 0;
    return count;
}

// A click that reached the wizard before it could take it (or while a
// transfer held it disabled) is lost: click again until the effect shows.
// Each retry is logged under the step's name.
bool ClickUntil(CProgramSession& session, const std::string& step, int fromRight, const std::function<bool()>& done)
{
    return testretry::RepeatUntil(
        step, 4,
        [&](int) {
            const std::string window = WizardWindow(session);
            if (!window.empty())
                ClickFromBottomRight(session, window, fromRight, kButtonsFromBottom);
        },
        [&] { return testwait::WaitFor(done, 8000); });
}

TEST(PublishAfterRecording, TheProgramsRecordingIsUploadedThroughTheWizard)
{
    testtls::CTestCa ca;
    testtls::CHttpsTestServer server(ca.IssueServerCertificate());
    ASSERT_TRUE(server.IsListening());
    server.Set("/youtube/accounts/ClientLogin", {200, {}, "SID=a\nLSID=b\nAuth=program-token\n"});
    server.Set("/feeds/api/users/default/uploads",
               {201, {}, "<entry><id>tag:youtube.com,2008:video:rec1</id></entry>"});

    CProgramSession session;
    const wxString user = wxS("recorder-") + wxString::FromUTF8(fs::path(session.Home()).filename().string());
    WriteSettings(session, server, ca, user);
    if (HasFatalFailure())
        return;

    const pid_t program =
        session.Start({"-quiet", "yes", "-initdelay", "0", "-preview", "no", "-nosplash", "-screen"});
    ASSERT_GT(program, 0);
    std::error_code ignored;
    ASSERT_TRUE(testwait::WaitFor(
        [&] {
            const auto files = session.Recordings();
            return files.size() == 1 && fs::file_size(files[0], ignored) > 64 * 1024;
        },
        30000))
        << "no recording began";
    EXPECT_EQ(session.RunSecondStart({"-stop"}), 0);

    // The finished recording opens the wizard, its account filled in.
    ASSERT_TRUE(testwait::WaitFor([&] { return !WizardWindow(session).empty(); }, 30000))
        << "no upload wizard; the windows shown:\n" << ShownWindowNames(session);
    const std::string recording = session.Recordings().at(0);
    EXPECT_TRUE(wmvtest::Probe(recording).durationSeconds > 0) << "the wizard opens for the finished file";
    ASSERT_TRUE(ClickUntil(session, "click Next to sign in", kNextFromRight,
                           [&] { return CountRequests(server, "/youtube/accounts/ClientLogin") > 0; }))
        << "the sign-in never came";
    ASSERT_TRUE(ClickUntil(session, "click Next to upload", kNextFromRight,
                           [&] { return CountRequests(server, "/feeds/api/users/default/uploads") > 0; }))
        << "the upload never came";
    EXPECT_TRUE(ClickUntil(session, "click Finish", kFinishFromRight, [&] { return WizardWindow(session).empty(); }))
        << "Finish did not close the wizard";
    // What the wizard remembers is saved while the program runs, as any
    // setting is: a program killed now keeps it.
    const std::string keywords = "name=\"yt:lknown:keywords\" value=\"" +
                                 TitleFromPath(wxString::FromUTF8(recording)).utf8_string() + "\"";
    EXPECT_TRUE(testwait::WaitFor(
        [&] {
            std::ifstream in(session.DataFolder() + "/Config.xml", std::ios::binary);
            const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            return saved.find(keywords) != std::string::npos;
        },
        20000))
        << "the wizard's keywords did not reach Config.xml";

    const std::vector<testtls::Request> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].body, "Email=" + EscapeFormValue(user) + "&Passwd=pa%20ss%26word&service=youtube&source=" +
                                    EscapeFormValue(wxS("Korvel Vantyra")));
    const testtls::Request& upload = requests[1];
    EXPECT_EQ(upload.Header("Authorization"), "GoogleLogin auth=program-token");
    EXPECT_EQ(upload.Header("Slug"), MakeSlug(wxString::FromUTF8(recording)));
    const wxString title = TitleFromPath(wxString::FromUTF8(recording));
    EXPECT_NE(upload.body.find("<media:title type='plain'>" + title.utf8_string() + "</media:title>"),
              std::string::npos);
    // The video part is the recording, byte for byte.
    const std::vector<char> file = wmvtest::ReadAll(recording);
    const std::string marker = "Content-Transfer-Encoding: binary\r\n\r\n";
    const size_t content = upload.body.find(marker);
    ASSERT_NE(content, std::string::npos);
    ASSERT_GE(upload.body.size(), content + marker.size() + file.size());
    EXPECT_EQ(upload.body.compare(content + marker.size(), file.size(), std::string(file.begin(), file.end())), 0)
        << "the uploaded video differs from the recording of " << file.size() << " bytes";

    // The session's end, not a second start: an Exit that arrives while the
    // wizard's modal loop still unwinds is refused, as any command then is.
    ASSERT_EQ(kill(program, SIGTERM), 0);
    int code = -1;
    EXPECT_TRUE(session.WaitForExit(program, 30000, &code));
    EXPECT_EQ(code, 0);
    secrets::ClearSecret(wxS("yt:password"), user);
}

}  // namespace
