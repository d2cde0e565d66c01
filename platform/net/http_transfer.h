#pragma once
// CHttpTransfer: one HTTP or HTTPS transfer handle of the network library,
// owned by its caller, who sets the request's options and runs it.
//
// What the handle never does, whatever its caller sets: speak any protocol
// but http and https (also after a redirect; RequireHttps narrows that to
// https alone), or skip the verification of a server's TLS certificate and
// name. URLs are passed as UTF-8; use
// PercentEncodeUrl for text that may hold characters a URL cannot carry.
//
// Perform runs the transfer on the calling thread and calls the caller's
// idle function every few milliseconds while it waits for the network, so a
// UI thread can keep its windows alive; every callback of the handle (write,
// progress) runs on the calling thread too, inside Perform. An exception
// thrown by a callback ends the transfer and leaves Perform. Options keep
// their values from one Perform to the next.
//
// Results are the network library's result codes (0 success; 1 protocol not
// allowed, 3 malformed or missing URL, 7 could not connect, 27 out of memory,
// 42 aborted by the progress function, ...).
//
// One thread uses a handle at a time.

#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace net {

constexpr int kTransferOk = 0;
constexpr int kTransferUnsupportedProtocol = 1;
constexpr int kTransferMalformedUrl = 3;
constexpr int kTransferCouldNotConnect = 7;
constexpr int kTransferWriteError = 23;
constexpr int kTransferReadError = 26;
constexpr int kTransferOutOfMemory = 27;
constexpr int kTransferTimedOut = 28;
constexpr int kTransferAbortedByCallback = 42;
constexpr int kTransferTooManyRedirects = 47;
constexpr int kTransferPeerFailedVerification = 60;
constexpr int kTransferFileTooLarge = 63;
constexpr int kTransferCaCertificateProblem = 77;

// One part of a multipart body: a name, then either bytes held here or a
// file that is read while the request is sent (never loaded whole), and
// header lines of the part's own (after its Content-Disposition line).
struct MimePart {
    std::string name;
    std::string data;
    std::string filePath;  // when not empty, the part's content is this file
    std::vector<std::string> headers;
};

// Starts the network library for the process (its global state, TLS
// included) and stops it when destroyed. The application and each test
// program that transfers make one before any handle, on the UI thread, and
// destroy it after the last handle; one at a time.
class CNetworkStartup {
public:
    CNetworkStartup();
    ~CNetworkStartup();
    CNetworkStartup(const CNetworkStartup&) = delete;
    CNetworkStartup& operator=(const CNetworkStartup&) = delete;
    bool IsStarted() const { return m_started; }

private:
    bool m_started = false;
};

class CHttpTransfer {
public:
    // Gets the received body in pieces; returns false to fail the transfer.
    using WriteFunction = std::function<bool(const char* data, size_t size)>;
    // Called with the totals and the bytes so far (0 while unknown); returns
    // true to abort the transfer (result 42).
    using ProgressFunction = std::function<bool(double dlTotal, double dlNow, double ulTotal, double ulNow)>;

    CHttpTransfer();
    ~CHttpTransfer();
    CHttpTransfer(const CHttpTransfer&) = delete;
    CHttpTransfer& operator=(const CHttpTransfer&) = delete;

    // FALSE when the library could not make a handle; nothing works then.
    bool IsValid() const { return m_curl != nullptr; }

    // Each setter returns the library's code for setting the option.
    int SetUrl(const char* url);  // null clears it
    int SetWriteFunction(WriteFunction write);
    int SetFollowRedirects(bool follow, long maxRedirects = 10);
    int SetHeaders(const std::vector<std::string>& headers);
    int SetPostFields(std::string body);
    int SetUserAgent(const std::string& agent);

    // A multipart body sent with POST (the request's Content-Type header
    // given through SetHeaders gets the boundary appended). Returns the
    // library's code: 26 when a file part cannot be read.
    int SetMimePost(const std::vector<MimePart>& parts);
    // Back to a plain GET without a body, headers or form.
    int ResetToGet();

    // Only https, also after redirects; and the certificates that verify a
    // server: a file of CA certificates (PEM), or the system's store when
    // empty.
    void RequireHttps(bool only) { m_httpsOnly = only; }
    int SetCaFile(const std::string& path);
    // Gives up on a connection not made within connectSeconds, and on a
    // transfer slower than lowSpeedBytes a second for lowSpeedSeconds.
    int SetTimeouts(long connectSeconds, long lowSpeedBytes, long lowSpeedSeconds);
    // Refuses a reply whose announced size is above the cap (63); the
    // caller's write function caps what is actually received.
    int SetMaxReplySize(long long bytes);
    // The proxy for the next transfers (server empty: none). The user and
    // password are given as they are, without any joining text; both empty
    // means no proxy authentication.
    int SetProxy(const std::string& server, const std::string& user, const std::string& password);

    // The progress function and whether it is called. An empty function
    // removes it.
    int SetProgressFunction(ProgressFunction progress);
    int EnableProgress(bool enable);

    // Runs the transfer; idle (optional) is called between the library's
    // steps, at least every 15 ms while nothing arrives.
    int Perform(const std::function<void()>& idle = {});

    // The number of new connections the last Perform made.
    long GetConnectCount() const;
    long GetResponseCode() const;

private:
    static size_t OnWrite(char* data, size_t size, size_t count, void* self);
    static int OnProgress(void* self, long long dlTotal, long long dlNow, long long ulTotal, long long ulNow);

    void* m_curl = nullptr;
    void* m_headers = nullptr;
    std::string m_postFields;
    void* m_mime = nullptr;
    bool m_httpsOnly = false;
    WriteFunction m_write;
    ProgressFunction m_progress;
    std::exception_ptr m_callbackError;
};

// The URL with every byte that a URL cannot carry as it is (non-ASCII bytes
// of the UTF-8 text, controls, blanks and " < > \ ^ ` { | }) written as %XX.
// '%' itself is kept, so escapes already present stay as they are.
std::string PercentEncodeUrl(std::string_view utf8);

}  // namespace net
