// The video-service client against a local HTTPS server that records the
// request bytes.

#include <algorithm>

#include <pugixml.hpp>
#include <wx/button.h>
#include <wx/frame.h>

#include "foundation/ui/progress_dialog.h"
#include "online/common/online_settings.h"
#include "online/upload/youtube_uploader.h"
#include "platform/net/http_transfer.h"
#include "tests/foundation/ui/ui_test_support.h"
#include "tests/online/online_test_support.h"
#include "tests/support/startup_environment.h"

VANTYRA_TEST_STARTUP(net::CNetworkStartup);

using namespace uitest;
using onlinetest::COnlineFixture;

namespace {

// Only ASCII letters and digits stay as they are; '.', '-', '_', '~' and '@' all become %XX with
// uppercase hex, a space becomes %20 rather than '+', and non-ASCII text is escaped byte by byte
// from its UTF-8 form, so 'ä' (C3 A4) gives %C3%A4.
TEST(YouTubeText, FormValuesEscapeEveryByteButLettersAndDigits)
{
    EXPECT_EQ(EscapeFormValue(wxS("me.name-x_y~z@example.com")), "me%2Ename%2Dx%5Fy%7Ez%40example%2Ecom");
    EXPECT_EQ(EscapeFormValue(wxString::FromUTF8("p\xC3\xA4ss w&rd=1")), "p%C3%A4ss%20w%26rd%3D1");
    EXPECT_EQ(EscapeFormValue(wxS("Korvel Vantyra")), "Korvel%20Vantyra");
}

// The value after "Auth=" counts only once a line end follows it, and "\r\n" counts as one. A
// token cut off at the end of the reply, a reply with no Auth line, and an empty value all give an
// empty string.
TEST(YouTubeText, TokenNeedsALineEnd)
{
    EXPECT_EQ(ParseAuthToken("SID=s1\nLSID=l2\nAuth=tok3n\n"), wxS("tok3n"));
    EXPECT_EQ(ParseAuthToken("Auth=abc\r\nmore"), wxS("abc"));
    EXPECT_EQ(ParseAuthToken("SID=s1\nAuth=unterminated"), wxString());
    EXPECT_EQ(ParseAuthToken("Error=BadAuthentication\n"), wxString());
    EXPECT_EQ(ParseAuthToken("Auth=\n"), wxString());
}

// Only the text after the last '/' is kept. CR and LF are dropped, not escaped, so "a\r\nInjected:
// 1" becomes "aInjected%3A%201". Unlike form values, dots stay as they are while ':' and spaces
// are escaped.
TEST(YouTubeText, SlugIsTheFileNameAloneEscaped)
{
    EXPECT_EQ(MakeSlug(wxS("/home/user/Videos/My clip.wmv")), "My%20clip.wmv");
    EXPECT_EQ(MakeSlug(wxString::FromUTF8("/v/a\r\nInjected: 1.wmv")), "aInjected%3A%201.wmv");
    EXPECT_EQ(MakeSlug(wxString::FromUTF8("/v/\xC3\xA9t\xC3\xA9.wmv")), "%C3%A9t%C3%A9.wmv");
}

// Each listed code maps to its own result. The codes 23, 28 and 1 show that codes outside the
// listed ones fall back to a network problem. GetErrorText takes a result number; the text for 9
// is the generic one.
TEST(YouTubeText, TransferResultsMapToResultCodes)
{
    const std::pair<int, UploadResult> cases[] = {
        {0, kUploadOk},          {42, kUploadCanceled},           {7, kUploadCannotConnect},
        {26, kUploadMissingFile}, {77, kUploadCertificateProblem}, {60, kUploadCertificateProblem},
        {23, kUploadNetworkProblem}, {28, kUploadNetworkProblem},  {1, kUploadNetworkProblem},
    };
    for (const auto& [code, expected] : cases)
        EXPECT_EQ(MapTransferResult(code), expected) << code;
    EXPECT_EQ(CYouTubeUploader::GetErrorText(5), wxS("Wrong password or user name."));
    EXPECT_EQ(CYouTubeUploader::GetErrorText(9), wxS("YouTube Service: Unspecified error!"));
}

// Markup in the user's texts stays text: the document parses and gives the
// texts back as typed.
TEST(YouTubeText, EntryKeepsTheUsersTextsAsText)
{
    CYouTubeVideoInfo video;
    video.title = wxS("Tom & Jerry <b>");
    video.description = wxString::FromUTF8("caf\xC3\xA9 </media:description><yt:private/>");
    video.category = wxS("Tech");
    video.keywords = wxS("a,b");
    // The schema URL is given without a trailing path; the yt namespace and the developer-tag
    // scheme both add "/schemas/2007" to it.
    const std::string entry = BuildUploadEntry(video, wxS("http://schema.test"));
    EXPECT_EQ(entry.rfind("<?xml version='1.0'?><entry xmlns='http://www.w3.org/2005/Atom' "
                          "xmlns:media='http://search.yahoo.com/mrss/' xmlns:yt='http://schema.test/schemas/2007'>"
                          "<media:group><media:title type='plain'>Tom &amp; Jerry &lt;b&gt;</media:title>",
                          0),
              0u)
        << entry;
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(entry.c_str()));
    pugi::xml_node group = document.child("entry").child("media:group");
    EXPECT_STREQ(group.child("media:title").text().get(), "Tom & Jerry <b>");
    EXPECT_STREQ(group.child("media:description").text().get(), "caf\xC3\xA9 </media:description><yt:private/>");
    EXPECT_FALSE(group.child("yt:private")) << "no privacy from the text";
    // The developer-tag element is there, empty, when the record has none.
    pugi::xml_node tag = group.find_child_by_attribute("media:category", "scheme",
                                                       "http://schema.test/schemas/2007/developertags.cat");
    ASSERT_TRUE(tag);
    EXPECT_STREQ(tag.text().get(), "");
    // With the private flag set, <yt:private/> sits right after the developer-tag category and
    // before the keywords.
    video.isPrivate = true;
    EXPECT_NE(BuildUploadEntry(video, wxS("http://schema.test")).find("</media:category><yt:private/><media:keywords>"),
              std::string::npos);
}

TEST(YouTubeText, ReplyGivesIdAndState)
{
    CYouTubeVideoInfo video;
    ASSERT_TRUE(ParseUploadReply("<?xml version='1.0'?><entry xmlns='http://www.w3.org/2005/Atom'>"
                                 "<id>tag:service,2008:video:AbC-12_x</id><title>T</title><content>C</content>"
                                 "<author><name>N</name><uri>U</uri></author>"
                                 "<app:control><yt:state name='PROCESSING'/></app:control></entry>",
                                 &video));
    // The state name is matched without regard to case: 'PROCESSING' here and 'rejected' below
    // both map to their states.
    EXPECT_EQ(video.reply.videoId, wxS("tag:service,2008:video:AbC-12_x")) << "an id without '/' is kept whole";
    EXPECT_EQ(video.reply.authorUri, wxS("U"));
    EXPECT_EQ(video.state, kStateProcessing);
    ASSERT_TRUE(ParseUploadReply("<entry><id>http://h/feeds/videos/xyz</id>"
                                 "<app:control><yt:state name='rejected'/></app:control></entry>",
                                 &video));
    // With a '/' in the id, only the last path segment is kept, so ".../feeds/videos/xyz" gives
    // "xyz".
    EXPECT_EQ(video.reply.videoId, wxS("xyz"));
    EXPECT_EQ(video.state, kStateRejected);
    // A root other than entry gives false and also clears the id and the state left by the
    // previous parse, so nothing stale survives a failed reply.
    EXPECT_FALSE(ParseUploadReply("<feed/>", &video));
    EXPECT_EQ(video.reply.videoId, wxString());
    EXPECT_EQ(video.state, kStateOther);
    EXPECT_FALSE(ParseUploadReply("not xml <", &video));
}

class YouTubeClientTest : public CUiTestWithMainWindow, public COnlineFixture {
protected:
    // Sign-in and upload share one test server, so the request paths alone tell them apart. The
    // fixture's CA file lets the client accept that server's certificate.
    CYouTubeEndpoints Endpoints(const testtls::CHttpsTestServer& target)
    {
        CYouTubeEndpoints endpoints;
        endpoints.accountUrl = endpoints.uploadUrl = wxString::FromUTF8(target.Url());
        endpoints.schemaUrl = wxS("http://schema.test");
        endpoints.developerKey = wxS("dev-key_123");
        endpoints.caFile = wxString::FromUTF8(ca.PemPath());
        return endpoints;
    }
    std::filesystem::path MakeRecording(const std::string& content)
    {
        // The space and the two dots in the name exercise the slug escaping: the dots stay, the
        // space becomes %20.
        const auto path = dir / "My clip.v2.wmv";
        onlinetest::WriteFile(path, content);
        return path;
    }
};

// Finds the progress dialog that is shown now, among all top-level windows. It gives nullptr while
// there is none, so it can serve as a polling condition.
CAppProgressDlg* OpenProgress()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<CAppProgressDlg*>(w); d && d->IsShown())
            return d;
    return nullptr;
}

TEST_F(YouTubeClientTest, SignInSendsTheFormAndKeepsTheToken)
{
    server.Set("/youtube/accounts/ClientLogin", {200, {}, "SID=s\nLSID=l\nAuth=T0ken-1\n"});
    CYouTubeUploader uploader(wxS("Korvel Vantyra"), Endpoints(server));
    // Sign-in needs an uploader that is ready with these endpoints.
    ASSERT_TRUE(uploader.IsReady());
    ASSERT_TRUE(uploader.SignInClientLogin(wxS("me.x@example.com"), wxS("p w&d"), main));
    EXPECT_EQ(uploader.GetAuthToken(), wxS("T0ken-1"));
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const testtls::Request& r = requests[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/youtube/accounts/ClientLogin");
    EXPECT_EQ(r.Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(r.Header("X-GData-Client"), "Korvel Vantyra");
    EXPECT_EQ(r.Header("X-GData-Key"), "key=dev-key_123");
    // The form fields go in the order Email, Passwd, service, source, each value escaped as in
    // FormValuesEscapeEveryByteButLettersAndDigits.
    EXPECT_EQ(r.body, "Email=me%2Ex%40example%2Ecom&Passwd=p%20w%26d&service=youtube&source=Korvel%20Vantyra");
    // Our headers in the stated order, after the library's own.
    const auto lines = r.HeaderLines();
    // Gives the index of the first header line that starts with the prefix, or -1 when no line
    // does.
    auto at = [&](const std::string& prefix) {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].rfind(prefix, 0) == 0)
                return static_cast<int>(i);
        return -1;
    };
    EXPECT_LT(at("Content-Type:"), at("X-GData-Client:"));
    EXPECT_LT(at("X-GData-Client:"), at("X-GData-Key:"));
}

TEST_F(YouTubeClientTest, SignInFailuresGiveTheirCodes)
{
    // This CA is unknown to the client, so the certificate it issues fails verification.
    testtls::CTestCa otherCa("Someone Else");
    testtls::CHttpsTestServer untrusted(otherCa.IssueServerCertificate());
    CYouTubeEndpoints closed = Endpoints(server);
    // Nothing listens on this port, so the connection is refused before any TLS starts.
    closed.accountUrl = wxString::Format("https://127.0.0.1:%d", testtls::ClosedPort());
    CYouTubeEndpoints http = Endpoints(server);
    // The https server is reached with plain http, which the test expects to end as a network
    // problem rather than a certificate one.
    http.accountUrl.Replace(wxS("https://"), wxS("http://"));
    struct Case {
        const char* what;
        testtls::Reply reply;
        CYouTubeEndpoints endpoints;
        UploadResult expected;
    };
    // The first three cases reach the server: a 403, a 200 whose token has no line end, and a 200
    // with no token at all. All three count as wrong credentials, and no case leaves a token
    // behind.
    const Case cases[] = {
        {"forbidden", {403, {}, "Error=BadAuthentication\n"}, Endpoints(server), kUploadWrongCredentials},
        {"no line end", {200, {}, "SID=s\nAuth=abc"}, Endpoints(server), kUploadWrongCredentials},
        {"no token", {200, {}, "SID=s\n"}, Endpoints(server), kUploadWrongCredentials},
        {"closed port", {}, closed, kUploadCannotConnect},
        {"untrusted certificate", {}, Endpoints(untrusted), kUploadCertificateProblem},
        {"plain http", {}, http, kUploadNetworkProblem},
    };
    // A fresh uploader for each case, so no token or result carries over from the case before.
    for (const Case& c : cases) {
        server.Set("/youtube/accounts/ClientLogin", c.reply);
        CYouTubeUploader uploader(wxS("Korvel Vantyra"), c.endpoints);
        EXPECT_FALSE(uploader.SignInClientLogin(wxS("u"), wxS("p"), main)) << c.what;
        EXPECT_EQ(uploader.GetResult(), c.expected) << c.what;
        EXPECT_EQ(uploader.GetAuthToken(), wxString()) << c.what;
    }
    EXPECT_EQ(untrusted.Handshakes(), 0) << "the untrusted server never got a request";
}

// The whole request of an upload: headers, the two parts, the file bytes.
TEST_F(YouTubeClientTest, UploadSendsMetadataAndTheWholeFile)
{
    // 300000 bytes of i*7 mod 251 cover every byte value from 0 to 250, CR, LF and NUL among them,
    // so any text handling or truncation of the file would show in the body comparison.
    std::string content;
    for (int i = 0; i < 300000; ++i)
        content += static_cast<char>(i * 7 % 251);
    const auto file = MakeRecording(content);
    server.Set("/youtube/accounts/ClientLogin", {200, {}, "Auth=tok\n"});
    server.Set("/feeds/api/users/default/uploads",
               {201, {}, "<?xml version='1.0' encoding='UTF-8'?><entry><id>http://x/videos/vid42</id>"
                         "<app:control><yt:state name='processing'/></app:control></entry>"});
    CYouTubeUploader uploader(wxS("Korvel Vantyra"), Endpoints(server));
    ASSERT_TRUE(uploader.SignInClientLogin(wxS("u"), wxS("p"), main));
    CYouTubeVideoInfo video;
    video.file = wxString::FromUTF8(file.string());
    video.title = wxS("A & B");
    video.description = wxS("d");
    video.category = wxS("Tech");
    video.keywords = wxS("k");
    video.developerTag = wxS("TagName");
    ASSERT_TRUE(uploader.UploadVideo(video, main)) << uploader.GetErrorText();
    EXPECT_EQ(video.reply.videoId, wxS("vid42"));
    EXPECT_EQ(video.state, kStateProcessing);

    const auto requests = server.Requests();
    // The sign-in request comes first; the upload is the second request.
    ASSERT_EQ(requests.size(), 2u);
    const testtls::Request& r = requests[1];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/feeds/api/users/default/uploads");
    EXPECT_EQ(r.Header("Authorization"), "GoogleLogin auth=tok");
    EXPECT_EQ(r.Header("X-GData-Client"), "Korvel Vantyra");
    EXPECT_EQ(r.Header("X-GData-Key"), "key=dev-key_123");
    EXPECT_EQ(r.Header("Slug"), "My%20clip.v2.wmv");
    const std::string type = r.Header("Content-Type");
    const std::string prefix = "multipart/related; boundary=";
    ASSERT_EQ(type.rfind(prefix, 0), 0u) << type;
    // Body delimiters are the Content-Type boundary with "--" in front; the closing one also gets
    // "--" after it.
    const std::string boundary = "--" + type.substr(prefix.size());

    // Two parts: the Atom entry built from the same video record, then the raw file bytes with
    // binary transfer encoding, each part followed by CRLF before the next delimiter.
    const std::string expectedBody =
        boundary + "\r\nContent-Type: application/atom+xml\r\nContent-Disposition: form-data; name=\"apirequest\"\r\n\r\n" +
        BuildUploadEntry(video, wxS("http://schema.test")) + "\r\n" + boundary +
        "\r\nContent-Type: video/x-ms-wmv\r\nContent-Disposition: form-data; name=\"video\"\r\n"
        "Content-Transfer-Encoding: binary\r\n\r\n" +
        content + "\r\n" + boundary + "--\r\n";
    EXPECT_EQ(r.body.size(), expectedBody.size());
    // The index of the first differing byte, or the body size when they agree. On failure the
    // message shows 120 bytes starting 40 before that index, or from 0 when the difference comes
    // early.
    const size_t differs = std::mismatch(r.body.begin(), r.body.end(), expectedBody.begin(), expectedBody.end()).first -
                           r.body.begin();
    EXPECT_EQ(differs, r.body.size()) << r.body.substr(differs > 40 ? differs - 40 : 0, 120);
}

TEST_F(YouTubeClientTest, UploadFailuresGiveTheirCodes)
{
    const auto file = MakeRecording("video bytes");
    struct Case {
        const char* what;
        testtls::Reply reply;
        std::string path;
        UploadResult expected;
    };
    // Only a 201 counts as uploaded, so a 200 with a valid entry is still a server error. A
    // missing file fails before the reply matters, and a reply padded past 20000 bytes ends as a
    // network problem.
    const Case cases[] = {
        {"server error", {500, {}, "<errors/>"}, file.string(), kUploadServerError},
        {"200 instead of 201", {200, {}, "<entry><id>x</id></entry>"}, file.string(), kUploadServerError},
        {"missing file", {201, {}, "<entry/>"}, (dir / "gone.wmv").string(), kUploadMissingFile},
        {"reply over the cap", {201, {}, "<entry>" + std::string(20000, ' ') + "</entry>"}, file.string(),
         kUploadNetworkProblem},
    };
    for (const Case& c : cases) {
        server.Set("/feeds/api/users/default/uploads", c.reply);
        CYouTubeUploader uploader(wxS("Korvel Vantyra"), Endpoints(server));
        CYouTubeVideoInfo video;
        video.file = wxString::FromUTF8(c.path);
        video.title = wxS("t");
        EXPECT_FALSE(uploader.UploadVideo(video, main)) << c.what;
        EXPECT_EQ(uploader.GetResult(), c.expected) << c.what;
    }
    // A 201 whose reply is no entry still counts as uploaded, with no id.
    server.Set("/feeds/api/users/default/uploads", {201, {}, "not xml"});
    CYouTubeUploader uploader(wxS("Korvel Vantyra"), Endpoints(server));
    CYouTubeVideoInfo video;
    video.file = wxString::FromUTF8(file.string());
    // Upload success rests on the status alone; the unparsable reply only leaves the id empty and
    // the state as other.
    EXPECT_TRUE(uploader.UploadVideo(video, main));
    EXPECT_EQ(video.reply.videoId, wxString());
    EXPECT_EQ(video.state, kStateOther);
}

TEST_F(YouTubeClientTest, CancelInTheProgressDialogGivesOne)
{
    const auto file = MakeRecording("video bytes");
    // With hold set, the server keeps the upload request open without answering, so the upload
    // stays in progress while its progress dialog is up.
    testtls::Reply held{201, {}, "<entry/>"};
    held.hold = true;
    server.Set("/feeds/api/users/default/uploads", held);
    CYouTubeUploader uploader(wxS("Korvel Vantyra"), Endpoints(server));
    CYouTubeVideoInfo video;
    video.file = wxString::FromUTF8(file.string());
    CXInput input;
    CUiScript script;
    // The step fires only once the server holds the request and the progress dialog can be seen,
    // and then clicks its Cancel button, so the cancel lands while the transfer is underway.
    script.Then("held", [&] { return server.IsHolding() && OpenProgress() && IsWindowViewable(OpenProgress()); },
                [&] { input.ClickWindow(OpenProgress()->GetCancelButton()); });
    script.Start();
    // UploadVideo returns only after the script's click, which the script performs while the
    // upload runs; an empty Failure() confirms the step happened.
    EXPECT_FALSE(uploader.UploadVideo(video, main));
    EXPECT_EQ(script.Failure(), "");
    EXPECT_EQ(uploader.GetResult(), kUploadCanceled);
    EXPECT_EQ(uploader.GetErrorText(), wxS("The upload has been canceled."));
    // Frees the held request after the client has given up on it.
    server.Release();
}

}  // namespace
