#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for network tests: fixed responses by
// path, optionally paused after part of the body until the test releases
// them. One thread accepts, one thread serves each connection; the
// destructor releases every paused response, stops and joins them all.

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testhttp {

struct Response {
    int status = 200;
    std::vector<std::string> headers;  // extra header lines, e.g. "Location: http://..."
    std::string body;
    // Send this many bytes of the body, then wait until Release().
    size_t pauseAfter = std::string::npos;
};

class CHttpTestServer {
public:
    CHttpTestServer();
    ~CHttpTestServer();
    CHttpTestServer(const CHttpTestServer&) = delete;
    CHttpTestServer& operator=(const CHttpTestServer&) = delete;

    bool IsListening() const { return m_listener >= 0; }
    unsigned short Port() const { return m_port; }
    std::string Url(const std::string& path) const;

    void Set(const std::string& path, Response response);
    // Paused responses go on (also those that pause later).
    void Release();
    // Whether a response is paused now, its first part sent.
    bool IsPaused() const;
    int Requests(const std::string& path) const;

private:
    void Accept();
    void Serve(int connection);

    int m_listener = -1;
    unsigned short m_port = 0;
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::map<std::string, Response> m_responses;
    std::map<std::string, int> m_requests;
    bool m_released = false;
    bool m_stopping = false;
    int m_paused = 0;
    std::vector<std::thread> m_threads;
    std::thread m_acceptor;
};

// A port on 127.0.0.1 where nothing listens (bound once, then closed).
unsigned short ClosedPort();

}  // namespace testhttp
