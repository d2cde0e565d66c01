/*
 * Wraps one libcurl easy handle per CHttpTransfer. The setters put options on it and keep the
 * memory those options point to (header lists, MIME form, POST body, callbacks) in members until
 * it is replaced or the transfer is destroyed. Perform drives the easy handle through a private
 * multi handle, waiting in short slices so an idle callback can run between them, and then
 * rethrows any exception a write or progress callback raised. CNetworkStartup brackets libcurl's
 * global initialisation.
 */
#include "platform/net/http_transfer.h"

#include <utility>

#include <curl/curl.h>

namespace net {

namespace {

CURL* Curl(void* handle) { return static_cast<CURL*>(handle); }

// Options that keep a transfer on the web and its TLS checked.
void ApplyFixedOptions(CURL* curl, bool httpsOnly)
{
    // The same list also limits redirects, so with httpsOnly a redirect to plain http fails
    // instead of being followed.
    const char* protocols = httpsOnly ? "https" : "http,https";
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, protocols);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
    // Both checks on: the peer's certificate chain must verify, and with 2 the certificate must
    // match the host name.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps libcurl from using signals, which a multi-threaded program cannot share.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
}

int FromMultiCode(CURLMcode code)
{
    // Multi-interface errors become easy codes, so Perform returns one kind of code; every failure
    // except out of memory becomes CURLE_FAILED_INIT.
    return code == CURLM_OUT_OF_MEMORY ? CURLE_OUT_OF_MEMORY : CURLE_FAILED_INIT;
}

// The longest single wait in Perform, so the idle callback runs roughly every 15 ms while the
// transfer waits.
constexpr long kPollMs = 15;

}  // namespace

// m_started pairs the global cleanup with a successful global init only.
CNetworkStartup::CNetworkStartup() : m_started(curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK) {}

CNetworkStartup::~CNetworkStartup()
{
    if (m_started)
        curl_global_cleanup();
}

CHttpTransfer::CHttpTransfer() : m_curl(curl_easy_init())
{
    // curl_easy_init can fail and leave m_curl null; Perform then returns CURLE_FAILED_INIT.
    if (m_curl)
        ApplyFixedOptions(Curl(m_curl), m_httpsOnly);
}

CHttpTransfer::~CHttpTransfer()
{
    // The easy handle goes first, since it still points to the form and the header list freed
    // after it.
    if (m_curl)
        curl_easy_cleanup(Curl(m_curl));
    if (m_mime)
        curl_mime_free(static_cast<curl_mime*>(m_mime));
    if (m_headers)
        curl_slist_free_all(static_cast<curl_slist*>(m_headers));
}

int CHttpTransfer::SetUrl(const char* url) { return curl_easy_setopt(Curl(m_curl), CURLOPT_URL, url); }

int CHttpTransfer::SetWriteFunction(WriteFunction write)
{
    m_write = std::move(write);
    // The static trampoline gets this object as WRITEDATA; an empty function clears both,
    // returning libcurl to its default writer.
    CURLcode code = curl_easy_setopt(Curl(m_curl), CURLOPT_WRITEFUNCTION, m_write ? &CHttpTransfer::OnWrite : nullptr);
    if (code == CURLE_OK)
        code = curl_easy_setopt(Curl(m_curl), CURLOPT_WRITEDATA, m_write ? this : nullptr);
    return code;
}

int CHttpTransfer::SetFollowRedirects(bool follow, long maxRedirects)
{
    CURLcode code = curl_easy_setopt(Curl(m_curl), CURLOPT_FOLLOWLOCATION, follow ? 1L : 0L);
    if (code == CURLE_OK)
        code = curl_easy_setopt(Curl(m_curl), CURLOPT_MAXREDIRS, maxRedirects);
    return code;
}

int CHttpTransfer::SetHeaders(const std::vector<std::string>& headers)
{
    // The whole list is built before it is installed; on allocation failure the partial list is
    // freed and the earlier headers stay in effect.
    curl_slist* list = nullptr;
    for (const std::string& h : headers) {
        curl_slist* grown = curl_slist_append(list, h.c_str());
        if (!grown) {
            curl_slist_free_all(list);
            return CURLE_OUT_OF_MEMORY;
        }
        list = grown;
    }
    // libcurl keeps the list pointer without copying it, so the old list is freed only once the
    // handle points to the new one; an empty vector gives a null list, which clears the custom
    // headers.
    CURLcode code = curl_easy_setopt(Curl(m_curl), CURLOPT_HTTPHEADER, list);
    if (m_headers)
        curl_slist_free_all(static_cast<curl_slist*>(m_headers));
    m_headers = list;
    return code;
}

int CHttpTransfer::SetPostFields(std::string body)
{
    // The body stays in a member because libcurl keeps the POSTFIELDS pointer; giving the size
    // first sends the whole string, embedded zero bytes included.
    m_postFields = std::move(body);
    CURLcode code = curl_easy_setopt(Curl(m_curl), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(m_postFields.size()));
    if (code == CURLE_OK)
        code = curl_easy_setopt(Curl(m_curl), CURLOPT_POSTFIELDS, m_postFields.c_str());
    return code;
}

int CHttpTransfer::SetUserAgent(const std::string& agent)
{
    return curl_easy_setopt(Curl(m_curl), CURLOPT_USERAGENT, agent.c_str());
}

int CHttpTransfer::SetMimePost(const std::vector<MimePart>& parts)
{
    // The form is created for this easy handle and is owned through m_mime once installed.
    curl_mime* mime = curl_mime_init(Curl(m_curl));
    if (!mime)
        return CURLE_OUT_OF_MEMORY;
    CURLcode code = CURLE_OK;
    for (const MimePart& p : parts) {
        curl_mimepart* part = curl_mime_addpart(mime);
        if (!part) {
            code = CURLE_OUT_OF_MEMORY;
            break;
        }
        code = curl_mime_name(part, p.name.c_str());
        if (code == CURLE_OK && p.filePath.empty()) {
            code = curl_mime_data(part, p.data.data(), p.data.size());
        } else if (code == CURLE_OK) {
            // The file is read when the transfer runs, not now.
            code = curl_mime_filedata(part, p.filePath.c_str());
            // The part names no file: the local name is nobody else's business.
            if (code == CURLE_OK)
                code = curl_mime_filename(part, nullptr);
        }
        if (code == CURLE_OK && !p.headers.empty()) {
            curl_slist* list = nullptr;
            for (const std::string& h : p.headers) {
                curl_slist* grown = curl_slist_append(list, h.c_str());
                if (!grown) {
                    code = CURLE_OUT_OF_MEMORY;
                    break;
                }
                list = grown;
            }
            if (code == CURLE_OK)
                code = curl_mime_headers(part, list, 1);
            else
                curl_slist_free_all(list);
        }
        if (code != CURLE_OK)
            break;
    }
    // Any failure frees the whole form, including lists already handed to its parts, and the
    // earlier form stays in effect.
    if (code != CURLE_OK) {
        curl_mime_free(mime);
        return code;
    }
    // The old form is freed only after the handle points to the new one.
    code = curl_easy_setopt(Curl(m_curl), CURLOPT_MIMEPOST, mime);
    if (m_mime)
        curl_mime_free(static_cast<curl_mime*>(m_mime));
    m_mime = mime;
    return code;
}

int CHttpTransfer::ResetToGet()
{
    CURL* curl = Curl(m_curl);
    // Every body and custom-header option is cleared before HTTPGET; only that last call's code is
    // returned.
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, nullptr);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(-1));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, nullptr);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    const CURLcode code = curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    // Freed after the options were cleared, so the handle holds no pointer into freed memory.
    if (m_mime)
        curl_mime_free(static_cast<curl_mime*>(m_mime));
    m_mime = nullptr;
    if (m_headers)
        curl_slist_free_all(static_cast<curl_slist*>(m_headers));
    m_headers = nullptr;
    m_postFields.clear();
    return code;
}

int CHttpTransfer::SetCaFile(const std::string& path)
{
    // An empty path passes null, which restores libcurl's default CA bundle.
    return curl_easy_setopt(Curl(m_curl), CURLOPT_CAINFO, path.empty() ? nullptr : path.c_str());
}

int CHttpTransfer::SetTimeouts(long connectSeconds, long lowSpeedBytes, long lowSpeedSeconds)
{
    // The transfer aborts when it stays below lowSpeedBytes per second for lowSpeedSeconds; e.g.
    // (10, 1, 30) allows 10 s to connect and aborts after 30 s under 1 byte/s.
    CURLcode code = curl_easy_setopt(Curl(m_curl), CURLOPT_CONNECTTIMEOUT, connectSeconds);
    if (code == CURLE_OK)
        code = curl_easy_setopt(Curl(m_curl), CURLOPT_LOW_SPEED_LIMIT, lowSpeedBytes);
    if (code == CURLE_OK)
        code = curl_easy_setopt(Curl(m_curl), CURLOPT_LOW_SPEED_TIME, lowSpeedSeconds);
    return code;
}

int CHttpTransfer::SetMaxReplySize(long long bytes)
{
    // A reply larger than this ends the transfer with an error; 0 means no limit.
    return curl_easy_setopt(Curl(m_curl), CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(bytes));
}

int CHttpTransfer::SetProxy(const std::string& server, const std::string& user, const std::string& password)
{
    CURL* curl = Curl(m_curl);
    // An empty text (not null) switches off any proxy, also one the
    // environment names.
    CURLcode code = curl_easy_setopt(curl, CURLOPT_PROXY, server.c_str());
    // Credentials are sent only when there is a proxy and a user or a password; otherwise null
    // clears any earlier ones.
    const bool authenticate = !server.empty() && (!user.empty() || !password.empty());
    if (code == CURLE_OK)
        code = curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, authenticate ? user.c_str() : nullptr);
    if (code == CURLE_OK)
        code = curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, authenticate ? password.c_str() : nullptr);
    if (code == CURLE_OK)
        code = curl_easy_setopt(curl, CURLOPT_PROXYAUTH, authenticate ? CURLAUTH_ANY : CURLAUTH_BASIC);
    return code;
}

int CHttpTransfer::SetProgressFunction(ProgressFunction progress)
{
    m_progress = std::move(progress);
    CURLcode code =
        curl_easy_setopt(Curl(m_curl), CURLOPT_XFERINFOFUNCTION, m_progress ? &CHttpTransfer::OnProgress : nullptr);
    if (code == CURLE_OK)
        code = curl_easy_setopt(Curl(m_curl), CURLOPT_XFERINFODATA, m_progress ? this : nullptr);
    return code;
}

int CHttpTransfer::EnableProgress(bool enable)
{
    // libcurl calls the progress function only while NOPROGRESS is 0, so SetProgressFunction alone
    // is not enough.
    return curl_easy_setopt(Curl(m_curl), CURLOPT_NOPROGRESS, enable ? 0L : 1L);
}

size_t CHttpTransfer::OnWrite(char* data, size_t size, size_t count, void* self)
{
    auto* transfer = static_cast<CHttpTransfer*>(self);
    try {
        // Any return other than size * count makes libcurl end the transfer with a write error, so
        // a write function returning false cancels it.
        return transfer->m_write(data, size * count) ? size * count : 0;
    } catch (...) {
        // An exception cannot pass through libcurl's C frames, so it is stored and Perform
        // rethrows it after the loop.
        transfer->m_callbackError = std::current_exception();
        return 0;
    }
}

int CHttpTransfer::OnProgress(void* self, long long dlTotal, long long dlNow, long long ulTotal, long long ulNow)
{
    auto* transfer = static_cast<CHttpTransfer*>(self);
    try {
        // A progress function returning true gives 1, and a nonzero return makes libcurl abort the
        // transfer.
        return transfer->m_progress(static_cast<double>(dlTotal), static_cast<double>(dlNow),
                                    static_cast<double>(ulTotal), static_cast<double>(ulNow))
                   ? 1
                   : 0;
    } catch (...) {
        transfer->m_callbackError = std::current_exception();
        return 1;
    }
}

int CHttpTransfer::Perform(const std::function<void()>& idle)
{
    if (!m_curl)
        return CURLE_FAILED_INIT;
    // Clears an exception left over from an earlier run.
    m_callbackError = nullptr;
    // Reapplied before each run, so the protocol and TLS rules hold whatever was set on the handle
    // since.
    ApplyFixedOptions(Curl(m_curl), m_httpsOnly);

    // On every exit, the rethrow below included, this removes the easy handle from the multi
    // handle and frees the multi handle, so the easy handle can be used again.
    struct Multi {
        CURLM* multi = curl_multi_init();
        CURL* easy = nullptr;
        ~Multi()
        {
            if (easy)
                curl_multi_remove_handle(multi, easy);
            if (multi)
                curl_multi_cleanup(multi);
        }
    } m;
    if (!m.multi)
        return CURLE_OUT_OF_MEMORY;
    CURLMcode added = curl_multi_add_handle(m.multi, Curl(m_curl));
    if (added != CURLM_OK)
        return FromMultiCode(added);
    // Recorded only after the add succeeded, so the cleanup never removes a handle that was never
    // added.
    m.easy = Curl(m_curl);

    int result = CURLE_OK;
    for (;;) {
        int running = 0;
        CURLMcode step = curl_multi_perform(m.multi, &running);
        if (step != CURLM_OK) {
            result = FromMultiCode(step);
            break;
        }
        bool done = false;
        int queued = 0;
        // All queued messages are drained; with the single easy handle, the DONE message carries
        // the transfer's result.
        while (CURLMsg* message = curl_multi_info_read(m.multi, &queued)) {
            if (message->msg == CURLMSG_DONE) {
                result = message->data.result;
                done = true;
            }
        }
        if (done || running == 0)
            break;
        // Waits up to kPollMs for socket activity before the idle callback and the next step.
        curl_multi_poll(m.multi, nullptr, 0, kPollMs, nullptr);
        if (idle)
            idle();
    }
    // std::exchange clears the member before throwing, so the next call starts clean.
    if (m_callbackError)
        std::rethrow_exception(std::exchange(m_callbackError, nullptr));
    return result;
}

long CHttpTransfer::GetConnectCount() const
{
    long count = 0;
    if (m_curl)
        curl_easy_getinfo(Curl(m_curl), CURLINFO_NUM_CONNECTS, &count);
    return count;
}

long CHttpTransfer::GetResponseCode() const
{
    long code = 0;
    // Stays 0 when there is no handle; libcurl also reports 0 before any response arrives.
    if (m_curl)
        curl_easy_getinfo(Curl(m_curl), CURLINFO_RESPONSE_CODE, &code);
    return code;
}

std::string PercentEncodeUrl(std::string_view utf8)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(utf8.size());
    for (char c : utf8) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Plain means printable ASCII other than space and the listed delimiters; '%' stays plain,
        // so existing escapes pass through. Every other byte, each byte of a multi-byte UTF-8
        // sequence included, becomes %XX: a space gives %20, and the bytes C3 A9 give %C3%A9.
        const bool plain = u > 0x20 && u < 0x7F && std::string_view("\"<>\\^`{|}").find(c) == std::string_view::npos;
        if (plain) {
            out += c;
        } else {
            out += '%';
            // High nibble first, in upper-case hex.
            out += kHex[u >> 4];
            out += kHex[u & 0xF];
        }
    }
    return out;
}

}  // namespace net
