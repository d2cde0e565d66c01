/*
 * Tests the HTTP transfer handle against local servers: URL escaping, fetching a body through the
 * write and progress callbacks, which protocols are allowed (also where a redirect leads), aborts
 * and exceptions from callbacks, refused connections and certificate checks. Each transfer gets
 * its callbacks and URL before Perform. Perform returns a net::kTransfer code or the network
 * library's own error number. The TLS case uses a one-shot server thread built here on OpenSSL,
 * which counts the handshakes that complete.
 */
#include "platform/net/http_transfer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "tests/support/http_test_server.h"

using net::CHttpTransfer;

namespace {

TEST(PercentEncodeUrl, KeepsWhatAUrlCarriesAndEscapesTheRest)
{
    struct Case {
        std::string in, out;
    };
    // Reserved URL characters pass unchanged, and existing %XX escapes are not escaped again.
    // Spaces, bytes above 0x7E, control bytes and the listed unsafe ASCII characters each become
    // %XX in upper-case hex.
    const Case cases[] = {
        {"http://example.com/a/b?x=1&y=2#f", "http://example.com/a/b?x=1&y=2#f"},
        {"http://example.com/my file.wmv", "http://example.com/my%20file.wmv"},
        {"http://example.com/\xC3\xA9t\xC3\xA9", "http://example.com/%C3%A9t%C3%A9"},
        {"http://example.com/already%20escaped", "http://example.com/already%20escaped"},
        {"http://h/\"<>\\^`{|}", "http://h/%22%3C%3E%5C%5E%60%7B%7C%7D"},
        {"http://h/\r\n\t\x7F", "http://h/%0D%0A%09%7F"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(net::PercentEncodeUrl(c.in), c.out) << c.in;
}

TEST(HttpTransfer, FetchesTheBodyAndReportsProgress)
{
    testhttp::CHttpTestServer server;
    ASSERT_TRUE(server.IsListening());
    server.Set("/file", {200, {}, std::string(200, 'x')});
    CHttpTransfer transfer;
    ASSERT_TRUE(transfer.IsValid());
    std::string body;
    // The write callback may be called many times with pieces of the body; returning true lets the
    // transfer go on.
    transfer.SetWriteFunction([&](const char* data, size_t size) {
        body.append(data, size);
        return true;
    });
    double lastNow = 0, lastTotal = 0;
    // Returning false keeps the transfer going. The last call must report the full 200 bytes both
    // as total and as received.
    transfer.SetProgressFunction([&](double dlTotal, double dlNow, double, double) {
        lastTotal = dlTotal;
        lastNow = dlNow;
        return false;
    });
    transfer.EnableProgress(true);
    transfer.SetUrl(server.Url("/file").c_str());
    int idles = 0;
    EXPECT_EQ(transfer.Perform([&] { ++idles; }), net::kTransferOk);
    EXPECT_EQ(body, std::string(200, 'x'));
    EXPECT_EQ(transfer.GetResponseCode(), 200);
    EXPECT_EQ(lastTotal, 200);
    EXPECT_EQ(lastNow, 200);
}

// Only http and https, also where a redirect points.
TEST(HttpTransfer, RefusesOtherProtocolsAlsoOnRedirects)
{
    testhttp::CHttpTestServer server;
    // Redirect targets: two point to refused schemes, one points back to this server's own plain
    // HTTP path.
    server.Set("/to-ftp", {302, {"Location: ftp://127.0.0.1/file"}, ""});
    server.Set("/to-file", {302, {"Location: file:///etc/hostname"}, ""});
    server.Set("/to-http", {302, {"Location: " + server.Url("/file")}, ""});
    server.Set("/file", {200, {}, "done"});
    struct Case {
        std::string url;
        int expected;
    };
    const Case cases[] = {
        {"ftp://127.0.0.1/file", net::kTransferUnsupportedProtocol},
        {"file:///etc/hostname", net::kTransferUnsupportedProtocol},
        {"dict://127.0.0.1/d", net::kTransferUnsupportedProtocol},
        {server.Url("/to-ftp"), net::kTransferUnsupportedProtocol},
        {server.Url("/to-file"), net::kTransferUnsupportedProtocol},
        {server.Url("/to-http"), net::kTransferOk},
    };
    for (const Case& c : cases) {
        CHttpTransfer transfer;
        std::string body;
        transfer.SetWriteFunction([&](const char* data, size_t size) {
            body.append(data, size);
            return true;
        });
        transfer.SetFollowRedirects(true);
        transfer.SetUrl(c.url.c_str());
        // A refused protocol, whether in the first URL or in a redirect target, must end the
        // transfer before any body reaches the write callback.
        EXPECT_EQ(transfer.Perform(), c.expected) << c.url;
        if (c.expected == net::kTransferOk)
            EXPECT_EQ(body, "done");
        else
            EXPECT_EQ(body, "") << c.url;
    }
}

TEST(HttpTransfer, ProgressAbortAndCallbackErrors)
{
    testhttp::CHttpTestServer server;
    server.Set("/slow", {200, {}, std::string(200, 'y'), 50});
    CHttpTransfer transfer;
    transfer.SetWriteFunction([](const char*, size_t) { return true; });
    // Returning true once 50 bytes have arrived aborts the transfer.
    transfer.SetProgressFunction([](double, double dlNow, double, double) { return dlNow >= 50; });
    transfer.EnableProgress(true);
    transfer.SetUrl(server.Url("/slow").c_str());
    EXPECT_EQ(transfer.Perform(), net::kTransferAbortedByCallback);

    // An exception from a callback leaves Perform on the caller's thread.
    transfer.SetProgressFunction([](double, double dlNow, double, double) -> bool {
        if (dlNow >= 50)
            throw std::runtime_error("progress failed");
        return false;
    });
    // The same handle is reused after the abort, so an abort must leave it usable for the next
    // Perform.
    EXPECT_THROW(transfer.Perform(), std::runtime_error);
    server.Release();

    // Without a URL nothing is transferred.
    transfer.SetUrl(nullptr);
    EXPECT_EQ(transfer.Perform(), net::kTransferMalformedUrl);
    // The second call checks that the failure leaves no state behind that changes the next result.
    EXPECT_EQ(transfer.Perform(), net::kTransferMalformedUrl);
}

TEST(HttpTransfer, ClosedPortCannotConnect)
{
    CHttpTransfer transfer;
    const std::string url = "http://127.0.0.1:" + std::to_string(testhttp::ClosedPort()) + "/";
    transfer.SetUrl(url.c_str());
    EXPECT_EQ(transfer.Perform(), net::kTransferCouldNotConnect);
}

// A TLS server with a certificate made up for the test: the handle refuses
// it, because it always checks the server's certificate.
class CSelfSignedTlsServer {
public:
    CSelfSignedTlsServer()
    {
        EVP_PKEY* key = EVP_RSA_gen(2048);
        X509* cert = X509_new();
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        X509_gmtime_adj(X509_getm_notBefore(cert), 0);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                                   0);
        X509_set_issuer_name(cert, name);
        X509_sign(cert, key, EVP_sha256());
        m_ctx = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate(m_ctx, cert);
        SSL_CTX_use_PrivateKey(m_ctx, key);
        X509_free(cert);
        EVP_PKEY_free(key);

        // Binding to port 0 on loopback lets the system pick a free port, which getsockname reads
        // back for Url.
        m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        listen(m_listener, 4);
        // The thread serves at most one connection. Polling in 20 ms steps lets the destructor's
        // m_stop end the wait when no client ever connects.
        m_thread = std::thread([this] {
            pollfd p{m_listener, POLLIN, 0};
            while (!m_stop && poll(&p, 1, 20) <= 0) {
            }
            if (m_stop)
                return;
            int connection = accept(m_listener, nullptr, nullptr);
            if (connection < 0)
                return;
            SSL* ssl = SSL_new(m_ctx);
            SSL_set_fd(ssl, connection);
            // Only a completed server-side handshake is counted; a client that rejects the
            // certificate makes SSL_accept fail.
            if (SSL_accept(ssl) == 1)
                ++m_handshakes;
            SSL_free(ssl);
            close(connection);
        });
    }
    ~CSelfSignedTlsServer()
    {
        // The thread is joined before the listener and context are freed, because it may still be
        // polling the socket or using m_ctx.
        m_stop = true;
        m_thread.join();
        close(m_listener);
        SSL_CTX_free(m_ctx);
    }
    std::string Url() const { return "https://127.0.0.1:" + std::to_string(m_port) + "/"; }
    int Handshakes() const { return m_handshakes; }

private:
    SSL_CTX* m_ctx = nullptr;
    int m_listener = -1;
    unsigned short m_port = 0;
    std::atomic<bool> m_stop{false};
    // Written by the server thread and read by the test thread, hence atomic.
    std::atomic<int> m_handshakes{0};
    std::thread m_thread;
};

TEST(HttpTransfer, ServerCertificatesAreAlwaysVerified)
{
    CSelfSignedTlsServer server;
    CHttpTransfer transfer;
    transfer.SetUrl(server.Url().c_str());
    EXPECT_EQ(transfer.Perform(), 60) << "the network library's peer verification failure";
    // No handshake completed on the server, so the client refused the certificate during the
    // handshake itself.
    EXPECT_EQ(server.Handshakes(), 0);
}

}  // namespace
