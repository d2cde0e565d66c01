#pragma once
// Certificates made at run time and an HTTPS/1.1 server on 127.0.0.1 that
// records every request byte for byte, for the tests of the online services.
//
// CTestCa is a throwaway certificate authority: it issues the server's
// certificate for 127.0.0.1 and writes its own certificate to a PEM file
// that the program under test is told to trust. CTestSigner is a publisher's
// self-signed certificate and key that sign files with a detached PKCS #7
// signature.
//
// CHttpsTestServer answers each request with the reply set for its path
// (404 when none) and closes the connection; a reply can be held back until
// the test releases it. One thread accepts, one serves each connection; the
// destructor releases held replies, stops and joins them all.

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

typedef struct evp_pkey_st EVP_PKEY;
typedef struct x509_st X509;
typedef struct ssl_ctx_st SSL_CTX;

namespace testtls {

struct CCredential {
    std::shared_ptr<EVP_PKEY> key;
    std::shared_ptr<X509> certificate;
    // The certificate's DER encoding and the SHA-256 of it in hex.
    std::string Der() const;
    std::string Sha256Hex() const;
};

class CTestCa {
public:
    explicit CTestCa(const std::string& commonName = "Vantyra Test CA");
    ~CTestCa();
    // A certificate for the address 127.0.0.1 signed by this authority.
    CCredential IssueServerCertificate() const;
    // The authority's certificate as a PEM file (removed by the destructor).
    const std::string& PemPath() const { return m_pemPath; }
    const CCredential& Credential() const { return m_ca; }

private:
    CCredential m_ca;
    std::string m_pemPath;
};

// A publisher's self-signed certificate; two made with the same name have
// different keys and so different certificates.
CCredential MakeSelfSigned(const std::string& commonName);
// The detached PKCS #7 signature (DER) of the bytes by the signer.
std::string SignDetached(const CCredential& signer, const std::string& data);

struct Request {
    std::string method;
    std::string target;  // path and query as sent
    std::string head;    // request line and header lines, with their CR LF, without the blank line
    std::string body;
    bool chunked = false;
    // The value of the first header of that name (case ignored), else empty.
    std::string Header(const std::string& name) const;
    // Every header line, without the request line.
    std::vector<std::string> HeaderLines() const;
};

struct Reply {
    int status = 200;
    std::vector<std::string> headers;
    std::string body;
    bool hold = false;  // sent only after Release()
};

class CHttpsTestServer {
public:
    explicit CHttpsTestServer(const CCredential& serverCredential);
    ~CHttpsTestServer();
    CHttpsTestServer(const CHttpsTestServer&) = delete;
    CHttpsTestServer& operator=(const CHttpsTestServer&) = delete;

    bool IsListening() const { return m_listener >= 0; }
    unsigned short Port() const { return m_port; }
    // "https://127.0.0.1:<port>" followed by the path.
    std::string Url(const std::string& path = std::string()) const;

    void Set(const std::string& path, Reply reply);
    void Release();
    // Whether a held reply waits for Release now.
    bool IsHolding() const;
    std::vector<Request> Requests() const;
    // TLS handshakes that completed.
    int Handshakes() const;

private:
    void Accept();
    void Serve(int connection);

    SSL_CTX* m_ctx = nullptr;
    int m_listener = -1;
    unsigned short m_port = 0;
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::map<std::string, Reply> m_replies;
    std::vector<Request> m_requests;
    int m_handshakes = 0;
    int m_holding = 0;
    bool m_released = false;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
    std::thread m_acceptor;
};

// A port on 127.0.0.1 where nothing listens (bound once, then closed).
unsigned short ClosedPort();

}  // namespace testtls
