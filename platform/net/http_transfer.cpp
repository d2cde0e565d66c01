#include "platform/net/http_transfer.h"

#include <utility>

#include <curl/curl.h>

namespace net {

namespace {

CURL* Curl(void* handle) { return static_cast<CURL*>(handle); }

// Options that keep a transfer on the web and its TLS checked.
void ApplyFixedOptions(CURL* curl)
{
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
}

int FromMultiCode(CURLMcode code)
{
    return code == CURLM_OUT_OF_MEMORY ? CURLE_OUT_OF_MEMORY : CURLE_FAILED_INIT;
}

constexpr long kPollMs = 15;

}  // namespace

CHttpTransfer::CHttpTransfer() : m_curl(curl_easy_init())
{
    if (m_curl)
        ApplyFixedOptions(Curl(m_curl));
}

CHttpTransfer::~CHttpTransfer()
{
    if (m_curl)
        curl_easy_cleanup(Curl(m_curl));
    if (m_headers)
        curl_slist_free_all(static_cast<curl_slist*>(m_headers));
}

int CHttpTransfer::SetUrl(const char* url) { return curl_easy_setopt(Curl(m_curl), CURLOPT_URL, url); }

int CHttpTransfer::SetWriteFunction(WriteFunction write)
{
    m_write = std::move(write);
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
    curl_slist* list = nullptr;
    for (const std::string& h : headers) {
        curl_slist* grown = curl_slist_append(list, h.c_str());
        if (!grown) {
            curl_slist_free_all(list);
            return CURLE_OUT_OF_MEMORY;
        }
        list = grown;
    }
    CURLcode code = curl_easy_setopt(Curl(m_curl), CURLOPT_HTTPHEADER, list);
    if (m_headers)
        curl_slist_free_all(static_cast<curl_slist*>(m_headers));
    m_headers = list;
    return code;
}

int CHttpTransfer::SetPostFields(std::string body)
{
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
    return curl_easy_setopt(Curl(m_curl), CURLOPT_NOPROGRESS, enable ? 0L : 1L);
}

size_t CHttpTransfer::OnWrite(char* data, size_t size, size_t count, void* self)
{
    auto* transfer = static_cast<CHttpTransfer*>(self);
    try {
        return transfer->m_write(data, size * count) ? size * count : 0;
    } catch (...) {
        transfer->m_callbackError = std::current_exception();
        return 0;
    }
}

int CHttpTransfer::OnProgress(void* self, long long dlTotal, long long dlNow, long long ulTotal, long long ulNow)
{
    auto* transfer = static_cast<CHttpTransfer*>(self);
    try {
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
    m_callbackError = nullptr;
    ApplyFixedOptions(Curl(m_curl));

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
        while (CURLMsg* message = curl_multi_info_read(m.multi, &queued)) {
            if (message->msg == CURLMSG_DONE) {
                result = message->data.result;
                done = true;
            }
        }
        if (done || running == 0)
            break;
        curl_multi_poll(m.multi, nullptr, 0, kPollMs, nullptr);
        if (idle)
            idle();
    }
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
        const bool plain = u > 0x20 && u < 0x7F && std::string_view("\"<>\\^`{|}").find(c) == std::string_view::npos;
        if (plain) {
            out += c;
        } else {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 0xF];
        }
    }
    return out;
}

}  // namespace net
