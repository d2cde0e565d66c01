#pragma once
// CYouTubeUploader: the video-service client of the upload wizard. It signs
// the user in (a ClientLogin request that gives a token) and uploads one
// recording with its title, description, category, keywords and privacy as
// one multipart request, then reads the new video's id and state from the
// reply. It never shows a message: each operation returns success or failure
// and leaves a result code, whose text GetErrorText gives.
//
// Every request goes over https only, with the server's certificate and name
// verified (against the CA file of the settings, or the system's store),
// under the kit's cancellable progress dialog, with a connect time-out, a
// low-speed limit, a few redirects at most and a cap on the reply's size.
// The proxy is set or cleared before every sign-in.
//
// Owned by the upload wizard's sheet, one handle for one wizard run; UI
// thread only.

#include <string>

#include <wx/string.h>

#include "platform/core/types.h"
#include "platform/net/http_transfer.h"

class wxWindow;

// The result code of the last request.
enum UploadResult {
    kUploadOk = 0,
    kUploadCanceled = 1,
    kUploadNetworkProblem = 2,
    kUploadCannotConnect = 3,
    kUploadCertificateProblem = 4,
    kUploadWrongCredentials = 5,
    kUploadMissingFile = 6,
    kUploadServerError = 7,
    kUploadXmlError = 8,
};

// The processing state of an uploaded video.
enum UploadState { kStateAccepted = 0, kStateProcessing = 1, kStateRejected = 2, kStateFailed = 3, kStateOther = 4 };

struct CYouTubeUploadResult {
    wxString videoId;
    wxString title;
    wxString content;
    wxString authorName;
    wxString authorUri;
};

// One video to upload, filled by the wizard and completed by the upload.
struct CYouTubeVideoInfo {
    CYouTubeVideoInfo() { Reset(); }
    void Reset();

    wxString file;
    wxString contentType;
    wxString title;
    wxString description;
    wxString developerTag;
    wxString category;
    wxString keywords;
    bool isPrivate = false;
    CYouTubeUploadResult reply;
    UploadState state = kStateOther;
};

// Where the service is reached: base addresses (scheme and host) and the
// developer key (empty: not sent).
struct CYouTubeEndpoints {
    wxString accountUrl;
    wxString uploadUrl;
    wxString schemaUrl;
    wxString developerKey;
    wxString caFile;
};

// The most of a reply that is kept; a longer one fails the request.
constexpr size_t kMaxReplyBytes = 16383;

class CYouTubeUploader {
public:
    CYouTubeUploader(const wxString& clientName, const CYouTubeEndpoints& endpoints);

    // FALSE when the network library could not make a handle.
    BOOL IsReady() const { return m_transfer.IsValid(); }

    // The proxy for the next requests; an empty server means none.
    void SetProxy(const wxString& server, const wxString& user, const wxString& password);
    // The sign-in; TRUE with the token stored.
    BOOL SignInClientLogin(const wxString& user, const wxString& password, wxWindow* owner);
    // The upload; TRUE with the record's reply and state filled.
    BOOL UploadVideo(CYouTubeVideoInfo& video, wxWindow* owner);

    UploadResult GetResult() const { return m_result; }
    wxString GetErrorText() const { return GetErrorText(m_result); }
    static wxString GetErrorText(int result);
    const wxString& GetAuthToken() const { return m_token; }

private:
    // Runs the prepared request; fills the reply and gives the result of the
    // transfer mapped to a result code.
    UploadResult Run(const std::string& url, const wxString& caption, wxWindow* owner);

    net::CHttpTransfer m_transfer;
    wxString m_clientName;
    CYouTubeEndpoints m_endpoints;
    wxString m_token;
    std::string m_reply;
    UploadResult m_result = kUploadOk;
};

// The value escaped for a form body: every byte of its UTF-8 text except
// ASCII letters and digits as "%" and two upper-case hexadecimal digits.
std::string EscapeFormValue(const wxString& value);

// The upload's metadata document (an Atom entry), with every text escaped
// as XML needs.
std::string BuildUploadEntry(const CYouTubeVideoInfo& video, const wxString& schemaUrl);

// The Slug header's value: the file's name alone (never its folder), without
// control characters, percent-encoded.
std::string MakeSlug(const wxString& path);

// Reads the upload's reply into the record; FALSE (record left empty, state
// "other") when it does not parse or is no entry.
BOOL ParseUploadReply(const std::string& reply, CYouTubeVideoInfo* video);

// The token of a sign-in reply: the text after the first "Auth=" up to the
// first line end; empty without one.
wxString ParseAuthToken(const std::string& reply);

// The network library's result as a result code.
UploadResult MapTransferResult(int code);
