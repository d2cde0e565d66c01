/*
 * Implements the video-service client. The constructor configures one reusable https transfer
 * whose write callback collects each reply into m_reply, up to kMaxReplyBytes. SignInClientLogin
 * and UploadVideo each clear the reply, set headers and a POST body, run the transfer through Run
 * under the progress dialog, check the HTTP status and call ResetToGet before parsing the reply.
 * The sign-in stores the token that UploadVideo later sends in its Authorization header, so
 * sign-in runs first. The free helpers escape form values, build the Atom metadata entry, make the
 * Slug header and parse the replies.
 */
#include "online/upload/youtube_uploader.h"

#include <sstream>

#include <pugixml.hpp>
#include <wx/filename.h>

#include "foundation/ui/transfer.h"

namespace {

constexpr const char* kAtomNamespace = "http://www.w3.org/2005/Atom";
constexpr const char* kMediaNamespace = "http://search.yahoo.com/mrss/";
// Seconds allowed for establishing the connection.
constexpr long kConnectTimeoutSeconds = 30;
// A transfer that moves less than this many bytes a second for the whole
// window is given up.
constexpr long kLowSpeedBytes = 1;
constexpr long kLowSpeedSeconds = 60;
constexpr long kMaxRedirects = 5;

std::string Utf8(const wxString& text) { return text.utf8_string(); }

// Appends one byte as a percent sign and two upper-case hex digits: 0x20 becomes "%20", 0xC3
// becomes "%C3".
void AppendHex(std::string& out, unsigned char byte)
{
    static const char kHex[] = "0123456789ABCDEF";
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
}

// Unlike isalnum this does not depend on the locale, and bytes 0x80 and above, which include every
// byte of a multi-byte UTF-8 character, never count as alphanumeric.
bool IsAsciiAlnum(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Text of the first child of that name; an absent child gives an empty string, since pugixml
// returns an empty node whose text is empty.
wxString ChildText(pugi::xml_node node, const char* name) { return wxString::FromUTF8(node.child(name).text().get()); }

}  // namespace

// Restores the defaults of a new record; the content type is WMV unless the caller sets another
// after Reset.
void CYouTubeVideoInfo::Reset()
{
    file.clear();
    contentType = wxS("video/x-ms-wmv");
    title.clear();
    description.clear();
    developerTag.clear();
    category.clear();
    keywords.clear();
    isPrivate = false;
    reply = CYouTubeUploadResult();
    state = kStateOther;
}

CYouTubeUploader::CYouTubeUploader(const wxString& clientName, const CYouTubeEndpoints& endpoints)
    : m_clientName(clientName), m_endpoints(endpoints)
{
    // Without a valid handle the uploader stays unconfigured, which IsReady reports.
    if (!m_transfer.IsValid())
        return;
    m_transfer.RequireHttps(true);
    m_transfer.SetCaFile(Utf8(m_endpoints.caFile));
    m_transfer.SetTimeouts(kConnectTimeoutSeconds, kLowSpeedBytes, kLowSpeedSeconds);
    m_transfer.SetFollowRedirects(true, kMaxRedirects);
    m_transfer.SetMaxReplySize(static_cast<long long>(kMaxReplyBytes));
    // Starts without a proxy; the account page sets or clears it before every sign-in.
    m_transfer.SetProxy(std::string(), std::string(), std::string());
    // The callback captures this, so the uploader must not be copied or moved while the handle can
    // still call it.
    m_transfer.SetWriteFunction([this](const char* data, size_t size) {
        // More than the cap fails the transfer (the library's write error).
        if (m_reply.size() + size > kMaxReplyBytes)
            return false;
        m_reply.append(data, size);
        return true;
    });
}

void CYouTubeUploader::SetProxy(const wxString& server, const wxString& user, const wxString& password)
{
    m_transfer.SetProxy(Utf8(server), Utf8(user), Utf8(password));
}

UploadResult CYouTubeUploader::Run(const std::string& url, const wxString& caption, wxWindow* owner)
{
    return MapTransferResult(RunTransferWithProgress(owner, m_transfer, url.c_str(), caption));
}

BOOL CYouTubeUploader::SignInClientLogin(const wxString& user, const wxString& password, wxWindow* owner)
{
    // Result and reply are reset so nothing from an earlier call leaks into this one.
    m_result = kUploadOk;
    m_reply.clear();
    std::vector<std::string> headers{"Content-Type: application/x-www-form-urlencoded"};
    if (!m_clientName.empty())
        headers.push_back("X-GData-Client: " + Utf8(m_clientName));
    if (!m_endpoints.developerKey.empty())
        headers.push_back("X-GData-Key: key=" + Utf8(m_endpoints.developerKey));
    m_transfer.SetHeaders(headers);
    // Every value is percent-encoded so that '&', '=' or '+' in a password cannot split the form
    // body: "a&b" is sent as "a%26b".
    m_transfer.SetPostFields("Email=" + EscapeFormValue(user) + "&Passwd=" + EscapeFormValue(password) +
                             "&service=youtube&source=" + EscapeFormValue(m_clientName));

    m_result = Run(Utf8(m_endpoints.accountUrl) + "/youtube/accounts/ClientLogin", wxS("Signing in..."), owner);
    // Any status other than 200 counts as wrong credentials; only failures of the transfer itself
    // map to other codes.
    if (m_result == kUploadOk && m_transfer.GetResponseCode() != 200)
        m_result = kUploadWrongCredentials;
    // Put back on every path, success or failure, so the next request does not inherit this POST
    // body and headers.
    m_transfer.ResetToGet();
    if (m_result == kUploadOk) {
        // A 200 reply without an "Auth=" line still fails, as wrong credentials.
        m_token = ParseAuthToken(m_reply);
        if (m_token.empty())
            m_result = kUploadWrongCredentials;
    }
    return m_result == kUploadOk;
}

BOOL CYouTubeUploader::UploadVideo(CYouTubeVideoInfo& video, wxWindow* owner)
{
    m_result = kUploadOk;
    m_reply.clear();
    // The token stored by the last successful sign-in; empty when there was none.
    std::vector<std::string> headers{"Authorization: GoogleLogin auth=" + Utf8(m_token)};
    if (!m_clientName.empty())
        headers.push_back("X-GData-Client: " + Utf8(m_clientName));
    if (!m_endpoints.developerKey.empty())
        headers.push_back("X-GData-Key: key=" + Utf8(m_endpoints.developerKey));
    // Only the escaped file name goes into Slug, so the local folder is not sent.
    headers.push_back("Slug: " + MakeSlug(video.file));
    headers.push_back("Content-Type: multipart/related");
    m_transfer.SetHeaders(headers);

    // Two parts in this order: the Atom metadata first, then the video file.
    std::vector<net::MimePart> parts(2);
    parts[0].name = "apirequest";
    parts[0].data = BuildUploadEntry(video, m_endpoints.schemaUrl);
    // The disposition is given here: for a multipart/related body the
    // library would call each part an attachment.
    parts[0].headers = {"Content-Disposition: form-data; name=\"apirequest\"", "Content-Type: application/atom+xml"};
    parts[1].name = "video";
    parts[1].filePath = Utf8(video.file);
    parts[1].headers = {"Content-Disposition: form-data; name=\"video\"", "Content-Type: " + Utf8(video.contentType),
                        "Content-Transfer-Encoding: binary"};
    // The file is read while it is sent, never loaded whole.
    const int prepared = video.file.empty() ? net::kTransferReadError : m_transfer.SetMimePost(parts);
    // An empty path fails as a read error, mapped to kUploadMissingFile, without touching the
    // network.
    if (prepared != net::kTransferOk) {
        m_result = MapTransferResult(prepared);
    } else {
        m_result = Run(Utf8(m_endpoints.uploadUrl) + "/feeds/api/users/default/uploads", wxS("Uploading..."), owner);
        // Only 201 counts as success; a 200 reply here is reported as a server error.
        if (m_result == kUploadOk && m_transfer.GetResponseCode() != 201)
            m_result = kUploadServerError;
    }
    m_transfer.ResetToGet();
    // The parse result is not checked: a reply that is no entry still counts as uploaded, with an
    // empty id and state other.
    if (m_result == kUploadOk)
        ParseUploadReply(m_reply, &video);
    return m_result == kUploadOk;
}

// Static text for each code; any code outside the enum falls to the last, generic text.
wxString CYouTubeUploader::GetErrorText(int result)
{
    switch (result) {
    case kUploadOk: return wxS("No Error.");
    case kUploadCanceled: return wxS("The upload has been canceled.");
    case kUploadNetworkProblem: return wxS("Unspecified problem with network.");
    case kUploadCannotConnect: return wxS("Couldn't connect to server.");
    case kUploadCertificateProblem: return wxS("Can't find a certificate.");
    case kUploadWrongCredentials: return wxS("Wrong password or user name.");
    case kUploadMissingFile: return wxS("Missing file for upload.");
    case kUploadServerError: return wxS("YouTube server reported an error.");
    case kUploadXmlError: return wxS("Unspecified error when parsing XML.");
    default: return wxS("YouTube Service: Unspecified error!");
    }
}

// Every transfer code not listed, such as a time-out, becomes kUploadNetworkProblem.
UploadResult MapTransferResult(int code)
{
    switch (code) {
    case net::kTransferOk: return kUploadOk;
    case net::kTransferAbortedByCallback: return kUploadCanceled;
    case net::kTransferCouldNotConnect: return kUploadCannotConnect;
    case net::kTransferReadError: return kUploadMissingFile;
    // A server whose certificate does not verify is as untrusted as one
    // whose authority is missing.
    case net::kTransferCaCertificateProblem:
    case net::kTransferPeerFailedVerification: return kUploadCertificateProblem;
    default: return kUploadNetworkProblem;
    }
}

std::string EscapeFormValue(const wxString& value)
{
    const std::string utf8 = Utf8(value);
    std::string out;
    // Worst case every byte becomes three characters.
    out.reserve(utf8.size() * 3);
    for (char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        if (IsAsciiAlnum(u))
            out += c;
        else
            AppendHex(out, u);
    }
    return out;
}

std::string BuildUploadEntry(const CYouTubeVideoInfo& video, const wxString& schemaUrl)
{
    // The schema base gets "/schemas/2007" appended, and the two category schemes append their
    // file names to that.
    const std::string schema = Utf8(schemaUrl) + "/schemas/2007";
    pugi::xml_document document;
    pugi::xml_node entry = document.append_child("entry");
    entry.append_attribute("xmlns") = kAtomNamespace;
    entry.append_attribute("xmlns:media") = kMediaNamespace;
    entry.append_attribute("xmlns:yt") = schema.c_str();
    pugi::xml_node group = entry.append_child("media:group");
    // pugixml escapes the text when it saves, so '<' or '&' in a title is written as an entity.
    auto addText = [&](const char* name, const wxString& text) {
        pugi::xml_node node = group.append_child(name);
        node.text() = Utf8(text).c_str();
        return node;
    };
    addText("media:title", video.title).append_attribute("type") = "plain";
    addText("media:description", video.description).append_attribute("type") = "plain";
    addText("media:category", video.category).append_attribute("scheme") = (schema + "/categories.cat").c_str();
    // An empty yt:private element is added only for a private video; a public one simply lacks it.
    if (video.isPrivate)
        group.append_child("yt:private");
    addText("media:keywords", video.keywords);
    // The developer tag goes out as a second media:category, told apart by its developertags
    // scheme.
    addText("media:category", video.developerTag).append_attribute("scheme") =
        (schema + "/developertags.cat").c_str();

    std::ostringstream out;
    // The declaration is written by hand with single quotes; format_no_declaration keeps pugixml
    // from adding its own.
    out << "<?xml version='1.0'?>";
    document.save(out, "", pugi::format_raw | pugi::format_no_declaration | pugi::format_attribute_single_quote,
                  pugi::encoding_utf8);
    return out.str();
}

std::string MakeSlug(const wxString& path)
{
    // GetFullName drops the folder: a path ending in "demo clip.wmv" gives "demo clip.wmv", which
    // is sent as "demo%20clip.wmv".
    const std::string name = Utf8(wxFileName(path).GetFullName());
    std::string out;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        // Control characters are dropped rather than escaped.
        if (u < 0x20 || u == 0x7F)
            continue;
        if (IsAsciiAlnum(u) || c == '-' || c == '.' || c == '_' || c == '~')
            out += c;
        else
            AppendHex(out, u);
    }
    return out;
}

BOOL ParseUploadReply(const std::string& reply, CYouTubeVideoInfo* video)
{
    // Cleared first, so a FALSE return leaves the record empty with state other.
    video->reply = CYouTubeUploadResult();
    video->state = kStateOther;
    pugi::xml_document document;
    if (!document.load_buffer(reply.data(), reply.size(), pugi::parse_default, pugi::encoding_utf8))
        return FALSE;
    pugi::xml_node entry = document.child("entry");
    if (!entry)
        return FALSE;
    const wxString id = ChildText(entry, "id");
    // The video id is the part after the last '/': "a/b/abc123" gives "abc123"; an id without a
    // slash is used whole.
    const int slash = id.Find('/', true);
    video->reply.videoId = slash == wxNOT_FOUND ? id : id.Mid(slash + 1);
    video->reply.title = ChildText(entry, "title");
    video->reply.content = ChildText(entry, "content");
    video->reply.authorName = ChildText(entry.child("author"), "name");
    video->reply.authorUri = ChildText(entry.child("author"), "uri");
    // The prefixed names are matched literally; any missing element gives an empty name, which
    // matches no row, so the state stays other.
    const wxString state = wxString::FromUTF8(entry.child("app:control").child("yt:state").attribute("name").value());
    static const struct {
        const char* name;
        UploadState state;
    } kStates[] = {{"accepted", kStateAccepted},
                   {"processing", kStateProcessing},
                   {"rejected", kStateRejected},
                   {"failed", kStateFailed}};
    // The loop has no break; the names differ, so at most one row matches.
    for (const auto& s : kStates)
        if (state.CmpNoCase(s.name) == 0)
            video->state = s.state;
    return TRUE;
}

wxString ParseAuthToken(const std::string& reply)
{
    const size_t start = reply.find("Auth=");
    if (start == std::string::npos)
        return wxString();
    // A line end is required: "SID=1\nAuth=abc\n" gives "abc", but a reply ending in "Auth=abc"
    // with no line end gives an empty token. The 5 is the length of "Auth=".
    const size_t end = reply.find_first_of("\r\n", start + 5);
    if (end == std::string::npos)
        return wxString();
    return wxString::FromUTF8(reply.substr(start + 5, end - start - 5));
}
