/*
 * Serves fixed HTTP responses on an ephemeral loopback port from one acceptor thread plus one
 * thread per connection. Accept polls the listener and checks m_stopping between polls; Serve
 * reads the request head, counts the path, copies the matching response (404 when none) and sends
 * it, optionally stopping at pauseAfter until m_released is set. The response and request maps,
 * the flags and the paused count are all guarded by m_lock, and m_changed wakes paused senders.
 * The destructor sets both flags, wakes the senders, then joins the acceptor before the connection
 * threads.
 */
#include "tests/support/http_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <exception>

namespace testhttp {

namespace {

// The zeroed address has port 0, so the kernel picks a free port, read back by getsockname. On
// failure the socket is closed and -1 returned with *port untouched.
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

bool SendAll(int s, const char* data, size_t size)
{
    while (size > 0) {
        // MSG_NOSIGNAL makes a closed client an error instead of a SIGPIPE that would end the test
        // program; partial sends just advance.
        ssize_t n = send(s, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

const char* Reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 404: return "Not Found";
    default: return "Status";
    }
}

}  // namespace

CHttpTestServer::CHttpTestServer()
{
    m_listener = BindLoopback(&m_port);
    // When binding fails m_listener stays negative and IsListening reports false; no acceptor
    // starts on either failure.
    if (m_listener < 0 || listen(m_listener, 16) != 0)
        return;
    m_acceptor = std::thread([this] {
        try {
            Accept();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "test server: %s\n", e.what());
        }
    });
}

CHttpTestServer::~CHttpTestServer()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stopping = true;
        // Setting m_released too wakes senders paused in Serve, which then see m_stopping and skip
        // the rest of the body.
        m_released = true;
    }
    m_changed.notify_all();
    if (m_acceptor.joinable())
        m_acceptor.join();
    // Joined only after the acceptor has ended, so m_threads no longer grows while it is walked.
    for (std::thread& t : m_threads)
        t.join();
    if (m_listener >= 0)
        close(m_listener);
}

std::string CHttpTestServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

void CHttpTestServer::Set(const std::string& path, Response response)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Replaces any earlier response; connections already past their lookup keep the copy they
    // took.
    m_responses[path] = std::move(response);
}

void CHttpTestServer::Release()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // The flag stays set, so responses that reach their pause afterwards do not wait.
        m_released = true;
    }
    m_changed.notify_all();
}

bool CHttpTestServer::IsPaused() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_paused > 0;
}

int CHttpTestServer::Requests(const std::string& path) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_requests.find(path);
    return it == m_requests.end() ? 0 : it->second;
}

void CHttpTestServer::Accept()
{
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_stopping)
                return;
        }
        pollfd p{m_listener, POLLIN, 0};
        // The 20 ms timeout bounds how late the loop notices m_stopping.
        if (poll(&p, 1, 20) <= 0)
            continue;
        int connection = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        std::lock_guard<std::mutex> guard(m_lock);
        m_threads.emplace_back([this, connection] {
            try {
                Serve(connection);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "test server: %s\n", e.what());
            }
            // Each connection thread closes its own socket, also after an exception.
            close(connection);
        });
    }
}

void CHttpTestServer::Serve(int connection)
{
    std::string request;
    char buffer[1024];
    // Only the head up to the blank line is read; a client that closes first is neither counted
    // nor answered.
    while (request.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0)
            return;
        request.append(buffer, static_cast<size_t>(n));
    }
    // For "GET /a?x=1 HTTP/1.1" the path is "/a?x=1": the query is part of the key that Set and
    // Requests use.
    const size_t start = request.find(' ') + 1;
    const std::string path = request.substr(start, request.find(' ', start) - start);

    Response response;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Counted before the lookup, so paths without a response are counted too.
        ++m_requests[path];
        auto it = m_responses.find(path);
        if (it != m_responses.end())
            response = it->second;
        else
            response.status = 404;
    }
    // Content-Length always gives the whole body, so a paused client sees a body that is not
    // finished yet.
    std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " + Reason(response.status) + "\r\n" +
                       "Content-Length: " + std::to_string(response.body.size()) + "\r\nConnection: close\r\n";
    for (const std::string& h : response.headers)
        head += h + "\r\n";
    head += "\r\n";
    if (!SendAll(connection, head.data(), head.size()))
        return;
    // The default npos sends the whole body with no pause; a 10-byte body with pauseAfter 4 sends
    // 4 bytes, waits, then sends 6.
    const size_t first = std::min(response.pauseAfter, response.body.size());
    if (!SendAll(connection, response.body.data(), first))
        return;
    if (first < response.body.size()) {
        std::unique_lock<std::mutex> guard(m_lock);
        ++m_paused;
        m_changed.wait(guard, [this] { return m_released; });
        --m_paused;
        // When the destructor woke the sender, the rest of the body is dropped.
        if (m_stopping)
            return;
    }
    SendAll(connection, response.body.data() + first, response.body.size() - first);
}

// The port was free while bound; once closed, another socket could take it.
unsigned short ClosedPort()
{
    unsigned short port = 0;
    int s = BindLoopback(&port);
    if (s >= 0)
        close(s);
    return port;
}

}  // namespace testhttp
