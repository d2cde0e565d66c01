#include "tests/support/https_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs7.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace testtls {

namespace {

std::shared_ptr<EVP_PKEY> NewKey()
{
    // Generates a fresh key on the named curve; the shared_ptr deleter frees it.
    EVP_PKEY* key = EVP_EC_gen("P-256");
    if (!key)
        throw std::runtime_error("no key");
    return std::shared_ptr<EVP_PKEY>(key, EVP_PKEY_free);
}

void AddExtension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX ctx;
    // No config database is attached, so extension values cannot refer to config sections; issuer
    // and subject are set because extension values may refer to them.
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        throw std::runtime_error("bad extension");
    // X509_add_ext appends a copy, so the local extension is freed here.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// A certificate for the key, named commonName, signed by the issuer (itself
// when issuer is null).
std::shared_ptr<X509> MakeCertificate(const std::string& commonName, EVP_PKEY* key, const CCredential* issuer,
                                      bool authority, const char* subjectAltName)
{
    // Shared by every call, so certificates get serials 1, 2, 3 and so on in order of creation.
    static long serial = 1;
    X509* cert = X509_new();
    // Version value 2 is X.509 v3, which the extensions require.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial++);
    // Valid from an hour ago for 24 hours, so small clock differences between the two sides do not
    // fail validation.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(commonName.c_str()),
                               -1, -1, 0);
    // Without an issuer the certificate names itself as issuer, which is what makes it
    // self-signed.
    X509* issuerCert = issuer ? issuer->certificate.get() : cert;
    X509_set_issuer_name(cert, X509_get_subject_name(issuerCert));
    AddExtension(cert, issuerCert, NID_basic_constraints, authority ? "critical,CA:TRUE" : "CA:FALSE");
    if (authority)
        AddExtension(cert, issuerCert, NID_key_usage, "critical,keyCertSign,cRLSign,digitalSignature");
    if (subjectAltName)
        AddExtension(cert, issuerCert, NID_subject_alt_name, subjectAltName);
    // The issuer's key signs; without an issuer the certificate's own key does.
    X509_sign(cert, issuer ? issuer->key.get() : key, EVP_sha256());
    return std::shared_ptr<X509>(cert, X509_free);
}

int BindLoopback(unsigned short* port)
{
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(s);
        return -1;
    }
    *port = ntohs(address.sin_port);
    return s;
}

const char* Reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 302: return "Found";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

// Reads from the TLS connection into buffer until it holds `until`
// (or, with until empty, at least `bytes` bytes). False when the peer went
// or the server stops.
class CTlsReader {
public:
    // Holds references into the server, so it must not outlive it; Serve keeps it on its stack.
    CTlsReader(SSL* ssl, int fd, const bool& stopping, std::mutex& lock) :
        m_ssl(ssl), m_fd(fd), m_stopping(stopping), m_lock(lock)
    {
    }
    bool More(std::string& buffer)
    {
        for (;;) {
            {
                std::lock_guard<std::mutex> guard(m_lock);
                if (m_stopping)
                    return false;
            }
            // Bytes already decrypted inside SSL would not wake poll on the socket, so polling
            // happens only when none are pending.
            if (SSL_pending(m_ssl) == 0) {
                pollfd p{m_fd, POLLIN, 0};
                // Waiting at most 50 ms at a time lets m_stopping be checked regularly.
                const int ready = poll(&p, 1, 50);
                if (ready < 0)
                    return false;
                if (ready == 0)
                    continue;
            }
            char chunk[16384];
            const int n = SSL_read(m_ssl, chunk, sizeof chunk);
            if (n > 0) {
                buffer.append(chunk, static_cast<size_t>(n));
                return true;
            }
            const int error = SSL_get_error(m_ssl, n);
            // WANT_READ or WANT_WRITE means no whole record is available yet, so the loop retries;
            // any other result, a close included, ends reading.
            if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE)
                return false;
        }
    }

private:
    SSL* m_ssl;
    int m_fd;
    const bool& m_stopping;
    std::mutex& m_lock;
};

bool WriteAll(SSL* ssl, const std::string& data)
{
    size_t done = 0;
    while (done < data.size()) {
        // Each write is capped at 65536 bytes so its length fits the int that SSL_write takes.
        const int n = SSL_write(ssl, data.data() + done, static_cast<int>(std::min<size_t>(data.size() - done, 65536)));
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

std::string CCredential::Der() const
{
    unsigned char* out = nullptr;
    const int size = i2d_X509(certificate.get(), &out);
    // With a null output pointer i2d_X509 allocates the buffer; a negative size gives an empty
    // string.
    std::string der(reinterpret_cast<char*>(out), size > 0 ? static_cast<size_t>(size) : 0);
    OPENSSL_free(out);
    return der;
}

std::string CCredential::Sha256Hex() const
{
    const std::string der = Der();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(der.data(), der.size(), digest, &size, EVP_sha256(), nullptr);
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < size; ++i) {
        // The high nibble comes first, so byte 0x3a becomes "3a"; a 32-byte digest gives 64
        // characters.
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

CTestCa::CTestCa(const std::string& commonName)
{
    m_ca.key = NewKey();
    m_ca.certificate = MakeCertificate(commonName, m_ca.key.get(), nullptr, true, nullptr);
    char path[] = "/tmp/vantyra-test-ca-XXXXXX";
    // mkstemp creates the file and rewrites the X's, so path names it; the destructor unlinks it.
    const int fd = mkstemp(path);
    if (fd < 0)
        throw std::runtime_error("no CA file");
    FILE* file = fdopen(fd, "w");
    PEM_write_X509(file, m_ca.certificate.get());
    fclose(file);
    m_pemPath = path;
}

CTestCa::~CTestCa() { unlink(m_pemPath.c_str()); }

CCredential CTestCa::IssueServerCertificate() const
{
    CCredential server;
    server.key = NewKey();
    server.certificate = MakeCertificate("127.0.0.1", server.key.get(), &m_ca, false, "IP:127.0.0.1");
    return server;
}

CCredential MakeSelfSigned(const std::string& commonName)
{
    CCredential signer;
    signer.key = NewKey();
    signer.certificate = MakeCertificate(commonName, signer.key.get(), nullptr, true, nullptr);
    return signer;
}

std::string SignDetached(const CCredential& signer, const std::string& data)
{
    BIO* in = BIO_new_mem_buf(data.data(), static_cast<int>(data.size()));
    // DETACHED leaves the data out of the signature and BINARY signs the bytes exactly as given.
    PKCS7* p7 = PKCS7_sign(signer.certificate.get(), signer.key.get(), nullptr, in, PKCS7_DETACHED | PKCS7_BINARY);
    BIO_free(in);
    if (!p7)
        throw std::runtime_error("cannot sign");
    unsigned char* out = nullptr;
    const int size = i2d_PKCS7(p7, &out);
    std::string der(reinterpret_cast<char*>(out), size > 0 ? static_cast<size_t>(size) : 0);
    OPENSSL_free(out);
    PKCS7_free(p7);
    return der;
}

std::string Request::Header(const std::string& name) const
{
    for (const std::string& line : HeaderLines()) {
        const size_t colon = line.find(':');
        // Requiring colon == name.size() makes the match whole and case-insensitive, so
        // "Content-Length" does not match "Content-Length-X". The first matching line wins and a
        // missing header gives "".
        if (colon != std::string::npos && colon == name.size() && strncasecmp(line.c_str(), name.c_str(), colon) == 0) {
            size_t start = colon + 1;
            while (start < line.size() && line[start] == ' ')
                ++start;
            return line.substr(start);
        }
    }
    return std::string();
}

std::vector<std::string> Request::HeaderLines() const
{
    std::vector<std::string> lines;
    // The request line is skipped; "GET / HTTP/1.1\r\nHost: x\r\n" gives ["Host: x"], because head
    // keeps the last line's CR LF and the loop stops at its end.
    size_t start = head.find("\r\n");
    while (start != std::string::npos && start + 2 < head.size()) {
        start += 2;
        const size_t end = head.find("\r\n", start);
        lines.push_back(head.substr(start, end == std::string::npos ? std::string::npos : end - start));
        start = end;
    }
    return lines;
}

CHttpsTestServer::CHttpsTestServer(const CCredential& serverCredential)
{
    m_ctx = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(m_ctx, serverCredential.certificate.get());
    SSL_CTX_use_PrivateKey(m_ctx, serverCredential.key.get());
    m_listener = BindLoopback(&m_port);
    if (m_listener < 0 || listen(m_listener, 16) != 0)
        return;
    m_acceptor = std::thread([this] { Accept(); });
}

CHttpsTestServer::~CHttpsTestServer()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stopping = true;
        m_released = true;
    }
    m_changed.notify_all();
    if (m_acceptor.joinable())
        m_acceptor.join();
    for (std::thread& t : m_threads)
        t.join();
    if (m_listener >= 0)
        close(m_listener);
    SSL_CTX_free(m_ctx);
}

std::string CHttpsTestServer::Url(const std::string& path) const
{
    return "https://127.0.0.1:" + std::to_string(m_port) + path;
}

void CHttpsTestServer::Set(const std::string& path, Reply reply)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_replies[path] = std::move(reply);
}

void CHttpsTestServer::Release()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_released = true;
    }
    m_changed.notify_all();
}

bool CHttpsTestServer::IsHolding() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_holding > 0;
}

std::vector<Request> CHttpsTestServer::Requests() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_requests;
}

int CHttpsTestServer::Handshakes() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_handshakes;
}

void CHttpsTestServer::Accept()
{
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_stopping)
                return;
        }
        pollfd p{m_listener, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0)
            continue;
        const int connection = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        std::lock_guard<std::mutex> guard(m_lock);
        m_threads.emplace_back([this, connection] { Serve(connection); });
    }
}

void CHttpsTestServer::Serve(int connection)
{
    // A bound on the handshake, so a client that never speaks cannot keep
    // the server from stopping.
    timeval timeout{5, 0};
    setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    SSL* ssl = SSL_new(m_ctx);
    SSL_set_fd(ssl, connection);
    // A failed handshake ends the connection without counting it in Handshakes.
    if (SSL_accept(ssl) != 1) {
        SSL_free(ssl);
        close(connection);
        return;
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Counted per completed handshake, even when no whole request follows.
        ++m_handshakes;
    }
    CTlsReader reader(ssl, connection, m_stopping, m_lock);
    std::string buffer;
    Request request;
    bool complete = false;
    for (;;) {
        const size_t end = buffer.find("\r\n\r\n");
        if (end != std::string::npos) {
            // The head keeps its last CR LF but not the blank line; body bytes already read stay
            // in buffer.
            request.head = buffer.substr(0, end + 2);
            buffer.erase(0, end + 4);
            break;
        }
        if (!reader.More(buffer))
            break;
    }
    if (!request.head.empty()) {
        const size_t space = request.head.find(' ');
        const size_t space2 = request.head.find(' ', space + 1);
        request.method = request.head.substr(0, space);
        request.target = request.head.substr(space + 1, space2 - space - 1);
        // Sent before reading the body, so a client waiting for it starts sending.
        if (strcasecmp(request.Header("Expect").c_str(), "100-continue") == 0)
            WriteAll(ssl, "HTTP/1.1 100 Continue\r\n\r\n");
        const std::string length = request.Header("Content-Length");
        if (strcasecmp(request.Header("Transfer-Encoding").c_str(), "chunked") == 0) {
            // Chunks are read as they come: size line, data, CR LF; 0 ends.
            request.chunked = true;
            for (;;) {
                size_t line = buffer.find("\r\n");
                while (line == std::string::npos && reader.More(buffer))
                    line = buffer.find("\r\n");
                if (line == std::string::npos)
                    break;
                // The size line is hex, so "1a" means 26 bytes; strtoul stops at anything after
                // the digits.
                const size_t size = std::strtoul(buffer.substr(0, line).c_str(), nullptr, 16);
                // Waits until the size line, the data and its trailing CR LF are all buffered.
                while (buffer.size() < line + 2 + size + 2 && reader.More(buffer)) {
                }
                if (buffer.size() < line + 2 + size + 2)
                    break;
                request.body += buffer.substr(line + 2, size);
                buffer.erase(0, line + 2 + size + 2);
                if (size == 0) {
                    complete = true;
                    break;
                }
            }
        } else {
            // Without Content-Length the body is taken as empty and the request is complete at
            // once.
            const size_t expected = length.empty() ? 0 : std::strtoull(length.c_str(), nullptr, 10);
            while (buffer.size() < expected && reader.More(buffer)) {
            }
            // If the peer left or the server stopped before the whole body arrived, the request is
            // neither recorded nor answered.
            complete = buffer.size() >= expected;
            request.body = buffer.substr(0, expected);
        }
    }
    if (complete) {
        Reply reply;
        {
            std::unique_lock<std::mutex> guard(m_lock);
            m_requests.push_back(request);
            // The query is stripped only for the lookup; the recorded target keeps it.
            const std::string path = request.target.substr(0, request.target.find('?'));
            const auto found = m_replies.find(path);
            reply = found != m_replies.end() ? found->second : Reply{404, {}, "not found"};
            // wait releases m_lock, so other connections and the test can still proceed. Unlike
            // the HTTP server, a held reply is still sent once the destructor wakes it.
            if (reply.hold) {
                ++m_holding;
                m_changed.wait(guard, [this] { return m_released; });
                --m_holding;
            }
        }
        std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + Reason(reply.status) + "\r\n";
        head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n";
        for (const std::string& h : reply.headers)
            head += h + "\r\n";
        head += "\r\n";
        // close_notify is sent only after the whole reply was written.
        if (WriteAll(ssl, head) && WriteAll(ssl, reply.body))
            SSL_shutdown(ssl);
    }
    SSL_free(ssl);
    close(connection);
}

// The port was free while bound; once closed, another socket could take it.
unsigned short ClosedPort()
{
    unsigned short port = 0;
    const int s = BindLoopback(&port);
    if (s >= 0)
        close(s);
    return port;
}

}  // namespace testtls
